#include "core/Date.h"

#include "core/Clock.h"

Date Date::fromQDate(QDate date)
{
    if (!date.isValid())
        return Date();
    return Date(dayZero().daysTo(date));
}

Date Date::fromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return Date();
    QDate d = QDate::fromString(trimmed, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(trimmed, QStringLiteral("d/M/yyyy"));
    return fromQDate(d);
}

Date Date::fromIso(const QString &iso)
{
    if (iso.isEmpty())
        return Date();
    // The stored form is always "yyyy-MM-dd": read the digits directly, which is much quicker
    // than the general parser when a year's vouchers are read one by one.
    if (iso.size() >= 10 && iso.at(4) == QLatin1Char('-') && iso.at(7) == QLatin1Char('-')) {
        const auto digits = [&](int from, int count) {
            int value = 0;
            for (int i = from; i < from + count; ++i) {
                const char16_t c = iso.at(i).unicode();
                if (c < u'0' || c > u'9')
                    return -1;
                value = value * 10 + (c - u'0');
            }
            return value;
        };
        const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
        if (y >= 0 && m >= 0 && d >= 0)
            return fromQDate(QDate(y, m, d));
    }
    return fromQDate(QDate::fromString(iso.left(10), Qt::ISODate));
}

Date Date::today()
{
    return fromQDate(Clock::instance().today());
}

QString Date::toText() const
{
    return toQDate().toString(QStringLiteral("dd/MM/yyyy"));
}

QString Date::toIso() const
{
    if (m_serial == 0)
        return QString();
    return toQDate().toString(Qt::ISODate);
}
