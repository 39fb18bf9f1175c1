/*
 * Tests the report expression language through print(), which wraps an expression in brackets as a
 * one-line template, prepares it and returns the body text or "ERRORE: " with the error.
 * initTestCase() sets variables of several types and a one-row table frdbT, which has an empty
 * Vuoto field. The data-driven cases cover names, arithmetic, text joining, comparisons, formats
 * and dates. Numbers print with a comma as decimal mark and a dot for thousands, and conditions
 * print as Sì or No. round2 checks ::round2 directly, and the last case shows that ROUND2 exists
 * only in a report that adds it.
 */
#include "ReportTesting.h"
#include "reports/PreparedReport.h"
#include "reports/ReportDataSet.h"
#include "reports/ReportObject.h"
#include "reports/ReportVariables.h"
#include "reports/Round2.h"
#include "support/TestSupport.h"

#include <QtTest>

// The expression language as it prints: each case is a one-line template "[expression]".
class TestReportExpressions : public QObject
{
    Q_OBJECT
private:
    ReportVariables m_variables;
    std::unique_ptr<MemoryTable> m_table;
    std::unique_ptr<ReportObject> m_report;

    // Reuses the one m_report for every case, replacing its template each time.
    QString print(const QString &expression)
    {
        m_report->loadFromText(QLatin1Char('[') + expression + QLatin1Char(']'),
                               QStringLiteral("prova.frf"));
        if (!m_report->prepare())
            return QStringLiteral("ERRORE: ") + m_report->error().text();
        return m_report->preparedReport()->bodyText();
    }

private slots:
    void initTestCase()
    {
        pinTestEnvironment();
        m_variables.setText(QStringLiteral("CENTE"), QStringLiteral("Comune di Prova"));
        m_variables.setInteger(QStringLiteral("ES"), 2017);
        m_variables.setNumber(QStringLiteral("IMP"), 1234.5);
        // Rounds to zero at two decimals; FORMAT must print it without a minus sign.
        m_variables.setNumber(QStringLiteral("NEG"), -0.004);
        m_variables.setDate(QStringLiteral("DATA"), Date::fromText(QStringLiteral("15/03/2017")));
        // An empty date, printed below as day zero.
        m_variables.setDate(QStringLiteral("ZERO"), Date());
        // A text holding a comma decimal, read as 12.5 when used in arithmetic.
        m_variables.setText(QStringLiteral("TXT"), QStringLiteral("12,5"));
        m_variables.setText(QStringLiteral("QUOTE"), QStringLiteral("A & B <S.r.l.>"));
        // A carriage return inside the text prints as a line break.
        m_variables.setText(QStringLiteral("MULTI"),
                            QStringLiteral("MANDATO PER\rANTICIPAZIONE INIZIALE"));
        // One row matching the five-column list; Vuoto holds a null QVariant.
        m_table = makeTable(
            {QStringLiteral("N:i"), QStringLiteral("Importo:f"), QStringLiteral("Data:d"),
             QStringLiteral("Nome:s"), QStringLiteral("Vuoto:f")},
            {{7, 0.1, QStringLiteral("2017-02-01"), QStringLiteral("Rossi"), QVariant()}});
        // No application directory is needed, because every template comes from text.
        m_report = std::make_unique<ReportObject>(m_variables, QString());
        m_report->addDataSet(QStringLiteral("frdbT"), m_table.get());
    }

