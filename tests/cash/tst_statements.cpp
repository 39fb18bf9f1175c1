#include "cash/TfrmRegistro.h"
#include "cash/TfrmRendiconto.h"
#include "core/IniFile.h"
#include "core/Password.h"
#include "data/TDm.h"
#include "shell/IndexTree.h"
#include "shell/ProgramFixture.h"
#include "shell/TfrmMain.h"
#include "support/CodingFixture.h"
#include "support/LedgerBuilder.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "widgets/Choosers.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace LedgerBuilder;

namespace {
void setStatement(TDm &dm, const char *registrato, int number = 0)
{
    dm.ttRendiconto.edit();
    dm.ttRendiconto.field("Registrato").setAsString(QString::fromLatin1(registrato));
    if (number)
        dm.ttRendiconto.field("N_Rendiconto").setAsInteger(number);
    dm.ttRendiconto.post();
}
} // namespace

// The statement commands of the main window as the bursar uses them: "Nuovo" and "Registra" of
// the "&Rendiconto" menu, "Riapri" > "Rendiconto", and the windows the index opens.
class TestStatements : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;
    AppState m_state;
    std::unique_ptr<ProgramFixture> m_program;
    TfrmMain *m_main = nullptr;
    TDm *m_dm = nullptr;

    void start(const std::function<void(TDm &)> &ledger)
    {
        QVERIFY(startLoggedIn(m_program, m_state, m_dir->path(), m_host, ledger,
                              {{"ENTE", "DENOMINAZIONE", QStringLiteral("COMUNE DI PISA")}}));
        m_main = m_program->main.get();
        m_dm = m_program->dm.get();
        MessageBox::clearShown();
    }
    IndexTree *tree() const { return m_main->index(); }
    void doubleClick(QTreeWidgetItem *node)
    {
        tree()->setCurrentItem(node);
        m_main->action("actVisualizza")->trigger();
    }
    TfrmRendiconto *statementWindow() const
    {
        return qobject_cast<TfrmRendiconto *>(m_main->embeddedWindow());
    }
    bool registraEnabled() const { return m_main->action("mnuRegistra")->isEnabled(); }

