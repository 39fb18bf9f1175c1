/*
 * Tests the table-repair dialog on a temporary data folder that init() builds: TDm creates the
 * program's tables there, and touch() adds empty files that the listing must include or skip.
 * runDialog opens the dialog through ExecuteRepair on the data folder, lets a step drive it while
 * it is modal, and closes it with Cancel. The tests check the sorted source list, moving entries
 * between the source and destination lists, and the state of the buttons. They also check the
 * order and log of repairs, using a scripted repair function set with setRepairFunction, and
 * whether repairDataFile rebuilds a file whose header was overwritten.
 */
#include "data/TDm.h"
#include "maintenance/TDlgUtils.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <sqlite3.h>

namespace {
QStringList texts(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Clears any selection, then selects only the items whose text appears in entries; names missing
// from the list are ignored.
void select(QListWidget *list, const QStringList &entries)
{
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSelected(entries.contains(list->item(i)->text()));
}

// Creates the parent folders, then an empty file; opening WriteOnly also truncates an existing
// file to zero bytes.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}
} // namespace

class TestRepairDialog : public QObject
{
    Q_OBJECT
private:
    // init() replaces it for each test, which destroys the previous folder, so tables never carry
    // over between tests.
    std::unique_ptr<TempAppDir> m_dir;

    // Runs the dialog on the test's data folder and lets `step` work in it while it is open.
    void runDialog(TDlgUtils &dialog, const std::function<void(QWidget *)> &step)
    {
        auto done = ModalDriver::onNextModal([&](QWidget *dlg) {
            step(dlg);
            ModalDriver::click(dlg, "CancelBtn");
        });
        // The folder is passed with a trailing separator.
        dialog.ExecuteRepair(m_dir->dataDir() + "/");
        QVERIFY(*done);
    }

private slots:
    void initTestCase() { pinTestEnvironment(); }
    void init()
    {
        m_dir = std::make_unique<TempAppDir>();
        RecordingHost host;
        // The tables are created when dm is constructed; dm is destroyed at the end of init(),
        // leaving the files on disk.
        TDm dm(m_dir->path(), host); // every table of the program
        // A .DAT in a subfolder is expected to be listed as "vecchi/Ditte.DAT", while the .IDX,
        // the .BLB and the .DAT under a hidden folder are expected to be skipped.
        touch(m_dir->dataDir() + "/vecchi/Ditte.DAT");
        touch(m_dir->dataDir() + "/Ditte.IDX");
        touch(m_dir->dataDir() + "/Ditte.BLB");
        touch(m_dir->dataDir() + "/.nascosta/Ditte.DAT");
    }

    void listsEveryTableFileOnce()
    {
        TDlgUtils dialog;
        runDialog(dialog, [](QWidget *dlg) {
            // Sorted without regard to case ("Buoni_Aggiuntivi" before "buoni_items"), with the
            // subfolder entry last and each of the 14 files listed once.
            QCOMPARE(
                texts(ModalDriver::find<QListWidget>(dlg, "SrcList")),
                QStringList({"ARCHIVIO_BUONI.DAT", "Buoni_Aggiuntivi.DAT", "buoni_items.dat",
                             "Capitoli.DAT", "Ditte.DAT", "Esercizi.DAT", "Giornale.DAT",
                             "Impegni.DAT", "Impostazioni.DAT", "Rendiconto.DAT", "RIMBORSI.DAT",
                             "Storico.DAT", "Tipi_Spesa.DAT", "vecchi/Ditte.DAT"}));
            // Nothing has been chosen yet, so repair and exclude start disabled.
            QVERIFY(ModalDriver::find<QListWidget>(dlg, "DstList")->count() == 0);
            QVERIFY(!ModalDriver::find<QPushButton>(dlg, "btnRepair")->isEnabled());
            QVERIFY(ModalDriver::find<QPushButton>(dlg, "IncludeBtn")->isEnabled());
            QVERIFY(!ModalDriver::find<QPushButton>(dlg, "ExcludeBtn")->isEnabled());
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Riparazione tabelle ..."));
        });
    }

