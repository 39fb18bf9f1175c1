/*
 * Reads an import file into a Sheet of the rows that hold something, each with its row number and
 * its cells as text, plus the value of an XLSX number cell. read() opens the file, bounds its size
 * and chooses by the first bytes: a ZIP to the XLSX reader, the old Excel format refused, anything
 * else read as CSV. CSV is decoded from UTF-8 or CP1252 and split on semicolons by CsvParser. An
 * XLSX is unpacked twice with libarchive: first the workbook and its relationships, to find the
 * first sheet and the shared strings, then those parts. Each part is checked by scanXml before
 * QXmlStreamReader reads it, and every bound throws SheetError in Italian.
 */
#include "import/SheetFile.h"

#include "core/Cp1252.h"
#include "core/XmlScan.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <archive.h>
#include <archive_entry.h>
#include <memory>

namespace SheetFile {

namespace {

// The default locale's grouping, so large bounds read naturally in the messages.
QString number(qint64 n)
{
    return QLocale().toString(n);
}

[[noreturn]] void tooManyRows()
{
    throw SheetError(
        QStringLiteral("Il file contiene più di %1 righe: non viene letto.").arg(number(kMaxRows)));
}

[[noreturn]] void tooManyColumns(int row)
{
    throw SheetError(QStringLiteral("La riga %1 del file ha più di %2 colonne: il file non viene "
                                    "letto.")
                         .arg(row)
                         .arg(kMaxColumns));
}

[[noreturn]] void cellTooLong(int row)
{
    throw SheetError(QStringLiteral("La riga %1 del file ha una cella di più di %2 caratteri: il "
                                    "file non viene letto.")
                         .arg(row)
                         .arg(number(kMaxCellLength)));
}

[[noreturn]] void fileTooLarge()
{
    throw SheetError(QStringLiteral("Il file supera i %1 MB: un elenco dei capitoli o degli "
                                    "impegni non ne ha bisogno, e il file non viene letto.")
                         .arg(kMaxFileSize / (1024 * 1024)));
}

bool blank(const Row &row)
{
    for (const Cell &cell : row.cells)
        if (!cell.text.trimmed().isEmpty())
            return false;
    return true;
}

// Puts a row that holds something among the sheet's rows, within the bound.
void keep(Sheet &sheet, Row &&row)
{
    // Blank rows are dropped, so the row bound counts only rows that hold something, and row
    // numbers in the sheet may skip.
    if (blank(row))
        return;
    if (sheet.rows.size() >= kMaxRows)
        tooManyRows();
    sheet.rows.append(std::move(row));
}

// -----------------------------------------------------------------------------------------------
// CSV

// A character at a time, in one loop: a field in quotes may hold semicolons, doubled quotes and
// line breaks; a line ends with CR LF, LF or CR.
class CsvParser
{
public:
    // The sheet is moved out at the end and the state is not reset, so a parser reads one text.
    Sheet parse(const QString &text)
    {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = text.at(i);
            if (m_inQuotes) {
                if (c == u'"') {
                    // Inside quotes a doubled quote is one quote: "a""b" gives a"b.
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        add(c);
                        ++i;
                    } else {
                        m_inQuotes = false;
                    }
                } else if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') {
                    // A line break inside a field is kept as one, whatever wrote the file.
                } else {
                    add(c);
                }
            } else if (c == u'"' && m_field.isEmpty() && !m_quoted) {
                m_inQuotes = true;
                m_quoted = true;
                // Remembered only to name where an unclosed quote began.
                m_quoteRow = m_record;
            } else if (c == u';') {
                endField();
            } else if (c == u'\n' || c == u'\r') {
                // CR LF counts as one line break, not two records.
                if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                    ++i;
                endRecord();
            } else {
                add(c);
            }
        }
        if (m_inQuotes)
            throw SheetError(QStringLiteral("Le virgolette aperte alla riga %1 del file non sono "
                                            "mai chiuse: il file non viene letto.")
                                 .arg(m_quoteRow));
        // A last line without a line break is still a record; a final "" counts too, through
        // m_quoted.
        if (!m_field.isEmpty() || m_quoted || !m_row.cells.isEmpty())
            endRecord();
        return std::move(m_sheet);
    }

