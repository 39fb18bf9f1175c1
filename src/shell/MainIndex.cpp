// The index of the main window: its panel and tool bar, its build, and the opening of its nodes
// in the work area.
#include "data/Codes.h"
#include "data/TDm.h"
#include "data/YearGlance.h"
#include "shell/IndexTree.h"
#include "shell/StatusPanel.h"
#include "shell/TfrmMain.h"
#include "shell/WorkArea.h"
#include "widgets/CommandGuard.h"
#include "widgets/LayoutMemory.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

void TfrmMain::createIndexPanel()
{
    m_indexPanel = new QWidget;
    m_indexPanel->setObjectName(QStringLiteral("pnlIndice"));
    m_index = new IndexTree(m_indexPanel);
    auto *layout = new QVBoxLayout(m_indexPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createIndexToolBar());
    layout->addWidget(m_index);

    m_workArea = new WorkArea;
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->addWidget(m_indexPanel);
    splitter->addWidget(m_workArea);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 900});
    LayoutMemory::keepSplitter(splitter, splitter->objectName());
    // Until the password is given, the window shows nothing of the ledger: the index and the
    // statement of the last run stay behind an empty page.
    m_ledgerCover = new QStackedWidget;
    m_ledgerCover->setObjectName(QStringLiteral("pnlLedger"));
    auto *cover = new QWidget;
    cover->setObjectName(QStringLiteral("pnlBeforeLogin"));
    m_ledgerCover->addWidget(cover);
    m_ledgerCover->addWidget(splitter);
    setCentralWidget(m_ledgerCover);

    connect(m_btnMostra, &QToolButton::toggled, m_indexPanel, &QWidget::setVisible);
    connect(m_index, &QTreeWidget::itemDoubleClicked, this, [this] { openSelectedNode(); });
    connect(m_index, &IndexTree::nodeChosen, this, [this] { openSelectedNode(); });
}

QWidget *TfrmMain::createIndexToolBar()
{
    auto *bar = new QToolBar;
    bar->setObjectName(QStringLiteral("tbIndice"));
    bar->setIconSize(QSize(16, 16));
    QStyle *style = QApplication::style();
    auto add = [&](const char *name, QStyle::StandardPixmap icon, const QString &hint) {
        QAction *a = bar->addAction(style->standardIcon(icon), hint);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        return a;
    };
    connect(add("actEspandi", QStyle::SP_ToolBarVerticalExtensionButton,
                QStringLiteral("Espandi indice")),
            &QAction::triggered, this, [this] { m_index->expandAll(); });
    connect(add("actComprimi", QStyle::SP_ToolBarHorizontalExtensionButton,
                QStringLiteral("Comprimi indice")),
            &QAction::triggered, this, [this] { m_index->collapseAll(); });
    connect(add("actSuccessivo", QStyle::SP_ArrowDown, QStringLiteral("Argomento successivo")),
            &QAction::triggered, this, [this] { m_index->selectNext(); });
    connect(add("actPrecedente", QStyle::SP_ArrowUp, QStringLiteral("Argomento precedente")),
            &QAction::triggered, this, [this] { m_index->selectPrevious(); });
    connect(add("actVisualizza", QStyle::SP_DialogOpenButton,
                QStringLiteral("Visualizza l'argomento selezionato")),
            &QAction::triggered, this, [this] { openSelectedNode(); });
    return bar;
}

void TfrmMain::createStatusBar()
{
    m_statusEntity = new StatusPanel;
    auto *empty = new QWidget;
    empty->setFixedWidth(50);
    statusBar()->addWidget(m_statusEntity);
    statusBar()->addWidget(empty);
}

void TfrmMain::setNodeWindow(int nodeKind, NodeWindowFactory factory)
{
    m_nodeWindows.insert(nodeKind, std::move(factory));
}

void TfrmMain::BuildIndex()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_index->setUpdatesEnabled(false);
    // The open node goes with the old nodes; its window stays until another node is opened.
    m_openNode = nullptr;
    QTreeWidgetItem *last = m_index->build(m_state.config, m_dm ? &m_dm->ttEsercizi : nullptr,
                                           m_dm ? &m_dm->ttRendiconto : nullptr);
    m_index->setUpdatesEnabled(true);
    m_index->expandAll();
    m_statusEntity->setText(m_state.config.entityName);
    showOpenYear();
    QGuiApplication::restoreOverrideCursor();
    // The index is built again after every change of the ledger and of the open year: the
    // summary behind the windows follows it.
    refreshGlance();

    if (m_state.openLastStatement && last) {
        m_index->setCurrentItem(last);
        openSelectedNode();
        m_state.openLastStatement = false;
    }
}

void TfrmMain::openSelectedNode()
{
    QTreeWidgetItem *node = m_index->currentItem();
    if (!node || node == m_openNode)
        return;
    switch (IndexTree::kind(node)) {
    case IndexTree::Responsible:
    case IndexTree::Manager:
        editEntityData();
        return;
    default:
        break;
    }
    if (IndexTree::isYearNode(node)) {
        if (m_dm && m_dm->ttEsercizi.isActive() && !m_dm->ttEsercizi.isEmpty() && m_yearEditor
            && m_yearEditor())
            BuildIndex();
        return;
    }
    const Bookmark bookmark = IndexTree::bookmark(node);
    bool vouchersRead = false;
    if (bookmark != kNoBookmark && m_dm) {
        // Moving to another statement reads its vouchers: they are fresh, and are not read a
        // second time when the node opens.
        const Bookmark before = m_dm->ttRendiconto.bookmark();
        vouchersRead = m_dm->ttRendiconto.gotoBookmark(bookmark) && before != bookmark;
    }
    OpenNode(node, vouchersRead);
}

void TfrmMain::OpenNode(QTreeWidgetItem *node, bool vouchersRead)
{
    delete m_embedded;
    m_embedded = nullptr;
    m_openNode = node;
    setRuleEnabled(m_registra, false);

    const IndexTree::NodeKind kind = IndexTree::kind(node);
    CommandGuard::run(this, [&] {
        switch (kind) {
        case IndexTree::Suppliers:
            m_dm->ttDitte.refresh();
            break;
        case IndexTree::Register:
            m_dm->ttRendiconto.refresh();
            break;
        case IndexTree::Statement:
            if (!vouchersRead)
                m_dm->ttBuoni.refresh();
            // An open statement can be registered from the menu.
            setRuleEnabled(m_registra, !Codes::statementRegistered(m_dm->ttRendiconto));
            break;
        default:
            break;
        }
    });

    const auto factory = m_nodeWindows.constFind(kind);
    QWidget *window = factory == m_nodeWindows.constEnd() ? nullptr : factory.value()(m_workArea);
    if (!window) {
        // The empty work area shows, with what the closed window may have changed.
        refreshGlance();
        return;
    }
    // Borderless, filling the whole work area above its title and logo.
    window->setWindowFlags(Qt::Widget);
    window->setParent(m_workArea);
    window->setGeometry(m_workArea->rect());
    window->setAutoFillBackground(true);
    m_workArea->setEmbedded(window);
    m_embedded = window;
    window->show();
    window->repaint();
    // The window opened is what the user works in next: the arrows go to its list. At the
    // program's start the login comes first, and the focus follows it there.
    if (window->focusProxy() && m_state.loggedIn)
        window->setFocus(Qt::OtherFocusReason);
}

void TfrmMain::refreshGlance()
{
    YearGlance glance;
    if (m_dm)
        CommandGuard::run(this, [&] { glance = m_dm->ComputeYearGlance(); });
    m_workArea->setGlance(glance);
}
