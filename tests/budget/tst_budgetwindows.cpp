/*
 * Drives the budget windows (chapters, commitments, expense kinds, office settings) over a fresh
 * data folder for each test. init builds the folder and data module and scripts the message boxes;
 * cleanup drops the file script, stops the scripting and destroys the data module before its
 * folder. Modal dialogs are filled and closed by ModalDriver, and files are chosen through
 * Choosers' script. Results are checked twice: in the window's list, through column(), and in what
 * the ledger stored, through the Budget queries.
 */
#include "budget/TdlgAnteprimaImport.h"
#include "budget/TdlgCapitolo.h"
#include "budget/TdlgImpostazioni.h"
#include "budget/TfrmCapitoli.h"
#include "budget/TfrmImpegni.h"
#include "budget/TfrmTipiSpesa.h"
#include "data/Budget.h"
#include "data/Ledger.h"
#include "data/MemoryTable.h"
#include "data/TDm.h"
#include "support/LedgerBuilder.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "widgets/Choosers.h"
#include "widgets/DataGrid.h"
#include "widgets/MessageBox.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Every chapter built here shares the same classification codes, so two of them differ only in
// number and description.
Budget::Chapter chapter(const QString &number, const QString &description)
{
    Budget::Chapter c;
    c.chapter = number;
    c.description = description;
    c.mission = QStringLiteral("01");
    c.programme = QStringLiteral("11");
    c.title = QStringLiteral("1");
    c.macroAggregate = QStringLiteral("03");
    c.accountCode = QStringLiteral("U.1.03.01.02.001");
    return c;
}

// A column of the window's list, as it shows it.
QStringList column(const RegisterWindow &window, const char *field)
{
    QStringList out;
    MemoryTable &rows = window.rows();
    // The field's index is looked up once, and each row is then read in the list's own order as
    // text.
    const int index = rows.fieldIndex(QString::fromLatin1(field));
    for (int row = 0; row < rows.recordCount(); ++row)
        out << rows.rowValue(row, index).toString();
    return out;
}

void fillChapter(QWidget *dialog, const QStringList &values)
{
    // The eight field names, in the order the values are given. A list shorter than eight fills
    // the remaining fields with empty strings, since QStringList::value returns an empty string
    // past its end.
    const char *names[] = {"edCapitolo",  "edArticolo", "edDescrizione",    "edMissione",
                           "edProgramma", "edTitolo",   "edMacroaggregato", "edPianoConti"};
    for (int i = 0; i < 8; ++i)
        ModalDriver::fill(dialog, names[i], values.value(i));
}

// Only the messages' texts are kept, in the order they were shown.
QStringList texts(const QList<MessageBox::Shown> &shown)
{
    QStringList out;
    for (const MessageBox::Shown &s : shown)
        out << s.text;
    return out;
}

} // namespace

// The budget's windows over a real data directory: what each stores through the ledger, what it
// refuses and leaves as it was, and the import from the file chosen to the register.
class TestBudgetWindows : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;
    std::unique_ptr<TDm> m_dm;

    TDm &db() { return *m_dm; }
    // Returns an empty path when the file cannot be opened. Otherwise the QFile closes on return,
    // so the bytes are on disk before the caller passes the path on.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir->filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(bytes);
        return file.fileName();
    }
    // Every file request is answered with `path` until cleanup clears the script.
    void chooseFile(const QString &path)
    {
        Choosers::setFileScript([path](const Choosers::FileRequest &) { return path; });
    }

