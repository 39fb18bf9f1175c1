/*
 * Tests the SheetFile reader on CSV text, on workbook ZIPs and on files it must refuse. Each
 * result is compared through texts, which flattens a Sheet into string lists that start with the
 * row number. Workbooks come either from libxlsxwriter writing into a temporary folder, or from
 * zipOf deflating hand-written XML members in memory. workbookWithRows wraps given row XML in one
 * fixed package, and lyingAboutSize rewrites that package's size fields. Refusals are checked by
 * catching SheetError and comparing its whole message, so any change of wording in the reader must
 * be repeated here.
 */
#include "core/Cp1252.h"
#include "import/SheetFile.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <archive.h>
#include <archive_entry.h>
#include <xlsxwriter.h>

using namespace SheetFile;
using Rows = QList<QStringList>;
// Registers the row list type with Qt's meta-type system, which QTest::addColumn<Rows> and QFETCH
// need in order to carry it through the data tables.
Q_DECLARE_METATYPE(Rows)

namespace {

// The rows as texts, each with its row number in front.
Rows texts(const Sheet &sheet)
{
    Rows out;
    for (const Row &row : sheet.rows) {
        // The row number goes first, so a comparison also checks which spreadsheet row each line
        // came from. Blank rows that the reader drops leave gaps, such as 1 then 5 in the
        // blank-rows case below.
        QStringList line {QString::number(row.number)};
        for (const Cell &cell : row.cells)
            line << cell.text;
        out << line;
    }
    return out;
}

// A ZIP of the given members, deflated, as a workbook arrives.
QByteArray zipOf(const QList<std::pair<QString, QByteArray>> &members)
{
    // The archive is written into a buffer of 8 MB allocated in advance. libarchive reports the
    // bytes it used through `used`, and the buffer is cut to that length at the end, so callers
    // get only the ZIP bytes.
    QByteArray out(8 * 1024 * 1024, '\0');
    size_t used = 0;
    archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    // Deflate keeps the bomb cases small: 80 MB of spaces compress well under the 2 MB that
    // xlsxRefused checks for.
    archive_write_zip_set_compression_deflate(a);
    archive_write_open_memory(a, out.data(), size_t(out.size()), &used);
    for (const auto &[name, data] : members) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, data.size());
        archive_write_header(a, entry);
        archive_write_data(a, data.constData(), size_t(data.size()));
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    out.truncate(qsizetype(used));
    return out;
}

// Lists Impegni first with rId7 and Altro second with rId1, so a reader that took the lowest id or
// the first relationship would pick the wrong sheet.
const QByteArray kWorkbook
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<sheets><sheet name=\"Impegni\" sheetId=\"1\" r:id=\"rId7\"/>"
      "<sheet name=\"Altro\" sheetId=\"2\" r:id=\"rId1\"/></sheets></workbook>";
// rId7 points at an absolute target while rId1 is relative to xl/. The workbook tests pass only if
// the reader resolves both forms to the member names the ZIP holds.
const QByteArray kRels
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
      "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/worksheet\" Target=\"/xl/worksheets/Primo.xml\"/>"
      "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
// Three shared strings, indices 0 to 2: a plain one, one split into two runs plus a phonetic
// reading that must not reach the text, and one whose spaces are kept by xml:space. Index 3 is
// therefore out of range, which the "string that is not there" case relies on.
const QByteArray kStrings = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                            "main\"><si><t>Anno</t></si><si><r><t>Num</t></r><r><t>ero</t></r>"
                            "<rPh><t>ヌ</t></rPh></si><si><t xml:space=\"preserve\"> Città </t>"
                            "</si></sst>";

