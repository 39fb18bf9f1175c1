#pragma once

#include "core/Date.h"

#include <QString>

class TDm;

// Writes small ledgers through the data module's own table objects, the way the windows do.
namespace LedgerBuilder {
// A fiscal year; it becomes the current one. Returns its ID_ESERCIZIO.
qint64 addYear(TDm &dm, int anno, double advance = 5000.0, double limit = 500.0);
// A statement of the current year; it becomes the current one. Returns its ID_RENDICONTO.
qint64 addStatement(TDm &dm);
// A voucher of the current statement, numbered by the data module. Returns its ID_BUONO.
qint64 addVoucher(TDm &dm, double total = 100.0, qint64 supplierId = 0);
qint64 addSupplier(TDm &dm, const QString &name);
// An annulled voucher number of a year.
void addAnnulled(TDm &dm, qint64 yearId, int number, double amount = 10.0);
} // namespace LedgerBuilder
