/*
 * Tests the template language of ReportObject, from loaded text to prepared pages. The cases cover
 * layout against a reference text, page bands, page setup and breaks, search positions, unknown
 * names, a missing template and the errors a faulty template reports. useSuppliers() rebuilds the
 * report over a fresh supplier table and sets NUMDIT to the same count. prepare() loads text as
 * prova.frf and returns the prepared report, or null after logging the error. The last case loads
 * every html example from the templates documentation, binding each documented data set name to
 * the supplier table.
 */
#include "ReportTesting.h"
#include "reports/PreparedReport.h"
#include "reports/ReportObject.h"
#include "reports/ReportVariables.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QtTest>

// Each case rebuilds the report through useSuppliers(), so data sets and functions added by one
// case do not carry over to the next.
class TestReportTemplates : public QObject
{
    Q_OBJECT
private:
    // Outlives every rebuilt report; NUMDIT is overwritten on each rebuild.
    ReportVariables m_variables;
    std::unique_ptr<MemoryTable> m_suppliers;
    std::unique_ptr<ReportObject> m_report;
    TempAppDir m_appDir;

    // Returns null on failure, so a case can QVERIFY the result and still see the error in the
    // log.
    std::shared_ptr<const PreparedReport> prepare(const QString &text)
    {
        m_report->loadFromText(text, QStringLiteral("prova.frf"));
        if (!m_report->prepare()) {
            qWarning("%s", qPrintable(m_report->error().text()));
            return nullptr;
        }
        return m_report->preparedReport();
    }

    // The old report is destroyed when m_report is reassigned, before the old table it read is
    // replaced.
    void useSuppliers(int count)
    {
        m_report = std::make_unique<ReportObject>(m_variables, m_appDir.path());
        m_suppliers = makeSuppliers(count);
        m_report->addDataSet(QStringLiteral("frdbD"), m_suppliers.get());
        m_variables.setInteger(QStringLiteral("NUMDIT"), count);
    }

private slots:
    void initTestCase()
    {
        pinTestEnvironment();
        m_variables.setText(QStringLiteral("CENTE"), QStringLiteral("Comune di Prova"));
        m_variables.setDate(QStringLiteral("OGGI"), Date::today());
    }

    void rendersTheReferenceText()
    {
        useSuppliers(4);
        // Puts the supplier table on its third row, which the end of the case checks again.
        m_suppliers->moveTo(2);
        m_report->loadFromFile(fixturePath(QStringLiteral("elenco.frf")));
        QVERIFY2(m_report->prepare(), qPrintable(m_report->error().text()));
        const auto doc = m_report->preparedReport();
        // The fixture file ends with a newline, so one is appended before comparing.
        const QString text = doc->bodyText() + QLatin1Char('\n');
        if (text != readFixture(QStringLiteral("elenco.txt"))) {
            // Beside the build, to compare with the reference and to replace it on purpose.
            QFile actual(QStringLiteral("elenco.actual.txt"));
            if (actual.open(QIODevice::WriteOnly))
                actual.write(text.toUtf8());
        }
        QCOMPARE(text, readFixture(QStringLiteral("elenco.txt")));
        QCOMPARE(doc->pageCount(), 1);
        QCOMPARE(doc->pageHeaderText(0), QStringLiteral("Comune di Prova | Servizio Economato"));
        QCOMPARE(doc->pageFooterText(0), QStringLiteral("Pagina 1 di 1"));
        // The title is the template's file name without its extension.
        QCOMPARE(doc->title(), QStringLiteral("elenco"));
        // The rows were read where they stand: the supplier in view is still the third.
        QCOMPARE(m_suppliers->recNo(), 2);
    }

    void pageBandsOnEveryPage()
    {
        // 150 rows run to at least three pages, so every footer must carry the final page total.
        useSuppliers(150);
        m_report->loadFromFile(fixturePath(QStringLiteral("elenco.frf")));
        QVERIFY(m_report->prepare());
        const auto doc = m_report->preparedReport();
        const int pages = doc->pageCount();
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        for (int page = 0; page < pages; ++page) {
            QCOMPARE(doc->pageHeaderText(page),
                     QStringLiteral("Comune di Prova | Servizio Economato"));
            QCOMPARE(doc->pageFooterText(page),
                     QStringLiteral("Pagina %1 di %2").arg(page + 1).arg(pages));
        }
        QVERIFY(
            doc->bodyText().contains(QStringLiteral("| Totale (150 fornitori) | 1.135.331,25")));
    }

