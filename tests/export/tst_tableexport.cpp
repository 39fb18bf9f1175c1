/*
 * Checks the list export by reading its output back. TableExport::writeFile writes a workbook,
 * which is unzipped with libarchive. Its shared strings, styles and first sheet are then parsed
 * with QXmlStreamReader into a Sheet that records cell types, values, number formats, merges,
 * frozen pane, column widths and autofilter. CSV output from CsvExport::toBytes is compared byte
 * for byte, including how formula-like texts are kept inert. initTestCase writes the banded
 * fixture once, and workbookCells and workbookHeader share that Sheet. The last tests shrink the
 * process file size limit or aim at unusable paths, and check the error text, the surviving old
 * file and the absence of leftover files.
 */
#include "core/Error.h"
#include "export/CsvExport.h"
#include "export/ExportTable.h"
#include "export/TableExport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <archive.h>
#include <archive_entry.h>
#include <csignal>
#include <sys/resource.h>

using Kind = ExportTable::Kind;
// Registers the enums with QMetaType so they can serve as QTest data columns and be read back by
// QFETCH.
Q_DECLARE_METATYPE(ExportTable::Kind)
Q_DECLARE_METATYPE(TableExport::Format)

namespace {

// Two bands over four columns and a fifth column outside them; one row of each kind of value,
// one of empty values, one of texts a file format can trip over.
ExportTable fixture(bool withBands = true)
{
    // The data rows land below the header rows: with bands the header is row 2 and the data rows 3
    // to 5; without bands, rows 1 and 2 to 4.
    ExportTable table;
    table.title = QStringLiteral("Buoni: prova [1]");
    table.columns = {{QStringLiteral("Fornitore"), Kind::Text},
                     {QStringLiteral("Data"), Kind::Date},
                     {QStringLiteral("Importo\nnetto"), Kind::Money},
                     {QStringLiteral("N."), Kind::Number},
                     {QStringLiteral("Note"), Kind::Text}};
    if (withBands) {
        // Each band is a title, a zero-based first column and a column count. {"Dati", 0, 2}
        // becomes the merge A1:B1 and {"Importi", 2, 2} becomes C1:D1, which leaves column E
        // outside any band.
        table.bands = {{QStringLiteral("Dati"), 0, 2}, {QStringLiteral("Importi"), 2, 2}};
        // One frozen column plus the two header rows gives the pane topLeftCell B3 that
        // workbookHeader expects.
        table.frozenColumns = 1;
    }
    // The second row holds an invalid QDate, a negative amount, a decimal Number and an empty
    // QString. The third holds null QVariants, so each of the three kinds of empty value is
    // covered.
    table.rows = {
        {QStringLiteral("ROSSI; S.R.L."), QDate(2017, 3, 15), 1234.5, qint64(7),
         QStringLiteral("=SOMMA(A1)")},
        {QStringLiteral("Il \"Buono\""), QDate(), -12.3, 2.5, QString()},
        {QStringLiteral("riga\nseconda"), QVariant(), QVariant(), QVariant(), QStringLiteral("è")},
    };
    return table;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so comparing it with expected content
    // fails instead of aborting.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The parts of a workbook a test reads: an .xlsx is a ZIP of XML files.
QMap<QString, QByteArray> unzip(const QByteArray &bytes)
{
    QMap<QString, QByteArray> parts;
    // If the bytes do not open as a ZIP the map stays empty, readSheet then finds no cells, and
    // initTestCase's isEmpty check fails.
    struct archive *a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_memory(a, bytes.constData(), size_t(bytes.size())) == ARCHIVE_OK) {
        struct archive_entry *entry = nullptr;
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
            QByteArray data;
            char buffer[16384];
            la_ssize_t got;
            // archive_read_data returns 0 at the end of an entry and a negative value on error.
            // Either case ends the loop and keeps what was read so far.
            while ((got = archive_read_data(a, buffer, sizeof buffer)) > 0)
                data.append(buffer, qsizetype(got));
            // A later entry with the same path replaces an earlier one in the map.
            parts.insert(QString::fromUtf8(archive_entry_pathname(entry)), data);
        }
    }
    archive_read_free(a);
    return parts;
}