private:
    void add(QChar c)
    {
        // The bound is checked before appending: a cell of exactly kMaxCellLength characters
        // passes, one more throws.
        if (m_field.size() >= kMaxCellLength)
            cellTooLong(m_record);
        m_field.append(c);
    }

    void endField()
    {
        // Checked before appending, so a row may hold exactly kMaxColumns cells.
        if (m_row.cells.size() >= kMaxColumns)
            tooManyColumns(m_record);
        m_row.cells.append(Cell {m_field, std::nullopt});
        m_field.clear();
        // Each field may open its own quotes.
        m_quoted = false;
    }

    void endRecord()
    {
        endField();
        // Records are counted, not file lines: blank lines count, but a quoted field spanning
        // lines counts once, so later numbers fall below the file's lines.
        m_row.number = m_record;
        // Only the first record that holds something is checked; m_sheet stays empty until then.
        if (m_sheet.rows.isEmpty() && !blank(m_row))
            checkSeparator(m_row);
        keep(m_sheet, std::move(m_row));
        m_row = Row();
        ++m_record;
    }

    // A file written with commas or tabs reads as one column: said plainly, rather than as
    // every column missing.
    static void checkSeparator(const Row &first)
    {
        // A file with several columns passes even if its texts hold commas.
        if (first.cells.size() != 1)
            return;
        const QString &only = first.cells.first().text;
        if (only.contains(u',') || only.contains(u'\t'))
            throw SheetError(QStringLiteral(
                "Il file non separa le colonne con il punto e virgola: salvarlo dal foglio di "
                "calcolo come «CSV (delimitato dal separatore di elenco)» e importarlo di "
                "nuovo."));
    }

    Sheet m_sheet;
    Row m_row;
    QString m_field;
    bool m_inQuotes = false;
    bool m_quoted = false; // the current field began with a quote
    int m_record = 1;
    int m_quoteRow = 0;
};

// -----------------------------------------------------------------------------------------------
// XLSX

[[noreturn]] void notAWorkbook(const QString &why)
{
    throw SheetError(
        QStringLiteral("Il file non è una cartella di lavoro Excel leggibile (%1).").arg(why));
}

