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
