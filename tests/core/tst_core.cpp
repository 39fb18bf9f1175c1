/*
 * Checks the core value types against fixed expectations: the Date type's day-zero rule, its text
 * and stored ISO forms, its calendar arithmetic against QDate, today's date from the Clock,
 * calendar distances, money formatting and tax code checks. Each slot ending in _data is run by
 * QtTest first to build named rows, and the matching slot then runs once per row, reading the
 * columns with QFETCH. initTestCase pins the test environment before any test runs. The clock test
 * swaps the clock and pins the environment again, so later tests see the same state.
 */
#include "core/CalendarDistance.h"
#include "core/Clock.h"
#include "core/Date.h"
#include "core/Money.h"
#include "core/TaxCode.h"
#include "support/TestSupport.h"

#include <QTest>

class TestCore : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test; todayComesFromTheClock relies on this pinned environment
    // giving 15/03/2017 as today.
    void initTestCase() { pinTestEnvironment(); }

    void dayZeroIsNoDate()
    {
        // A default Date is day zero: it counts as not set, yet it still prints as 30/12/1899 and
        // reports month 12.
        const Date zero;
        QVERIFY(!zero.isSet());
        QCOMPARE(zero.toText(), QStringLiteral("30/12/1899"));
        QCOMPARE(zero.month(), 12);
        QVERIFY(zero.toIso().isNull()); // stored as an empty value
        // Empty text and day zero's own text both read back as day zero, while the next day is
        // already a set date.
        QVERIFY(Date::fromText(QString()) == zero);
        QVERIFY(Date::fromText(QStringLiteral("30/12/1899")) == zero);
        QVERIFY(Date::fromText(QStringLiteral("31/12/1899")).isSet());
        // Before day zero is not a date either.
        QVERIFY(!Date::fromText(QStringLiteral("01/01/1899")).isSet());
    }

    void textAndStoredForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "15/03/2017"
                               << "2017-03-15"
                               << "15/03/2017";
        QTest::newRow("short day and month") << "5/3/2017"
                                             << "2017-03-05"
                                             << "05/03/2017";
        QTest::newRow("leap day") << "29/02/2016"
                                  << "2016-02-29"
                                  << "29/02/2016";
        // An impossible day, a word or only blanks all read as day zero, so they give a null ISO
        // form and print as 30/12/1899.
        QTest::newRow("no such day") << "30/02/2017" << QString() << "30/12/1899";
        QTest::newRow("garbage") << "domani" << QString() << "30/12/1899";
        QTest::newRow("blanks") << "   " << QString() << "30/12/1899";
    }
    void textAndStoredForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, iso);
        QFETCH(QString, shown);
        const Date d = Date::fromText(text);
        QCOMPARE(d.toIso(), iso);
        QCOMPARE(d.toText(), shown);
        // Going through the ISO form must give back the same Date, including day zero through its
        // null string.
        QVERIFY(Date::fromIso(d.toIso()) == d);
    }

    // The stored form is read by hand and the day's parts worked out by arithmetic: both must
    // say what QDate says, across leap days, century years and before day zero.
    void calendarArithmeticAgreesWithQDate()
    {
        // Walks every day from 1582 to 2500; the manual check with QFAIL lets the message name the
        // failing day.
        for (QDate day(1582, 1, 1); day <= QDate(2500, 12, 31); day = day.addDays(1)) {
            const Date date = Date::fromQDate(day);
            if (date.year() != day.year() || date.month() != day.month() || date.day() != day.day())
                QFAIL(qPrintable(QStringLiteral("parts of %1").arg(day.toString(Qt::ISODate))));
            const QByteArray iso = day.toString(Qt::ISODate).toLatin1();
            // The QString reader and the raw UTF-8 byte reader must agree with each other and with
            // QDate.
            if (Date::fromIso(QString::fromLatin1(iso)) != date || Date::fromIsoUtf8(iso) != date)
                QFAIL(qPrintable(QStringLiteral("reading %1").arg(day.toString(Qt::ISODate))));
        }
        // Only the parts are checked for these early dates: year 1, year -1 (QDate has no year 0)
        // and a day early in QDate's range.
        for (const QDate day : {QDate(1, 1, 1), QDate(-1, 12, 31), QDate(-4713, 1, 2)}) {
            const Date date = Date::fromQDate(day);
            QCOMPARE(date.year(), day.year());
            QCOMPARE(date.month(), day.month());
            QCOMPARE(date.day(), day.day());
        }
    }

    void storedFormsRead_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QByteArray("2017-03-15") << "15/03/2017";
        // Text after the date, such as a time, is ignored, but each field must have its full
        // width, which is why the short row fails. 1900 is not a leap year, because a century year
        // must be divisible by 400. A non-ASCII byte, an empty array and a null array all give day
        // zero.
        QTest::newRow("with a time") << QByteArray("2017-03-15T10:20:00") << "15/03/2017";
        QTest::newRow("leap day") << QByteArray("2000-02-29") << "29/02/2000";
        QTest::newRow("no leap day in 1900") << QByteArray("1900-02-29") << "30/12/1899";
        QTest::newRow("no such month") << QByteArray("2017-13-01") << "30/12/1899";
        QTest::newRow("day 0") << QByteArray("2017-03-00") << "30/12/1899";
        QTest::newRow("year 0") << QByteArray("0000-01-01") << "30/12/1899";
        QTest::newRow("short") << QByteArray("2017-3-15") << "30/12/1899";
        QTest::newRow("letters") << QByteArray("2017-0x-15") << "30/12/1899";
        QTest::newRow("accented") << QByteArray("2017-03-1\xc3\xa8") << "30/12/1899";
        QTest::newRow("empty") << QByteArray("") << "30/12/1899";
        QTest::newRow("null") << QByteArray() << "30/12/1899";
    }
    void storedFormsRead()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        // Each row goes through both readers.
        QCOMPARE(Date::fromIso(QString::fromUtf8(stored)).toText(), shown);
        QCOMPARE(Date::fromIsoUtf8(stored).toText(), shown);
    }

    void todayComesFromTheClock()
    {
        QCOMPARE(Date::today().toText(), QStringLiteral("15/03/2017"));
        // A fixed clock replaces the pinned one, and today follows it.
        Clock::setInstance(std::make_unique<FixedClock>(QDate(2026, 12, 31)));
        QCOMPARE(Date::today().toIso(), QStringLiteral("2026-12-31"));
        // Restores the pinned environment so later tests do not see 31/12/2026.
        pinTestEnvironment();
    }

    void calendarDistances_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QList<int>>("ymd");
        QTest::newRow("same day") << "15/03/2017"
                                  << "15/03/2017" << QList<int> {0, 0, 0};
        QTest::newRow("a week") << "08/03/2017"
                                << "15/03/2017" << QList<int> {0, 0, 7};
        QTest::newRow("six days") << "09/03/2017"
                                  << "15/03/2017" << QList<int> {0, 0, 6};
        QTest::newRow("one month and zero days") << "15/02/2017"
                                                 << "15/03/2017" << QList<int> {0, 1, 0};
        // With no full month between the dates, days are borrowed from February's 28: 28 − 20 + 5
        // = 13.
        QTest::newRow("borrowing February's days") << "20/02/2017"
                                                   << "05/03/2017" << QList<int> {0, 0, 13};
        // The month count drops from 2 to 1, and the days use January's 31, the start month: 31 −
        // 20 + 5 = 16.
        QTest::newRow("borrowing January's days") << "20/01/2017"
                                                  << "05/03/2017" << QList<int> {0, 1, 16};
        QTest::newRow("across a year") << "30/12/2016"
                                       << "02/01/2017" << QList<int> {0, 0, 3};
        // The order of the two dates does not change the result.
        QTest::newRow("later date first") << "15/03/2017"
                                          << "08/03/2017" << QList<int> {0, 0, 7};
        // Day zero is measured like any other date. 118 years and −9 months become 117 years and 3
        // months. Then, since 15 < 30, December's 31 days are borrowed, giving 2 months and 31 −
        // 30 + 15 = 16 days.
        QTest::newRow("from day zero") << "30/12/1899"
                                       << "15/03/2017" << QList<int> {117, 2, 16};
    }
    void calendarDistances()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QList<int>, ymd);
        const CalendarDistance d = calendarDistance(Date::fromText(from), Date::fromText(to));
        QCOMPARE((QList<int> {d.years, d.months, d.days}), ymd);
    }

    void money_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("shown");
        // Uses a dot for thousands, a comma for decimals and always two decimal places.
        QTest::newRow("thousands") << 1234.5 << "1.234,50";
        QTest::newRow("zero") << 0.0 << "0,00";
        QTest::newRow("millions") << 1234567.891 << "1.234.567,89";
        QTest::newRow("negative") << -25.5 << "-25,50";
        // 0.125 is exact in binary, so this row shows rounding half up rather than half to even.
        QTest::newRow("rounds half up") << 0.125 << "0,13";
        // A negative amount that rounds to zero is shown without a sign.
        QTest::newRow("no negative zero") << -0.004 << "0,00";
    }
    void money()
    {
        QFETCH(double, amount);
        QFETCH(QString, shown);
        QCOMPARE(formatMoney(amount), shown);
    }

    // Both Italian codes carry a check character; one character typed wrong must be caught.
    void taxCodes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::newRow("Partita IVA") << "00743110157" << true;
        QTest::newRow("Partita IVA, digit doubled over 9") << "02839750995" << true;
        // The IT prefix and blanks are removed before the digits are checked.
        QTest::newRow("Partita IVA with IT and blanks") << " IT 0074311 0157" << true;
        QTest::newRow("Partita IVA, last digit wrong") << "00743110158" << false;
        QTest::newRow("Partita IVA, two digits swapped") << "07043110157" << false;
        QTest::newRow("Partita IVA with a letter") << "0074311015A" << false;
        QTest::newRow("Codice Fiscale") << "RSSMRA85T10A562S" << true;
        QTest::newRow("Codice Fiscale in lower case") << "mrtmtt91d08f205j" << true;
        QTest::newRow("Codice Fiscale, check letter wrong") << "RSSMRA85T10A562T" << false;
        QTest::newRow("Codice Fiscale, one letter wrong") << "RSSMRB85T10A562S" << false;
        QTest::newRow("Codice Fiscale ending in a digit") << "RSSMRA85T10A5621" << false;
        QTest::newRow("ten digits") << "0074311015" << false;
        // An empty code reports no problem, so deciding whether a code is required is left to the
        // caller.
        QTest::newRow("empty: not checked here") << "" << true;
    }
    void taxCodes()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        // A code counts as valid only when problem() returns empty text.
        QCOMPARE(TaxCode::problem(typed).isEmpty(), valid);
    }
};

// Builds main with a QCoreApplication; the moc include supplies the Q_OBJECT code for a class
// declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