    void pageSetup_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QSizeF>("points");
        // A4 and A5 sizes in points. The margins setting on A5 leaves the paper size unchanged.
        QTest::newRow("default A4 portrait") << "" << QSizeF(595, 842);
        QTest::newRow("landscape") << "{{page orientation=landscape}}" << QSizeF(842, 595);
        QTest::newRow("A5") << "{{page paper=A5 margins=10}}" << QSizeF(420, 595);
    }
    void pageSetup()
    {
        QFETCH(QString, line);
        QFETCH(QSizeF, points);
        useSuppliers(1);
        const auto doc = prepare(line + QStringLiteral("\n<p>x</p>"));
        QVERIFY(doc);
        // Exact A4 is about 595.28 by 841.89 points, so both sizes are rounded to integers before
        // comparing.
        QCOMPARE(doc->pageSizePoints().toSize(), points.toSize());
    }

    void newPageStartsEachRowOnAPage()
    {
        useSuppliers(3);
        // The newpage option on the band gives each row its own page, and {{newpage}} puts "fine"
        // on a fourth. The first row starts on page 0, with no blank page before it.
        const auto doc
            = prepare(QStringLiteral("{{data frdbD newpage}}\n<p>[frdbD.RagSoc]</p>\n{{end}}\n"
                                     "{{newpage}}<p>fine</p>"));
        QVERIFY(doc);
        QCOMPARE(doc->pageCount(), 4);
        const QList<FoundText> hits = doc->find(QStringLiteral("Ditta"));
        QCOMPARE(hits.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(hits.at(i).page, i);
        QCOMPARE(doc->find(QStringLiteral("fine")).value(0).page, 3);
    }

    void findsTextOnItsPage()
    {
        useSuppliers(150);
        m_report->loadFromFile(fixturePath(QStringLiteral("elenco.frf")));
        QVERIFY(m_report->prepare());
        const auto doc = m_report->preparedReport();
        // The search ignores case: "ditta" finds "Ditta 150".
        const QList<FoundText> hits = doc->find(QStringLiteral("ditta 150"));
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits.first().page, doc->pageCount() - 1);
        // Inside the page's body, below the page header.
        const QRectF page(QPointF(0, 0), doc->pageSizePoints());
        QVERIFY(page.contains(hits.first().rect));
        // 15 mm is 15 / 25.4 * 72, about 42.5 points; the hit must start more than 10 points below
        // that.
        QVERIFY(hits.first().rect.top() > 15 / 25.4 * 72 + 10);
        QVERIFY(hits.first().rect.width() > 20);
    }

    void unknownNamesPrintEmpty()
    {
        useSuppliers(2);
        const auto doc
            = prepare(QStringLiteral("<p>a[NONESISTE]b [frdbD.Manca]c [frdbZ.X]d</p>\n"
                                     "{{data frdbD}}<p>[frdbD.RagSoc]:[frdbD.NonCe]:</p>{{end}}"));
        QVERIFY(doc);
        // Each unknown name prints empty: "a", nothing, "b" gives "ab", and the spaces before c
        // and d remain.
        QCOMPARE(doc->bodyText(), QStringLiteral("ab c d\nDitta 001::\nDitta 002::"));
    }

    void missingTemplateGivesABlankPage()
    {
        useSuppliers(1);
        // The missing file makes loadTemplate fail and leaves no template, yet prepare still gives
        // one empty page.
        QVERIFY(!m_report->loadTemplate(QStringLiteral("nonesiste.frf")));
        QVERIFY(!m_report->hasTemplate());
        QVERIFY(m_report->prepare());
        QCOMPARE(m_report->preparedReport()->pageCount(), 1);
        QCOMPARE(m_report->preparedReport()->bodyText(), QString());
    }

    void faultsNameFileAndLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("message");
        QTest::newRow("unclosed bracket")
            << "riga\n<p>[CENTE</p>" << 2 << "parentesi quadra aperta e non chiusa";
        QTest::newRow("stray bracket")
            << "<p>a]</p>" << 1 << "parentesi quadra chiusa senza essere stata aperta";
        QTest::newRow("unknown function")
            << "a\nb\n<p>[FOO(1)]</p>" << 3 << "[FOO(1)]: funzione sconosciuta: FOO";
        // An unclosed band is reported at the line that opened it.
        QTest::newRow("unclosed band") << "{{data frdbD}}\n<p>x</p>\n"
                                       << 1 << "la banda {{data frdbD}} non è chiusa";
        QTest::newRow("inner band unclosed") << "{{data frdbD}}\n{{footer}}\n<p>x</p>\n{{end}}\n"
                                             << 1 << "la banda {{data frdbD}} non è chiusa";
        QTest::newRow("end without band")
            << "<p>x</p>\n{{end}}" << 2 << "{{end}} senza una banda aperta";
        QTest::newRow("end of another band")
            << "{{title}}\n{{end data}}" << 2 << "chiude invece {{title}}";
        QTest::newRow("header outside data")
            << "x\n{{header}}\n{{end}}" << 2 << "dentro una banda {{data}}";
        QTest::newRow("unknown directive")
            << "{{tabella}}" << 1 << "direttiva sconosciuta «{{tabella}}»";
        QTest::newRow("unclosed directive") << "{{data frdbD\n{{end}}" << 1 << "«{{» non chiusa";
        // The error falls on the second title and names the line of the first.
        QTest::newRow("two titles")
            << "{{title}}\n{{end}}\n{{title}}\n{{end}}" << 3 << "c'è già alla riga 1";
        QTest::newRow("page bands at top level")
            << "{{data frdbD}}\n{{page-footer}}\n{{end}}\n{{end}}" << 2 << "fuori da ogni banda";
        QTest::newRow("wrong argument count") << "[IF(1; 2)]" << 1 << "IF vuole 3 argomenti, non 2";
        QTest::newRow("incomplete") << "[1 +]" << 1 << "espressione incompleta";
        QTest::newRow("parenthesis") << "[(1 + 2]" << 1 << "parentesi tonda non chiusa";
        // The quote is never closed, so it takes in the ']' and the bracket is reported as
        // unclosed.
        QTest::newRow("unclosed quote") << "[IF(1; 'a]" << 1 << "parentesi quadra aperta";
        QTest::newRow("sum outside a footer")
            << "{{data frdbD}}[SUM(frdbD.Importo)]{{end}}" << 1 << "fuori dal piede";
        QTest::newRow("sum in a band header")
            << "{{data frdbD}}\n{{header}}[SUM(frdbD.Importo)]{{end}}\n{{end}}" << 2
            << "nell'intestazione di una banda";
        // A SUM over a band must come after that band ends.
        QTest::newRow("sum before its band")
            << "[SUM(frdbD.Importo; frdbD)]\n{{data frdbD}}{{end}}" << 1
            << "nessuna banda «frdbD» termina prima di questo punto";
        QTest::newRow("sum in the page footer")
            << "{{data frdbD}}{{end}}\n{{page-footer}}[COUNT(frdbD)]{{end}}" << 2
            << "nel piede di pagina";
        QTest::newRow("page setting")
            << "\n{{page orientation=diagonale}}" << 2 << "valore non valido";
        QTest::newRow("data set not given") << "<p>x</p>\n{{data frdbZ}}{{end}}" << 2
                                            << "il documento non fornisce l'archivio «frdbZ»";
    }
    void faultsNameFileAndLine()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, message);
        useSuppliers(1);
        m_report->loadFromText(text, QStringLiteral("prova.frf"));
        QVERIFY(!m_report->prepare());
        // A failed prepare leaves no prepared report, not even the one from an earlier case.
        QVERIFY(!m_report->preparedReport());
        const QString shown = m_report->error().text();
        const QString where = QStringLiteral("Modello «prova.frf», riga %1: ").arg(line);
        QVERIFY2(shown.startsWith(where) && shown.contains(message), qPrintable(shown));
    }

    // Every example of doc/templates.md is a template that loads and prepares as it stands.
    void documentationExamplesWork()
    {
        QFile file(QStringLiteral(ORDAVO_DOC_DIR "/templates.md"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString doc = QString::fromUtf8(file.readAll());
        // The lazy (.*?) with DotMatchesEverythingOption takes each ```html fence up to the next
        // ```, across lines.
        static const QRegularExpression block(QStringLiteral("```html\\n(.*?)```"),
                                              QRegularExpression::DotMatchesEverythingOption);
        int examples = 0;
        auto it = block.globalMatch(doc);
        while (it.hasNext()) {
            const QString example = it.next().captured(1);
            // Each example gets a fresh report; fields the supplier table lacks print empty, as
            // unknownNamesPrintEmpty shows.
            useSuppliers(3);
            for (const char *name :
                 {"frdb0", "frdb1", "frdbB", "frdbC", "frdbQ", "frdbDitte", "frdbRighe", "frdbIva",
                  "frdbCapitoli", "frdbCapBuoni", "frdbRiepilogo"})
                m_report->addDataSet(QString::fromLatin1(name), m_suppliers.get());
            // Stub functions that return 0 only so the documented calls are known names.
            m_report->addFunction(
                QStringLiteral("ROUND2"), 1, 1,
                [](const QString &, const QList<ReportValue> &) { return ReportValue::number(0); });
            m_report->addFunction(QStringLiteral("ALLEGATI"), 1, 1,
                                  [](const QString &, const QList<ReportValue> &) {
                                      return ReportValue::integer(0);
                                  });
            m_report->loadFromText(example, QStringLiteral("esempio.frf"));
            QVERIFY2(m_report->prepare(),
                     qPrintable(m_report->error().text() + QLatin1Char('\n') + example));
            ++examples;
        }
        // The examples must be found as well as pass: if the fence pattern stopped matching, this
        // count would fall short.
        QVERIFY(examples >= 8);
    }
};

QTEST_MAIN(TestReportTemplates)
#include "tst_reporttemplates.moc"
