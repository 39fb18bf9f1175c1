/*
 * Builds and converts the values that report expressions work with. Each factory sets the kind and
 * one storage field; integers, dates (as day serials) and booleans (as 0 or 1) share the integer
 * field. The to* conversions switch on the kind, so any value can be printed, summed, tested or
 * read as a date. Numbers print through shortestNumberText, which is also offered on its own.
 * Equality checks the kind first, so an integer 1 and a number 1 differ.
 */
#include "reports/ReportValue.h"

#include <QLocale>
#include <cmath>

ReportValue ReportValue::text(const QString &text)
{
    ReportValue v;
    v.m_kind = Kind::Text;
    v.m_text = text;
    return v;
}

ReportValue ReportValue::integer(qint64 value)
{
    ReportValue v;
    v.m_kind = Kind::Integer;
    v.m_integer = value;
    return v;
}

ReportValue ReportValue::number(double value)
{
    ReportValue v;
    v.m_kind = Kind::Number;
    v.m_number = value;
    return v;
}

ReportValue ReportValue::date(Date value)
{
    ReportValue v;
    v.m_kind = Kind::Date;
    v.m_integer = value.serial();
    return v;
}

ReportValue ReportValue::boolean(bool value)
{
    ReportValue v;
    v.m_kind = Kind::Bool;
    v.m_integer = value ? 1 : 0;
    return v;
}

QString shortestNumberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    // 'g' with 15 significant digits drops trailing zeros and rounds away binary noise, so 0.1 +
    // 0.2 gives "0.3"; only for large or tiny magnitudes does it fall back to exponent form.
    QString text = QString::number(value, 'g', 15);
    if (text.contains(QLatin1Char('e'))) {
        // Beyond the range 'g' writes plainly: large values have no decimals left within 15
        // digits, tiny ones need as many as their first digit's place plus 15.
        const int exponent = int(std::floor(std::log10(std::fabs(value))));
        // Keeps 15 significant digits without an exponent. For 1.5e-7 the exponent is -7, so 7 +
        // 14 = 21 decimals. For 1e20 the exponent is 20, so 0 decimals. The cap of 300 bounds the
        // text for the tiniest values.
        const int decimals = exponent >= 0 ? 0 : qMin(-exponent + 14, 300);
        text = QString::number(value, 'f', decimals);
        // Zeros are stripped only after a point, so a large integer such as 1e20 keeps all its
        // digits.
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
    }
    // Negative zero, or a tiny negative value whose printed digits are all zero, would otherwise
    // print with a sign.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    // The separator is swapped last, because the trimming above looks for '.'.
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}

QString ReportValue::toText() const
{
    switch (m_kind) {
    case Kind::Null:
        return QString();
    case Kind::Text:
        return m_text;
    case Kind::Integer:
        return QString::number(m_integer);
    case Kind::Number:
        return shortestNumberText(m_number);
    case Kind::Date:
        return Date::fromSerial(m_integer).toText();
    case Kind::Bool:
        // Booleans print as one of two fixed texts, whatever the locale.
        return m_integer ? QStringLiteral("Sì") : QStringLiteral("No");
    }
    // Reached only if m_kind holds a value outside the enum.
    return QString();
}

double ReportValue::toNumber() const
{
    switch (m_kind) {
    case Kind::Null:
        return 0;
    case Kind::Text: {
        const QString trimmed = m_text.trimmed();
        bool ok = false;
        // The locale's form is tried first ("12,5" under a comma locale), then C's ("12.5"). Text
        // that neither reads counts as 0, like nothing.
        double v = QLocale().toDouble(trimmed, &ok);
        if (!ok)
            v = QLocale::c().toDouble(trimmed, &ok);
        return ok ? v : 0;
    }
    case Kind::Number:
        return m_number;
    case Kind::Integer:
    case Kind::Date:
    case Kind::Bool:
        return double(m_integer);
    }
    return 0;
}

qint64 ReportValue::toInteger() const
{
    // Integer-backed kinds return exactly. Text and numbers round to nearest through toNumber, so
    // 2.5 gives 3.
    if (m_kind == Kind::Integer || m_kind == Kind::Date || m_kind == Kind::Bool)
        return m_integer;
    return qRound64(toNumber());
}

bool ReportValue::toBool() const
{
    switch (m_kind) {
    case Kind::Null:
        return false;
    case Kind::Text:
        // Any non-empty text is true, even "0".
        return !m_text.isEmpty();
    case Kind::Number:
        return m_number != 0;
    default:
        return m_integer != 0;
    }
}

Date ReportValue::toDate() const
{
    switch (m_kind) {
    case Kind::Null:
        return Date();
    case Kind::Text: {
        // ISO form is recognised only by a length of at least 10 and a dash as the fifth
        // character; everything else goes to the dd/mm/yyyy reader.
        if (m_text.size() >= 10 && m_text.at(4) == QLatin1Char('-'))
            return Date::fromIso(m_text);
        return Date::fromText(m_text);
    }
    case Kind::Number:
        // Floored, not truncated: 45000.9 is day 45000, and -0.5 is day -1.
        return Date::fromSerial(qint64(std::floor(m_number)));
    default:
        return Date::fromSerial(m_integer);
    }
}

bool ReportValue::operator==(const ReportValue &other) const
{
    // Values of different kinds are never equal, even when they print alike.
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Null:
        return true;
    case Kind::Text:
        return m_text == other.m_text;
    case Kind::Number:
        return m_number == other.m_number;
    default:
        return m_integer == other.m_integer;
    }
}
