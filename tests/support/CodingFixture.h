/*
 * Inserts rows into BUONI_AGGIUNTIVI, CAPITOLI and IMPEGNI through prepared statements on a
 * Database, one row per call. codeVoucher writes the coding of an existing voucher id, while
 * addChapter and addCommitment fill the registers that a coding may point to. Each call prepares
 * its statement, binds it by position and steps it once.
 */
#pragma once

#include "data/Database.h"

#include <QString>

// Writes the harmonised coding of vouchers straight into their tables, as the sqlite3 shell or
// the voucher editor would leave it, for the tests of what reads it.
namespace CodingFixture {

// An empty string or a zero here means the value is missing, and codeVoucher binds an empty
// QVariant in its place.
struct Coding
{
    QString chapter;
    QString article;
    int commitmentYear = 0;
    qint64 commitmentNumber = 0;
    QString mission;
    QString programme;
    QString title;
    QString macroAggregate;
    QString accountCode;
};

// The row is always written with DA_COMPLETARE set to 'N'.
inline void codeVoucher(Database &db, qint64 voucherId, const Coding &c)
{
    Statement s = db.prepare(QStringLiteral(
        "INSERT INTO BUONI_AGGIUNTIVI (ID_BUONO, CAPITOLO, ARTICOLO, ANNO_IMPEGNO, NUMERO_IMPEGNO,"
        " MISSIONE, PROGRAMMA, TITOLO, MACROAGGREGATO, PIANO_CONTI, DA_COMPLETARE)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 'N')"));
    s.bind(1, voucherId);
    s.bind(2, c.chapter.isEmpty() ? QVariant() : QVariant(c.chapter));
    s.bind(3, c.article.isEmpty() ? QVariant() : QVariant(c.article));
    s.bind(4, c.commitmentYear == 0 ? QVariant() : QVariant(c.commitmentYear));
    s.bind(5, c.commitmentNumber == 0 ? QVariant() : QVariant(c.commitmentNumber));
    int position = 6;
    // The pointer list must keep the column order MISSIONE, PROGRAMMA, TITOLO, MACROAGGREGATO,
    // PIANO_CONTI. For example, a Coding with only mission and accountCode set binds 6 and 10 and
    // leaves 7 to 9 empty.
    for (const QString *code :
         {&c.mission, &c.programme, &c.title, &c.macroAggregate, &c.accountCode})
        s.bind(position++, code->isEmpty() ? QVariant() : QVariant(*code));
    s.step();
}

// Only the article may be left empty; chapter and description are bound as given, even when they
// are empty.
inline void addChapter(Database &db, const QString &chapter, const QString &article,
                       const QString &description)
{
    Statement s = db.prepare(QStringLiteral(
        "INSERT INTO CAPITOLI (CAPITOLO, ARTICOLO, DESCRIZIONE) VALUES (?1, ?2, ?3)"));
    s.bind(1, chapter);
    s.bind(2, article.isEmpty() ? QVariant() : QVariant(article));
    s.bind(3, description);
    s.step();
}

inline void addCommitment(Database &db, int year, qint64 number, const QString &chapter,
                          double amount, const QString &description)
{
    Statement s = db.prepare(QStringLiteral("INSERT INTO IMPEGNI (ANNO, NUMERO, CAPITOLO, IMPORTO,"
                                            " DESCRIZIONE) VALUES (?1, ?2, ?3, ?4, ?5)"));
    s.bind(1, year);
    s.bind(2, number);
    s.bind(3, chapter);
    s.bind(4, amount);
    s.bind(5, description);
    s.step();
}

} // namespace CodingFixture
