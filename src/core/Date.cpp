#include "core/Date.h"

#include "core/Clock.h"

#include <optional>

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

namespace {
// Day numbers of the proleptic Gregorian calendar, the one QDate counts in, worked out with
// integers only (H. Hinnant's days_from_civil and civil_from_days, counted from 1970-01-01).
// Reading a year's vouchers parses a date and asks its month thousands of times; QDate's own
// conversions cost several times as much. Only years from 1 on: QDate has no year zero, so
// earlier dates go through QDate.
constexpr qint64 daysFromCivil(qint64 y, int m, int d)
{
    y -= m <= 2 ? 1 : 0;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400; // [0, 399]
    const qint64 doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1; // [0, 365]
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy; // [0, 146096]
    return era * 146097 + doe - 719468;
}

constexpr qint64 kDayZero = daysFromCivil(1899, 12, 30);
// 1 January of the year 1, the first day the arithmetic stands for.
constexpr qint64 kFirstSerial = daysFromCivil(1, 1, 1) - kDayZero;

struct Civil
{
    int year;
    int month;
    int day;
};

constexpr Civil civilFromSerial(qint64 serial)
{
    const qint64 z = serial + kDayZero + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097; // [0, 146096]
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365; // [0, 399]
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100); // [0, 365]
    const qint64 mp = (5 * doy + 2) / 153; // [0, 11], from March
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    return Civil {int(yoe + era * 400 + (month <= 2 ? 1 : 0)), month, day};
}

static_assert(civilFromSerial(0).year == 1899 && civilFromSerial(0).month == 12
              && civilFromSerial(0).day == 30);
static_assert(daysFromCivil(2000, 3, 1) - kDayZero == 36586);

bool leapYear(int y)
{
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

int daysInMonth(int y, int m)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

char16_t unitAt(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

char16_t unitAt(QByteArrayView bytes, qsizetype i)
{
    return char16_t(uchar(bytes[i]));
}

// The stored form is always "yyyy-MM-dd": its digits are read directly, which is much quicker
// than the general parser. Nothing when the text does not start that way; day zero when it
// does but names no day of the calendar.
template<typename Text> std::optional<Date> storedForm(Text iso)
{
    if (iso.size() < 10 || unitAt(iso, 4) != u'-' || unitAt(iso, 7) != u'-')
        return std::nullopt;
    const auto digits = [&](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = unitAt(iso, i);
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    if (y < 0 || m < 0 || d < 0)
        return std::nullopt;
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m))
        return Date(); // no such day, as QDate says
    return Date::fromSerial(daysFromCivil(y, m, d) - kDayZero);
}
} // namespace

Date Date::fromIso(const QString &iso)
{
    if (iso.isEmpty())
        return Date();
    if (const std::optional<Date> date = storedForm(QStringView(iso)))
        return *date;
    return fromQDate(QDate::fromString(iso.left(10), Qt::ISODate));
}

Date Date::fromIsoUtf8(QByteArrayView iso)
{
    if (iso.isEmpty())
        return Date();
    // Ten ASCII bytes are the same ten characters as text; anything else takes the long way.
    if (const std::optional<Date> date = storedForm(iso))
        return *date;
    return fromIso(QString::fromUtf8(iso));
}

int Date::year() const
{
    return m_serial >= kFirstSerial ? civilFromSerial(m_serial).year : toQDate().year();
}

int Date::month() const
{
    return m_serial >= kFirstSerial ? civilFromSerial(m_serial).month : toQDate().month();
}

int Date::day() const
{
    return m_serial >= kFirstSerial ? civilFromSerial(m_serial).day : toQDate().day();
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
