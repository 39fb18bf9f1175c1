/*
 * Tests the version-history window and its printout. versionHistoryLines() supplies the fixed
 * history text, historyPrintLines() adds the heading block and the indentation, and TdlgHistory
 * shows the text in an editable memo and prints it through Choosers. init() installs a printer
 * script that sends each job to a PDF file for that test and records the page margins. The tests
 * read that PDF back with PdfText to check its lines, page breaks and positions. runHistory drives
 * the modal window through ModalDriver and always closes it with the OK button, and cleanup()
 * removes the printer script and stops message scripting.
 */
#include "PdfText.h"
#include "maintenance/TdlgHistory.h"
#include "maintenance/VersionHistory.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "widgets/Choosers.h"
#include "widgets/MessageBox.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The heading in the form that both historyPrintLines() and the PDF text extraction give it, so it
// serves both comparisons.
const QString kTitleLine
    = QStringLiteral("Storico delle versioni di ORDAVOGestione Servizio Economato");

// The printout's lines as pdftotext lays them out, blank lines between them dropped.
QStringList printedText(const QString &pdf)
{
    QStringList lines = PdfText::layoutLines(pdf);
    // Only exactly empty strings are dropped, which is why the expected lists leave out the
    // separator lines.
    lines.removeAll(QString());
    return lines;
}
} // namespace

class TestHistory : public QObject
{
    Q_OBJECT
private:
    // Lives for the whole test case; init() names each PDF after the current test function, so
    // files from different tests never clash.
    QTemporaryDir m_out;
    QString m_pdf;
    // Counts the print-dialog requests in the current test; init() resets it.
    int m_printers = 0;
    QMarginsF m_margins; // of the last printer handed out, in points

    // Shows the window, lets `step` work in it, then closes it with "&Chiudi".
    void runHistory(TdlgHistory &dialog, const std::function<void(QWidget *)> &step)
    {
        // step works while the window is modal, then OK closes it so ShowHistory() returns; *done
        // proves the callback ran.
        auto done = ModalDriver::onNextModal([&](QWidget *dlg) {
            step(dlg);
            ModalDriver::click(dlg, "OKBtn");
        });
        dialog.ShowHistory();
        QVERIFY(*done);
    }

    static QPlainTextEdit *memo(QWidget *dlg)
    {
        return ModalDriver::find<QPlainTextEdit>(dlg, "mmHistory");
    }

private slots:
    void initTestCase()
    {
        pinTestEnvironment();
        // PdfText reads the printouts through pdftotext, so without it no printing test can check
        // anything.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext is missing: run scripts/install-deps");
        QVERIFY(m_out.isValid());
    }

    void init()
    {
        MessageBox::startScripting();
        // A file name for each test lets nothingPrinted treat a missing file as proof that no job
        // ran in that test.
        m_pdf = m_out.filePath(QStringLiteral("storico-%1.pdf").arg(QTest::currentTestFunction()));
        m_printers = 0;
        // The print dialog's stand-in: a PDF file, as if the user had chosen a printer.
        Choosers::setPrinterScript([this](QPrinter &printer) {
            ++m_printers;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(m_pdf);
            // The margins let printoutLayout measure text positions from the printable area's
            // edge.
            m_margins = printer.pageLayout().marginsPoints();
            return true;
        });
    }

    void cleanup()
    {
        Choosers::setPrinterScript({});
        MessageBox::stopScripting();
    }

    void historyTextLineByLine()
    {
        const QStringList expected = {
            "*** VERSIONE 13.00 ***",
            "-> Gestione Esercizio Finanziario 2017",
            " ",
            "*** VERSIONE 12.00 ***",
            "-> Gestione Esercizio Finanziario 2016",
            " ",
            "*** VERSIONE 11.00 ***",
            "-> Gestione Esercizio Finanziario 2015",
            " ",
            "*** VERSIONE 10.00 ***",
            "-> Gestione Esercizio Finanziario 2014",
            " ",
            "*** VERSIONE 9.00 ***",
            "-> Gestione Esercizio Finanziario 2013",
            " ",
            "*** VERSIONE 8.00 ***",
            "-> Gestione Esercizio Finanziario 2012",
            " ",
            "*** VERSIONE 7.00 ***",
            "-> Gestione Esercizio Finanziario 2011",
            " ",
            "*** VERSIONE 6.00 ***",
            "-> Gestione Esercizio Finanziario 2010",
            " ",
            "*** VERSIONE 5.00 ***",
            "-> Gestione Esercizio Finanziario 2009",
            " ",
            "*** VERSIONE 4.01 ***",
            "-> Calcolo al centesiomo della disponibilità in un esercizio",
            " ",
            "*** VERSIONE 4.00 ***",
            "-> Gestione Esercizio Finanziario 2008",
            " ",
            "*** VERSIONE 3.01 ***",
            "-> Verbale Trimestrale di Cassa",
            "-> Rendiconto della Gestione",
            " ",
            "*** VERSIONE 3.00 ***",
            "-> Gestione Esercizio Finanziario 2007",
        };
        // Newest version first, with a single-space line (not an empty one) after each version
        // except the last.
        QCOMPARE(versionHistoryLines(), expected);
    }