// The members named in `wanted` (lower case: the parts of a workbook are named without regard
// to case), unpacked within their bound. A member's size in the ZIP's directory is not trusted:
// the bound is applied to what is actually unpacked.
QHash<QString, QByteArray> unpack(const QByteArray &zip, const QStringList &wanted)
{
    // The reader is freed on every path, the throwing ones included.
    std::unique_ptr<archive, decltype(&archive_read_free)> a(archive_read_new(),
                                                             &archive_read_free);
    if (!a)
        throw SheetError(QStringLiteral("Memoria insufficiente per leggere il file."));
    archive_read_support_format_zip(a.get());
    // The archive reads `zip` in place, which stays alive for the whole function.
    if (archive_read_open_memory(a.get(), zip.constData(), size_t(zip.size())) != ARCHIVE_OK)
        notAWorkbook(QString::fromLocal8Bit(archive_error_string(a.get())));
    // The library may give no error text; a general one is used then.
    const auto damaged = [&] {
        const char *why = archive_error_string(a.get());
        notAWorkbook(why ? QString::fromLocal8Bit(why) : QStringLiteral("archivio danneggiato"));
    };

    QHash<QString, QByteArray> found;
    QByteArray buffer(64 * 1024, '\0');
    // Every member counts against the bound, wanted or not.
    for (int members = 0;; ++members) {
        archive_entry *entry = nullptr;
        const int next = archive_read_next_header(a.get(), &entry);
        if (next == ARCHIVE_EOF)
            break;
        // A warning still reads on; only failures below ARCHIVE_WARN stop it.
        if (next < ARCHIVE_WARN)
            damaged();
        if (members >= kMaxMembers)
            notAWorkbook(
                QStringLiteral("contiene più di %1 elementi compressi").arg(number(kMaxMembers)));
        const char *utf8 = archive_entry_pathname_utf8(entry);
        // Lower-cased like the names in `wanted`; a name not given as UTF-8 is read as Latin-1.
        const QString name
            = (utf8 ? QString::fromUtf8(utf8) : QString::fromLatin1(archive_entry_pathname(entry)))
                  .toLower();
        // A name that appears twice keeps its first member.
        if (!wanted.contains(name) || found.contains(name))
            continue; // its data is skipped by the next header
        const auto tooLarge = [&] {
            throw SheetError(QStringLiteral("Il file contiene l'elemento %1 che, decompresso, "
                                            "supera i %2 MB: il file non viene letto.")
                                 .arg(name)
                                 .arg(kMaxMemberSize / (1024 * 1024)));
        };
        // A declared size too large refuses early; the real bound is the count of bytes actually
        // read below.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > kMaxMemberSize)
            tooLarge();
        QByteArray data;
        for (;;) {
            // Read in 64 KiB pieces, so a member is refused as soon as its real size passes the
            // bound.
            const la_ssize_t got = archive_read_data(a.get(), buffer.data(), size_t(buffer.size()));
            if (got < 0)
                damaged();
            if (got == 0)
                break;
            if (data.size() + got > kMaxMemberSize)
                tooLarge();
            data.append(buffer.constData(), got);
        }
        found.insert(name, data);
    }
    return found;
}

// The text of a part of the workbook, once the scan has found nothing beyond its bounds.
QString partText(const QByteArray &bytes, const QString &part)
{
    // A byte-order mark or the pattern of a leading '<' tells UTF-16 or UTF-32; otherwise UTF-8 is
    // taken.
    const auto marked = QStringConverter::encodingForData(bytes, u'<');
    QStringDecoder decoder(marked.value_or(QStringConverter::Utf8));
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        notAWorkbook(QStringLiteral("%1 contiene byte che non sono testo").arg(part));
    // Nothing of a sheet lies deeper than a handful of levels or carries more than a few
    // attributes; the count of elements is bounded by the unpacked size and the rows.
    static const XmlBounds bounds {32, 64, 64, 16 * kMaxMemberSize};
    // The scan runs on the whole text before any parser sees it.
    const XmlExcess excess = scanXml(text, bounds);
    QString what;
    switch (excess.kind) {
    case XmlExcess::None:
        return text;
    case XmlExcess::Doctype:
        // A DOCTYPE is refused outright, whatever it declares.
        throw SheetError(QStringLiteral("Il file contiene una dichiarazione DOCTYPE (%1), che una "
                                        "cartella di lavoro non prevede: per sicurezza non viene "
                                        "letto.")
                             .arg(part));
    case XmlExcess::Depth:
        what = QStringLiteral("Il file contiene elementi annidati su più di %1 livelli")
                   .arg(bounds.depth);
        break;
    case XmlExcess::Attributes:
        what = QStringLiteral("Un elemento del file ha più di %1 attributi").arg(bounds.attributes);
        break;
    case XmlExcess::Namespaces:
        what = QStringLiteral("Il file dichiara più di %1 spazi dei nomi XML nello stesso punto")
                   .arg(bounds.namespaces);
        break;
    case XmlExcess::Elements:
        what = QStringLiteral("Il file contiene più di %1 elementi XML")
                   .arg(number(bounds.elements));
        break;
    }
    // Every other excess ends here, with the part and the line where the scan stopped.
    throw SheetError(QStringLiteral("%1 (%2, riga %3): una cartella di lavoro non ne ha tanti, e "
                                    "il file non viene letto.")
                         .arg(what, part)
                         .arg(excess.line));
}

