#pragma once

#include "core/Date.h"

#include <QList>
#include <QString>

class Database;
class TDm;

// The vouchers of a statement, or of a whole year, grouped by the chapter and the commitment
// they were issued on, with the harmonised coding each voucher keeps (BUONI_AGGIUNTIVI): what
// the grouped printouts show and what the accounts office is given to issue its payment orders.
// Only reads.
namespace CodingGroups {

// The coding a voucher was issued under, as its extras keep it.
struct Coding
{
    QString chapter;
    QString article;
    int commitmentYear = 0;
    qint64 commitmentNumber = 0; // 0: no commitment
    QString mission;
    QString programme;
    QString title;
    QString macroAggregate;
    QString accountCode; // the fifth level of the chart of accounts

    // Neither a chapter nor a commitment: the voucher is not coded at all.
    bool isEmpty() const { return chapter.isEmpty() && commitmentNumber == 0; }
    bool operator==(const Coding &) const = default;
};

struct Voucher
{
    qint64 id = 0;
    qint64 statementId = 0;
    qint64 number = 0;
    Date date;
    QString requester;
    QString supplier; // the supplier's name, empty without one
    QString invoice;
    double total = 0.0; // Totale1, VAT included
    QString flag; // "E" once paid
    double paid = 0.0; // Imp_Pag
    QString oldChapter; // the archive's own Capitolo
    Coding coding;
};

// The vouchers of one coding, in their order.
struct Group
{
    Coding coding;
    QString chapterDescription; // from the register of chapters, once described
    QString commitmentDescription; // from the register of commitments, likewise
    double total = 0.0; // the vouchers' totals summed as they are, unrounded
    QList<Voucher> vouchers;
};

// The vouchers of a statement by number; those of every statement of a fiscal year by statement
// and number, read from the ledger's connection (TDm::DataBase). A voucher without extras has an
// empty coding. Throw the engine's DbError.
QList<Voucher> statementVouchers(Database &ledger, qint64 statementId);
QList<Voucher> yearVouchers(Database &ledger, qint64 fiscalYearId);

// One group per coding: by chapter (numbers as numbers), article, commitment year and number,
// then the harmonised codes, so that vouchers of one commitment coded differently are not
// summed together. The vouchers without coding come last, in a group of their own.
QList<Group> group(const QList<Voucher> &vouchers);
// Gives each group the descriptions of its chapter and commitment, where the registers still
// hold them (Budget's reads). Throws the engine's DbError.
void describe(QList<Group> &groups, TDm &dm);

} // namespace CodingGroups
