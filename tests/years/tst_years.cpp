/*
 * Drives fiscal years through the main window's menus. It covers creating a year with its first
 * statement, refusals and warnings, cancelling, choosing and editing a year, reopening a year, and
 * the year-end restitutions. start() can build a ledger with a short-lived TDm, writes a logged-in
 * config and launches ProgramFixture. Each dialog is handled by a ModalDriver step registered
 * before the action that opens it is triggered. Results are checked both through the program's
 * data module and by reading the files with separate sqlite connections, while MessageBox
 * scripting records every box shown.
 */
#include "core/IniFile.h"
#include "core/Password.h"
#include "data/TDm.h"
#include "shell/IndexTree.h"
#include "shell/ProgramFixture.h"
#include "shell/TfrmMain.h"
#include "support/LedgerBuilder.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "widgets/DataGrid.h"
#include "widgets/GridViewModel.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <sqlite3.h>

using namespace LedgerBuilder;

namespace {
// The warning box's caption, compared exactly with what the program shows.
const QString kWarningCaption = QStringLiteral("Esercizo Finanziario");

// The rows of a query run on a table file with a connection of its own, as the sqlite3 shell
// would show them: fields joined by "|", empty values as "".
QStringList sqlRows(const QString &file, const QString &sql)
{
    // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed on that
    // path too.
    sqlite3 *db = nullptr;
    QStringList rows;
    // The file is opened read-only, so checking it never changes what the program stored.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        // A file that will not open becomes a single row naming it, so the comparison fails with a
        // readable value.
        return {QStringLiteral("cannot open %1").arg(file)};
    }
    sqlite3_stmt *stmt = nullptr;
    // A statement that will not prepare yields its error text as the only row.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        rows << QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        // Stepping stops at the first result other than SQLITE_ROW, so an error partway through
        // just ends the list.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList fields;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                // SQL NULL gives a null pointer and becomes "", so a row of 0 and a null date
                // reads "0|".
                fields << (text ? QString::fromUtf8(text) : QString());
            }
            rows << fields.join(QLatin1Char('|'));
        }
    }
    // Finalizing a statement that never prepared is a no-op in SQLite, so this single exit path
    // covers both branches.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}
// Runs a statement on a table file with a connection of its own.
bool sqlExec(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    // The statement runs only if the open succeeds, and the result is true only when both succeed.
    // sqlite3_open opens for writing and creates the file if it is missing.
    const bool ok = sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK
        && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}
} // namespace

