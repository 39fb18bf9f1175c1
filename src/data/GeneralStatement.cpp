/*
 * Builds the general statement of a year from GeneralFigures as a fixed list of rows, then reads
 * back from those rows the values the printed document needs. generalStatementRows decides every
 * caption and formatted value and ties some rows to a print variable. generalPrintValues walks the
 * names of generalPrintVariables and takes each one's value from the first row carrying it. A
 * variable given to a row is printed only if it is also in that list, and a listed name with no
 * row prints empty.
 */
#include "data/GeneralStatement.h"

#include "core/Money.h"

QVector<GeneralRow> generalStatementRows(const GeneralFigures &f)
{
    const auto fmt = formatMoney;
    // When the advance went back, it shows as restituted with its order and the first balance is
    // zero. Otherwise the restitution and order stay blank and the balance is the whole advance.
    const bool returned = f.reversaleRest >= 1; // the advance went back to the treasury
    const QString antic = fmt(f.antic);
    const double c = f.c();
    const double d = f.d();
    // Captions are read as UTF-8 because some hold accented letters ("più"), and variable names as
    // Latin-1. By default a row has no print variable and is not editable.
    const auto row = [](int level, const char *caption, QString value, const char *variable = "",
                        bool editable = false) {
        return GeneralRow {level,
                           QString::fromUtf8(caption),
                           std::move(value),
                           QString::fromLatin1(variable),
                           false,
                           editable};
    };
    // Group rows are headings only: they carry no value and no variable, so printing never takes
    // anything from them.
    const auto group = [](int level, const char *caption) {
        return GeneralRow {level, QString::fromUtf8(caption), QString(), QString(), true, false};
    };
    // Rows without a variable, such as "Importo " and the income lines of the summary, are shown
    // but never printed. Worked example with antic 1000, a 800, b 600, d0 50, e 200: c is 150.
    // With a receipt order for the unspent sums, d is 50 and total expenses B+C+D are 800; without
    // one, d is 0 and the total is 750. SALDO is 1000+200-800 = 400 while reversaleRest is 0, and
    // 1200-1800 = -600 once it is set.
    return {
        group(0, "FONDO DI DOTAZIONE"),
        row(1, "Anticipazione ricevuta", antic, "ANTIC"),
        row(1, "Mandato n.", QString::number(f.numMandato), "MANDATO_ENT"),
        row(1, "Restituzione Anticipazione", returned ? antic : QString(), "RESTITUZ"),
        row(1, "Reversale n.", returned ? QString::number(f.reversaleRest) : QString(),
            "REVERSALE_ENT"),
        row(1, "Saldo Anticipazione Economato", returned ? fmt(0.0) : antic, "SALDO1"),
        group(0, "TOTALE USCITE"),
        row(1, "Totale spese impegnate (A)", fmt(f.a), "IMP_A"),
        row(1, "Totale pagamenti effettuati (B)", fmt(f.b), "IMP_B"),
        row(1, "Totale somme in cassa per pagamenti ancora da effettuare (C)", fmt(c), "IMP_C"),
        row(1, "Differenza tra somme impegnate e utilizzate (A-B-C)", fmt(f.d0), "IMP_D"),
        group(1, "Restituzione somme impegnate non più utilizzate (D=A-B-C)"),
        row(2, "Reversale n.", QString::number(f.reversaleInuti), "REVERSALE_USC"),
        row(2, "del", f.dataReversaleInuti.isSet() ? f.dataReversaleInuti.toText() : QString(),
            "DATA_USC"),
        row(2, "Importo ", fmt(d)),
        row(1, "Totale uscite (B+C+D)", fmt(f.b + c + d), "TOT_USC"),
        row(1, "TOTALE RIMBORSI RICEVUTI (E)", fmt(f.e), "IMP_RIM", true),
        group(0, "RIEPILOGO"),
        group(1, "ENTRATE"),
        row(2, "Anticipazione iniziale", antic),
        row(2, "Totale rimborsi ricevuti", fmt(f.e)),
        row(2, "Totale entrate gestite", fmt(f.antic + f.e), "RIEP_ENT"),
        group(1, "USCITE"),
        row(2, "Totale pagamenti effettuati", fmt(f.b)),
        row(2, "Pagamenti da effettuare", fmt(c)),
        row(2, "Restituzione somme impegnate non utilizzate", fmt(d)),
        row(2, "Restituzione Anticipazione", f.reversaleRest != 0 ? antic : fmt(0.0)),
        row(2, "Totale spese rendicontate", fmt(f.reversaleRest != 0 ? f.a + f.antic : f.a),
            "RIEP_USC"),
        row(1, "SALDO",
            fmt(f.reversaleRest != 0 ? (f.antic + f.e) - (f.a + f.antic) : f.antic + f.e - f.a),
            "SALDO2"),
    };
}

// Built on the first call and returned by reference for the rest of the program. This order is the
// order of generalPrintValues's output.
const QStringList &generalPrintVariables()
{
    static const QStringList order {
        QStringLiteral("ANTIC"),         QStringLiteral("MANDATO_ENT"), QStringLiteral("RESTITUZ"),
        QStringLiteral("REVERSALE_ENT"), QStringLiteral("SALDO1"),      QStringLiteral("IMP_A"),
        QStringLiteral("IMP_B"),         QStringLiteral("IMP_C"),       QStringLiteral("IMP_D"),
        QStringLiteral("REVERSALE_USC"), QStringLiteral("DATA_USC"),    QStringLiteral("TOT_USC"),
        QStringLiteral("IMP_RIM"),       QStringLiteral("RIEP_ENT"),    QStringLiteral("RIEP_USC"),
        QStringLiteral("SALDO2")};
    return order;
}

// Each name scans every row and stops at the first match, so a later row with the same variable is
// ignored. The result always has one pair per listed name, in list order.
QList<QPair<QString, QString>> generalPrintValues(const QVector<GeneralRow> &rows)
{
    QList<QPair<QString, QString>> values;
    for (const QString &name : generalPrintVariables()) {
        QString value;
        for (const GeneralRow &row : rows)
            if (row.printVariable == name) {
                value = row.value;
                break;
            }
        values.append({name, value});
    }
    return values;
}