void checkXml(const QXmlStreamReader &xml, const QString &part)
{
    if (xml.hasError())
        notAWorkbook(QStringLiteral("%1, riga %2: %3")
                         .arg(part)
                         .arg(xml.lineNumber())
                         .arg(xml.errorString()));
}

// The relationship id of the workbook's first sheet.
QString firstSheetId(const QString &text)
{
    const QString part = QStringLiteral("xl/workbook.xml");
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        xml.readNext();
        // Only the first <sheet> in document order counts.
        if (!xml.isStartElement() || xml.name() != u"sheet")
            continue;
        // r:id, in whichever namespace the workbook's edition gives relationships.
        for (const QXmlStreamAttribute &attribute : xml.attributes())
            if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
                return attribute.value().toString();
        // A first sheet without one refuses the file rather than trying the next.
        notAWorkbook(QStringLiteral("il primo foglio non ha un riferimento"));
    }
    // Checked before saying there are no sheets, so broken XML is told as such.
    checkXml(xml, part);
    notAWorkbook(QStringLiteral("la cartella non ha fogli"));
}

// Where the workbook's relationships point, as the ZIP names its members: the first sheet's
// part and the shared strings' (empty when it has none).
struct Parts
{
    QString sheet;
    QString sharedStrings;
};

QString memberName(const QString &target)
{
    // Relative to the workbook's folder, or absolute within the package.
    const QString path = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
    // cleanPath resolves "..": "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" both give
    // "xl/worksheets/sheet1.xml", lower-cased to match unpack's names.
    return QDir::cleanPath(path).toLower();
}

Parts partsOf(const QString &rels, const QString &sheetId)
{
    Parts parts;
    QXmlStreamReader xml(rels);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const QString target = attributes.value(QStringLiteral("Target")).toString();
        // The sheet's relationship wins even if its type is shared strings; among several
        // shared-strings relationships the last is kept.
        if (attributes.value(QStringLiteral("Id")) == sheetId)
            parts.sheet = memberName(target);
        else if (attributes.value(QStringLiteral("Type")).endsWith(u"/sharedStrings"))
            parts.sharedStrings = memberName(target);
    }
    checkXml(xml, QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (parts.sheet.isEmpty())
        notAWorkbook(QStringLiteral("il primo foglio non si trova"));
    return parts;
}

// The text of <t> elements inside the element just started (a shared string's <si>, an inline
// string's <is>), rich-text runs joined; the phonetic readings (<rPh>) are not the text.
QString stringItem(QXmlStreamReader &xml)
{
    QString text;
    // Starts at 1 for the element already opened and returns at its end tag.
    int depth = 1;
    bool phonetic = false;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // Text inside <rPh> is skipped until its </rPh>.
            if (xml.name() == u"rPh")
                phonetic = true;
            if (xml.name() == u"t" && !phonetic) {
                text += xml.readElementText();
                if (text.size() > kMaxCellLength)
                    text.truncate(kMaxCellLength + 1); // refused when a cell uses it
                continue; // readElementText ended on </t>
            }
            ++depth;
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                phonetic = false;
            --depth;
        }
    }
    return text;
}

QStringList sharedStrings(const QString &text)
{
    QStringList strings;
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        xml.readNext();
        // A cell refers to a shared string by its position, so every <si>, empty or not, takes one
        // place.
        if (xml.isStartElement() && xml.name() == u"si")
            strings << stringItem(xml);
    }
    checkXml(xml, QStringLiteral("xl/sharedStrings.xml"));
    return strings;
}

