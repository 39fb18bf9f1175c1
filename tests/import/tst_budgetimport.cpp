/*
 * Tests how BudgetImport plans chapter and commitment imports against a fixed register: a sheet is
 * built from CSV text, from a libxlsxwriter workbook or by hand, then passed to planChapters or
 * planCommitments together with kChapters and storedCommitments. Each planned line is flattened by
 * summary into "row outcome: note" text so whole files can be compared at once. The added and
 * changed lists are then checked field by field. A whole-file refusal arrives as a SheetError,
 * which refusal turns into its message. italianAmount is also tested on its own with a data table.
 */
#include "core/Cp1252.h"
#include "import/BudgetImport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>
#include <xlsxwriter.h>

using namespace BudgetImport;
using SheetFile::Sheet;
using SheetFile::SheetError;

namespace {

// Every chapter gets the same classification codes, so the tests vary only id, number, article and
// description; these codes equal those on the first two rows of the chapters test file, which is
// why row 2 comes out unchanged and row 3 differs only in its description.
Budget::Chapter chapter(qint64 id, const QString &number, const QString &article,
                        const QString &description)
{
    Budget::Chapter c;
    c.id = id;
    c.chapter = number;
    c.article = article;
    c.description = description;
    c.mission = QStringLiteral("01");
    c.programme = QStringLiteral("11");
    c.title = QStringLiteral("1");
    c.macroAggregate = QStringLiteral("03");
    c.accountCode = QStringLiteral("U.1.03.01.02.001");
    return c;
}

Budget::Commitment commitment(qint64 id, int year, qint64 number, const QString &chapterNumber,
                              double amount, const QString &description)
{
    Budget::Commitment c;
    c.id = id;
    c.year = year;
    c.number = number;
    c.chapter = chapterNumber;
    c.amount = amount;
    c.description = description;
    return c;
}

// The register the files are compared with: chapter 101 and 102/1, commitments 1 and 8 of 2026.
const QList<Budget::Chapter> kChapters {
    chapter(11, QStringLiteral("101"), QString(), QStringLiteral("Cancelleria")),
    chapter(12, QStringLiteral("102"), QStringLiteral("1"), QStringLiteral("Pulizie"))};

// Gives stored commitment 2026/1 (id 21) on chapter 101 and 2026/8 (id 28) on chapter 102 article
// 1, each at 1000; a fresh list is built on each call.
QList<Budget::Commitment> storedCommitments()
{
    Budget::Commitment onArticle
        = commitment(28, 2026, 8, QStringLiteral("102"), 1000.0, QStringLiteral("Pulizie"));
    onArticle.article = QStringLiteral("1");
    return {commitment(21, 2026, 1, QStringLiteral("101"), 1000.0,
                       QStringLiteral("Cancelleria uffici")),
            onArticle};
}

// The text is encoded as UTF-8 before reading, so accented letters reach readCsv as UTF-8 bytes.
Sheet csv(const QString &text)
{
    return SheetFile::readCsv(text.toUtf8());
}

// Each line as "row outcome: note".
QStringList summary(const QList<Line> &lines)
{
    // Row is the file's row, so the header is row 1 and the first data line is row 2; ": note" is
    // appended only when a note exists, giving "2 Invariato" for a clean line.
    QStringList out;
    for (const Line &line : lines)
        out << QStringLiteral("%1 %2%3").arg(line.row).arg(
            outcomeText(line.outcome),
            line.note.isEmpty() ? QString() : QStringLiteral(": ") + line.note);
    return out;
}

// Returns the SheetError message, or an empty string if the plan finished without throwing; any
// other exception passes through.
QString refusal(const std::function<void()> &plan)
{
    try {
        plan();
    } catch (const SheetError &error) {
        return error.message();
    }
    return QString();
}

} // namespace