// What a sheet says of itself, read the way a spreadsheet program reads it.
struct Sheet
{
    struct Cell
    {
        QString type; // the "t" attribute: "s" for a shared string, empty for a number
        QString value; // the text of a shared string, the number as written otherwise
        QString numberFormat; // the format code of its style
        // Set when an f element appears inside the cell, whatever the cell's value.
        bool formula = false;
    };
    // Keyed by the cell's reference as written in its r attribute, such as "B3".
    QMap<QString, Cell> cells;
    // The ref attributes of mergeCell elements, in document order.
    QStringList merged;
    // All attributes of the pane element; the tests read state and topLeftCell.
    QXmlStreamAttributes pane;
    QMap<int, double> widths; // by column, from 1
    // The ref of the autoFilter element, such as "A2:E5".
    QString autoFilter;
};

// The format codes Excel knows by number alone.
QString builtinFormat(int id)
{
    static const QMap<int, QString> codes {
        {0, QStringLiteral("General")},  {1, QStringLiteral("0")},
        {2, QStringLiteral("0.00")},     {3, QStringLiteral("#,##0")},
        {4, QStringLiteral("#,##0.00")}, {14, QStringLiteral("mm-dd-yy")},
        {49, QStringLiteral("@")}};
    // An id outside the table comes back as "?" and the number, so a failing comparison shows
    // which id was met.
    return codes.value(id, QStringLiteral("?%1").arg(id));
}

// A control character other than a tab or a line break is written "_x000D_" in a workbook's
// strings; spreadsheets read it back as the character.
QString unescaped(const QString &text)
{
    // Each "_xHHHH_" becomes the character whose code is the four hex digits: "a_x0041_b" reads
    // "aAb". Text between matches is copied as is.
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        out += QChar(m.captured(1).toUShort(nullptr, 16));
        last = m.capturedEnd();
    }
    // Appends whatever follows the last match, or the whole text when nothing matched.
    return out + text.mid(last);
}

Sheet readSheet(const QMap<QString, QByteArray> &parts)
{
    // Position in this list is the index that the v element of an "s" cell holds.
    QStringList strings;
    QXmlStreamReader shared(parts.value(QStringLiteral("xl/sharedStrings.xml")));
    while (!shared.atEnd()) {
        shared.readNext();
        if (shared.isStartElement() && shared.name() == QLatin1String("si"))
            strings << unescaped(shared.readElementText(QXmlStreamReader::IncludeChildElements));
    }

    // customFormats maps a numFmtId to its formatCode. styleFormats maps a position in cellXfs,
    // the value of a cell's s attribute, to that style's numFmtId.
    QMap<int, QString> customFormats;
    QList<int> styleFormats;
    QXmlStreamReader styles(parts.value(QStringLiteral("xl/styles.xml")));
    // xf elements also appear under cellStyleXfs. Only those inside cellXfs are indexed by a
    // cell's s attribute, so the flag keeps the others out.
    bool inCellXfs = false;
    while (!styles.atEnd()) {
        styles.readNext();
        if (styles.isStartElement() && styles.name() == QLatin1String("numFmt"))
            customFormats.insert(styles.attributes().value("numFmtId").toInt(),
                                 styles.attributes().value("formatCode").toString());
        else if (styles.isStartElement() && styles.name() == QLatin1String("cellXfs"))
            inCellXfs = true;
        else if (styles.isEndElement() && styles.name() == QLatin1String("cellXfs"))
            inCellXfs = false;
        else if (inCellXfs && styles.isStartElement() && styles.name() == QLatin1String("xf"))
            styleFormats << styles.attributes().value("numFmtId").toInt();
    }

    Sheet sheet;
    QXmlStreamReader xml(parts.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    // Holds the reference of the last c element, so the v and f elements that follow are attached
    // to that cell.
    QString ref;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("c")) {
            ref = a.value("r").toString();
            Sheet::Cell &cell = sheet.cells[ref];
            cell.type = a.value("t").toString();
            // A cell without s reads as style 0. An index past the list also yields 0, which is
            // General.
            const int format = styleFormats.value(a.value("s").toInt());
            // A custom numFmt with the same id wins over the built-in table.
            cell.numberFormat = customFormats.value(format, builtinFormat(format));
        } else if (xml.name() == QLatin1String("v")) {
            Sheet::Cell &cell = sheet.cells[ref];
            const QString v = xml.readElementText();
            // For a shared string, v is an index into strings; otherwise v is the number as
            // written, such as "1234.5".
            cell.value = cell.type == QLatin1String("s") ? strings.value(v.toInt()) : v;
        } else if (xml.name() == QLatin1String("f")) {
            sheet.cells[ref].formula = true;
        } else if (xml.name() == QLatin1String("mergeCell")) {
            sheet.merged << a.value("ref").toString();
        } else if (xml.name() == QLatin1String("pane")) {
            sheet.pane = a;
        } else if (xml.name() == QLatin1String("col")) {
            // A col element covers the columns min to max, and each of them gets the same width.
            for (int c = a.value("min").toInt(); c <= a.value("max").toInt(); ++c)
                sheet.widths[c] = a.value("width").toDouble();
        } else if (xml.name() == QLatin1String("autoFilter")) {
            sheet.autoFilter = a.value("ref").toString();
        }
    }
    return sheet;
}