// A workbook whose first sheet (listed first, though it is not the first member nor named
// sheet1) has the rows given as XML.
QByteArray workbookWithRows(const QByteArray &rows, const QByteArray &strings = kStrings)
{
    // sheet1.xml is an empty worksheet placed before the real one, and workbook.xml comes last. A
    // reader that went by member order or by the name sheet1 would find no rows.
    return zipOf({{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                  {QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet/>"},
                  {QStringLiteral("xl/sharedStrings.xml"), strings},
                  {QStringLiteral("xl/worksheets/Primo.xml"),
                   "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                   "main\"><sheetData>"
                       + rows + "</sheetData></worksheet>"},
                  {QStringLiteral("xl/_rels/workbook.xml.rels"), kRels},
                  {QStringLiteral("xl/workbook.xml"), kWorkbook}});
}

// The same ZIP telling the unpacked size of `member` as a kilobyte, in its local header and in
// its central directory: a reader that trusted it would unpack without bound.
QByteArray lyingAboutSize(QByteArray zip, const QByteArray &member)
{
    // For each signature whose file name, read from nameOffset, begins with `member`, writes 1024
    // as a little-endian 32-bit unpacked size at sizeOffset. The search then resumes four bytes
    // further on, past the signature just matched.
    const auto patch = [&](const QByteArray &signature, int sizeOffset, int nameOffset) {
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4))
            if (zip.mid(at + nameOffset, member.size()) == member)
                qToLittleEndian<quint32>(1024, zip.data() + at + sizeOffset);
    };
    // Local file header: unpacked size at byte 22, name from byte 30, as the ZIP format lays them
    // out.
    patch(QByteArray("PK\x03\x04"), 22, 30);
    // Central directory record: unpacked size at byte 24, name from byte 46.
    patch(QByteArray("PK\x01\x02"), 24, 46);
    return zip;
}

} // namespace

