#pragma once

#include <QList>

class Database;

// The VAT the office keeps for the Treasury on the invoices under split payment, as the
// accounts office pays it over: by the month the supplier was paid (the VAT is due from the
// payment), within each statement of the year. Unpaid vouchers owe nothing yet.
namespace RetainedVat {

struct Row
{
    int statement = 0; // N_Rendiconto
    int year = 0; // of the payment
    int month = 0; // 1-12
    int vouchers = 0;
    double total = 0.0; // the vouchers' totals, VAT included
    double toSuppliers = 0.0; // what the suppliers received
    double retained = 0.0;
};

// The year's rows by statement and month, each figure summed in cents. Throws the engine's
// DbError when a table cannot be read.
QList<Row> ofYear(Database &db, qint64 fiscalYearId);

} // namespace RetainedVat