Sheet writeAndRead(const ExportTable &table, const QString &path)
{
    // A failure here throws Error, which QtTest reports as a failed test.
    TableExport::writeFile(table, path, TableExport::Format::Xlsx);
    return readSheet(unzip(readFile(path)));
}

} // namespace

// The files of an exported list read back as a spreadsheet program and a CSV reader read them:
// cell types and formats, the header's bands and frozen rows, the Italian CSV conventions, and
// a target that is replaced only by a complete file.
class TestTableExport : public QObject
{
    Q_OBJECT
private:
    // Holds the workbooks written by the tests and removes them when the object is destroyed.
    QTemporaryDir m_dir;
    // Read once in initTestCase and shared by workbookCells and workbookHeader, so the fixture is
    // not written again for every row.
    Sheet m_sheet; // the fixture, with bands

private slots:
    void initTestCase()
    {
        pinTestEnvironment();
        QVERIFY(m_dir.isValid());
        m_sheet = writeAndRead(fixture(), m_dir.filePath(QStringLiteral("fixture.xlsx")));
        QVERIFY(!m_sheet.cells.isEmpty());
    }

    void workbookCells_data()
    {
        QTest::addColumn<QString>("ref");
        // A "-" row checks that the sheet has no c element at that reference at all.
        QTest::addColumn<QString>("type"); // "s" a shared string, "" a number, "-" no cell
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("format");

        const QString serial
            = QString::number(QDate(1899, 12, 30).daysTo(QDate(2017, 3, 15))); // 42809
        QTest::newRow("band over two columns") << "A1"
                                               << "s"
                                               << "Dati"
                                               << "General";
        QTest::newRow("second band") << "C1"
                                     << "s"
                                     << "Importi"
                                     << "General";
        QTest::newRow("caption") << "A2"
                                 << "s"
                                 << "Fornitore"
                                 << "General";
        QTest::newRow("two-line caption") << "C2"
                                          << "s"
                                          << "Importo\nnetto"
                                          << "General";
        QTest::newRow("text") << "A3"
                              << "s"
                              << "ROSSI; S.R.L."
                              << "General";
        // A date is stored as its serial day count and shown through the dd/mm/yyyy format, not
        // written as text.
        QTest::newRow("date is a number") << "B3"
                                          << "" << serial << "dd/mm/yyyy";
        QTest::newRow("money is a number") << "C3"
                                           << ""
                                           << "1234.5"
                                           << "#,##0.00";
        QTest::newRow("negative money") << "C4"
                                        << ""
                                        << "-12.3"
                                        << "#,##0.00";
        QTest::newRow("whole number") << "D3"
                                      << ""
                                      << "7"
                                      << "General";
        QTest::newRow("decimal number") << "D4"
                                        << ""
                                        << "2.5"
                                        << "General";
        // Kept as a shared string with the text format "@", not as a formula, as
        // formulaLikeTextsAreInert also checks.
        QTest::newRow("formula-like text is a text cell") << "E3"
                                                          << "s"
                                                          << "=SOMMA(A1)"
                                                          << "@";
        QTest::newRow("line break in a text") << "A5"
                                              << "s"
                                              << "riga\nseconda"
                                              << "General";
        QTest::newRow("accented text") << "E5"
                                       << "s"
                                       << "è"
                                       << "General";
        // An invalid QDate, a null QVariant and an empty QString are all written as no cell at
        // all.
        QTest::newRow("invalid date is empty") << "B4"
                                               << "-"
                                               << ""
                                               << "";
        QTest::newRow("null money is empty") << "C5"
                                             << "-"
                                             << ""
                                             << "";
        QTest::newRow("empty text is empty") << "E4"
                                             << "-"
                                             << ""
                                             << "";
    }
    void workbookCells()
    {
        QFETCH(QString, ref);
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(QString, format);
        if (type == QLatin1String("-")) {
            // On failure, the message shows the value found in the cell that should not exist.
            QVERIFY2(!m_sheet.cells.contains(ref), qPrintable(m_sheet.cells.value(ref).value));
            return;
        }
        QVERIFY(m_sheet.cells.contains(ref));
        const Sheet::Cell cell = m_sheet.cells.value(ref);
        QCOMPARE(cell.type, type);
        QCOMPARE(cell.value, value);
        QCOMPARE(cell.numberFormat, format);
        // No value of the fixture may come out as a formula.
        QVERIFY(!cell.formula);
    }