// The column of a cell reference ("C12" is 2), -1 when it names none.
int columnOf(QStringView reference)
{
    // "AA1" gives 26 and "C12" gives 2. Only the leading letters are read, up to three (ZZZ,
    // column 18277); a fourth letter or a non-Latin one gives -1.
    qint64 column = 0;
    qsizetype letters = 0;
    while (letters < reference.size() && reference.at(letters).isLetter()) {
        const QChar c = reference.at(letters).toUpper();
        if (c < u'A' || c > u'Z' || letters >= 3)
            return -1;
        column = column * 26 + (c.unicode() - u'A' + 1);
        ++letters;
    }
    return letters == 0 ? -1 : int(column - 1);
}

// A number as the sheet stores it, written back plainly: the digits of a code stay as they were
// ("101", not "101.0"), a long binary fraction is cut to what Excel shows.
QString numberText(double value)
{
    // 15 significant digits in the C locale: 101.0 gives "101", and 0.30000000000000004 gives
    // "0.3".
    return QLocale::c().toString(value, 'g', 15);
}

Cell cellValue(const QString &type, const QString &value, const QString &inlineText,
               const QStringList &strings, int row)
{
    // A shared string: the index must fall inside `strings`, or the file is refused; an empty
    // value is an empty cell.
    if (type == u"s") {
        if (value.isEmpty())
            return Cell();
        bool ok = false;
        const qsizetype index = value.toLongLong(&ok);
        if (!ok || index < 0 || index >= strings.size())
            notAWorkbook(QStringLiteral("la riga %1 rimanda a un testo che non c'è").arg(row));
        return Cell {strings.at(index), std::nullopt};
    }
    if (type == u"inlineStr")
        return Cell {inlineText, std::nullopt};
    // No type or "n" is a number; a value that does not parse as one falls through and is kept as
    // text.
    if (type.isEmpty() || type == u"n") {
        bool ok = false;
        const double n = value.trimmed().toDouble(&ok);
        if (ok)
            return Cell {numberText(n), n};
    }
    // E.g. a truth value keeps "1" and an error keeps its code as text, with no number.
    return Cell {value, std::nullopt}; // a formula's text ("str"), an error, a truth value
}

Sheet sheetRows(const QString &text, const QStringList &strings, const QString &part)
{
    Sheet sheet;
    QXmlStreamReader xml(text);
    Row row;
    bool inRow = false;
    int lastRow = 0;
    int nextColumn = 0;
    // The cell being read.
    int column = -1;
    QString type;
    QString value;
    QString inlineText;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == u"row") {
                bool ok = false;
                const int number = xml.attributes().value(QStringLiteral("r")).toInt(&ok);
                row = Row();
                // A missing or invalid row number follows the previous row.
                row.number = ok && number > 0 ? number : lastRow + 1;
                lastRow = row.number;
                inRow = true;
                nextColumn = 0;
            } else if (name == u"c" && inRow) {
                const QStringView reference = xml.attributes().value(QStringLiteral("r"));
                // A cell without a reference follows the previous cell of the row.
                column = reference.isEmpty() ? nextColumn : columnOf(reference);
                if (column < 0)
                    notAWorkbook(QStringLiteral("la cella «%1» non ha un riferimento valido")
                                     .arg(reference.toString()));
                // Checked before padding the row, so a far reference cannot grow it past the
                // bound.
                if (column >= kMaxColumns)
                    tooManyColumns(row.number);
                type = xml.attributes().value(QStringLiteral("t")).toString();
                value.clear();
                inlineText.clear();
            } else if (name == u"v" && column >= 0) {
                value = xml.readElementText();
                if (value.size() > kMaxCellLength)
                    cellTooLong(row.number);
            } else if (name == u"is" && column >= 0) {
                inlineText = stringItem(xml);
            }
        } else if (xml.isEndElement()) {
            const QStringView name = xml.name();
            // The cell is built only at its end tag, once its type, value and inline text are all
            // known.
            if (name == u"c" && column >= 0) {
                Cell cell = cellValue(type, value, inlineText, strings, row.number);
                if (cell.text.size() > kMaxCellLength)
                    cellTooLong(row.number);
                // Gaps are filled with default cells so that a cell's index is its column; a
                // repeated reference overwrites.
                while (row.cells.size() <= column)
                    row.cells.append(Cell());
                row.cells[column] = std::move(cell);
                nextColumn = column + 1;
                column = -1;
            } else if (name == u"row" && inRow) {
                // A <c> outside a <row> is ignored, for inRow is false there.
                keep(sheet, std::move(row));
                row = Row();
                inRow = false;
            }
        }
    }
    checkXml(xml, part);
    return sheet;
}

} // namespace

