#pragma once

#include <QByteArray>
#include <QString>

struct JudicialAccount;

// The judicial account as files a program reads, beside its printed form: the same months and
// the same figures. The fields are described in the manual ("Il conto giudiziale in forma
// leggibile dai programmi").
namespace JudicialAccountTwin {

// Who and what the account is of, besides its figures.
struct Heading
{
    QString entity;
    QString bursar; // the agente contabile
    QString archiveFingerprint; // empty: not printed
};

// One line per month and a last line of totals, as CsvExport writes every list (";" between
// fields, decimal comma, UTF-8 with its byte order mark, CRLF).
QByteArray csv(const JudicialAccount &account);

// <ContoGiudiziale versione="1" anno=".." dal=".." al=".."> with the heading, the opening
// balance, one <Mese> per month, the totals and the closing balance. Amounts with a decimal
// point and two decimals, dates as yyyy-mm-dd, UTF-8.
QByteArray xml(const JudicialAccount &account, const Heading &heading);

} // namespace JudicialAccountTwin
