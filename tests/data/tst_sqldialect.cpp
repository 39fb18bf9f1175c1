/*
 * Checks SqlDialect's two conversions as Qt data-driven tests. translate rewrites a statement in
 * the ledger's older SQL into SQLite's form, and each translate_data row pairs an input with the
 * exact text expected. splitScript cuts a script into its statements. Rows that must come back
 * unchanged guard against rewriting too much.
 */
#include "data/SqlDialect.h"

#include <QTest>

class TestSqlDialect : public QObject
{
    Q_OBJECT
private slots:
    void translate_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("sqlite");
        // ROUND's "x TO 2" becomes SQLite's two-argument form "x, 2", whatever the case of ROUND
        // and TO.
        QTest::newRow("round") << "SELECT ROUND(SUM(Totale1) TO 2) FROM t"
                               << "SELECT ROUND(SUM(Totale1), 2) FROM t";
        // The first argument's own nested brackets must not end it early: the TO searched for is
        // the one at ROUND's bracket depth.
        QTest::newRow("round of an expression with brackets")
            << "SELECT round((a + (b * 2)) to 2) AS x, ROUND(c TO 2) FROM t"
            << "SELECT round((a + (b * 2)), 2) AS x, ROUND(c, 2) FROM t";
        // A TO inside a quoted literal, even one followed by a closing bracket, is text and not
        // ROUND's separator.
        QTest::newRow("TO inside a text stays") << "SELECT ROUND(x TO 2), 'A TO 2)' FROM t"
                                                << "SELECT ROUND(x, 2), 'A TO 2)' FROM t";
        QTest::newRow("noautoinc")
            << "UPDATE archivio_buoni SET Id_rendiconto = :idrend WHERE(Id_buono = :idbuono) "
               "NOAUTOINC"
            << "UPDATE archivio_buoni SET Id_rendiconto = :idrend WHERE(Id_buono = :idbuono)";
        QTest::newRow("alter add date") << "ALTER TABLE archivio_buoni ADD Data_Rendiconto Date"
                                        << "ALTER TABLE archivio_buoni ADD Data_Rendiconto TEXT";
        // A column named like a type is not a type, so only a type in a column definition is
        // rewritten.
        QTest::newRow("a field named like a type stays") << "SELECT DATA, Data_B FROM RIMBORSI"
                                                         << "SELECT DATA, Data_B FROM RIMBORSI";
    }
    void translate()
    {
        QFETCH(QString, sql);
        QFETCH(QString, sqlite);
        // Compared as whole strings, so any extra or missing blank fails the row.
        QCOMPARE(SqlDialect::translate(sql), sqlite);
    }

    void splitScript()
    {
        // The script mixes separators: a semicolon followed by blanks, a blank line with no
        // semicolon, and a semicolon inside quotes that must not split. The pieces come back
        // trimmed and without their semicolons.
        QCOMPARE(SqlDialect::splitScript(
                     QStringLiteral("ALTER TABLE archivio_buoni ADD Data_Rendiconto Date; \n"
                                    "UPDATE archivio_buoni SET Data_Rendiconto = Data_B\n\n"
                                    "UPDATE t SET a = 'x;y'; DELETE FROM t")),
                 QStringList({"ALTER TABLE archivio_buoni ADD Data_Rendiconto Date",
                              "UPDATE archivio_buoni SET Data_Rendiconto = Data_B",
                              "UPDATE t SET a = 'x;y'", "DELETE FROM t"}));
    }
};

QTEST_GUILESS_MAIN(TestSqlDialect)
#include "tst_sqldialect.moc"