    void movesBetweenTheLists()
    {
        TDlgUtils dialog;
        runDialog(dialog, [](QWidget *dlg) {
            auto *src = ModalDriver::find<QListWidget>(dlg, "SrcList");
            auto *dst = ModalDriver::find<QListWidget>(dlg, "DstList");
            auto *repair = ModalDriver::find<QPushButton>(dlg, "btnRepair");

            // Two at once arrive in the opposite order; the entry now at the first one's place
            // is selected.
            select(src, {"Ditte.DAT", "Esercizi.DAT"});
            ModalDriver::click(dlg, "IncludeBtn");
            QCOMPARE(texts(dst), QStringList({"Esercizi.DAT", "Ditte.DAT"}));
            QCOMPARE(src->selectedItems().size(), 1);
            // Ditte was at index 4 and Esercizi at 5; once both are removed, Giornale moves up to
            // index 4 and becomes the selection.
            QCOMPARE(src->selectedItems().first()->text(), QStringLiteral("Giornale.DAT"));
            QVERIFY(repair->isEnabled());

            // Back into the sorted list.
            select(dst, {"Esercizi.DAT"});
            ModalDriver::click(dlg, "ExcludeBtn");
            QCOMPARE(texts(dst), QStringList({"Ditte.DAT"}));
            // Esercizi goes back into sorted position: with Ditte still out, it lands at index 4,
            // right after Capitoli.
            QCOMPARE(src->item(4)->text(), QStringLiteral("Esercizi.DAT"));
            QVERIFY(repair->isEnabled());
            select(dst, {"Ditte.DAT"});
            ModalDriver::click(dlg, "ExcludeBtn");
            // Emptying the destination list disables both repair and exclude-all.
            QVERIFY(!repair->isEnabled());
            QVERIFY(!ModalDriver::find<QPushButton>(dlg, "ExAllBtn")->isEnabled());

            // Include-all moves all 14 entries and keeps the sorted order, so ARCHIVIO_BUONI comes
            // first; exclude-all restores the full sorted list with the subfolder entry at index
            // 13.
            ModalDriver::click(dlg, "IncAllBtn");
            QCOMPARE(dst->count(), 14);
            QCOMPARE(src->count(), 0);
            QVERIFY(!ModalDriver::find<QPushButton>(dlg, "IncludeBtn")->isEnabled());
            QCOMPARE(dst->item(0)->text(), QStringLiteral("ARCHIVIO_BUONI.DAT"));
            ModalDriver::click(dlg, "ExAllBtn");
            QCOMPARE(src->count(), 14);
            QCOMPARE(src->item(13)->text(), QStringLiteral("vecchi/Ditte.DAT"));
            QVERIFY(!repair->isEnabled());
        });
    }

    void repairsInTheOrderShownAndLogsEach()
    {
        TDlgUtils dialog;
        QStringList repaired;
        // The scripted repair records each file name, reports progress, and fails only for
        // Storico, so the log shows both outcomes.
        dialog.setRepairFunction(
            [&](const QString &path, const std::function<void(int)> &progress) {
                repaired << QFileInfo(path).fileName();
                progress(50);
                progress(100);
                return !path.contains("Storico");
            });
        runDialog(dialog, [](QWidget *dlg) {
            auto *src = ModalDriver::find<QListWidget>(dlg, "SrcList");
            select(src, {"Storico.DAT"});
            ModalDriver::click(dlg, "IncludeBtn");
            select(src, {"Ditte.DAT"});
            ModalDriver::click(dlg, "IncludeBtn");
            // Storico was included first, so each run repairs Storico before Ditte, in the order
            // the destination list shows.
            ModalDriver::click(dlg, "btnRepair");
            ModalDriver::click(dlg, "btnRepair"); // the same tables again; the log grows
            QCOMPARE(ModalDriver::find<QPlainTextEdit>(dlg, "Logs")->toPlainText(),
                     QStringLiteral("\nTabella Storico.DAT: Errore durante la riparazione."
                                    "\nTabella Ditte.DAT: Riparata."
                                    "\nTabella Storico.DAT: Errore durante la riparazione."
                                    "\nTabella Ditte.DAT: Riparata."));
            // The gauge is hidden again after a run, and repair stays enabled so the same tables
            // can be run again.
            QVERIFY(ModalDriver::find<QProgressBar>(dlg, "ProgressGauge")->isHidden());
            QVERIFY(ModalDriver::find<QPushButton>(dlg, "btnRepair")->isEnabled());
        });
        QCOMPARE(repaired, QStringList({"Storico.DAT", "Ditte.DAT", "Storico.DAT", "Ditte.DAT"}));
    }

