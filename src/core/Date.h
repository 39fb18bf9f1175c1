#pragma once

#include <QDate>
#include <QString>

// A calendar date counted in days from day zero, 30/12/1899, the way the office's ledgers have
// always counted them. An empty date *is* day zero: it formats as "30/12/1899" and its month is
// December, but it never counts as a date. Every test of "is there a date" uses isSet().
class Date
{
public:
    constexpr Date() = default;
    static Date fromSerial(qint64 days) { return Date(days); }
    static Date fromQDate(QDate date);
    // Parses "dd/MM/yyyy" (the format every editor shows); an empty or unreadable text is day zero.
    static Date fromText(const QString &text);
    // Parses the stored form "yyyy-MM-dd"; NULL or unreadable is day zero.
    static Date fromIso(const QString &iso);
    // The same from the UTF-8 bytes the engine keeps, without making a QString first.
    static Date fromIsoUtf8(QByteArrayView iso);
    static Date today();

    static QDate dayZero() { return QDate(1899, 12, 30); }

    qint64 serial() const { return m_serial; }
    bool isSet() const { return m_serial > 0; }
    QDate toQDate() const { return dayZero().addDays(m_serial); }
    int year() const;
    int month() const;
    int day() const;

    // "dd/MM/yyyy"; day zero gives "30/12/1899".
    QString toText() const;
    // The stored form; day zero is stored as an empty value, so this returns a null string.
    QString toIso() const;

    Date addDays(qint64 days) const { return Date(m_serial + days); }
    auto operator<=>(const Date &) const = default;

private:
    constexpr explicit Date(qint64 serial) : m_serial(serial) { }
    qint64 m_serial = 0;
};