    void prints_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        // Names
        QTest::newRow("variable") << "CENTE"
                                  << "Comune di Prova";
        QTest::newRow("variable, any case") << "cente"
                                            << "Comune di Prova";
        // Unknown names print empty instead of failing.
        QTest::newRow("unknown variable") << "NONESISTE"
                                          << "";
        QTest::newRow("field") << "frdbT.Nome"
                               << "Rossi";
        QTest::newRow("field, any case") << "FRDBT.nome"
                                         << "Rossi";
        QTest::newRow("unknown field") << "frdbT.Manca"
                                       << "";
        QTest::newRow("unknown data set") << "frdbX.Nome"
                                          << "";
        QTest::newRow("empty field") << "frdbT.Vuoto"
                                     << "";
        // Alone an empty field prints nothing, but in arithmetic it counts as 0.
        QTest::newRow("empty field counts 0") << "frdbT.Vuoto + 1"
                                              << "1";
        // Numbers
        QTest::newRow("integer") << "ES + 1"
                                 << "2018";
        QTest::newRow("precedence") << "2 + 3 * 4"
                                    << "14";
        QTest::newRow("parentheses") << "(2 + 3) * 4"
                                     << "20";
        QTest::newRow("division") << "10 / 4"
                                  << "2,5";
        // Division by zero gives an empty result, not an error.
        QTest::newRow("division by zero") << "10 / 0"
                                          << "";
        QTest::newRow("negation") << "-IMP"
                                  << "-1234,5";
        // As doubles, 0.1 + 0.2 is 0.30000000000000004; the shortest form that round-trips prints
        // 0,3.
        QTest::newRow("shortest form") << "0.1 + 0.2"
                                       << "0,3";
        QTest::newRow("float field") << "frdbT.Importo * 3"
                                     << "0,3";
        // "12,5" read as 12.5, times 2, gives 25.
        QTest::newRow("text read as number") << "TXT * 2"
                                             << "25";
        // Texts
        QTest::newRow("plus joins texts") << "'Euro ' + IMP"
                                          << "Euro 1234,5";
        // Evaluated from the left: 'a' + 1 gives "a1", and adding 2 then joins "a12".
        QTest::newRow("plus from the left") << "'a' + 1 + 2"
                                            << "a12";
        QTest::newRow("ampersand joins") << "ES & '/' & 1"
                                         << "2017/1";
        // + binds tighter than &, so 1 + 2 becomes 3 before the join.
        QTest::newRow("sum then join") << "1 + 2 & 'x'"
                                       << "3x";
        QTest::newRow("doubled quote") << "'it''s'"
                                       << "it's";
        QTest::newRow("double quotes") << "\"dice \"\"no\"\"\""
                                       << "dice \"no\"";
        QTest::newRow("markup is text") << "QUOTE"
                                        << "A & B <S.r.l.>";
        QTest::newRow("line break") << "MULTI"
                                    << "MANDATO PER\nANTICIPAZIONE INIZIALE";
        QTest::newRow("upper") << "UPPER(frdbT.Nome)"
                               << "ROSSI";
        QTest::newRow("trim") << "TRIM('  x  ') & '|'"
                              << "x|";
        // Comparisons and choices
        QTest::newRow("if") << "IF(ES > 2000; 'dopo'; 'prima')"
                            << "dopo";
        QTest::newRow("and, not") << "IF(frdbT.Nome = 'Rossi' AND NOT (ES < 2000); 'sì'; 'no')"
                                  << "sì";
        // Arguments may be separated by commas as well as semicolons.
        QTest::newRow("or") << "IF(ES = 1 OR ES = 2017, 'uno dei due', 'nessuno')"
                            << "uno dei due";
        QTest::newRow("nothing equals empty text") << "IF(NONESISTE = ''; 'vuoto'; 'pieno')"
                                                   << "vuoto";
        // A null field equals 0, just as a missing variable equals ''.
        QTest::newRow("nothing equals 0") << "IF(frdbT.Vuoto = 0; 'zero'; 'altro')"
                                          << "zero";
        // Text comparison is exact, so case matters.
        QTest::newRow("code fields are exact") << "IF(frdbT.Nome = 'rossi'; 'uguale'; 'diverso')"
                                               << "diverso";
        // A bare comparison prints Sì or No.
        QTest::newRow("texts in order") << "'abc' < 'abd'"
                                        << "Sì";
        QTest::newRow("not equal") << "3 <> 3"
                                   << "No";
        // Formats
        QTest::newRow("money") << "FORMAT(IMP; ',0.00')"
                               << "1.234,50";
        QTest::newRow("money, never -0,00") << "FORMAT(NEG; ',0.00')"
                                            << "0,00";
        QTest::newRow("two decimals") << "FORMAT(1234567.891; '0.00')"
                                      << "1234567,89";
        QTest::newRow("integer format") << "FORMAT(1234567; ',0')"
                                        << "1.234.567";
        // An empty amount stays empty after formatting, instead of printing 0,00.
        QTest::newRow("empty amount") << "FORMAT(frdbT.Vuoto; ',0.00')"
                                      << "";
        QTest::newRow("date variable") << "DATA"
                                       << "15/03/2017";
        QTest::newRow("date field") << "FORMAT(frdbT.Data; 'dd/mm/yyyy')"
                                    << "01/02/2017";
        QTest::newRow("day zero") << "ZERO"
                                  << "30/12/1899";
        QTest::newRow("day zero formatted") << "FORMAT(ZERO; 'dd/mm/yyyy')"
                                            << "30/12/1899";
        QTest::newRow("month and year") << "FORMAT(DATA; 'mm/yyyy')"
                                        << "03/2017";
        QTest::newRow("date plus days") << "DATA + 1"
                                        << "16/03/2017";
        // Subtracting one date from another gives the number of days between them.
        QTest::newRow("days between") << "DATA - frdbT.Data"
                                      << "42";
    }
    void prints()
    {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        QCOMPARE(print(expression), expected);
    }

    void round2_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        // Halves round away from zero on both signs.
        QTest::newRow("half up") << 0.125 << 0.13;
        QTest::newRow("half away from zero") << -0.125 << -0.13;
        QTest::newRow("thousands") << 1234.567 << 1234.57;
        // 1.005 is stored just below 1.005, so scaling by 100 and rounding would give 1.00; round2
        // gives 1.01, the value as typed. 2.675 behaves the same way.
        QTest::newRow("as typed, not as stored") << 1.005 << 1.01;
        QTest::newRow("as typed, 2.675") << 2.675 << 2.68;
        QTest::newRow("below half") << 1.004999 << 1.0;
        QTest::newRow("sum of cents") << 0.1 + 0.2 << 0.3;
        QTest::newRow("small half") << 0.005 << 0.01;
        QTest::newRow("tiny") << 0.0004 << 0.0;
        QTest::newRow("tiny negative gives 0") << -0.004 << 0.0;
        // 9.995 rounds to 10.00, carrying into the units digit.
        QTest::newRow("carry") << 9.995 << 10.0;
        QTest::newRow("millions") << 1234567.455 << 1234567.46;
        QTest::newRow("beyond 15 digits") << 123456789012.345 << 123456789012.35;
        // Values too large to have cents come back unchanged.
        QTest::newRow("huge") << 1e20 << 1e20;
        QTest::newRow("zero") << 0.0 << 0.0;
    }
    void round2()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        const double result = ::round2(value);
        QCOMPARE(result, expected);
        // QCOMPARE treats -0.0 as equal to 0.0, so the sign bit is checked separately: it may be
        // set only when a negative result is expected.
        QVERIFY(!std::signbit(result) || expected < 0);
    }

    void round2IsFr1sAlone()
    {
        // The voucher, payment and statement documents offer ROUND2; to others it is unknown.
        ReportObject withRound(m_variables, QString());
        // A separate report that adds ROUND2 as a one-argument function over ::round2.
        withRound.addFunction(QStringLiteral("ROUND2"), 1, 1,
                              [](const QString &, const QList<ReportValue> &args) {
                                  return ReportValue::number(::round2(args.first().toNumber()));
                              });
        withRound.loadFromText(
            QStringLiteral("[ROUND2(1.005) * 100] [FORMAT(ROUND2(-0.125); '0.00')]"),
            QStringLiteral("a.frf"));
        QVERIFY(withRound.prepare());
        // ROUND2(1.005) is 1.01, times 100 gives 101; ROUND2(-0.125) is -0.13, shown with two
        // decimals.
        QCOMPARE(withRound.preparedReport()->bodyText(), QStringLiteral("101 -0,13"));

        // m_report never added ROUND2, so its error names the template, the line and the bracketed
        // expression.
        QCOMPARE(
            print(QStringLiteral("ROUND2(1)")),
            QStringLiteral(
                "ERRORE: Modello «prova.frf», riga 1: [ROUND2(1)]: funzione sconosciuta: ROUND2"));
    }
};

QTEST_MAIN(TestReportExpressions)
#include "tst_reportexpressions.moc"