private slots:
    void initTestCase() { pinTestEnvironment(); }
    void init()
    {
        MessageBox::startScripting();
        m_dir = std::make_unique<TempAppDir>();
    }
    void cleanup()
    {
        m_program.reset();
        m_dir.reset();
        MessageBox::stopScripting();
    }

    void newStatementContinuesFromTheHighestNumber()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 500.0);
            addStatement(dm);
            setStatement(dm, "1");
            addStatement(dm);
            setStatement(dm, "1", 3);
        });
        m_main->action("mnuNuovoRendiconto")->trigger();
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(m_dm->ttRendiconto.field("N_Rendiconto").asInteger(), 4);
        QCOMPARE(m_main->openNode(), tree()->FindRend(4));
        QVERIFY(statementWindow());
        QCOMPARE(statementWindow()->findChild<QLabel *>("lblNumero")->text(),
                 QStringLiteral("RENDICONTO N: 4"));
        QCOMPARE(statementWindow()->findChild<QLabel *>("pnlDisponibile")->text(),
                 QStringLiteral("Disponibile: 500,00"));
        QVERIFY(registraEnabled());

        // Statement 4 is open now: a second "Nuovo" is refused and 4 stays current.
        m_main->action("mnuNuovoRendiconto")->trigger();
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().text,
                 QStringLiteral("Il Rendiconto N.4 non è stato registrato.\nImpossibile eseguire "
                                "questa operazione"));
        QCOMPARE(tree()->node(IndexTree::Register)->childCount(), 3);
        QCOMPARE(m_dm->ttRendiconto.field("N_Rendiconto").asInteger(), 4);
    }

    void newStatementInAClosedYear()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 500.0);
            addStatement(dm);
            setStatement(dm, "1");
            dm.ttEsercizi.edit();
            dm.ttEsercizi.field("DATA_REVERSALE_REST")
                .setAsDate(Date::fromQDate(QDate(2017, 12, 31)));
            dm.ttEsercizi.post();
        });
        m_main->action("mnuNuovoRendiconto")->trigger();
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().text,
                 QStringLiteral(
                     "Impossibile eseguire questa operazione su un Esercizio Finanziario chiuso"));
        QCOMPARE(tree()->node(IndexTree::Register)->childCount(), 1);
    }

    void registerFromTheMenuThenReopen()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 500.0);
            addStatement(dm);
            addVoucher(dm, 120.0);
        });
        QVERIFY(statementWindow());
        QVERIFY(registraEnabled());
        QVERIFY(!statementWindow()->pages()->isTabVisible(3));

        MessageBox::setNextAnswer(QMessageBox::Yes);
        auto done = ModalDriver::onNextModal([](QWidget *dlg) {
            ModalDriver::fill(dlg, "edtDeterminazione", "12");
            ModalDriver::fill(dlg, "edtData", "20/03/2017");
            ModalDriver::click(dlg, "OKBtn");
        });
        m_main->action("mnuRegistra")->trigger();
        QVERIFY(*done);
        QVERIFY(!registraEnabled());
        QVERIFY(statementWindow()->pages()->isTabVisible(3));
        QCOMPARE(m_dm->ttRendiconto.field("Impegni").asFloat(), 120.0);
        QCOMPARE(m_dm->ttRimborsi.recordCount(), 1);

        // The register shows it registered.
        doubleClick(tree()->node(IndexTree::Register));
        auto *registro = qobject_cast<TfrmRegistro *>(m_main->embeddedWindow());
        QVERIFY(registro);

        // Reopened with the statement shown: the window goes, and the node opens it again
        // with the commands of an open statement.
        doubleClick(tree()->FindRend(1));
        m_host.messages.clear();
        m_main->action("mnuRiapriRendiconto")->trigger();
        QCOMPARE(m_host.messages, QStringList {"Operazione eseguita con successo."});
        QVERIFY(!m_main->embeddedWindow()->isVisible());
        doubleClick(tree()->FindRend(1));
        QVERIFY(statementWindow()->isVisible());
        QVERIFY(registraEnabled());
        QVERIFY(statementWindow()
                    ->findChild<QToolButton *>("apri_buono")
                    ->property("ruleEnabled")
                    .toBool());

        // Reopening it again is refused.
        m_main->action("mnuRiapriRendiconto")->trigger();
        QCOMPARE(
            m_host.messages.last(),
            QStringLiteral("Operazione non possibile. Il rendiconto selezionato è già aperto."));
        QVERIFY(statementWindow()->isVisible());
    }

    // The grouped printouts and the accounts office's export, as the main window offers them:
    // the statement's print menu, the register's second print command, and Alt+E in the
    // statement window, which no letter of the menu bar takes.
    void byChapterAndCommitment()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 500.0);
            addStatement(dm);
            CodingFixture::codeVoucher(
                dm.DataBase, addVoucher(dm, 120.0),
                {"1010", "", 2017, 45, "01", "03", "1", "03", "U.1.03.01.02.001"});
        });
        const auto previewTitle = [](const std::function<void()> &command) {
            QString title;
            const bool shown = ModalDriver::run(command, [&](QWidget *dlg) {
                title = dlg->windowTitle();
                dlg->close();
            });
            return shown ? title : QStringLiteral("(nessuna anteprima)");
        };
        QAction *grouped = statementWindow()->findChild<QAction *>(
            QStringLiteral("mnuStampaRendicontoCapitoli"));
        QVERIFY(grouped && grouped->isEnabled());
        QCOMPARE(previewTitle([&] { grouped->trigger(); }),
                 QStringLiteral("Anteprima di stampa - Rendiconto 1 del 2017"));

        QList<Choosers::FileRequest> requests;
        Choosers::setFileScript([&](const Choosers::FileRequest &request) {
            requests << request;
            return QString(); // cancelled
        });
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main));
        // Whether the tool bar has room for the button or not (its letter must not make the key
        // ambiguous).
        auto *button = statementWindow()->findChild<QToolButton *>(QStringLiteral("btnRagioneria"));
        for (const int width : {800, 1600}) {
            m_main->resize(width, m_main->height());
            QCoreApplication::processEvents();
            QCOMPARE(button->isVisible(), width > 800);
            QTest::keyClick(m_main, Qt::Key_E, Qt::AltModifier);
        }
        Choosers::setFileScript({});
        QCOMPARE(requests.size(), 2);
        QVERIFY2(requests.first().proposed.endsWith(
                     QStringLiteral("/Ragioneria rendiconto 1 del 2017.xlsx")),
                 qPrintable(requests.first().proposed));

        doubleClick(tree()->node(IndexTree::Register));
        auto *registro = qobject_cast<TfrmRegistro *>(m_main->embeddedWindow());
        QVERIFY(registro);
        auto *byChapter = registro->findChild<QToolButton *>(QStringLiteral("btnStampaCapitoli"));
        QVERIFY(byChapter->isEnabled());
        QCOMPARE(previewTitle([&] { byChapter->click(); }),
                 QStringLiteral("Anteprima di stampa - Registro 2017"));
        QVERIFY(MessageBox::shown().isEmpty());
    }
};

QTEST_MAIN(TestStatements)
#include "tst_statements.moc"
