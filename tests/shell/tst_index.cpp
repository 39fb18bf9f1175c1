#include "ProgramFixture.h"
#include "core/IniFile.h"
#include "core/Password.h"
#include "data/TDm.h"
#include "shell/IndexTree.h"
#include "shell/StatusPanel.h"
#include "shell/TfrmMain.h"
#include "shell/WorkArea.h"
#include "shell/YearGlanceView.h"
#include "support/LedgerBuilder.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>

using namespace LedgerBuilder;

// The main window's index, driven as a user drives it.
class TestIndex : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;
    AppState m_state;
    std::unique_ptr<ProgramFixture> m_program;
    TfrmMain *m_main = nullptr;
    TDm *m_dm = nullptr;
    int m_windowsMade = 0;

    void start(const std::function<void(TDm &)> &ledger = {})
    {
        QVERIFY(startLoggedIn(
            m_program, m_state, m_dir->path(), m_host, ledger,
            {{"ENTE", "DENOMINAZIONE", QStringLiteral("COMUNE DI PISA")},
             {"ENTE", "RESPONSABILE", QStringLiteral("ROSSI MARIO")}},
            [this](ProgramFixture &program) {
                // Every node that has a window gets a stand-in that names what
                // it shows.
                for (int kind : {int(IndexTree::Suppliers), int(IndexTree::Register),
                                 int(IndexTree::Statement), int(IndexTree::General)})
                    program.main->setNodeWindow(kind, [this](QWidget *parent) {
                        ++m_windowsMade;
                        return new QLabel(QStringLiteral("finestra %1").arg(m_windowsMade), parent);
                    });
            }));
        m_main = m_program->main.get();
        m_dm = m_program->dm.get();
    }
    IndexTree *tree() const { return m_main->index(); }
    // Every node in display order, indented two blanks a level.
    QStringList texts() const
    {
        QStringList out;
        for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
            int depth = 0;
            for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
                ++depth;
            out << QString(2 * depth, QLatin1Char(' ')) + (*it)->text(0);
        }
        return out;
    }
    void doubleClick(QTreeWidgetItem *node)
    {
        tree()->setCurrentItem(node);
        m_main->action("actVisualizza")->trigger();
    }