QString decodeCsv(const QByteArray &bytes)
{
    QByteArrayView body = bytes;
    // A UTF-8 byte-order mark is dropped so it does not stick to the first caption.
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(body);
    // Any byte that is not valid UTF-8 makes the whole file read as CP1252.
    if (!utf8.hasError())
        return text;
    return Cp1252::decode(body.toByteArray());
}

Sheet readCsv(const QByteArray &bytes)
{
    if (bytes.size() > kMaxFileSize)
        fileTooLarge();
    // Besides binary files, this refuses UTF-16 text, whose ASCII characters carry zero bytes.
    if (bytes.contains('\0'))
        throw SheetError(QStringLiteral("Il file non è un file CSV: contiene dati che non sono "
                                        "testo."));
    return CsvParser().parse(decodeCsv(bytes));
}

Sheet readXlsx(const QByteArray &bytes)
{
    if (bytes.size() > kMaxFileSize)
        fileTooLarge();
    const QString workbook = QStringLiteral("xl/workbook.xml");
    const QString rels = QStringLiteral("xl/_rels/workbook.xml.rels");
    // First pass: only the workbook and its relationships, to learn which parts to read.
    const QHash<QString, QByteArray> index = unpack(bytes, {workbook, rels});
    if (!index.contains(workbook) || !index.contains(rels))
        notAWorkbook(QStringLiteral("manca %1").arg(index.contains(workbook) ? rels : workbook));
    const Parts parts = partsOf(partText(index.value(rels), rels),
                                firstSheetId(partText(index.value(workbook), workbook)));
    // With no relationship, the usual member name is still tried, in lower case like every name
    // unpack compares.
    const QString sharedPart = parts.sharedStrings.isEmpty()
        ? QStringLiteral("xl/sharedstrings.xml")
        : parts.sharedStrings;
    // Second pass over the archive from its start, bounded like the first.
    const QHash<QString, QByteArray> content = unpack(bytes, {parts.sheet, sharedPart});
    if (!content.contains(parts.sheet))
        notAWorkbook(QStringLiteral("manca %1").arg(parts.sheet));
    // Without shared strings, any cell that refers to one refuses the file.
    const QStringList strings = content.contains(sharedPart)
        ? sharedStrings(partText(content.value(sharedPart), sharedPart))
        : QStringList();
    return sheetRows(partText(content.value(parts.sheet), parts.sheet), strings, parts.sheet);
}

Sheet read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SheetError(QStringLiteral("Impossibile leggere il file %1:\n%2")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
    if (file.size() > kMaxFileSize)
        fileTooLarge();
    // Read within the bound also when the file grows meanwhile.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw SheetError(QStringLiteral("Impossibile leggere il file %1:\n%2")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
    // The ZIP local header opens an XLSX; the compound-file signature below is the old Excel
    // format.
    if (bytes.startsWith("PK\x03\x04"))
        return readXlsx(bytes);
    if (bytes.startsWith("\xD0\xCF\x11\xE0"))
        throw SheetError(QStringLiteral("Il file è nel formato di Excel 97-2003 (.xls), che non "
                                        "si legge: salvarlo da Excel come cartella di lavoro "
                                        "(.xlsx) o come CSV, e importare quello."));
    return readCsv(bytes);
}

} // namespace SheetFile
