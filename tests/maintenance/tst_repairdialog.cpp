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

namespace {
QStringList texts(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

void select(QListWidget *list, const QStringList &entries)
{
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSelected(entries.contains(list->item(i)->text()));
}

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
    std::unique_ptr<TempAppDir> m_dir;

    // Runs the dialog on the test's data folder and lets `step` work in it while it is open.
    void runDialog(TDlgUtils &dialog, const std::function<void(QWidget *)> &step)
    {
        auto done = ModalDriver::onNextModal([&](QWidget *dlg) {
            step(dlg);
            ModalDriver::click(dlg, "CancelBtn");
        });
        dialog.ExecuteRepair(m_dir->dataDir() + "/");
        QVERIFY(*done);
    }

private slots:
    void initTestCase() { pinTestEnvironment(); }
    void init()
    {
        m_dir = std::make_unique<TempAppDir>();
        RecordingHost host;
        TDm dm(m_dir->path(), host); // every table of the program
        touch(m_dir->dataDir() + "/vecchi/Ditte.DAT");
        touch(m_dir->dataDir() + "/Ditte.IDX");
        touch(m_dir->dataDir() + "/Ditte.BLB");
        touch(m_dir->dataDir() + "/.nascosta/Ditte.DAT");
    }

    void listsEveryTableFileOnce()
    {
        TDlgUtils dialog;
        runDialog(dialog, [](QWidget *dlg) {
            QCOMPARE(texts(ModalDriver::find<QListWidget>(dlg, "SrcList")),
                     QStringList({"ARCHIVIO_BUONI.DAT", "Buoni_Aggiuntivi.DAT", "buoni_items.dat",
                                  "Capitoli.DAT", "Ditte.DAT", "Esercizi.DAT", "Impegni.DAT",
                                  "Impostazioni.DAT", "Rendiconto.DAT", "RIMBORSI.DAT",
                                  "Storico.DAT", "Tipi_Spesa.DAT", "vecchi/Ditte.DAT"}));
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
            QCOMPARE(src->selectedItems().first()->text(), QStringLiteral("Impegni.DAT"));
            QVERIFY(repair->isEnabled());

            // Back into the sorted list.
            select(dst, {"Esercizi.DAT"});
            ModalDriver::click(dlg, "ExcludeBtn");
            QCOMPARE(texts(dst), QStringList({"Ditte.DAT"}));
            QCOMPARE(src->item(4)->text(), QStringLiteral("Esercizi.DAT"));
            QVERIFY(repair->isEnabled());
            select(dst, {"Ditte.DAT"});
            ModalDriver::click(dlg, "ExcludeBtn");
            QVERIFY(!repair->isEnabled());
            QVERIFY(!ModalDriver::find<QPushButton>(dlg, "ExAllBtn")->isEnabled());

            ModalDriver::click(dlg, "IncAllBtn");
            QCOMPARE(dst->count(), 13);
            QCOMPARE(src->count(), 0);
            QVERIFY(!ModalDriver::find<QPushButton>(dlg, "IncludeBtn")->isEnabled());
            QCOMPARE(dst->item(0)->text(), QStringLiteral("ARCHIVIO_BUONI.DAT"));
            ModalDriver::click(dlg, "ExAllBtn");
            QCOMPARE(src->count(), 13);
            QCOMPARE(src->item(12)->text(), QStringLiteral("vecchi/Ditte.DAT"));
            QVERIFY(!repair->isEnabled());
        });
    }

    void repairsInTheOrderShownAndLogsEach()
    {
        TDlgUtils dialog;
        QStringList repaired;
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
            ModalDriver::click(dlg, "btnRepair");
            ModalDriver::click(dlg, "btnRepair"); // the same tables again; the log grows
            QCOMPARE(ModalDriver::find<QPlainTextEdit>(dlg, "Logs")->toPlainText(),
                     QStringLiteral("\nTabella Storico.DAT: Errore durante la riparazione."
                                    "\nTabella Ditte.DAT: Riparata."
                                    "\nTabella Storico.DAT: Errore durante la riparazione."
                                    "\nTabella Ditte.DAT: Riparata."));
            QVERIFY(ModalDriver::find<QProgressBar>(dlg, "ProgressGauge")->isHidden());
            QVERIFY(ModalDriver::find<QPushButton>(dlg, "btnRepair")->isEnabled());
        });
        QCOMPARE(repaired, QStringList({"Storico.DAT", "Ditte.DAT", "Storico.DAT", "Ditte.DAT"}));
    }

    void realRepairOfOurTablesOnly()
    {
        // Our own tables are rebuilt; a file that is not one of them cannot be.
        QVERIFY(TDlgUtils::repairDataFile(m_dir->dataDir() + "/Ditte.DAT", {}));
        QVERIFY(!TDlgUtils::repairDataFile(m_dir->dataDir() + "/Sconosciuta.DAT", {}));
        touch(m_dir->dataDir() + "/Sconosciuta.DAT");
        QVERIFY(!TDlgUtils::repairDataFile(m_dir->dataDir() + "/Sconosciuta.DAT", {}));
    }
};

QTEST_MAIN(TestRepairDialog)
#include "tst_repairdialog.moc"
