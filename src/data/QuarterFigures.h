#pragma once

#include "core/Date.h"

#include <QString>
#include <QVector>

#include <array>

// What the quarterly cash verification reads of a voucher and of a statement.
struct QuarterVoucher
{
    Date dataRendiconto; // its month places the voucher in a quarter
    double totale1 = 0.0;
    double impPag = 0.0;
    QString flag;
    QString flag2;
};

struct QuarterStatement
{
    Date dataDeterm; // the discharge act: its month places the reimbursement in a quarter
    QVector<QuarterVoucher> vouchers;
};

// One quarter of the minutes.
struct QuarterRow
{
    double pagamenti = 0.0;
    double somme = 0.0; // committed less paid
    double totaleImpegni = 0.0;
    double differenze = 0.0; // the same as somme
    double sommeGiacenti = 0.0; // money held at the end of the quarter
    double totale = 0.0; // the same as totaleImpegni
};

// The four quarters of a year (index 0: January to March). The money held starts from the
// advance, grows by each statement's total in the quarter of its discharge act (the last
// statement excepted: its reimbursement comes after the year) and falls by the payments made
// before registration; it is carried from each quarter into the next. Nothing is rounded.
std::array<QuarterRow, 4> computeQuarterFigures(double advance, const QVector<QuarterStatement> &statements);