private slots:
    void initTestCase() { pinTestEnvironment(); }

    // A new folder and data module for each test, so no stored chapter or commitment leaks between
    // tests. The message list is cleared so counts start from zero.
    void init()
    {
        m_dir = std::make_unique<TempAppDir>();
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
        MessageBox::startScripting();
        MessageBox::clearShown();
    }

    // The data module is destroyed before the folder it was opened on.
    void cleanup()
    {
        Choosers::setFileScript({});
        MessageBox::stopScripting();
        m_dm.reset();
        m_dir.reset();
    }

    // A chapter typed by hand is stored; a bad code keeps the dialog open with the rules' words
    // and stores nothing; a chapter already in the register is the ledger's refusal, shown while
    // the dialog stays open on what was typed.
    void chapterByHand()
    {
        TfrmCapitoli window(*m_dm);
        window.show();
        // All eight fields hold valid values, so the chapter is stored and the dialog closes.
        QVERIFY(ModalDriver::run([&] { window.btnNuovoClick(); },
                                 [](QWidget *dialog) {
                                     fillChapter(dialog,
                                                 {"101", "", "Cancelleria", "01", "11", "1", "03",
                                                  "U.1.03.01.02.001"});
                                     ModalDriver::click(dialog, "btnSalva");
                                 }));
        QCOMPARE(Budget::chapters(db()).size(), 1);
        QCOMPARE(column(window, "DESCRIZIONE"), QStringList {"Cancelleria"});

        bool stayedOpen = false;
        QVERIFY(ModalDriver::run(
            [&] { window.btnNuovoClick(); },
            [&](QWidget *dialog) {
                // The plan code "U.1.03.01" is shorter than the full "U.1.03.01.02.001". The
                // dialog itself refuses it and stores nothing.
                fillChapter(dialog, {"102", "", "Pulizie", "01", "11", "1", "03", "U.1.03.01"});
                ModalDriver::click(dialog, "btnSalva");
                // Visibility is read right after Salva and before Annulla closes the dialog: this
                // is what shows the refusal kept the dialog open.
                stayedOpen = dialog->isVisible();
                ModalDriver::click(dialog, "btnAnnulla");
            }));
        QVERIFY(stayedOpen);
        QCOMPARE(MessageBox::shown().size(), 1);
        QVERIFY(MessageBox::shown().first().text.startsWith("Non si può salvare:\n"));
        QCOMPARE(Budget::chapters(db()).size(), 1);

        MessageBox::clearShown();
        QString typed;
        QVERIFY(ModalDriver::run(
            [&] { window.btnNuovoClick(); },
            [&](QWidget *dialog) {
                // Same number 101 as the chapter already stored, with a different description; the
                // ledger refuses the duplicate.
                fillChapter(dialog,
                            {"101", "", "Di nuovo", "01", "11", "1", "03", "U.1.03.01.02.001"});
                ModalDriver::click(dialog, "btnSalva");
                stayedOpen = dialog->isVisible();
                typed = ModalDriver::find<QLineEdit>(dialog, "edDescrizione")->text();
                ModalDriver::click(dialog, "btnAnnulla");
            }));
        QVERIFY(stayedOpen);
        QCOMPARE(typed, QStringLiteral("Di nuovo"));
        QCOMPARE(MessageBox::shown().size(), 1); // the ledger's refusal
        QCOMPARE(Budget::chapters(db()).size(), 1);
        // The first chapter keeps its description, so the refused save changed nothing.
        QCOMPARE(Budget::chapters(db()).first().description, QStringLiteral("Cancelleria"));
    }

    void chapterChangedAndRemoved()
    {
        // Stored through the ledger before the window opens, so the window lists both chapters
        // from the start.
        Ledger(*m_dm).storeChapter(chapter("101", "Cancelleria"));
        Ledger(*m_dm).storeChapter(chapter("102", "Pulizie"));
        TfrmCapitoli window(*m_dm);
        window.show();
        // Moves the window's current row to chapter 102, which Modifica and Elimina then act on.
        QVERIFY(window.rows().locate("CAPITOLO", "102"));
        QVERIFY(ModalDriver::run(
            [&] { window.btnModificaClick(); },
            [](QWidget *dialog) {
                QCOMPARE(ModalDriver::find<QLineEdit>(dialog, "edDescrizione")->text(),
                         QStringLiteral("Pulizie"));
                ModalDriver::fill(dialog, "edDescrizione", "Pulizie uffici");
                ModalDriver::click(dialog, "btnSalva");
            }));
        // The list shows the new description in place, and the current row is still chapter 102
        // after saving.
        QCOMPARE(column(window, "DESCRIZIONE"), (QStringList {"Cancelleria", "Pulizie uffici"}));
        QCOMPARE(window.rows().field("CAPITOLO").asString(), QStringLiteral("102"));

        // No to the question leaves both chapters stored; Yes then removes 102.
        MessageBox::setNextAnswer(QMessageBox::No);
        window.btnEliminaClick();
        QCOMPARE(MessageBox::shown().last().text, QStringLiteral("Eliminare il capitolo 102?"));
        QCOMPARE(Budget::chapters(db()).size(), 2);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        window.btnEliminaClick();
        QCOMPARE(Budget::chapters(db()).size(), 1);
        QCOMPARE(column(window, "CAPITOLO"), QStringList {"101"});

        // A chapter a commitment names stays, with the ledger's reason.
        LedgerBuilder::addYear(*m_dm, 2026);
        // A commitment of the 2026 year on chapter 101, so the chapter left in the register is now
        // named by a commitment.
        Budget::Commitment c;
        c.year = 2026;
        c.number = 1;
        c.chapter = QStringLiteral("101");
        c.amount = 100.0;
        Ledger(*m_dm).storeCommitment(c);
        MessageBox::clearShown();
        MessageBox::setNextAnswer(QMessageBox::Yes);
        window.btnEliminaClick();
        QCOMPARE(MessageBox::shown().size(), 2); // the question, then the refusal
        QCOMPARE(Budget::chapters(db()).size(), 1);
    }

    // The import from the file chosen: the preview shows each line, and Importa stores the
    // additions and the changes once confirmed; Annulla stores nothing.
    void importChapters()
    {
        // The register starts with 101 "Cancelleria". The file then changes 101's description,
        // adds 102, and gives 103 the short plan code "U.1.03.02", which the earlier test shows is
        // refused.
        Ledger(*m_dm).storeChapter(chapter("101", "Cancelleria"));
        TfrmCapitoli window(*m_dm);
        window.show();
        chooseFile(writeFile("capitoli.csv",
                             "Capitolo;Articolo;Descrizione;Missione;Programma;Titolo;"
                             "Macroaggregato;PianoDeiConti\r\n"
                             "101;;Cancelleria e stampati;01;11;1;03;U.1.03.01.02.001\r\n"
                             "102;;Pulizie;01;11;1;03;U.1.03.02.14.999\r\n"
                             "103;;Telefonia;01;11;1;03;U.1.03.02\r\n"));

        // Opens the import on the scripted file. It records the counts label and the preview's row
        // count, then closes the preview with `button`. It returns whether ModalDriver saw the
        // dialog.
        const auto preview = [&](const char *button, QStringList *counts) {
            return ModalDriver::run(
                [&] { window.btnImportaClick(); },
                [&](QWidget *dialog) {
                    *counts << ModalDriver::find<QLabel>(dialog, "lblConteggi")->text();
                    auto *grid = ModalDriver::find<DataGrid>(dialog, "grdAnteprima");
                    *counts << QString::number(grid->tableModel()->rowCount());
                    ModalDriver::click(dialog, button);
                });
        };
        QStringList seen;
        QVERIFY(preview("btnAnnulla", &seen));
        // Three lines are read: 101 differs in description (modified), 102 is new, and 103 is
        // discarded. The preview still lists all three rows.
        QCOMPARE(seen,
                 (QStringList {"Righe lette: 3 — nuovi: 1, modificati: 1, invariati: 0, "
                               "scartati: 1",
                               "3"}));
        // Annulla leaves the register as it was, with only the original 101 and its old
        // description.
        QCOMPARE(Budget::chapters(db()).size(), 1);
        QCOMPARE(Budget::chapters(db()).first().description, QStringLiteral("Cancelleria"));

        seen.clear();
        MessageBox::clearShown();
        QVERIFY(preview("btnImporta", &seen));
        // The confirmation counts one addition and one change, and the closing message repeats
        // them.
        QCOMPARE(texts(MessageBox::shown()),
                 (QStringList {"Aggiungere 1 capitolo al registro e modificarne 1?",
                               "Importazione eseguita (nuovi: 1, modificati: 1)."}));
        // 101 now carries the file's description, 102 is added, and the discarded 103 is absent.
        QCOMPARE(column(window, "DESCRIZIONE"),
                 (QStringList {"Cancelleria e stampati", "Pulizie"}));
        QCOMPARE(Budget::chapters(db()).size(), 2);

        // A file that is not a table is told as such, and nothing opens.
        MessageBox::clearShown();
        // A comma-separated file: the refusal names the semicolon separator, and only one message
        // is shown.
        chooseFile(writeFile("capitoli2.csv", "Capitolo,Descrizione\n101,Carta\n"));
        window.btnImportaClick();
        QCOMPARE(MessageBox::shown().size(), 1);
        QVERIFY(MessageBox::shown().first().text.contains("punto e virgola"));
    }

    // The open year's commitments with what is left of each; the import refuses a commitment
    // on a chapter not in the register.
    void commitments()
    {
        // The year must exist before the window opens on it, and the chapter before a commitment
        // can name it.
        LedgerBuilder::addYear(*m_dm, 2026);
        Ledger(*m_dm).storeChapter(chapter("101", "Cancelleria"));
        TfrmImpegni window(*m_dm, 2026);
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Impegni dell'esercizio 2026"));
        QVERIFY(
            ModalDriver::run([&] { window.btnNuovoClick(); },
                             [](QWidget *dialog) {
                                 // With no commitment stored, the new dialog proposes the window's
                                 // year and number 1.
                                 QCOMPARE(ModalDriver::find<QLineEdit>(dialog, "edAnno")->text(),
                                          QStringLiteral("2026"));
                                 QCOMPARE(ModalDriver::find<QLineEdit>(dialog, "edNumero")->text(),
                                          QStringLiteral("1"));
                                 // The chapter is chosen by its combo text, "number —
                                 // description". The amount is typed in Italian form, so
                                 // "1.500,00" must be stored as 1500.0.
                                 ModalDriver::fill(dialog, "cbCapitolo", "101 — Cancelleria");
                                 ModalDriver::fill(dialog, "edImporto", "1.500,00");
                                 ModalDriver::fill(dialog, "edDescrizione", "Carta e toner");
                                 ModalDriver::click(dialog, "btnSalva");
                             }));
        const auto stored = Budget::commitment(db(), 2026, 1);
        QVERIFY(stored);
        QCOMPARE(stored->chapter, QStringLiteral("101"));
        QCOMPARE(stored->amount, 1500.0);
        // With nothing spent, the whole amount of 1500 shows as still available.
        QCOMPARE(column(window, "DISPONIBILE"), QStringList {"1500"});

        chooseFile(writeFile("impegni.csv",
                             "Anno;Numero;Capitolo;Importo;Descrizione\n"
                             "2026;1;101;1.500,00;Carta e toner\n"
                             "2026;2;101;250;Buste\n"
                             "2026;3;999;10;Altro\n"));
        QVERIFY(ModalDriver::run(
            [&] { window.btnImportaClick(); },
            [](QWidget *dialog) {
                QCOMPARE(ModalDriver::find<QLabel>(dialog, "lblConteggi")->text(),
                         QStringLiteral("Righe lette: 3 — nuovi: 1, modificati: 0, invariati: 1, "
                                        "scartati: 1"));
                ModalDriver::click(dialog, "btnImporta");
            }));
        // Only numbers 1 and 2 are listed, and number 3 is not stored.
        QCOMPARE(column(window, "NUMERO"), (QStringList {"1", "2"}));
        QVERIFY(!Budget::commitment(db(), 2026, 3));
    }

    void kindsAndSettings()
    {
        TfrmTipiSpesa window(*m_dm);
        window.show();
        QVERIFY(ModalDriver::run([&] { window.btnNuovoClick(); },
                                 [](QWidget *dialog) {
                                     ModalDriver::fill(dialog, "edDescrizione", "Valori bollati");
                                     // Only the ceiling is typed, and the undocumented ceiling is
                                     // left at its initial value.
                                     ModalDriver::fill(dialog, "edMassimale", "200,00");
                                     ModalDriver::click(dialog, "btnSalva");
                                 }));
        const QList<Budget::ExpenseKind> kinds = Budget::expenseKinds(db());
        QCOMPARE(kinds.size(), 1);
        QCOMPARE(kinds.first().ceiling, std::optional<double>(200.0));
        QCOMPARE(kinds.first().undocumentedCeiling, std::nullopt); // left at zero: none
        // An absent undocumented ceiling shows as an empty cell rather than as zero.
        QCOMPARE(column(window, "MASSIMALE_NON_DOC"), QStringList {""});

        TdlgImpostazioni settings(*m_dm);
        QVERIFY(ModalDriver::run(
            [&] { settings.edit(); },
            [](QWidget *dialog) {
                // With no settings stored yet, the dialog shows these three default generic words.
                QCOMPARE(
                    ModalDriver::find<QPlainTextEdit>(dialog, "edParoleGeneriche")->toPlainText(),
                    QStringLiteral("varie\nspese diverse\nmateriale vario"));
                ModalDriver::fill(dialog, "edSogliaContanti", "1000");
                ModalDriver::fill(dialog, "edEsenzioneCig", "Spesa economale");
                ModalDriver::find<QPlainTextEdit>(dialog, "edParoleGeneriche")
                    ->setPlainText(QStringLiteral("varie\n\n  Varie \naltro  vario\n"));
                ModalDriver::click(dialog, "btnSalva");
            }));
        const Budget::Settings stored = Budget::settings(db());
        QCOMPARE(stored.cashThreshold, 1000.0);
        QCOMPARE(stored.cigExemption, QStringLiteral("Spesa economale"));
        QCOMPARE(stored.genericWords, (QStringList {"varie", "altro vario"}));
    }
};

QTEST_MAIN(TestBudgetWindows)
#include "tst_budgetwindows.moc"