// Fiscal years and the restitutions of the year's end, driven from the main window's menus as
// the bursar drives them.
class TestYears : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;
    // Replaced by launch() on every start, so a relaunch reads its state from the files again.
    AppState m_state;
    std::unique_ptr<ProgramFixture> m_program;
    // m_main and m_dm point into m_program and are valid only while m_program lives.
    TfrmMain *m_main = nullptr;
    TDm *m_dm = nullptr;
    // The number of times the General node's window has been created; rising from 1 to 2 shows it
    // was built again.
    int m_generalMade = 0;

    void writeConfig(qint64 escorrente)
    {
        // The logged-in config names the entity and sets ESCORRENTE. The tests below pass 0 or the
        // default 0, and with that the earliest year is opened.
        QVERIFY(writeLoggedInConfig(m_dir->path(),
                                    {{"ENTE", "DENOMINAZIONE", QStringLiteral("COMUNE DI PISA")},
                                     {"CONFIG", "ESCORRENTE", QString::number(escorrente)}}));
    }

    // The program started on a ledger, logged in; the general statement's node gets a stand-in
    // window that counts its openings.
    void start(const std::function<void(TDm &)> &ledger = {}, qint64 escorrente = 0)
    {
        // The ledger's data module is destroyed at the end of this block, before the program opens
        // the same files.
        if (ledger) {
            TDm dm(m_dir->path(), m_host);
            ledger(dm);
        }
        writeConfig(escorrente);
        launch();
    }
    void launch()
    {
        // A fresh AppState means the open year comes from the stored config, as in a real restart.
        m_state = AppState();
        m_state.applicationDir = m_dir->path();
        m_program = std::make_unique<ProgramFixture>(m_state, m_host);
        m_main = m_program->main.get();
        m_dm = m_program->dm.get();
        // The General node now gets a plain label from this factory, and each creation is counted.
        m_main->setNodeWindow(IndexTree::General, [this](QWidget *parent) {
            ++m_generalMade;
            return new QLabel(QStringLiteral("generale"), parent);
        });
        QVERIFY(m_program->showAndLogIn());
    }
    // Ends the run as the user does, answering Yes to the exit question.
    void stop()
    {
        // The exit question is answered in advance so that close() returns without waiting.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        QVERIFY(m_main->close());
        m_program.reset();
    }

    // "&Nuovo ": types `anno` in "Inserisci" and saves; `detail` drives the detail dialog.
    void newYear(const QString &anno, const ModalDriver::Step &detail)
    {
        // The detail step is registered from inside the year dialog's step, just before OK opens
        // the detail dialog, so it cannot catch the year dialog itself. detailDone is assigned
        // during trigger(), while this frame is still alive.
        std::shared_ptr<bool> detailDone;
        auto asked = ModalDriver::onNextModal([&](QWidget *dlg) {
            detailDone = ModalDriver::onNextModal(detail);
            ModalDriver::fill(dlg, "dxAnno", anno);
            ModalDriver::click(dlg, "OKBtn");
        });
        m_main->action("mnuNuovoEsercizio")->trigger();
        // Both dialogs must have appeared and run their steps.
        QVERIFY(*asked);
        QVERIFY(detailDone && *detailDone);
    }
    static ModalDriver::Step fillYear(const QString &mandato, const QString &data,
                                      const QString &importo, const QString &limite)
    {
        // The values are captured by copy because the step runs after this function has returned.
        return [=](QWidget *dlg) {
            ModalDriver::fill(dlg, "dOggetto", "FONDO ECONOMALE");
            ModalDriver::fill(dlg, "dNumMandato", mandato);
            ModalDriver::fill(dlg, "dDataMandato", data);
            ModalDriver::fill(dlg, "dImporto", importo);
            ModalDriver::fill(dlg, "dLimite", limite);
            ModalDriver::click(dlg, "OKBtn");
        };
    }
    // Runs a restitution command whose dialog `dialog` drives.
    bool restitution(const char *command, const ModalDriver::Step &dialog)
    {
        // The step is registered before the trigger because the dialog opens modally inside it.
        auto opened = ModalDriver::onNextModal(dialog);
        m_main->action(command)->trigger();
        return *opened;
    }
    // Whether a command opens a dialog (which is then cancelled). The check is queued, and run
    // at once when the command opened nothing, so that it never reaches a later dialog.
    bool opensDialog(QAction *command)
    {
        bool opened = false;
        QObject scope; // the check dies with this call, whether it ran or not
        // A zero-delay timer runs at the next event processing, which is inside the dialog's modal
        // loop if one opened and at processEvents below if not. Its parent scope cancels it when
        // the call returns.
        QTimer::singleShot(0, &scope, [&opened] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                opened = true;
                dialog->reject();
            }
        });
        // Emitting triggered directly bypasses the enabled check that QAction::trigger makes, so
        // even a disabled command runs.
        emit command->triggered();
        QCoreApplication::processEvents();
        return opened;
    }
    bool opensDialog(const char *command) { return opensDialog(m_main->action(command)); }
    int yearCount() const
    {
        // Counts rows straight from the file. An error row turns into 0 through toInt.
        return sqlRows(m_dir->dataDir() + "/Esercizi.DAT", "SELECT COUNT(*) FROM Esercizi")
            .value(0)
            .toInt();
    }
    QString year(const char *field) const
    {
        // Reads the current year record of the running program's data module.
        return m_dm->ttEsercizi.field(QString::fromLatin1(field)).asString();
    }
    QStringList shownTexts() const
    {
        // The texts of every box recorded since scripting started or was last cleared, in the
        // order shown.
        QStringList out;
        for (const MessageBox::Shown &s : MessageBox::shown())
            out << s.text;
        return out;
    }
    QString refusal(int statement) const
    {
        // The refusal shown when statement n has not been registered.
        return QStringLiteral("Il Rendiconto N.%1 non è stato registrato.\nImpossibile eseguire "
                              "questa operazione")
            .arg(statement);
    }