// The reader of the accounting office's tables: CSV in both encodings with every quoting
// Excel writes, workbooks written by a real library and by hand, and files built to hurt.
class TestSheetFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { pinTestEnvironment(); }

    // Each row pairs raw bytes with the expected flattened rows. `plain` serves three encodings of
    // the same two lines, so the UTF-8, BOM and Windows-1252 paths must all decode to identical
    // text.
    void csv_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Rows>("rows");
        const Rows plain {{"1", "Capitolo", "Descrizione"}, {"2", "101", "Cancelleria è più"}};
        QTest::newRow("UTF-8") << QByteArray("Capitolo;Descrizione\n101;Cancelleria è più\n")
                               << plain;
        // The byte order mark must not become part of the first cell, and the CR before each LF
        // must not end up in the last one.
        QTest::newRow("UTF-8 with BOM, CRLF")
            << QByteArray("\xEF\xBB\xBF"
                          "Capitolo;Descrizione\r\n101;Cancelleria è più\r\n")
            << plain;
        // Cp1252::encode gives the single-byte form with no final line break. The reader must
        // decode it as Windows-1252 although nothing in the bytes names the encoding.
        QTest::newRow("Windows-1252")
            << Cp1252::encode(QStringLiteral("Capitolo;Descrizione\r\n101;Cancelleria è più"))
            << plain;
        // These single bytes must map through the Windows-1252 table to the characters shown in
        // the expected row.
        QTest::newRow("Windows-1252 euro and quotes")
            << QByteArray("Capitolo;Descrizione\n101;\x80 \x93"
                          "caff\xE8\x94\n")
            << Rows {{"1", "Capitolo", "Descrizione"}, {"2", "101", "€ “caffè”"}};
        // Quotes hold semicolons, doubled quotes and line breaks; a row that spans lines of
        // the file is one row, numbered as the spreadsheet numbers it.
        QTest::newRow("quoted") << QByteArray(
            "A;B;C\r\n\"x;y\";\"il \"\"buono\"\"\";\"riga\r\nseconda\"\r\n"
            "\"\";ultimo;\n")
                                << Rows {{"1", "A", "B", "C"},
                                         {"2", "x;y", "il \"buono\"", "riga\nseconda"},
                                         {"3", "", "ultimo", ""}};
        QTest::newRow("blank rows left out, no final line break")
            << QByteArray("A;B\n\n;\n  ;\n1;2") << Rows {{"1", "A", "B"}, {"5", "1", "2"}};
        // A quote that does not open a field is kept as text, whether it sits mid-field or at the
        // field's end.
        QTest::newRow("a quote inside a field is text")
            << QByteArray("A;B\n5\" floppy;x\"y\"\n")
            << Rows {{"1", "A", "B"}, {"2", "5\" floppy", "x\"y\""}};
    }
    void csv()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Rows, rows);
        QCOMPARE(texts(readCsv(bytes)), rows);
    }

    // Each refusal is compared by its whole Italian message, so the row numbers and bounds quoted
    // in it are part of what is tested.
    void csvRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // The quote opens on row 3 and the file ends inside it; the message names the row where it
        // opened.
        QTest::newRow("unclosed quote")
            << QByteArray("A;B\n1;2\n3;\"aperta\n4;5\n")
            << QStringLiteral("Le virgolette aperte alla riga 3 del file non sono mai chiuse: "
                              "il file non viene letto.");
        // Comma-separated text is refused with advice on how to save the file, rather than being
        // read as one column per line.
        QTest::newRow("commas") << QByteArray("Capitolo,Descrizione\n101,Carta\n")
                                << QStringLiteral("Il file non separa le colonne con il punto e "
                                                  "virgola: salvarlo dal foglio di calcolo come "
                                                  "«CSV (delimitato dal separatore di elenco)» e "
                                                  "importarlo di nuovo.");
        // The explicit length 8 keeps the NUL byte, which the C-string constructor would stop at.
        QTest::newRow("binary") << QByteArray("A;B\n1;\0\n", 8)
                                << QStringLiteral("Il file non è un file CSV: contiene dati che "
                                                  "non sono testo.");
        // kMaxColumns semicolons make kMaxColumns + 1 fields on row 2, one past the bound; the
        // message states that bound as 256.
        QTest::newRow("too many columns")
            << QByteArray("A;B\n") + QByteArray(kMaxColumns, ';') + "\n"
            << QStringLiteral("La riga 2 del file ha più di 256 colonne: il file non viene "
                              "letto.");
        // The quoted cell holds kMaxCellLength + 1 characters, one past the bound.
        QTest::newRow("cell too long")
            << QByteArray("A;B\n1;\"") + QByteArray(kMaxCellLength + 1, 'x') + "\"\n"
            << QStringLiteral("La riga 2 del file ha una cella di più di 4.000 caratteri: il "
                              "file non viene letto.");
        // kMaxRows + 1 rows of "A;B", one past the row bound.
        QTest::newRow("too many rows")
            << QByteArray("A;B\n").repeated(kMaxRows + 1)
            << QStringLiteral("Il file contiene più di 100.000 righe: non viene letto.");
    }
    void csvRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // QFAIL is reached only if readCsv returns normally; a SheetError lands in the catch,
        // where its message is compared.
        try {
            readCsv(bytes);
            QFAIL("read");
        } catch (const SheetError &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void csvAtTheBounds()
    {
        // Exactly as many rows, columns and characters as allowed are read.
        QByteArray bytes = QByteArray("A;B\n").repeated(kMaxRows - 1);
        // kMaxColumns - 1 semicolons make exactly kMaxColumns empty fields, so this row passes the
        // column bound and is then dropped as blank, as in the blank-rows case.
        bytes += QByteArray(kMaxColumns - 1, ';') + "\n";
        // kMaxRows - 1 rows of "A;B" plus this quoted row give the kMaxRows checked below; the
        // last row needs no final line break.
        bytes += "\"" + QByteArray(kMaxCellLength, 'x') + "\"";
        const Sheet sheet = readCsv(bytes);
        QCOMPARE(sheet.rows.size(), kMaxRows);
        QCOMPARE(sheet.rows.last().cells.first().text.size(), kMaxCellLength);
    }

    // A workbook written by the library the program exports with, once with shared strings and
    // once in its low-memory mode, which writes inline strings: texts, numbers, rich text, and
    // columns skipped, which must keep the columns after them in place.
    void xlsxWritten_data()
    {
        QTest::addColumn<bool>("inlineStrings");
        QTest::newRow("shared strings") << false;
        QTest::newRow("inline strings") << true;
    }
    void xlsxWritten()
    {
        QFETCH(bool, inlineStrings);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("impegni.xlsx"));
        lxw_workbook_options options {};
        options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
        options.tmpdir = nullptr;
        lxw_workbook *book = workbook_new_opt(path.toUtf8().constData(), &options);
        lxw_worksheet *first = workbook_add_worksheet(book, "Impegni");
        // Altro gets the first cell written, so a reader that took any sheet other than the first
        // one listed would show "non questo".
        lxw_worksheet *second = workbook_add_worksheet(book, "Altro");
        worksheet_write_string(second, 0, 0, "non questo", nullptr);
        worksheet_write_string(first, 0, 0, "Anno", nullptr);
        worksheet_write_string(first, 0, 1, "Numero", nullptr);
        worksheet_write_string(first, 0, 3, "Importo", nullptr); // column C left empty
        // libxlsxwriter counts rows and columns from zero: row 1, column 0 is A2, which texts
        // reports as row 2.
        worksheet_write_number(first, 1, 0, 2026, nullptr);
        worksheet_write_number(first, 1, 1, 12, nullptr);
        worksheet_write_string(first, 1, 2, "101/2", nullptr);
        worksheet_write_number(first, 1, 3, 1234.56, nullptr);
        // Row 3 left empty; row 4 holds only its fifth column.
        lxw_format *bold = workbook_add_format(book);
        format_set_bold(bold);
        lxw_rich_string_tuple part1 {nullptr, const_cast<char *>("Carta ")};
        lxw_rich_string_tuple part2 {bold, const_cast<char *>("è più")};
        lxw_rich_string_tuple *rich[] = {&part1, &part2, nullptr};
        // Row index 3, column index 4 is E4, so expected row 4 has four empty texts before the
        // rich string. Its runs are joined without their formatting.
        worksheet_write_rich_string(first, 3, 4, rich, nullptr);
        QCOMPARE(workbook_close(book), LXW_NO_ERROR);

        const Sheet sheet = read(path);
        // Row 3 never appears. In row 1 the skipped column C shows as an empty text, which keeps
        // Importo fourth.
        QCOMPARE(texts(sheet),
                 (Rows {{"1", "Anno", "Numero", "", "Importo"},
                        {"2", "2026", "12", "101/2", "1234.56"},
                        {"4", "", "", "", "", "Carta è più"}}));
        // A numeric cell carries its value as a number as well as text; a text cell such as
        // "101/2" carries none.
        QCOMPARE(sheet.rows.at(1).cells.at(3).number, std::optional<double>(1234.56));
        QCOMPARE(sheet.rows.at(1).cells.at(2).number, std::nullopt);
    }

    // By hand: the first sheet is the one the workbook lists first, wherever its part is;
    // shared strings with runs and phonetic readings; cells without a reference follow the one
    // before; a row without a number follows the one before; formulas give their value.
    void xlsxByHand()
    {
        // Row 1 takes strings 0 and 1 into A1 and C1, leaving B1 empty. The unreferenced cell
        // after C1 becomes D1 with string 2. The unnumbered row becomes row 2: B2 is 7, the next
        // two cells fall into C2 and D2, and F2 leaves E2 empty.
        const Sheet sheet = readXlsx(workbookWithRows(
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c>"
            "<c t=\"s\"><v>2</v></c></row>"
            "<row><c r=\"B2\"><v>7</v></c><c t=\"inlineStr\"><is><t>in</t><r><t>linea</t></r>"
            "</is></c><c t=\"str\"><f>A1&amp;\"x\"</f><v>Annox</v></c>"
            "<c r=\"F2\"><f>1/3</f><v>0.33333333333333331</v></c></row>"));
        // Formula cells give their cached value, and 0.33333333333333331 shows with fifteen
        // significant digits.
        QCOMPARE(texts(sheet),
                 (Rows {{"1", "Anno", "", "Numero", " Città "},
                        {"2", "", "7", "inlinea", "Annox", "", "0.333333333333333"}}));
    }

    void xlsxRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // The messages name the member in lower case as primo.xml, although the package stores it
        // as Primo.xml.
        const QString deep = QStringLiteral(
            "Il file contiene elementi annidati su più di 32 livelli (xl/worksheets/primo.xml, "
            "riga 1): una cartella di lavoro non ne ha tanti, e il file non viene letto.");
        // One hundred thousand nested <x> elements go far past the 32 levels in the message. The
        // expected text is the depth refusal, not a well-formedness error, although the document
        // is never closed.
        QTest::newRow("deep") << workbookWithRows("<row>" + QByteArray("<x>").repeated(100000)
                                                  + "</row>")
                              << deep;
        QByteArray attributes = "<row><c";
        // Sixty-five attributes on one element, one past the 64 the message names.
        for (int i = 0; i < 65; ++i)
            attributes += " a" + QByteArray::number(i) + "=\"1\"";
        QTest::newRow("attributes")
            << workbookWithRows(attributes + "/></row>")
            << QStringLiteral("Un elemento del file ha più di 64 attributi "
                              "(xl/worksheets/primo.xml, riga 1): una cartella di lavoro non ne "
                              "ha tanti, e il file non viene letto.");
        // The DOCTYPE sits in the shared strings part, so the check has to cover that member as
        // well as the worksheet.
        QTest::newRow("doctype")
            << workbookWithRows("<row/>", "<!DOCTYPE sst [<!ENTITY a \"aaaa\">]><sst/>")
            << QStringLiteral("Il file contiene una dichiarazione DOCTYPE "
                              "(xl/sharedstrings.xml), che una cartella di lavoro non prevede: "
                              "per sicurezza non viene letto.");
        // Column IW is 9 × 26 + 23 = 257, one past the 256 allowed; the row number 3 in the
        // message comes from the r attribute.
        QTest::newRow("column beyond the bound")
            << workbookWithRows("<row r=\"3\"><c r=\"IW3\"><v>1</v></c></row>")
            << QStringLiteral("La riga 3 del file ha più di 256 colonne: il file non viene "
                              "letto.");
        // Index 3 points past the three entries of kStrings, 0 to 2.
        QTest::newRow("string that is not there")
            << workbookWithRows("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>3</v></c></row>")
            << QStringLiteral("Il file non è una cartella di lavoro Excel leggibile (la riga 2 "
                              "rimanda a un testo che non c'è).");
        // The text after the member and line is the XML parser's own message, so this row depends
        // on the parser's wording.
        QTest::newRow("not well-formed")
            << workbookWithRows("<row><c><v>1</c></row>")
            << QStringLiteral("Il file non è una cartella di lavoro Excel leggibile "
                              "(xl/worksheets/primo.xml, riga 1: Opening and ending tag "
                              "mismatch.).");
        QTest::newRow("no workbook")
            << zipOf({{QStringLiteral("word/document.xml"), "<w/>"}})
            << QStringLiteral("Il file non è una cartella di lavoro Excel leggibile (manca "
                              "xl/workbook.xml).");
        // 80 MB of spaces deflate to a few dozen kilobytes: the bound stops the unpacking.
        QTest::newRow("bomb") << zipOf(
            {{QStringLiteral("xl/workbook.xml"), kWorkbook},
             {QStringLiteral("xl/_rels/workbook.xml.rels"), kRels},
             {QStringLiteral("xl/worksheets/Primo.xml"),
              "<worksheet>" + QByteArray(80 * 1024 * 1024, ' ') + "</worksheet>"}})
                              << QStringLiteral(
                                     "Il file contiene l'elemento xl/worksheets/primo.xml che, "
                                     "decompresso, supera i 64 MB: il file non viene letto.");
        // The headers claim 1 KB unpacked, so the bound has to be kept on the bytes actually
        // produced rather than on the declared size. The message is the same as in the honest
        // case.
        QTest::newRow("bomb telling a small size")
            << lyingAboutSize(
                   zipOf({{QStringLiteral("xl/workbook.xml"), kWorkbook},
                          {QStringLiteral("xl/_rels/workbook.xml.rels"), kRels},
                          {QStringLiteral("xl/worksheets/Primo.xml"),
                           "<worksheet>" + QByteArray(80 * 1024 * 1024, ' ') + "</worksheet>"}}),
                   "xl/worksheets/Primo.xml")
            << QStringLiteral("Il file contiene l'elemento xl/worksheets/primo.xml che, "
                              "decompresso, supera i 64 MB: il file non viene letto.");
        // kMaxRows + 1 one-cell rows: workbooks are held to the same row bound and message as CSV.
        QTest::newRow("too many rows")
            << workbookWithRows(QByteArray("<row><c><v>1</v></c></row>").repeated(kMaxRows + 1))
            << QStringLiteral("Il file contiene più di 100.000 righe: non viene letto.");
    }
    void xlsxRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // Every refused workbook must stay under 2 MB as built, so the bomb rows show that a small
        // input is stopped, not a large one.
        QVERIFY(bytes.size() < 2 * 1024 * 1024);
        try {
            readXlsx(bytes);
            QFAIL("read");
        } catch (const SheetError &error) {
            QCOMPARE(error.message(), message);
        }
    }

    // The kind of file is told by its content: a workbook renamed .csv is read as a workbook;
    // an old binary workbook and a file over the size bound are refused before being read.
    void readByContent()
    {
        QTemporaryDir dir;
        // Writes the bytes under the given name in the temporary folder and returns the full path
        // for read.
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile file(dir.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            return file.fileName();
        };
        const QString renamed = write(QStringLiteral("capitoli.csv"),
                                      workbookWithRows("<row><c r=\"B1\"><v>5</v></c></row>"));
        // The .csv name is ignored: the ZIP content makes it a workbook, whose only cell, B1,
        // gives row 1 with an empty first column.
        QCOMPARE(texts(read(renamed)), (Rows {{"1", "", "5"}}));
        // The reverse: CSV text named .xlsx is read as CSV.
        QCOMPARE(texts(read(write(QStringLiteral("a.xlsx"), "A;B\n1;2\n"))),
                 (Rows {{"1", "A", "B"}, {"2", "1", "2"}}));

        // Returns the SheetError message, or an empty string when read succeeds, so a file that is
        // wrongly accepted fails the comparison.
        const auto refused = [&](const QString &path) {
            try {
                read(path);
            } catch (const SheetError &error) {
                return error.message();
            }
            return QString();
        };
        // Eight leading bytes followed by 512 zero bytes; the expected message shows they are
        // recognised as an .xls file and refused without being parsed.
        QCOMPARE(refused(write(QStringLiteral("vecchio.xls"),
                               QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)
                                   + QByteArray(512, '\0'))),
                 QStringLiteral("Il file è nel formato di Excel 97-2003 (.xls), che non si legge: "
                                "salvarlo da Excel come cartella di lavoro (.xlsx) o come CSV, e "
                                "importare quello."));
        QFile huge(dir.filePath(QStringLiteral("enorme.csv")));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(kMaxFileSize + 1)); // sparse: nothing is written
        huge.close();
        // The file is one byte past kMaxFileSize, which the message states as 20 MB.
        QCOMPARE(refused(huge.fileName()),
                 QStringLiteral("Il file supera i 20 MB: un elenco dei capitoli o degli impegni "
                                "non ne ha bisogno, e il file non viene letto."));
        // Only the fixed start of the message is compared, because the rest of it varies.
        QVERIFY(refused(dir.filePath(QStringLiteral("manca.csv")))
                    .startsWith(QStringLiteral("Impossibile leggere il file ")));
    }
};

QTEST_MAIN(TestSheetFile)
#include "tst_sheetfile.moc"
