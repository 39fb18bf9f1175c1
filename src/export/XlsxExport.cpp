#include "export/XlsxExport.h"

#include "core/Error.h"
#include "export/ExportTable.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QVarLengthArray>
#include <cmath>
#include <xlsxwriter.h>

namespace {

using Kind = ExportTable::Kind;

// Excel measures a column in characters of its default font; a little room on either side.
constexpr double kPadding = 2.0;
constexpr double kMinWidth = 6.0;
constexpr double kMaxWidth = 60.0;
constexpr double kLineHeight = 15.0; // points, the default row of the default font
// A cell holds at most this many characters; a longer text is cut rather than refused.
constexpr int kMaxText = 32767;

QString sheetName(const QString &title)
{
    // Excel refuses these characters in a sheet's name, a name longer than 31 characters, and
    // one that starts or ends with an apostrophe.
    static const QRegularExpression forbidden(QStringLiteral("[\\[\\]:*?/\\\\]"));
    QString name = title;
    name.replace(forbidden, QStringLiteral(" "));
    name = name.simplified().left(31);
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Foglio1") : name;
}

QString reason(lxw_error error)
{
    switch (error) {
    case LXW_ERROR_CREATING_XLSX_FILE:
        return QStringLiteral("il file non può essere creato");
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("non è possibile usare la cartella dei file temporanei");
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("memoria insufficiente");
    default:
        return QStringLiteral("errore nella scrittura della cartella di lavoro (%1)")
            .arg(QString::fromUtf8(lxw_strerror(error)));
    }
}

[[noreturn]] void fail(const QString &shownPath, lxw_error error)
{
    throw Error(QStringLiteral("Impossibile salvare il file \"%1\": %2.")
                    .arg(QDir::toNativeSeparators(shownPath), reason(error)));
}

// The width a money amount takes as "#,##0.00" shows it: its digits, a separator every three,
// the decimals and the sign.
int moneyLength(double value)
{
    const double whole = std::floor(std::fabs(value));
    const int digits = whole < 1.0 ? 1 : int(std::floor(std::log10(whole))) + 1;
    return digits + (digits - 1) / 3 + 3 + (value < 0 ? 1 : 0);
}

int numberLength(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double)
        return int(QByteArray::number(value.toDouble(), 'g', 10).size());
    // A whole number's digits and sign, counted rather than written out for every cell.
    const qint64 n = value.toLongLong();
    quint64 rest = n < 0 ? 0 - quint64(n) : quint64(n);
    int length = n < 0 ? 2 : 1;
    while (rest >= 10) {
        rest /= 10;
        ++length;
    }
    return length;
}

// A text cell's UTF-8, NUL-terminated for the library, in a buffer reused from cell to cell:
// the library copies what it keeps, so no string needs to be made for each cell. A text with a
// lone surrogate goes through toUtf8(), which writes it as "?" where the encoder would write
// U+FFFD.
class Utf8Buffer
{
public:
    const char *of(QStringView text)
    {
        if (!text.isValidUtf16()) {
            m_other = text.toUtf8();
            return m_other.constData();
        }
        m_bytes.resize(m_encoder.requiredSpace(text.size()) + 1);
        char *end = m_encoder.appendToBuffer(m_bytes.data(), text);
        *end = '\0';
        return m_bytes.constData();
    }

private:
    QStringEncoder m_encoder {QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    QVarLengthArray<char, 1024> m_bytes;
    QByteArray m_other;
};

int captionLength(const QString &caption)
{
    qsizetype longest = 0;
    for (const QStringView line : QStringView(caption).split(QLatin1Char('\n')))
        longest = qMax(longest, line.trimmed().size());
    // The captions are bold.
    return int(std::ceil(double(longest) * 1.1));
}

// Takes the workbook apart on every path: closing it is the only way to free it, and it writes
// the file, which the caller removes when the writing failed.
class Workbook
{
public:
    explicit Workbook(const QString &path) : m_path(QFile::encodeName(path))
    {
        lxw_workbook_options options {};
        m_book = workbook_new_opt(m_path.constData(), &options);
    }
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book);
    }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    lxw_workbook *get() const { return m_book; }
    lxw_error close()
    {
        lxw_workbook *book = m_book;
        m_book = nullptr;
        return workbook_close(book);
    }

private:
    QByteArray m_path;
    lxw_workbook *m_book = nullptr;
};

} // namespace

namespace XlsxExport {

void write(const ExportTable &table, const QString &path, const QString &shownPath)
{
    const int columns = int(table.columns.size());
    const int headerRows = table.bands.isEmpty() ? 1 : 2;
    if (table.rows.size() > qsizetype(LXW_ROW_MAX - headerRows))
        throw Error(
            QStringLiteral("L'elenco ha %1 righe, più di quante ne tenga un foglio di Excel (%2): "
                           "lo si può esportare in formato CSV.")
                .arg(QLocale().toString(qlonglong(table.rows.size())),
                     QLocale().toString(LXW_ROW_MAX - headerRows)));
    if (columns > LXW_COL_MAX)
        throw Error(
            QStringLiteral("L'elenco ha più colonne di quante ne tenga un foglio di Excel."));

    // Declared before the workbook, which may read it until it is closed.
    const QByteArray title = table.title.toUtf8();
    Workbook book(path);
    if (!book.get())
        fail(shownPath, LXW_ERROR_MEMORY_MALLOC_FAILED);
    lxw_workbook *workbook = book.get();
    lxw_doc_properties properties {};
    properties.title = const_cast<char *>(title.constData()); // only read
    workbook_set_properties(workbook, &properties);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, sheetName(table.title).toUtf8());
    if (!sheet)
        fail(shownPath, LXW_ERROR_PARAMETER_VALIDATION);