private slots:
    void initTestCase() { pinTestEnvironment(); }
    void init()
    {
        m_dir = std::make_unique<TempAppDir>();
        m_generalMade = 0;
        // m_host is reset per test, so its messages hold only this test's output.
        m_host = RecordingHost();
        MessageBox::startScripting();
    }
    void cleanup()
    {
        // The program is released while scripting is still on, before it is stopped.
        m_program.reset();
        MessageBox::stopScripting();
    }

    void doneAsAUserWould()
    {
        start([](TDm &dm) { addYear(dm, 2017); });
        // Creating 2026 while 2017 exists, with every field filled, raises no warning.
        newYear("2026", fillYear("12", "02/01/2026", "5000", "250"));
        QVERIFY(MessageBox::shown().isEmpty()); // nothing to warn about

        // The year, its details and its first statement in the index; "Registro" is open.
        IndexTree *index = m_main->index();
        // Amounts in the index show formatted money (5000 becomes "5.000,00") and dates as
        // dd/MM/yyyy.
        QCOMPARE(index->node(IndexTree::Year)->text(0),
                 QStringLiteral("Esercizio Finanziario: 2026"));
        QCOMPARE(index->node(IndexTree::YearMandateDate)->text(0),
                 QStringLiteral("Data Mandato: 02/01/2026"));
        QCOMPARE(index->node(IndexTree::YearAdvance)->text(0),
                 QStringLiteral("Anticipazione: 5.000,00"));
        QCOMPARE(index->node(IndexTree::YearLimit)->text(0),
                 QStringLiteral("Limite Singola sp.: 250,00"));
        // The first statement is created with the year, and the Register node, with its one child,
        // is the one left open.
        QVERIFY(index->FindRend(1));
        QCOMPARE(index->node(IndexTree::Register)->childCount(), 1);
        QCOMPARE(m_main->openNode(), index->node(IndexTree::Register));
        const qint64 id = m_dm->ttEsercizi.field("ID_ESERCIZIO").asInteger();
        // The new year becomes the open year in the config.
        QCOMPARE(m_state.config.openYearId, id);
        for (const char *name : {"mnuApriEsercizio", "mnuRestituzioneAnticipazione",
                                 "mnuRestituzioneSomme", "mnuNuovoRendiconto"})
            QVERIFY2(m_main->action(name)->property("ruleEnabled").toBool(), name);

        // As the sqlite3 shell shows the files.
        QCOMPARE(
            sqlRows(m_dir->dataDir() + "/Esercizi.DAT",
                    "SELECT ANNO, NUM_MANDATO, DATA_MANDATO, ANTICIPAZIONE, LIMITE_MAX_SP, OGGETTO "
                    "FROM Esercizi WHERE ANNO = 2026"),
            QStringList {"2026|12|2026-01-02|5000.0|250.0|FONDO ECONOMALE"});
        // Statement 1 of the new year is stored unregistered (0). Dates are stored as yyyy-MM-dd
        // text and amounts as reals ("5000.0").
        QCOMPARE(
            sqlRows(m_dir->dataDir() + "/Rendiconto.DAT",
                    QStringLiteral(
                        "SELECT N_Rendiconto, Registrato FROM Rendiconto WHERE ID_Esercizio = %1")
                        .arg(id)),
            QStringList {"1|0"});

        // The next start opens 2026 again, not the earliest year.
        stop();
        // After a full stop and relaunch the config's open year is used, so 2026 opens and not
        // 2017.
        launch();
        QCOMPARE(year("ANNO"), QStringLiteral("2026"));
        QCOMPARE(m_main->index()->node(IndexTree::Year)->text(0),
                 QStringLiteral("Esercizio Finanziario: 2026"));

        // Statement 1 is open: the advance cannot be returned yet.
        MessageBox::clearShown();
        // The refusal opens no dialog and offers only Ok.
        QVERIFY(!opensDialog("mnuRestituzioneAnticipazione"));
        QCOMPARE(shownTexts(), QStringList {refusal(1)});
        QCOMPARE(MessageBox::shown().first().buttons,
                 QMessageBox::StandardButtons(QMessageBox::Ok));

        // Registered (by hand until registration exists), the restitution closes the year; the
        // general statement open in the work area is computed again.
        m_dm->ttRendiconto.edit();
        m_dm->ttRendiconto.field("Registrato").setAsString("1");
        m_dm->ttRendiconto.post();
        m_main->index()->setCurrentItem(m_main->index()->node(IndexTree::General));
        m_main->openSelectedNode();
        QCOMPARE(m_generalMade, 1);
        QVERIFY(restitution("mnuRestituzioneAnticipazione", [](QWidget *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Restituzione Anticipazione"));
            // The dialog opens with focus on the number field.
            QCOMPARE(QApplication::focusWidget(), dlg->findChild<QWidget *>("dNumero"));
            ModalDriver::fill(dlg, "dNumero", "12");
            ModalDriver::fill(dlg, "dData", "31/12/2026");
            ModalDriver::click(dlg, "Salva");
        }));
        QVERIFY(m_dm->FiscalYearClosed());
        // Saving a closing restitution builds the open General window again, so the count goes
        // from 1 to 2.
        QCOMPARE(m_generalMade, 2);

        // "Riapri" > "Esercizio" opens it again.
        m_main->action("mnuRiapriEsercizio")->trigger();
        // Reopening reports through the host's messages rather than a scripted box.
        QCOMPARE(m_host.messages.last(), QStringLiteral("Operazione eseguita con successo."));
        QVERIFY(!m_dm->FiscalYearClosed());
        // Reopening stores 0 as the restitution number and clears its date, shown as "0|".
        QCOMPARE(
            sqlRows(m_dir->dataDir() + "/Esercizi.DAT",
                    "SELECT REVERSALE_REST, DATA_REVERSALE_REST FROM Esercizi WHERE ANNO = 2026"),
            QStringList {"0|"});
    }

    void newYearRefusals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // "1999" and an empty entry fail as a badly typed year, and "2017" fails because it
        // already exists.
        QTest::newRow("1999") << "1999"
                              << "Attenzione, inserire correttamente l'Anno Finanziario";
        QTest::newRow("empty") << ""
                               << "Attenzione, inserire correttamente l'Anno Finanziario";
        QTest::newRow("existing") << "2017"
                                  << "Attenzione, Anno Finanziario già esistente";
    }
    void newYearRefusals()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        start([](TDm &dm) { addYear(dm, 2017); });
        // The step checks the dialog is still up after OK before cancelling, so each refusal keeps
        // the dialog for another try.
        auto asked = ModalDriver::onNextModal([&](QWidget *dlg) {
            ModalDriver::fill(dlg, "dxAnno", typed);
            ModalDriver::click(dlg, "OKBtn");
            QVERIFY(dlg->isVisible()); // the dialog stays for another try
            ModalDriver::click(dlg, "CancelBtn");
        });
        m_main->action("mnuNuovoEsercizio")->trigger();
        QVERIFY(*asked);
        QCOMPARE(shownTexts(), QStringList {message});
        // Nothing is stored, and 2017 stays the current year.
        QCOMPARE(yearCount(), 1);
        QCOMPARE(year("ANNO"), QStringLiteral("2017"));
    }

    // 2000 and 2001 pass the year dialog, then are warned about and may be saved anyway.
    void earlyYearsWarnedThenSaved_data()
    {
        QTest::addColumn<QString>("anno");
        QTest::newRow("2000") << "2000";
        QTest::newRow("2001") << "2001";
    }
    void earlyYearsWarnedThenSaved()
    {
        QFETCH(QString, anno);
        start();
        // The answer is queued before the dialogs open, so the warning raised after the detail
        // dialog's OK is answered Yes.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        newYear(anno, fillYear("3", "10/01/" + anno, "1000", "100"));
        QCOMPARE(MessageBox::shown().size(), 1);
        const MessageBox::Shown &box = MessageBox::shown().first();
        QCOMPARE(box.caption, kWarningCaption);
        QCOMPARE(
            box.text,
            QStringLiteral("Attenzione sono state rilevate le seguenti segnalazioni:\n\n"
                           "Campo Esercizio Finanziario minore 2002\n\nSalvare i dati comunque?"));
        QCOMPARE(box.icon, QMessageBox::Information);
        // The warning defaults to No, so only an explicit Yes saves an early year.
        QCOMPARE(box.defaultButton, QMessageBox::No);
        QCOMPARE(yearCount(), 1);
        QCOMPARE(year("ANNO"), anno);
        // With no years before it, the saved year is the only one, and it gets its first statement
        // too.
        QVERIFY(m_main->index()->FindRend(1));
    }

    void missingFieldsListedInOrderAndNoKeepsTheDialog()
    {
        // No answer is queued, so the warning takes its default No and the detail dialog stays
        // open.
        start();
        // No (the default) keeps the dialog with what was typed; then the fields are completed.
        newYear("2026", [](QWidget *dlg) {
            ModalDriver::fill(dlg, "dOggetto", "PROVA");
            ModalDriver::click(dlg, "OKBtn");
            QVERIFY(dlg->isVisible());
            QCOMPARE(ModalDriver::find<QLineEdit>(dlg, "dOggetto")->text(),
                     QStringLiteral("PROVA"));
            ModalDriver::fill(dlg, "dNumMandato", "7");
            ModalDriver::fill(dlg, "dDataMandato", "15/01/2026");
            ModalDriver::fill(dlg, "dImporto", "3000");
            ModalDriver::fill(dlg, "dLimite", "200");
            ModalDriver::click(dlg, "OKBtn");
        });
        // The warning names only the four empty fields, in the dialog's order; OGGETTO was filled.
        // The second OK has every field filled and raises no box, so one box is recorded.
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(
            MessageBox::shown().first().text,
            QStringLiteral(
                "Attenzione sono state rilevate le seguenti segnalazioni:\n\n"
                "Campo Num. Mandato mancante;\nCampo Data Mandato mancante;\n"
                "Campo Anticipazione mancante;\n"
                "Campo Limite Massimo per Singola Spesa mancante;\n\nSalvare i dati comunque?"));
        QCOMPARE(yearCount(), 1);
        // What the first OK typed (PROVA) is kept and stored together with what was added
        // afterwards.
        QCOMPARE(sqlRows(m_dir->dataDir() + "/Esercizi.DAT",
                         "SELECT OGGETTO, NUM_MANDATO, ANTICIPAZIONE FROM Esercizi"),
                 QStringList {"PROVA|7|3000.0"});
    }

    void cancellingTheNewYearLeavesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Annulla") << "CancelBtn";
        QTest::newRow("No to the warnings, then Esc") << "esc";
    }
    void cancellingTheNewYearLeavesNothing()
    {
        QFETCH(QString, how);
        // Holds the 2017 year's id, which must stay the open year.
        qint64 open = 0;
        start(
            [&](TDm &dm) {
                open = addYear(dm, 2017);
                addStatement(dm);
                addYear(dm, 2018);
            },
            0);
        // The earliest year is open; the new one must not take its place.
        QCOMPARE(year("ANNO"), QStringLiteral("2017"));
        newYear("2026", [how](QWidget *dlg) {
            ModalDriver::fill(dlg, "dImporto", "5000");
            // Without "esc", the step just clicks the given button. With "esc", OK raises the
            // missing-field warning, its default No keeps the dialog open, and Escape then closes
            // it.
            if (how == "esc") {
                ModalDriver::click(dlg, "OKBtn");
                QTest::keyClick(dlg, Qt::Key_Escape);
            } else {
                ModalDriver::click(dlg, how);
            }
        });
        // Neither the year nor its first statement is stored.
        QCOMPARE(yearCount(), 2);
        QCOMPARE(sqlRows(m_dir->dataDir() + "/Rendiconto.DAT", "SELECT COUNT(*) FROM Rendiconto"),
                 QStringList {"1"});
        // The year table is back in Browse on 2017, with its one statement.
        QCOMPARE(m_dm->ttEsercizi.state(), DataSetState::Browse);
        QCOMPARE(m_dm->ttEsercizi.field("ID_ESERCIZIO").asInteger(), open);
        QCOMPARE(m_dm->ttRendiconto.recordCount(), 1);
        QCOMPARE(m_state.config.openYearId, open);
    }

    // A year whose first statement cannot be stored is not stored either.
    void yearAndFirstStatementStoredTogether()
    {
        qint64 open = 0;
        start([&](TDm &dm) { open = addYear(dm, 2017); });
        // The statements' file refuses every new record, as a full disk would.
        QVERIFY(sqlExec(m_dir->dataDir() + "/Rendiconto.DAT",
                        "CREATE TRIGGER refuse BEFORE INSERT ON Rendiconto BEGIN SELECT "
                        "RAISE(ABORT, 'disco pieno'); END"));
        newYear("2026", fillYear("12", "02/01/2026", "5000", "250"));
        QCOMPARE(MessageBox::shown().size(), 1);
        // The insert's error text reaches the single box shown.
        QVERIFY(MessageBox::shown().first().text.contains("disco pieno"));
        // The year insert is undone along with the failed statement, and the index still shows
        // 2017.
        QCOMPARE(yearCount(), 1);
        QCOMPARE(m_dm->ttEsercizi.recordCount(), 1);
        QCOMPARE(m_dm->ttEsercizi.field("ID_ESERCIZIO").asInteger(), open);
        QCOMPARE(m_state.config.openYearId, open);
        QCOMPARE(m_main->index()->node(IndexTree::Year)->text(0),
                 QStringLiteral("Esercizio Finanziario: 2017"));
    }

    void choosingAYear()
    {
        QMap<int, qint64> ids;
        start(
            [&](TDm &dm) {
                // The years are added out of order, so the 2016 opened at start is the earliest
                // year, not the first added.
                for (int anno : {2018, 2016, 2017})
                    ids[anno] = addYear(dm, anno);
            },
            0);
        QCOMPARE(year("ANNO"), QStringLiteral("2016"));

        // The list: its bands, sorted by year; "&Annulla" returns to the year that was open.
        auto listed = ModalDriver::onNextModal([&](QWidget *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Esercizi Finanziari"));
            auto *grid = ModalDriver::find<DataGrid>(dlg, "grdEsercizi");
            QCOMPARE(grid->bandCount(), 2);
            QCOMPARE(grid->band(0).caption, QStringLiteral("Dati identificativi"));
            QCOMPARE(grid->band(1).caption, QStringLiteral("Altri dati"));
            QCOMPARE(grid->sortColumn(), 0);
            QStringList shown;
            for (int r = 0; r < grid->viewModel()->rowCount(); ++r)
                shown << grid->viewModel()->index(r, 0).data().toString();
            QCOMPARE(shown, QStringList({"2016", "2017", "2018"}));
            m_dm->ttEsercizi.locate("ANNO", 2018);
            ModalDriver::click(dlg, "btnAnnulla");
        });
        m_main->action("mnuApriEsercizio")->trigger();
        QVERIFY(*listed);
        QCOMPARE(year("ANNO"), QStringLiteral("2016"));

        // Chosen, then its details cancelled: the year is open all the same, unchanged.
        std::shared_ptr<bool> detail;
        // The details step is registered from inside the list step, just before btnApri opens the
        // details dialog.
        listed = ModalDriver::onNextModal([&](QWidget *dlg) {
            m_dm->ttEsercizi.locate("ANNO", 2018);
            detail = ModalDriver::onNextModal([](QWidget *d) {
                ModalDriver::fill(d, "dImporto", "9999");
                ModalDriver::click(d, "CancelBtn");
            });
            ModalDriver::click(dlg, "btnApri");
        });
        m_main->action("mnuApriEsercizio")->trigger();
        // Cancelling the details still opens the chosen year, and the amount typed there (9999) is
        // not stored.
        QVERIFY(*listed && detail && *detail);
        QCOMPARE(m_state.config.openYearId, ids[2018]);
        QCOMPARE(m_main->index()->node(IndexTree::Year)->text(0),
                 QStringLiteral("Esercizio Finanziario: 2018"));
        QCOMPARE(m_main->index()->node(IndexTree::YearAdvance)->text(0),
                 QStringLiteral("Anticipazione: 5.000,00"));
        // Opening a year leaves the Register node open.
        QCOMPARE(m_main->openNode(), m_main->index()->node(IndexTree::Register));

        // Edited from its index node: stored and shown at once.
        auto edited = ModalDriver::onNextModal([](QWidget *d) {
            QVERIFY(ModalDriver::find<QLineEdit>(d, "dAnno")->isReadOnly());
            ModalDriver::fill(d, "dImporto", "6000");
            ModalDriver::fill(d, "dDataMandato", "10/01/2018");
            ModalDriver::click(d, "OKBtn");
        });
        // Opening the YearAdvance node brings up the year's details dialog.
        m_main->index()->setCurrentItem(m_main->index()->node(IndexTree::YearAdvance));
        m_main->openSelectedNode();
        QVERIFY(*edited);
        // Both index nodes update as soon as the details are saved.
        QCOMPARE(m_main->index()->node(IndexTree::YearAdvance)->text(0),
                 QStringLiteral("Anticipazione: 6.000,00"));
        QCOMPARE(m_main->index()->node(IndexTree::YearMandateDate)->text(0),
                 QStringLiteral("Data Mandato: 10/01/2018"));
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void choosingWithoutYears()
    {
        start();
        // Enabled by hand: the rule keeps it off without a year, but the command must still
        // answer sensibly.
        QVERIFY(!opensDialog("mnuApriEsercizio"));
        // With no years the command shows a message instead of a list.
        QCOMPARE(shownTexts(), QStringList {"Non vi sono Esercizi Finanziari in archivio"});
    }

    void reopenFiscalYear_data()
    {
        QTest::addColumn<bool>("withYear");
        QTest::addColumn<int>("reversale");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("result");
        // A year counts as closed when it has a nonzero restitution number or a restitution date;
        // the last row closes it by date alone, with number 0.
        QTest::newRow("no year") << false << 0 << ""
                                 << "Operazione non possibile." << false;
        QTest::newRow("open")
            << true << 0 << ""
            << "Operazione non possibile. L'Esercizio finanziario selezionato è già aperto."
            << false;
        QTest::newRow("closed by number") << true << 12 << ""
                                          << "Operazione eseguita con successo." << true;
        QTest::newRow("closed by date, number 0") << true << 0 << "31/12/2017"
                                                  << "Operazione eseguita con successo." << true;
    }
    void reopenFiscalYear()
    {
        QFETCH(bool, withYear);
        QFETCH(int, reversale);
        QFETCH(QString, date);
        QFETCH(QString, message);
        QFETCH(bool, result);
        // Runs on a data module alone, without the window, so results come through its return
        // value and m_host.messages.
        TDm dm(m_dir->path(), m_host);
        if (withYear) {
            addYear(dm, 2017);
            dm.ttEsercizi.edit();
            dm.ttEsercizi.field("REVERSALE_REST").setAsInteger(reversale);
            dm.ttEsercizi.field("DATA_REVERSALE_REST").setAsDate(Date::fromText(date));
            // REVERSALE_INUTI is set so that its survival (4) shows reopening clears only the
            // restitution of the advance.
            dm.ttEsercizi.field("REVERSALE_INUTI").setAsInteger(4);
            dm.ttEsercizi.post();
        }
        QCOMPARE(dm.ReopenFiscalYear(), result);
        QCOMPARE(m_host.messages, QStringList {message});
        if (withYear) {
            // Every row with a year ends open, including the one that was already open.
            QVERIFY(!dm.FiscalYearClosed());
            QCOMPARE(
                sqlRows(
                    m_dir->dataDir() + "/Esercizi.DAT",
                    "SELECT REVERSALE_REST, DATA_REVERSALE_REST, REVERSALE_INUTI FROM Esercizi"),
                QStringList {"0||4"});
        }
    }

    void restitutionsRefusedWhileAStatementIsOpen_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("advance") << "mnuRestituzioneAnticipazione";
        QTest::newRow("sums not used") << "mnuRestituzioneSomme";
    }
    void restitutionsRefusedWhileAStatementIsOpen()
    {
        QFETCH(QString, command);
        // Statement 1 is registered and statements 2 and 3 are not, and statement 3 is current
        // when the program starts.
        start([](TDm &dm) {
            addYear(dm, 2017);
            addStatement(dm);
            dm.ttRendiconto.edit();
            dm.ttRendiconto.field("Registrato").setAsString("1");
            dm.ttRendiconto.post();
            addStatement(dm);
            addStatement(dm);
        });
        QCOMPARE(m_dm->ttRendiconto.field("N_Rendiconto").asInteger(), 3);
        QVERIFY(!opensDialog(command.toLatin1().constData()));
        // Statement 2 is named rather than the current 3, and it becomes the current statement.
        QCOMPARE(shownTexts(), QStringList {refusal(2)});
        QCOMPARE(m_dm->ttRendiconto.field("N_Rendiconto").asInteger(), 2); // now the current one
        QCOMPARE(m_dm->ttEsercizi.state(), DataSetState::Browse);
        // All restitution fields are still null, so nothing was written.
        QCOMPARE(
            sqlRows(m_dir->dataDir() + "/Esercizi.DAT",
                    "SELECT REVERSALE_REST, DATA_REVERSALE_REST, REVERSALE_INUTI FROM Esercizi"),
            QStringList {"||"});
    }

    // Every statement registered (or none at all): the dialogs open on what is stored and
    // store what they are given, also nothing.
    void restitutionsStored_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("storedNumber"); // before, for the advance
        QTest::addColumn<QString>("storedDate");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("closed");
        const QString advance = "mnuRestituzioneAnticipazione";
        const QString sums = "mnuRestituzioneSomme";
        // rows is REVERSALE_REST|DATA_REVERSALE_REST|REVERSALE_INUTI|DATA_REVERSALE_INUTI. A
        // number other than 0, or a date, closes the year. 0 is stored but leaves the year open.
        // Clearing both stores nulls. Annulla keeps what was stored. The sums command fills only
        // the last two fields, and the year stays open.
        QTest::newRow("advance by number") << advance << 0 << ""
                                           << "12"
                                           << ""
                                           << "Salva"
                                           << "12|||" << true;
        QTest::newRow("advance by date") << advance << 0 << ""
                                         << ""
                                         << "31/12/2017"
                                         << "Salva"
                                         << "|2017-12-31||" << true;
        QTest::newRow("advance zero") << advance << 0 << ""
                                      << "0"
                                      << ""
                                      << "Salva"
                                      << "0|||" << false;
        QTest::newRow("advance cleared") << advance << 12 << "31/12/2017"
                                         << ""
                                         << ""
                                         << "Salva"
                                         << "|||" << false;
        QTest::newRow("advance cancelled") << advance << 12 << "31/12/2017"
                                           << ""
                                           << ""
                                           << "Annulla"
                                           << "12|2017-12-31||" << true;
        QTest::newRow("sums not used") << sums << 0 << ""
                                       << "5"
                                       << "30/12/2017"
                                       << "Salva"
                                       << "||5|2017-12-30" << false;
    }
    void restitutionsStored()
    {
        QFETCH(QString, command);
        QFETCH(int, storedNumber);
        QFETCH(QString, storedDate);
        QFETCH(QString, number);
        QFETCH(QString, date);
        QFETCH(QString, button);
        QFETCH(QString, rows);
        QFETCH(bool, closed);
        start([&](TDm &dm) {
            addYear(dm, 2017);
            // Without a stored number the year keeps null restitution fields.
            if (storedNumber == 0)
                return;
            dm.ttEsercizi.edit();
            dm.ttEsercizi.field("REVERSALE_REST").setAsInteger(storedNumber);
            dm.ttEsercizi.field("DATA_REVERSALE_REST").setAsDate(Date::fromText(storedDate));
            dm.ttEsercizi.post();
        });
        QVERIFY(restitution(command.toLatin1().constData(), [&](QWidget *dlg) {
            // The values stored before, to change or clear.
            QCOMPARE(ModalDriver::find<QLineEdit>(dlg, "dNumero")->text(),
                     storedNumber ? QString::number(storedNumber) : QString());
            // Filling replaces what the dialog showed, so an empty entry clears the stored value.
            ModalDriver::fill(dlg, "dNumero", number);
            ModalDriver::fill(dlg, "dData", date);
            ModalDriver::click(dlg, button);
        }));
        QCOMPARE(
            sqlRows(
                m_dir->dataDir() + "/Esercizi.DAT",
                "SELECT REVERSALE_REST, DATA_REVERSALE_REST, REVERSALE_INUTI, DATA_REVERSALE_INUTI "
                "FROM Esercizi"),
            QStringList {rows});
        QCOMPARE(m_dm->FiscalYearClosed(), closed);
        QCOMPARE(m_dm->ttEsercizi.state(), DataSetState::Browse);
        // No box is raised on any of these paths.
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void unreadableDateIsNotStoredAsNoDate()
    {
        start([](TDm &dm) { addYear(dm, 2017); });
        QVERIFY(restitution("mnuRestituzioneAnticipazione", [](QWidget *dlg) {
            // Day 31 of month 13 cannot be read. Salva shows the error and keeps the dialog open,
            // and the test then leaves with Annulla.
            ModalDriver::fill(dlg, "dData", "31/13/2017");
            ModalDriver::click(dlg, "Salva");
            QVERIFY(dlg->isVisible());
            ModalDriver::click(dlg, "Annulla");
        }));
        QCOMPARE(shownTexts(), QStringList {"Data non valida: 31/13/2017"});
        // The year table is back in Browse, with nothing stored.
        QCOMPARE(m_dm->ttEsercizi.state(), DataSetState::Browse);
    }
};

// The test class is declared in this .cpp with Q_OBJECT, so its moc output is included at the end.
QTEST_MAIN(TestYears)
#include "tst_years.moc"
