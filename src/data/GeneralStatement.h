#pragma once

#include "core/Date.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// The figures of the general statement of a fiscal year: what its registered statements
// committed, paid and got back, with the year's advance and its receipt orders.
struct GeneralFigures
{
    double antic = 0.0; // the advance
    qint64 numMandato = 0; // its payment mandate
    qint64 reversaleRest = 0; // receipt order of the advance given back (0: not yet)
    qint64 reversaleInuti = 0; // receipt order of the unspent committed sums (0: none)
    Date dataReversaleInuti;
    double a = 0.0; // committed in the registered statements
    double b = 0.0; // paid on their vouchers, each rounded to the cent
    double e = 0.0; // their collected reimbursements
    double d0 = 0.0; // committed for supplies that will not be made, each rounded to the cent

    double c() const { return a - b - d0; } // held for payments still to make
    double d() const { return reversaleInuti != 0 ? d0 : 0.0; } // given back as unspent
};

// One row of the general statement as the window shows it and the document prints it.
struct GeneralRow
{
    int level = 0; // 0: a top group; 1: inside it; 2: inside a group of the second level
    QString caption;
    QString value; // as shown
    QString printVariable; // the document's variable that carries the value; empty: none
    bool group = false;
    bool editable = false; // the reimbursements received may be typed in before printing
};

// The rows in display order, each value formatted as the office reads it.
QVector<GeneralRow> generalStatementRows(const GeneralFigures &figures);

// The document's variables, in the order the printout sets them.
const QStringList &generalPrintVariables();
// Each print variable with the value of the first row that carries it, in that order: the
// printout of the rows as computed, nothing typed over.
QList<QPair<QString, QString>> generalPrintValues(const QVector<GeneralRow> &rows);