    void printedLines_data()
    {
        QTest::addColumn<QStringList>("text");
        QTest::addColumn<QStringList>("body");
        // Every printed line is indented by nine blanks; for example, "abc" becomes nine spaces
        // followed by "abc".
        const QString nine(9, QLatin1Char(' '));
        QTest::newRow("one line") << QStringList {"abc"} << QStringList {nine + "abc"};
        QTest::newRow("separator keeps its blank")
            << QStringList {"*** X ***", " ", "-> y"}
            << QStringList {nine + "*** X ***", nine + " ", nine + "-> y"};
        // The line's own leading spaces stay after the indentation, and an empty line becomes nine
        // blanks alone.
        QTest::newRow("own indentation kept")
            << QStringList {"  a", ""} << QStringList {nine + "  a", nine};
    }

    void printedLines()
    {
        QFETCH(QStringList, text);
        QFETCH(QStringList, body);
        // The same five-line head precedes any text: two empty lines, the indented title, then two
        // more empty lines.
        const QStringList head {"", "", QString(9, QLatin1Char(' ')) + kTitleLine, "", ""};
        QCOMPARE(historyPrintLines(text), head + body);
    }

    void windowShowsTheHistory()
    {
        TdlgHistory dialog;
        runHistory(dialog, [](QWidget *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Storico delle versioni"));
            // A maximise button and differing minimum and maximum sizes show that the window can
            // be resized.
            QVERIFY(dlg->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
            QVERIFY(dlg->minimumSize() != dlg->maximumSize());
            QCOMPARE(memo(dlg)->toPlainText(), versionHistoryLines().join('\n'));
            // The memo stays editable so that the user's changes reach the printout, as the next
            // test checks.
            QVERIFY(!memo(dlg)->isReadOnly());
            QCOMPARE(memo(dlg)->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(memo(dlg)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            // OK closes the window, while the Cancel button carries the print label and prints.
            QCOMPARE(ModalDriver::find<QPushButton>(dlg, "OKBtn")->text(),
                     QStringLiteral("&Chiudi"));
            QCOMPARE(ModalDriver::find<QPushButton>(dlg, "CancelBtn")->text(),
                     QStringLiteral("&Stampa"));
        });
    }

    // The user's retouches are printed, and the next showing brings the fixed text back.
    void printsTheEditedTextThenForgetsIt()
    {
        TdlgHistory dialog;
        runHistory(dialog, [](QWidget *dlg) {
            ModalDriver::fill(dlg, "mmHistory", "*** VERSIONE 13.00 ***\n-> Nota dell'Economo");
            ModalDriver::click(dlg, "CancelBtn");
        });
        // The printout holds the edited text, not the fixed history.
        QCOMPARE(printedText(m_pdf),
                 QStringList({kTitleLine, "*** VERSIONE 13.00 ***", "-> Nota dell'Economo"}));
        QVERIFY(MessageBox::shown().isEmpty());

        // Showing the same dialog object again reloads the fixed text and discards the edits.
        runHistory(dialog, [](QWidget *dlg) {
            QCOMPARE(memo(dlg)->toPlainText(), versionHistoryLines().join('\n'));
        });
    }

    // Two empty lines, the title, two empty lines, then every line nine blanks in.
    void printoutLayout()
    {
        TdlgHistory dialog;
        runHistory(dialog, [](QWidget *dlg) { ModalDriver::click(dlg, "CancelBtn"); });

        // The title followed by every history line that is not blank, since printedText() drops
        // the empty separators.
        const QStringList expected = [] {
            QStringList lines {kTitleLine};
            for (const QString &line : versionHistoryLines())
                if (!line.trimmed().isEmpty())
                    lines << line;
            return lines;
        }();
        QCOMPARE(printedText(m_pdf), expected);

        // Geometry, in points: the blanks of the indentation are space on the page, not text.
        const QList<PdfText::Word> words = PdfText::words(m_pdf);
        QVERIFY(words.size() > 10);
        const PdfText::Word &title = words.at(0);
        QCOMPARE(title.text, QStringLiteral("Storico"));
        auto firstWordAt = [&](const QString &text) {
            for (const PdfText::Word &w : words)
                if (w.text == text)
                    return w;
            return PdfText::Word {};
        };
        const PdfText::Word heading = firstWordAt("***");
        const PdfText::Word change = firstWordAt("->");
        // "***" is three characters in a fixed-pitch font, so a third of its width is one blank;
        // step is the line pitch from the "***" line to the "->" line below it.
        const double blank = (heading.xMax - heading.xMin) / 3; // fixed pitch
        const double step = change.yMin - heading.yMin;
        QVERIFY(blank > 0 && step > 0);
        for (const PdfText::Word &w : {title, heading, change})
            QVERIFY2(qAbs((w.xMin - m_margins.left()) / blank - 9) < 0.2, qPrintable(w.text));
        // The title sits two lines below the top margin because of the two empty lines, and the
        // first heading sits three lines below the title: two empty lines plus the title's own
        // line.
        QVERIFY(qAbs((title.yMin - m_margins.top()) / step - 2) < 0.25);
        QVERIFY(qAbs((heading.yMin - title.yMin) / step - 3) < 0.05);
    }

    // A long text goes on to further pages without losing a line; a line wider than the page
    // goes on below itself.
    void longTextContinues()
    {
        // 150 short lines force more than one page, and forty words joined by spaces make a line
        // wider than the page.
        QStringList text;
        for (int i = 1; i <= 150; ++i)
            text << QStringLiteral("Riga %1").arg(i);
        const QString wide = QStringLiteral("parola ").repeated(40).trimmed();
        text << wide;
        TdlgHistory dialog;
        runHistory(dialog, [&](QWidget *dlg) {
            ModalDriver::fill(dlg, "mmHistory", text.join('\n'));
            ModalDriver::click(dlg, "CancelBtn");
        });
        const QString layout = PdfText::layoutText(m_pdf);
        // The extracted layout marks page ends with form feeds, so at least two of them means the
        // text ran onto further pages.
        QVERIFY(layout.count(QLatin1Char('\f')) >= 2);
        QStringList printed = printedText(m_pdf);
        // printed[0] is the title and 1..150 are the short lines, so everything after them is the
        // wide line split into pieces.
        const QStringList wrapped = printed.mid(151);
        QCOMPARE(printed.mid(1, 150), text.mid(0, 150));
        QVERIFY(wrapped.size() >= 2);
        // Joining the pieces and collapsing whitespace must give back the wide line, which proves
        // that wrapping lost no word.
        QCOMPARE(wrapped.join(' ').simplified(), wide);
    }

    // Nothing to print, or the print dialog cancelled: no job, no message.
    void nothingPrinted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("printersAsked");
        // Empty text must skip the print dialog entirely, while a cancelled dialog is asked
        // exactly once.
        QTest::newRow("empty text") << QString() << false << 0;
        QTest::newRow("dialog cancelled") << QStringLiteral("riga") << true << 1;
    }

    void nothingPrinted()
    {
        QFETCH(QString, text);
        QFETCH(bool, cancel);
        QFETCH(int, printersAsked);
        // Replaces the script set in init() with one that declines, as a cancelled print dialog
        // would, while still counting the request.
        if (cancel)
            Choosers::setPrinterScript([this](QPrinter &) {
                ++m_printers;
                return false;
            });
        TdlgHistory dialog;
        runHistory(dialog, [&](QWidget *dlg) {
            memo(dlg)->setPlainText(text);
            ModalDriver::click(dlg, "CancelBtn");
        });
        QCOMPARE(m_printers, printersAsked);
        // No file at this test's path means no job was written.
        QVERIFY(!QFile::exists(m_pdf));
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // A printer that cannot start the job is told; the window stays usable.
    void printerFailureIsReported()
    {
        Choosers::setPrinterScript([](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            // A folder that does not exist, so the PDF output cannot be opened and the job fails
            // to start.
            printer.setOutputFileName(QStringLiteral("/cartella/che/non/esiste/storico.pdf"));
            return true;
        });
        TdlgHistory dialog;
        runHistory(dialog, [](QWidget *dlg) { ModalDriver::click(dlg, "CancelBtn"); });
        // One critical message captioned "Stampa"; runHistory still closes the window with OK,
        // which shows it stayed responsive.
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().at(0).caption, QStringLiteral("Stampa"));
        QCOMPARE(MessageBox::shown().at(0).icon, QMessageBox::Critical);
    }
};

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
