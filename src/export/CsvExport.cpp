#include "export/CsvExport.h"

#include "export/ExportTable.h"

#include <QDate>
#include <QLocale>
#include <cmath>

namespace {

void appendQuoted(QByteArray &out, const QByteArray &field)
{
    bool quote = false;
    for (const char c : field) {
        if (c == ';' || c == '"' || c == '\n' || c == '\r') {
            quote = true;
            break;
        }
    }
    if (!quote) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// The decimal comma of Italian spreadsheets; no grouping, which a CSV reader would take for a
// field separator or a second decimal point.
QByteArray decimal(double value, int decimals)
{
    QByteArray text = QByteArray::number(value, 'f', decimals);
    if (text == "-0.00" || text == "-0")
        text.remove(0, 1);
    text.replace('.', ',');
    return text;
}

QByteArray number(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QByteArray::number(value.toLongLong());
    default: {
        const double v = value.toDouble();
        if (!std::isfinite(v))
            return QByteArray();
        // The shortest text that reads back as the same number, never in exponent form.
        return decimal(v, QLocale::FloatingPointShortest);
    }
    }
}

QByteArray cell(const QVariant &value, ExportTable::Kind kind)
{
    if (value.isNull() || !value.isValid())
        return QByteArray();
    switch (kind) {
    case ExportTable::Kind::Money: {
        const double v = value.toDouble();
        return std::isfinite(v) ? decimal(v, 2) : QByteArray();
    }
    case ExportTable::Kind::Number:
        return number(value);
    case ExportTable::Kind::Date: {
        const QDate date = value.toDate();
        return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")).toLatin1()
                              : QByteArray();
    }
    case ExportTable::Kind::Text:
        break;
    }
    // The apostrophe is what a spreadsheet takes as "this is text": it evaluates no formula
    // behind it, and a person reading the file sees why the text starts with one.
    const QString text = value.toString();
    return looksLikeFormula(text) ? "'" + text.toUtf8() : text.toUtf8();
}

} // namespace

namespace CsvExport {

QByteArray toBytes(const ExportTable &table)
{
    QByteArray out("\xEF\xBB\xBF");
    const int columns = int(table.columns.size());
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            out += ';';
        QString caption = table.columns.at(c).caption;
        caption.replace(QLatin1Char('\n'), QLatin1Char(' '));
        appendQuoted(out, caption.simplified().toUtf8());
    }
    out += "\r\n";
    for (const QVariantList &row : table.rows) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out += ';';
            appendQuoted(out, cell(row.value(c), table.columns.at(c).kind));
        }
        out += "\r\n";
    }
    return out;
}

} // namespace CsvExport