private slots:
    void initTestCase() { pinTestEnvironment(); }
    void init()
    {
        m_dir = std::make_unique<TempAppDir>();
        m_state = AppState();
        m_state.applicationDir = m_dir->path();
        m_windowsMade = 0;
        MessageBox::startScripting();
    }
    void cleanup()
    {
        m_program.reset();
        MessageBox::stopScripting();
    }

    void withoutAYearOnlyTheEntity()
    {
        start();
        QCOMPARE(texts(),
                 QStringList({"Ente: COMUNE DI PISA", "  Responsabile: ROSSI MARIO",
                              "  Dirigente: ", "  Archivio Fornitori"}));
        QCOMPARE(m_main->findChild<StatusPanel *>("stbEnte")->text(),
                 QStringLiteral("COMUNE DI PISA"));
        QVERIFY(!m_main->embeddedWindow());
        QVERIFY(m_state.openLastStatement); // nothing to open yet
    }

    void theYearAndItsStatements()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 1234.5, 500.0);
            for (int i = 0; i < 3; ++i)
                addStatement(dm);
        });
        QCOMPARE(
            texts(),
            QStringList({"Ente: COMUNE DI PISA", "  Responsabile: ROSSI MARIO",
                         "  Dirigente: ", "  Archivio Fornitori", "  Esercizio Finanziario: 2017",
                         "    Numero Mandato: 17", "    Data Mandato: ??/??/????",
                         "    Anticipazione: 1.234,50", "    Limite Singola sp.: 500,00",
                         "    Registro", "      Rendiconto N. 1", "      Rendiconto N. 2",
                         "      Rendiconto N. 3", "    Rendiconto Generale"}));
        const QList<int> icons {10, 6, 6, 1, 5, 6, 6, 6, 6, 5, 3, 3, 3, 8};
        const QList<bool> bold {true,  false, false, true,  true,  false, false,
                                false, false, true,  false, false, false, true};
        int i = 0;
        for (QTreeWidgetItemIterator it(tree()); *it; ++it, ++i) {
            QCOMPARE(IndexTree::iconNumber(*it), icons.at(i));
            QCOMPARE((*it)->font(0).bold(), bold.at(i));
        }
        // The last statement of the year is open in the work area, once.
        QCOMPARE(m_main->openNode(), tree()->FindRend(3));
        QCOMPARE(m_dm->ttRendiconto.field("N_Rendiconto").asInteger(), 3);
        QVERIFY(!m_state.openLastStatement);
        QCOMPARE(m_windowsMade, 1);
        m_main->BuildIndex();
        QCOMPARE(m_windowsMade, 1);
    }

    void openingNodes()
    {
        start([](TDm &dm) {
            addYear(dm, 2017);
            addStatement(dm);
            dm.ttRendiconto.edit();
            dm.ttRendiconto.field("Registrato").setAsString("1");
            dm.ttRendiconto.post();
            addStatement(dm);
        });
        QAction *registra = m_main->action("mnuRegistra");
        QCOMPARE(registra->property("ruleEnabled").toBool(), true); // statement 2 is open

        // The node already open: nothing.
        doubleClick(tree()->FindRend(2));
        QCOMPARE(m_windowsMade, 1);
        // A registered statement: a new window, "Registra" off, the statement current, its
        // vouchers read once.
        QSignalSpy voucherReads(&m_dm->ttBuoni, &DataSet::rowsReset);
        doubleClick(tree()->FindRend(1));
        QCOMPARE(voucherReads.count(), 1);
        QCOMPARE(m_windowsMade, 2);
        QCOMPARE(registra->property("ruleEnabled").toBool(), false);
        QCOMPARE(m_dm->ttRendiconto.field("N_Rendiconto").asInteger(), 1);
        QCOMPARE(qobject_cast<QLabel *>(m_main->embeddedWindow())->text(),
                 QStringLiteral("finestra 2"));
        QCOMPARE(m_main->embeddedWindow()->geometry(), m_main->workArea()->rect());
        // The entity node closes the window and shows the empty work area.
        doubleClick(tree()->node(IndexTree::Entity));
        QVERIFY(!m_main->embeddedWindow());
        QCOMPARE(m_main->openNode(), tree()->node(IndexTree::Entity));
        doubleClick(tree()->node(IndexTree::Suppliers));
        QCOMPARE(m_windowsMade, 3);
    }

    // Behind the windows the work area sums up the open year as the ledger stood when the index
    // was last built or a window last closed.
    void theWorkAreaSumsUpTheOpenYear()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 1000.0);
            addStatement(dm);
            addVoucher(dm, 120.0, addSupplier(dm, "ALFA SRL"));
        });
        WorkArea *area = m_main->workArea();
        YearGlanceView *glance = area->glanceView();
        const auto text
            = [glance](const char *name) { return glance->findChild<QLabel *>(name)->text(); };
        QVERIFY(glance->isVisibleTo(area));
        QCOMPARE(text("lblSintesi"), QStringLiteral("L'esercizio 2017 in sintesi"));
        QCOMPARE(text("vAnticipazione"), QStringLiteral("1.000,00"));
        QCOMPARE(text("vImpegni"), QStringLiteral("120,00"));
        QCOMPARE(text("vDisponibilita"), QStringLiteral("880,00"));
        QCOMPARE(text("vDisponibilitaNota"), QStringLiteral("Rendiconto aperto: N. 1"));
        QCOMPARE(text("lblFornitore1"), QStringLiteral("ALFA SRL"));
        QCOMPARE(text("vFornitore1"), QStringLiteral("120,00"));
        QVERIFY(!glance->findChild<QLabel *>("lblFornitore2")->isVisibleTo(glance));
        area->layout()->activate();
        QVERIFY(!area->logo()->geometry().intersects(glance->geometry()));

        addVoucher(*m_dm, 30.0);
        m_main->BuildIndex();
        QCOMPARE(text("vImpegni"), QStringLiteral("150,00"));
        addVoucher(*m_dm, 50.0);
        doubleClick(tree()->node(IndexTree::Entity));
        QVERIFY(!m_main->embeddedWindow());
        QCOMPARE(text("vImpegni"), QStringLiteral("200,00"));
    }

    void stepsOverCollapsedBranches()
    {
        start([](TDm &dm) {
            addYear(dm, 2017);
            addStatement(dm);
        });
        m_main->action("actComprimi")->trigger();
        tree()->setCurrentItem(tree()->node(IndexTree::Year));
        m_main->action("actSuccessivo")->trigger();
        QCOMPARE(tree()->currentItem(), tree()->node(IndexTree::YearMandateNumber));
        m_main->action("actPrecedente")->trigger();
        m_main->action("actPrecedente")->trigger();
        QCOMPARE(tree()->currentItem(), tree()->node(IndexTree::Suppliers));
        tree()->setCurrentItem(tree()->node(IndexTree::General));
        m_main->action("actSuccessivo")->trigger(); // the last node: nothing
        QCOMPARE(tree()->currentItem(), tree()->node(IndexTree::General));
        m_main->action("actEspandi")->trigger();
        QVERIFY(tree()->node(IndexTree::Register)->isExpanded());
    }

    void entityChangesShowAtOnce()
    {
        start([](TDm &dm) {
            addYear(dm, 2017);
            addStatement(dm);
        });
        QWidget *embedded = m_main->embeddedWindow();
        auto done = ModalDriver::onNextModal([](QWidget *dlg) {
            ModalDriver::fill(dlg, "Dresponsabile", "verdi anna");
            ModalDriver::fill(dlg, "dEnte", "comune di lucca");
            ModalDriver::click(dlg, "btnSalva");
        });
        doubleClick(tree()->node(IndexTree::Responsible));
        QVERIFY(*done);
        QCOMPARE(tree()->node(IndexTree::Responsible)->text(0),
                 QStringLiteral("Responsabile: VERDI ANNA"));
        QCOMPARE(m_main->findChild<StatusPanel *>("stbEnte")->text(),
                 QStringLiteral("COMUNE DI LUCCA"));
        QCOMPARE(m_main->embeddedWindow(), embedded); // the window stays
    }
};

QTEST_MAIN(TestIndex)
#include "tst_index.moc"