    lxw_format *bandFormat = workbook_add_format(workbook);
    format_set_bold(bandFormat);
    format_set_align(bandFormat, LXW_ALIGN_CENTER);
    format_set_align(bandFormat, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(bandFormat, LXW_BORDER_THIN);
    format_set_bg_color(bandFormat, 0xD9D9D9);
    lxw_format *captionFormat = workbook_add_format(workbook);
    format_set_bold(captionFormat);
    format_set_text_wrap(captionFormat);
    format_set_align(captionFormat, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(captionFormat, LXW_BORDER_THIN);
    format_set_bg_color(captionFormat, 0xF2F2F2);
    // The codes are the workbook's own, not the display: Calc and Excel show them with the
    // separators of the user's locale ("1.234,50" in Italy).
    lxw_format *moneyFormat = workbook_add_format(workbook);
    format_set_num_format(moneyFormat, "#,##0.00");
    lxw_format *dateFormat = workbook_add_format(workbook);
    format_set_num_format(dateFormat, "dd/mm/yyyy");
    // Excel's own "Text" (built-in format 49, "@"): Excel and Calc keep what is typed into such
    // a cell as text, so that a formula-like text stays inert also once the user edits it.
    lxw_format *textFormat = workbook_add_format(workbook);
    format_set_num_format_index(textFormat, 49);

    QList<double> widths(columns, 0.0);
    lxw_error error = LXW_NO_ERROR;
    const auto check = [&](lxw_error result) {
        if (result != LXW_NO_ERROR && error == LXW_NO_ERROR)
            error = result;
    };

    if (!table.bands.isEmpty()) {
        for (const ExportTable::Band &band : table.bands) {
            const int first = qBound(0, band.firstColumn, columns);
            const int last = qMin(columns, band.firstColumn + band.columnCount) - 1;
            if (last < first)
                continue;
            const QByteArray caption = band.caption.toUtf8();
            if (last > first)
                check(worksheet_merge_range(sheet, 0, lxw_col_t(first), 0, lxw_col_t(last),
                                            caption.constData(), bandFormat));
            else
                check(worksheet_write_string(sheet, 0, lxw_col_t(first), caption.constData(),
                                             bandFormat));
        }
    }
    const lxw_row_t captionRow = lxw_row_t(headerRows - 1);
    int captionLines = 1;
    for (int c = 0; c < columns; ++c) {
        const QString &caption = table.columns.at(c).caption;
        captionLines = qMax(captionLines, int(caption.count(QLatin1Char('\n'))) + 1);
        widths[c] = captionLength(caption);
        check(worksheet_write_string(sheet, captionRow, lxw_col_t(c), caption.toUtf8().constData(),
                                     captionFormat));
    }
    if (captionLines > 1)
        check(worksheet_set_row(sheet, captionRow, kLineHeight * captionLines, nullptr));

    lxw_row_t row = lxw_row_t(headerRows);
    Utf8Buffer utf8;
    for (const QVariantList &values : table.rows) {
        for (int c = 0; c < columns && c < values.size(); ++c) {
            const QVariant &value = values.at(c);
            if (value.isNull() || !value.isValid())
                continue;
            const lxw_col_t column = lxw_col_t(c);
            double &width = widths[c];
            switch (table.columns.at(c).kind) {
            case Kind::Money: {
                const double amount = value.toDouble();
                check(worksheet_write_number(sheet, row, column, amount, moneyFormat));
                width = qMax(width, double(moneyLength(amount)));
                break;
            }
            case Kind::Number:
                check(worksheet_write_number(sheet, row, column, value.toDouble(), nullptr));
                width = qMax(width, double(numberLength(value)));
                break;
            case Kind::Date: {
                const QDate date = value.toDate();
                if (!date.isValid())
                    break;
                lxw_datetime when {date.year(), date.month(), date.day(), 0, 0, 0.0};
                check(worksheet_write_datetime(sheet, row, column, &when, dateFormat));
                width = qMax(width, 10.0);
                break;
            }
            case Kind::Text: {
                const QString whole = value.toString();
                const QStringView text = QStringView(whole).left(kMaxText);
                if (text.isEmpty())
                    break;
                check(worksheet_write_string(sheet, row, column, utf8.of(text),
                                             looksLikeFormula(text) ? textFormat : nullptr));
                width = qMax(width, double(text.size()));
                break;
            }
            }
        }
        ++row;
    }

    for (int c = 0; c < columns; ++c)
        check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                                   qBound(kMinWidth, widths.at(c) + kPadding, kMaxWidth), nullptr));
    // The captions stay in sight while the rows scroll, and so do the columns the grid keeps at
    // its left; a filter on each caption lets the office pick rows as it would in any sheet.
    worksheet_freeze_panes(sheet, lxw_row_t(headerRows),
                           lxw_col_t(qBound(0, table.frozenColumns, columns)));
    if (columns > 0)
        check(worksheet_autofilter(sheet, captionRow, 0,
                                   lxw_row_t(headerRows - 1 + table.rows.size()),
                                   lxw_col_t(columns - 1)));

    const lxw_error closed = book.close();
    if (error != LXW_NO_ERROR)
        fail(shownPath, error);
    if (closed != LXW_NO_ERROR)
        fail(shownPath, closed);
}

} // namespace XlsxExport