    void workbookHeader_data()
    {
        QTest::addColumn<bool>("withBands");
        QTest::addColumn<QStringList>("merged");
        QTest::addColumn<QString>("topLeftCell");
        QTest::addColumn<QString>("autoFilter");
        // With bands the header is row 2, so the pane freezes column A and rows 1 and 2, and the
        // filter covers the header plus three data rows. Without bands one header row is frozen
        // and no column.
        QTest::newRow("bands") << true << QStringList {"A1:B1", "C1:D1"} << "B3"
                               << "A2:E5";
        QTest::newRow("no bands") << false << QStringList() << "A2"
                                  << "A1:E4";
    }
    void workbookHeader()
    {
        QFETCH(bool, withBands);
        QFETCH(QStringList, merged);
        QFETCH(QString, topLeftCell);
        QFETCH(QString, autoFilter);
        // The bandless workbook is written only when this row needs it.
        const Sheet sheet = withBands
            ? m_sheet
            : writeAndRead(fixture(false), m_dir.filePath(QStringLiteral("nobands.xlsx")));
        QCOMPARE(sheet.merged, merged);
        QCOMPARE(sheet.pane.value("state").toString(), QStringLiteral("frozen"));
        QCOMPARE(sheet.pane.value("topLeftCell").toString(), topLeftCell);
        QCOMPARE(sheet.autoFilter, autoFilter);
        QCOMPARE(sheet.cells.value(withBands ? "A2" : "A1").value, QStringLiteral("Fornitore"));

        // Each column as wide as its longest text or caption, within bounds.
        QCOMPARE(sheet.widths.size(), 5);
        for (const double width : sheet.widths)
            QVERIFY2(width >= 6 && width <= 60, qPrintable(QString::number(width)));
        // Column 1 is at least as wide as the 13 characters of its longest text.
        QVERIFY(sheet.widths.value(1) >= QStringLiteral("ROSSI; S.R.L.").size());
        QVERIFY(sheet.widths.value(2) >= 10); // a date
        // The supplier column is wider than column 4, whose caption is "N.".
        QVERIFY(sheet.widths.value(1) > sheet.widths.value(4));
    }

    void sheetNamedAfterTheList()
    {
        // Excel refuses ":[]" in a sheet's name.
        const QMap<QString, QByteArray> parts
            = unzip(readFile(m_dir.filePath(QStringLiteral("fixture.xlsx"))));
        // The title "Buoni: prova [1]" loses its ":", "[" and "]", giving "Buoni prova 1".
        QVERIFY(parts.value(QStringLiteral("xl/workbook.xml"))
                    .contains("<sheet name=\"Buoni prova 1\""));
    }