// What an import would do with each line of the accounting office's files, against the
// registers as stored: the header in any order, each outcome, each reason for a refusal.
class TestBudgetImport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { pinTestEnvironment(); }

    void chapters()
    {
        // Columns in another order and case, with one the import does not know.
        const QString file
            = QStringLiteral(
                  "piano dei "
                  "conti;DESCRIZIONE;Capitolo;Missione;programma;TITOLO;Note;Macroaggregato;"
                  "Articolo\n"
                  "U.1.03.01.02.001;Cancelleria;101;01;11;1;x;03;\n"
                  "U.1.03.01.02.001;Pulizie uffici;102;01;11;1;;03;1\n"
                  "U.1.03.02.05.004;Telefonia;103;1;8;1;;3;\n"
                  "U.1.03.02.05.004;Luce;104;01;11;1;;03;\n"
                  "U.1.03.02.05.004;Gas;104;01;11;1;;03;\n"
                  "U.1.03.02.05.004;;105;01;11;1;;03;\n"
                  "U.1.03.02.05.004;%1;106;01;11;1;;03;\n")
                  .arg(QString(201, u'x'));
        // The header's case and order differ from the import's, and the unknown "Note" column must
        // be ignored; the 201-x description is built with arg so row 8 is one character over the
        // limit.
        const ChapterPlan plan = planChapters(csv(file), kChapters);
        QCOMPARE(plan.lines.size(), 7);
        const QStringList got = summary(plan.lines);
        QCOMPARE(got.at(0), QStringLiteral("2 Invariato"));
        QCOMPARE(got.at(1),
                 QStringLiteral("3 Modificato: Descrizione: «Pulizie» → «Pulizie uffici»"));
        // A code a spreadsheet wrote without its leading zero takes it back.
        QCOMPARE(got.at(2), QStringLiteral("4 Nuovo"));
        // Values come back in the import's column order, not the file's, with "1", "8" and "3"
        // padded to "01", "08" and "03".
        QCOMPARE(plan.lines.at(2).values,
                 (QStringList {"103", "", "Telefonia", "01", "08", "1", "03", "U.1.03.02.05.004"}));
        // Chapter 104 appears on rows 5 and 6, so both are refused, each note naming the other
        // row, and neither is added.
        QCOMPARE(got.at(3),
                 QStringLiteral("5 Scartato: Il capitolo 104 compare anche alla riga 6 "
                                "del file"));
        QCOMPARE(got.at(4),
                 QStringLiteral("6 Scartato: Il capitolo 104 compare anche alla riga 5 "
                                "del file"));
        QCOMPARE(plan.lines.at(5).outcome, Outcome::Refused); // no description: the rules'
        QVERIFY(!plan.lines.at(5).note.isEmpty());
        QCOMPARE(got.at(6), QStringLiteral("8 Scartato: Descrizione: più di 200 caratteri"));

        // Seven lines: 103 added, 102/1 changed, 101 unchanged, and rows 5, 6, 7 and 8 refused.
        QCOMPARE(plan.count(Outcome::Added), 1);
        QCOMPARE(plan.count(Outcome::Changed), 1);
        QCOMPARE(plan.count(Outcome::Unchanged), 1);
        QCOMPARE(plan.count(Outcome::Refused), 4);
        QCOMPARE(plan.added.size(), 1);
        QCOMPARE(plan.added.first().mission, QStringLiteral("01"));
        // A new chapter has no stored id, so it is 0, while a changed chapter keeps the stored id
        // 12 with the new description.
        QCOMPARE(plan.added.first().id, 0);
        QCOMPARE(plan.changed.size(), 1);
        QCOMPARE(plan.changed.first().id, 12); // the stored chapter's
        QCOMPARE(plan.changed.first().description, QStringLiteral("Pulizie uffici"));
    }

    void badCodesAreRefused_data()
    {
        // Each row is one data line in the header order used below; chapter 107 is not stored, so
        // the only way it can be refused is through its codes or its missing number.
        QTest::addColumn<QString>("line");
        QTest::newRow("missione of three digits") << "107;;X;011;11;1;03;U.1.03.01.02.001";
        QTest::newRow("programma with a letter") << "107;;X;01;1A;1;03;U.1.03.01.02.001";
        QTest::newRow("titolo of two digits") << "107;;X;01;11;12;03;U.1.03.01.02.001";
        QTest::newRow("macroaggregato missing") << "107;;X;01;11;1;;U.1.03.01.02.001";
        QTest::newRow("fifth level cut short") << "107;;X;01;11;1;03;U.1.03.01.02";
        QTest::newRow("fifth level of revenue") << "107;;X;01;11;1;03;E.1.03.01.02.001";
        QTest::newRow("no chapter") << ";;X;01;11;1;03;U.1.03.01.02.001";
    }
    void badCodesAreRefused()
    {
        QFETCH(QString, line);
        const ChapterPlan plan = planChapters(
            csv(QStringLiteral("Capitolo;Articolo;Descrizione;Missione;Programma;Titolo;"
                               "Macroaggregato;PianoDeiConti\n")
                + line),
            kChapters);
        // A single bad field is enough: the line is refused with a note and nothing is added.
        QCOMPARE(plan.lines.size(), 1);
        QCOMPARE(plan.lines.first().outcome, Outcome::Refused);
        QVERIFY(!plan.lines.first().note.isEmpty());
        QVERIFY(plan.added.isEmpty());
    }

    void commitments()
    {
        // The open year is 2026; row 2 matches stored 2026/1, since 1.000,00 reads as 1000, and
        // row 4 matches 2026/8 through the chapter "102/1", which carries the stored article.
        const QString file = QStringLiteral("Anno;Numero;Capitolo;Importo;Descrizione\n"
                                            "2026;1;101;1.000,00;Cancelleria uffici\n"
                                            "2026;2;102/1;1.234,56;Pulizie di più\n"
                                            "2026;8;102/1;1500;Pulizie\n"
                                            "2026;3;101;10;a\n"
                                            "2026;3;101;10;b\n"
                                            "2025;4;101;10;x\n"
                                            "2026;5;999;10;x\n"
                                            "2026;6;101;12.34;x\n"
                                            "2026;7;101;1,234;x\n"
                                            "2026;9/A;101;5;x\n"
                                            "2026;10;101;0;x\n");
        const CommitmentPlan plan
            = planCommitments(csv(file), 2026, storedCommitments(), kChapters);
        QCOMPARE(plan.lines.size(), 11);
        // Only the first ten notes are compared as text; for the zero amount on row 12 the test
        // requires only that a refusal note exists.
        QCOMPARE(summary(plan.lines).mid(0, 10),
                 (QStringList {
                     "2 Invariato",
                     "3 Nuovo",
                     "4 Modificato: Importo: «1.000,00» → «1.500,00»",
                     "5 Scartato: L'impegno 2026/3 compare anche alla riga 6 del file",
                     "6 Scartato: L'impegno 2026/3 compare anche alla riga 5 del file",
                     "7 Scartato: L'impegno è dell'anno 2025, non dell'esercizio aperto (2026)",
                     "8 Scartato: Il capitolo 999 non è nell'elenco dei capitoli",
                     "9 Scartato: Importo non leggibile: «12.34»",
                     "10 Scartato: Importo non leggibile: «1,234»",
                     "11 Scartato: Numero non valido: «9/A»",
                 }));
        QCOMPARE(plan.lines.at(10).outcome, Outcome::Refused); // amount zero: the rules'
        QVERIFY(!plan.lines.at(10).note.isEmpty());
        // Values keep the file's text as written, while the added commitment has "102/1" split
        // into chapter 102 and article 1, with the amount read as 1234.56.
        QCOMPARE(plan.lines.at(1).values,
                 (QStringList {"2026", "2", "102/1", "1.234,56", "Pulizie di più"}));
        QCOMPARE(plan.added.size(), 1);
        QCOMPARE(plan.added.first().chapter, QStringLiteral("102"));
        QCOMPARE(plan.added.first().article, QStringLiteral("1"));
        QCOMPARE(plan.added.first().amount, 1234.56);
        QCOMPARE(plan.changed.size(), 1);
        QCOMPARE(plan.changed.first().id, 28);
        QCOMPARE(plan.changed.first().amount, 1500.0);
    }

    // The same table saved by Excel as CSV in the Windows code page, as CSV in UTF-8, and as a
    // workbook whose numbers are number cells, gives the same plan.
    void everyFormatTheSamePlan()
    {
        // CRLF line ends and the letters è and ù make the Windows code page and UTF-8 encodings
        // differ in their bytes; row 3 leaves its article empty.
        const QString text = QStringLiteral("Anno;Numero;Capitolo;Articolo;Importo;Descrizione\r\n"
                                            "2026;2;102;1;1.234,56;Pulizie più accurate\r\n"
                                            "2026;3;101;;99,9;Carta è bianca\r\n");
        // QTemporaryDir removes the directory and the workbook when the test returns.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("impegni.xlsx"));
        lxw_workbook *book = workbook_new(path.toUtf8().constData());
        lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
        const char *header[] = {"Anno", "Numero", "Capitolo", "Articolo", "Importo", "Descrizione"};
        for (int c = 0; c < 6; ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), header[c], nullptr);
        // Cells are written as numbers, not text, so the reader must turn 102 into "102" and
        // 1234.56 into that amount; the article cell of row 3 is left unwritten to stand for an
        // empty article.
        worksheet_write_number(sheet, 1, 0, 2026, nullptr);
        worksheet_write_number(sheet, 1, 1, 2, nullptr);
        worksheet_write_number(sheet, 1, 2, 102, nullptr);
        worksheet_write_number(sheet, 1, 3, 1, nullptr);
        worksheet_write_number(sheet, 1, 4, 1234.56, nullptr);
        worksheet_write_string(sheet, 1, 5, "Pulizie più accurate", nullptr);
        worksheet_write_number(sheet, 2, 0, 2026, nullptr);
        worksheet_write_number(sheet, 2, 1, 3, nullptr);
        worksheet_write_number(sheet, 2, 2, 101, nullptr);
        worksheet_write_number(sheet, 2, 4, 99.9, nullptr);
        worksheet_write_string(sheet, 2, 5, "Carta è bianca", nullptr);
        // workbook_close is what writes the file, so it must succeed before SheetFile::read opens
        // the path.
        QCOMPARE(workbook_close(book), LXW_NO_ERROR);

        // The three sheets are Windows code page CSV, UTF-8 CSV and the workbook; each must give
        // two new commitments, with chapterKey "102/1" for the one with an article and "101" for
        // the one without.
        const QList<Sheet> sheets {SheetFile::readCsv(Cp1252::encode(text)),
                                   SheetFile::readCsv(text.toUtf8()), SheetFile::read(path)};
        for (const Sheet &s : sheets) {
            const CommitmentPlan plan = planCommitments(s, 2026, storedCommitments(), kChapters);
            QCOMPARE(summary(plan.lines), (QStringList {"2 Nuovo", "3 Nuovo"}));
            QCOMPARE(plan.added.size(), 2);
            QCOMPARE(plan.added.at(0).amount, 1234.56);
            QCOMPARE(plan.added.at(0).chapterKey(), QStringLiteral("102/1"));
            QCOMPARE(plan.added.at(0).description, QStringLiteral("Pulizie più accurate"));
            QCOMPARE(plan.added.at(1).amount, 99.9);
            QCOMPARE(plan.added.at(1).chapterKey(), QStringLiteral("101"));
        }
    }

    void workbookAmountWithMoreThanTwoDecimals()
    {
        Sheet sheet;
        const auto text = [](const QString &t) { return SheetFile::Cell {t, std::nullopt}; };
        // A number cell carries its double along with the text QString::number gives, so 10.005
        // shows as «10.005» in the note.
        const auto number = [](double n) { return SheetFile::Cell {QString::number(n), n}; };
        sheet.rows << SheetFile::Row {1,
                                      {text("Anno"), text("Numero"), text("Capitolo"),
                                       text("Importo")}}
                   << SheetFile::Row {2, {number(2026), number(4), text("101"), number(10.005)}}
                   << SheetFile::Row {3, {number(2026), number(4.5), text("101"), number(10)}};
        // No commitments are stored, so nothing can be unchanged: 10.005 is refused for its third
        // decimal, and the number 4.5 is refused as a commitment number that is not whole.
        const CommitmentPlan plan = planCommitments(sheet, 2026, {}, kChapters);
        QCOMPARE(summary(plan.lines),
                 (QStringList {"2 Scartato: Importo con più di due decimali: «10.005»",
                               "3 Scartato: Numero non valido: «4.5»"}));
    }

    void fileRefused()
    {
        // The missing columns are named in the import's order, while Articolo, also absent here,
        // is not among them; the message quotes the full expected header.
        QCOMPARE(refusal([] {
                     planChapters(csv("Capitolo;Descrizione;Titolo\n101;Carta;1\n"), kChapters);
                 }),
                 QStringLiteral("Mancano le colonne «Missione», «Programma», «Macroaggregato», "
                                "«PianoDeiConti» nella prima riga del file, che deve dare il "
                                "nome delle colonne (Capitolo;Articolo;Descrizione;Missione;"
                                "Programma;Titolo;Macroaggregato;PianoDeiConti): il file non "
                                "viene importato."));
        // Only Importo is named as missing, though Articolo is absent as well.
        QCOMPARE(refusal([] {
                     planCommitments(csv("Anno;Numero;Capitolo;Descrizione\n"), 2026, {},
                                     kChapters);
                 }),
                 QStringLiteral("Manca la colonna «Importo» nella prima riga del file, che deve "
                                "dare il nome delle colonne (Anno;Numero;Capitolo;Articolo;"
                                "Importo;Descrizione): il file non viene importato."));
        // Column names are matched regardless of case, so "NUMERO" counts as a second Numero.
        QCOMPARE(refusal([] {
                     planCommitments(csv("Anno;Numero;Capitolo;Importo;NUMERO\n"), 2026, {},
                                     kChapters);
                 }),
                 QStringLiteral("La colonna «Numero» compare due volte nella prima riga del "
                                "file: il file non viene importato."));
        // A blank first line followed by a row of empty cells counts as an empty file, not as a
        // missing header.
        QCOMPARE(refusal([] { planChapters(csv("\n;;\n"), kChapters); }),
                 QStringLiteral("Il file è vuoto: non c'è niente da importare."));
    }

    void amounts_data()
    {
        QTest::addColumn<QString>("text");
        // A negative amount means italianAmount must return no value.
        QTest::addColumn<double>("amount"); // -1: not an amount
        // A dot always separates thousands in groups of three and a comma marks at most two
        // decimals, so "1.234" is 1234, while "12.34" and "1,234" are refused; a leading euro sign
        // and space are accepted.
        QTest::newRow("grouped") << "1.234,56" << 1234.56;
        QTest::newRow("plain") << "1234,56" << 1234.56;
        QTest::newRow("whole") << "1234" << 1234.0;
        QTest::newRow("one decimal, euro sign") << "€ 1.234,5" << 1234.5;
        QTest::newRow("millions") << "12.345.678,90" << 12345678.90;
        QTest::newRow("a dot is a thousands separator") << "1.234" << 1234.0;
        QTest::newRow("decimal point") << "1234.56" << -1.0;
        QTest::newRow("bad grouping") << "12.34" << -1.0;
        QTest::newRow("three decimals") << "1,234" << -1.0;
        QTest::newRow("words") << "mille" << -1.0;
        QTest::newRow("empty") << "" << -1.0;
    }
    void amounts()
    {
        QFETCH(QString, text);
        QFETCH(double, amount);
        // A nullopt result is compared with nullopt, and any read value with the exact expected
        // double.
        const std::optional<double> read = italianAmount(text);
        if (amount < 0)
            QCOMPARE(read, std::nullopt);
        else
            QCOMPARE(read, std::optional<double>(amount));
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this source file.
QTEST_MAIN(TestBudgetImport)
#include "tst_budgetimport.moc"