    void realRepairOfOurTablesOnly_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("insert"); // a row the damaged file held
        QTest::newRow("a table of the seven") << "Ditte.DAT"
                                              << "INSERT INTO Ditte (RagSoc) VALUES ('ROSSI SRL')";
        QTest::newRow("the vouchers' extras")
            << "Buoni_Aggiuntivi.DAT"
            << "INSERT INTO BUONI_AGGIUNTIVI (ID_BUONO, CAPITOLO, PIANO_CONTI) "
               "VALUES (7, '1010', 'U.1.03.01.02.001')";
        QTest::newRow("the chapters")
            << "Capitoli.DAT"
            << "INSERT INTO CAPITOLI (CAPITOLO, DESCRIZIONE) VALUES ('1010', 'Cancelleria')";
        QTest::newRow("the settings")
            << "Impostazioni.DAT"
            << "INSERT INTO IMPOSTAZIONI (CHIAVE, VALORE) VALUES ('SOGLIA_CONTANTI', '5000')";
    }
    void realRepairOfOurTablesOnly()
    {
        // Each of our tables is rebuilt from what its damaged file still holds; a file that is
        // not one of them cannot be.
        QFETCH(QString, file);
        QFETCH(QString, insert);
        const QString path = m_dir->dataDir() + "/" + file;
        // Counts the rows of the table named in the insert; the result is -1 when the file cannot
        // be opened as a database or the query fails, because sqlite3_step then yields no row.
        const auto rows = [&] {
            sqlite3 *db = nullptr;
            sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                            nullptr);
            // The third space-separated word is the table name; for "INSERT INTO Ditte (RagSoc)
            // ..." that is "Ditte".
            const QString table = insert.section(' ', 2, 2); // INSERT INTO <table> ...
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + table).toUtf8().constData(), -1,
                               &stmt, nullptr);
            const int count = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
            sqlite3_finalize(stmt);
            sqlite3_close(db);
            return count;
        };
        {
            sqlite3 *db = nullptr;
            // Adds one known row before the damage, so the repair result can be counted.
            QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, insert.toUtf8().constData(), nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(db);
        }
        // The file's header destroyed: the engine no longer takes it for a database.
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        // Zeroing the first 100 bytes wipes the SQLite database header.
        damaged.write(QByteArray(100, '\0'));
        damaged.close();
        // -1 confirms that the engine now rejects the file.
        QCOMPARE(rows(), -1);
        // An empty progress callback is passed; the single inserted row must come back.
        QVERIFY(TDlgUtils::repairDataFile(path, {}));
        QCOMPARE(rows(), 1);
        // repairDataFile is expected to fail both for a file that does not exist and for an empty
        // file whose name matches none of the program's tables.
        QVERIFY(!TDlgUtils::repairDataFile(m_dir->dataDir() + "/Sconosciuta.DAT", {}));
        touch(m_dir->dataDir() + "/Sconosciuta.DAT");
        QVERIFY(!TDlgUtils::repairDataFile(m_dir->dataDir() + "/Sconosciuta.DAT", {}));
    }
};

QTEST_MAIN(TestRepairDialog)
#include "tst_repairdialog.moc"