    void csvFile()
    {
        // The expected file opens with a UTF-8 byte order mark, separates fields with ";" and ends
        // lines with CRLF. The caption's line break becomes a space and there is no band row.
        // Fields holding ";", a quote or a line break are quoted, with quotes doubled. Amounts use
        // a decimal comma and two decimals, and "è" is written as its UTF-8 bytes. Empty and null
        // values give empty fields.
        const QByteArray expected = "\xEF\xBB\xBF"
                                    "Fornitore;Data;Importo netto;N.;Note\r\n"
                                    "\"ROSSI; S.R.L.\";15/03/2017;1234,50;7;'=SOMMA(A1)\r\n"
                                    "\"Il \"\"Buono\"\"\";;-12,30;2,5;\r\n"
                                    "\"riga\nseconda\";;;;\xC3\xA8\r\n";
        QCOMPARE(CsvExport::toBytes(fixture()), expected);
    }

    void csvFields_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("field");
        // Two decimals, no thousands separator: 1234567.891 becomes "1234567,89".
        QTest::newRow("money without grouping")
            << Kind::Money << QVariant(1234567.891) << QByteArray("1234567,89");
        QTest::newRow("money rounds to cents")
            << Kind::Money << QVariant(0.005) << QByteArray("0,01");
        // −0.001 rounds to zero and is written "0,00", without a minus sign.
        QTest::newRow("no negative zero") << Kind::Money << QVariant(-0.001) << QByteArray("0,00");
        QTest::newRow("whole number")
            << Kind::Number << QVariant(qint64(1234567)) << QByteArray("1234567");
        // A Number keeps only the decimals it has: 0.1 is "0,1" and 2.5 is "2,5".
        QTest::newRow("number as it stands") << Kind::Number << QVariant(0.1) << QByteArray("0,1");
        QTest::newRow("large number not in exponent form")
            << Kind::Number << QVariant(1e15) << QByteArray("1000000000000000");
        QTest::newRow("date") << Kind::Date << QVariant(QDate(2001, 1, 2))
                              << QByteArray("02/01/2001");
        QTest::newRow("quote alone is quoted")
            << Kind::Text << QVariant(QStringLiteral("5\" disk")) << QByteArray("\"5\"\" disk\"");
        QTest::newRow("carriage return is quoted")
            << Kind::Text << QVariant(QStringLiteral("a\rb")) << QByteArray("\"a\rb\"");
        // Only ";", quotes and line breaks trigger quoting; a comma is plain text under the
        // semicolon separator.
        QTest::newRow("comma is not quoted")
            << Kind::Text << QVariant(QStringLiteral("a,b")) << QByteArray("a,b");
    }
    void csvFields()
    {
        QFETCH(Kind, kind);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, field);
        ExportTable table;
        table.columns = {{QStringLiteral("X"), kind}};
        table.rows = {{value}};
        // A one-column table gives the byte order mark, the header "X", then the single field.
        QCOMPARE(CsvExport::toBytes(table), QByteArray("\xEF\xBB\xBFX\r\n") + field + "\r\n");
    }

    // A text a spreadsheet would evaluate is kept inert: in CSV behind an apostrophe, in the
    // workbook as a string cell formatted as text. Amounts, numbers and dates are never touched.
    void formulaLikeTextsAreInert_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("csvField");
        QTest::addColumn<bool>("inert"); // written as a text the spreadsheet keeps as such

        const auto text = [](const char *value) { return QVariant(QString::fromUtf8(value)); };
        // The apostrophe goes in first, then quoting applies because the text contains quotes, so
        // the whole field, apostrophe included, sits inside quotes.
        QTest::newRow("link") << Kind::Text << text("=HYPERLINK(\"http://x.it/?a\",\"Fattura\")")
                              << QByteArray(
                                     "\"'=HYPERLINK(\"\"http://x.it/?a\"\",\"\"Fattura\"\")\"")
                              << true;
        QTest::newRow("at sign") << Kind::Text << text("@SUM(1+1)*cmd|' /C calc'!A0")
                                 << QByteArray("'@SUM(1+1)*cmd|' /C calc'!A0") << true;
        QTest::newRow("plus") << Kind::Text << text("+cmd|' /C notepad'!'A1'")
                              << QByteArray("'+cmd|' /C notepad'!'A1'") << true;
        QTest::newRow("minus") << Kind::Text << text("-2+3") << QByteArray("'-2+3") << true;
        // A leading tab is prefixed but not quoted. A leading carriage return is both prefixed and
        // quoted, since a carriage return forces quoting.
        QTest::newRow("tab") << Kind::Text << text("\t=1+1") << QByteArray("'\t=1+1") << true;
        QTest::newRow("carriage return")
            << Kind::Text << text("\r=1+1") << QByteArray("\"'\r=1+1\"") << true;
        // Only the first character decides: "A=1+2" is left as it is, and in the workbook keeps
        // the General format.
        QTest::newRow("sign inside") << Kind::Text << text("A=1+2") << QByteArray("A=1+2") << false;
        QTest::newRow("apostrophe already")
            << Kind::Text << text("'quoted") << QByteArray("'quoted") << false;
        // Amounts and numbers starting with a minus are never prefixed; only Text columns are
        // checked.
        QTest::newRow("negative amount")
            << Kind::Money << QVariant(-12.3) << QByteArray("-12,30") << false;
        QTest::newRow("negative whole number")
            << Kind::Number << QVariant(qint64(-5)) << QByteArray("-5") << false;
        QTest::newRow("negative decimal number")
            << Kind::Number << QVariant(-0.5) << QByteArray("-0,5") << false;
        QTest::newRow("date") << Kind::Date << QVariant(QDate(2017, 3, 15))
                              << QByteArray("15/03/2017") << false;
    }
    void formulaLikeTextsAreInert()
    {
        QFETCH(Kind, kind);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, csvField);
        QFETCH(bool, inert);
        ExportTable table;
        table.columns = {{QStringLiteral("X"), kind}};
        table.rows = {{value}};
        QCOMPARE(CsvExport::toBytes(table), QByteArray("\xEF\xBB\xBFX\r\n") + csvField + "\r\n");

        // In the workbook the text itself is kept as it was written.
        const Sheet sheet = writeAndRead(table, m_dir.filePath(QStringLiteral("inert.xlsx")));
        // This table has no bands, so the header is A1 and the value A2.
        const Sheet::Cell cell = sheet.cells.value(QStringLiteral("A2"));
        QVERIFY(!cell.formula);
        if (kind == Kind::Text) {
            QCOMPARE(cell.type, QStringLiteral("s"));
            QCOMPARE(cell.value, value.toString());
            // An inert text gets the text format "@"; other texts keep General. The value itself
            // is never given the apostrophe in the workbook.
            QCOMPARE(cell.numberFormat, inert ? QStringLiteral("@") : QStringLiteral("General"));
        } else {
            // Non-text kinds stay numeric cells, with no "t" attribute.
            QCOMPARE(cell.type, QString());
            QVERIFY(cell.numberFormat != QLatin1String("@"));
        }
    }

    // When the disk refuses the bytes, the message names the file the user chose, never the
    // temporary one beside it, and the file that was there stays.
    void failureNamesTheChosenFile_data()
    {
        QTest::addColumn<TableExport::Format>("format");
        QTest::newRow("workbook") << TableExport::Format::Xlsx;
        QTest::newRow("CSV") << TableExport::Format::Csv;
    }
    void failureNamesTheChosenFile()
    {
        QFETCH(TableExport::Format, format);
        QTemporaryDir dir;
        // The suffix comes from TableExport::suffix, so each format writes to its own "scelto"
        // file.
        const QString path = dir.filePath(QStringLiteral("scelto.") + TableExport::suffix(format));
        const QByteArray old = "the office's earlier export";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        ExportTable table = fixture();
        // Doubling ten times takes the three rows to 3 × 2¹⁰ = 3072, far more than fits in 1 KB.
        for (int i = 0; i < 10; ++i)
            table.rows += table.rows;

        // A file size limit stands for a full disk: past 1 KB every write fails.
        rlimit before {};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &before) == 0);
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignoring it
        // makes the write fail with an error instead. The old handler is kept so it can be put
        // back.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        small.rlim_cur = 1024;
        // Only the soft limit is lowered, so the original limit can be restored afterwards.
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        QString message;
        try {
            TableExport::writeFile(table, path, format);
        } catch (const Error &e) {
            message = e.message();
        }
        // The limit and the handler are restored before any check, so a failing check cannot leave
        // the process limited.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previousHandler);

        // The message must start with the chosen path, not the name of any temporary file written
        // beside it.
        QVERIFY2(
            message.startsWith(QStringLiteral("Impossibile salvare il file \"%1\": ").arg(path)),
            qPrintable(message));
        QCOMPARE(readFile(path), old);
        // The folder holds only the chosen file, so the temporary file was removed after the
        // failed write.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList {QFileInfo(path).fileName()});
    }

    void replacesOnlyWhenComplete_data()
    {
        // A relative path, resolved inside a fresh temporary folder that also holds "old.csv" and
        // an empty folder named "cartella".
        QTest::addColumn<QString>("target"); // in a fresh folder that holds "old.xlsx"
        QTest::addColumn<bool>("tooManyRows");
        QTest::addColumn<QString>("error"); // empty when the export succeeds
        QTest::newRow("workbook replaces the old file") << "old.xlsx" << false << QString();
        QTest::newRow("CSV replaces the old file") << "old.csv" << false << QString();
        // One row more than the limit the message states; the rows themselves are empty lists.
        QTest::newRow("too many rows for a sheet")
            << "old.xlsx" << true
            << "L'elenco ha 1.048.575 righe, più di quante ne tenga un foglio di Excel "
               "(1.048.574): lo si può esportare in formato CSV.";
        QTest::newRow("missing folder")
            << "manca/nuovo.xlsx" << false
            << "Impossibile salvare il file \"%1/manca/nuovo.xlsx\": la cartella non esiste o non "
               "si può scrivere (";
        // "cartella" exists as a folder, so writing a file there must fail.
        QTest::newRow("target is a folder")
            << "cartella" << false
            << "Impossibile salvare il file \"%1/cartella\": è una cartella.";
    }
    void replacesOnlyWhenComplete()
    {
        QFETCH(QString, target);
        QFETCH(bool, tooManyRows);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QByteArray old = "the office's earlier export";
        for (const char *name : {"old.xlsx", "old.csv"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("cartella")));
        const QStringList before
            = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        ExportTable table = fixture();
        if (tooManyRows)
            table.rows = QList<QVariantList>(1048575);
        const QString path = dir.filePath(target);
        TableExport::Format format = TableExport::Format::Xlsx;
        // formatOfPath sets the format from the suffix. A path it does not recognise is allowed
        // only in rows that expect an error, and the format then stays Xlsx.
        QVERIFY(TableExport::formatOfPath(path, &format) || !error.isEmpty());
        QString message;
        try {
            TableExport::writeFile(table, path, format);
        } catch (const Error &e) {
            message = e.message();
        }
        if (error.isEmpty()) {
            QCOMPARE(message, QString());
            const QByteArray written = readFile(path);
            // A workbook is a ZIP and starts with "PK"; a CSV starts with the three bytes of the
            // UTF-8 byte order mark.
            QCOMPARE(written.left(format == TableExport::Format::Xlsx ? 2 : 3),
                     QByteArray(format == TableExport::Format::Xlsx ? "PK" : "\xEF\xBB\xBF"));
        } else {
            // Rows that name a path carry "%1" for the temporary folder, which is only known here.
            if (error.contains(QLatin1String("%1")))
                error = error.arg(dir.path());
            // A prefix match, because the missing-folder message goes on after "(" with a reason
            // the test does not fix.
            QVERIFY2(message.startsWith(error), qPrintable(message));
            // In every failing row the earlier workbook keeps its bytes.
            QCOMPARE(readFile(dir.filePath(QStringLiteral("old.xlsx"))), old);
        }
        // No temporary file is left behind, whatever happened.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 before);
    }
};

// Same entry point as the other test: a QCoreApplication, and the moc output included for the
// Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(TestTableExport)
#include "tst_tableexport.moc"
