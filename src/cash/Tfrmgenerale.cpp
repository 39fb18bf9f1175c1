/*
 * Shows the general statement as a two-column tree of captions and values, rebuilt from
 * TDm::ComputeGeneralFigures through generalStatementRows each time the program shows the window.
 * The toolbar expands, collapses and prints. Printing is enabled only while a Print callback is
 * set, either in the constructor or by setPrint. Each row keeps its print variable in a data role
 * of column 0, so btnStampaClick can gather the texts the tree shows at that moment, typed-over
 * values included, and pass them in the order generalPrintVariables gives.
 */
#include "cash/Tfrmgenerale.h"

#include "data/TDm.h"
#include "widgets/CommandGuard.h"
#include "widgets/WindowParts.h"

#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {
// Role under which each row stores its print variable name, read back by btnStampaClick.
constexpr int kVariableRole = Qt::UserRole;
}

Tfrmgenerale::Tfrmgenerale(TDm &dm, Print print, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_print(std::move(print))
{
    setObjectName(QStringLiteral("frmgenerale"));
    setWindowTitle(QStringLiteral("RENDICONTO GENERALE"));
    auto *title = WindowParts::titleLabel(QStringLiteral("RENDICONTO GENERALE"), this);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbGenerale"));
    bar->setIconSize(QSize(20, 20));
    btnEspandi
        = WindowParts::addToolButton(bar, "btnEspandi", QStringLiteral("Espandi"), "list-add",
                                     QStyle::SP_ArrowDown, QStringLiteral("Espandi"));
    btnComprimi
        = WindowParts::addToolButton(bar, "btnComprimi", QStringLiteral("Comprimi"), "list-remove",
                                     QStyle::SP_ArrowUp, QStringLiteral("Comprimi"));
    btnStampa
        = WindowParts::addToolButton(bar, "btnStampa", QStringLiteral("Stampa"), "document-print",
                                     QStyle::SP_FileDialogDetailedView, QStringLiteral("Stampa"));
    WindowParts::giveShortcut(btnEspandi, QKeySequence(Qt::CTRL | Qt::Key_Plus));
    WindowParts::giveShortcut(btnComprimi, QKeySequence(Qt::CTRL | Qt::Key_Minus));
    WindowParts::giveShortcut(btnStampa, QKeySequence::Print);
    // With an empty callback the print button stays disabled, and setPrint keeps the button in
    // step with the callback.
    btnStampa->setEnabled(bool(m_print));
    connect(btnEspandi, &QToolButton::clicked, this, &Tfrmgenerale::btnEspandiClick);
    connect(btnComprimi, &QToolButton::clicked, this, &Tfrmgenerale::btnComprimiClick);
    connect(btnStampa, &QToolButton::clicked, this, &Tfrmgenerale::btnStampaClick);

    tvGenerale = new QTreeWidget(this);
    tvGenerale->setObjectName(QStringLiteral("tvGenerale"));
    tvGenerale->setColumnCount(2);
    tvGenerale->setHeaderHidden(true);
    tvGenerale->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvGenerale->header()->setStretchLastSection(false);
    // Captions take the free width, while the value column keeps its 180 pixels unless the user
    // drags it.
    tvGenerale->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tvGenerale->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    tvGenerale->setColumnWidth(1, 180);
    // Only the reimbursements received are typed over, in their value's cell.
    connect(tvGenerale, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int) {
        // editItem opens an editor even though edit triggers are off, so only rows built with
        // ItemIsEditable can change, and only in the value column.
        if (item->flags() & Qt::ItemIsEditable)
            tvGenerale->editItem(item, 1);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title);
    layout->addWidget(bar);
    layout->addWidget(tvGenerale, 1);
}

Tfrmgenerale::~Tfrmgenerale() = default;

void Tfrmgenerale::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimized window.
    // Only a show asked for by the program recomputes, so values typed over survive those. The
    // refill runs inside CommandGuard::run.
    if (!event->spontaneous())
        CommandGuard::run(this, [this] { FillGeneralStatement(); });
}

void Tfrmgenerale::FillGeneralStatement()
{
    tvGenerale->clear();
    const QVector<GeneralRow> rows = generalStatementRows(m_dm.ComputeGeneralFigures());
    // Holds the last group seen at each depth. A row at level n hangs under parents[n-1], so rows
    // must come parent first, and a group registers itself at its own level, which must be 0 to 2.
    // A row whose parent slot is still empty goes to the top level.
    QTreeWidgetItem *parents[3] = {nullptr, nullptr, nullptr};
    const QColor grey(128, 128, 128);
    for (const GeneralRow &row : rows) {
        QTreeWidgetItem *parent = row.level > 0 ? parents[row.level - 1] : nullptr;
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvGenerale);
        item->setText(0, row.caption);
        item->setText(1, row.value);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(0, kVariableRole, row.printVariable);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (row.editable)
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        if (row.group) {
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
            parents[row.level] = item;
            if (row.level == 0) {
                // The three top groups stand out, white on grey.
                for (int c = 0; c < 2; ++c) {
                    item->setBackground(c, grey);
                    item->setForeground(c, Qt::white);
                }
            }
        }
    }
    // The tree is opened fully after every refill, so a collapse made with Comprimi does not last
    // past the next show.
    tvGenerale->expandAll();
}

void Tfrmgenerale::setPrint(Print print)
{
    m_print = std::move(print);
    btnStampa->setEnabled(bool(m_print));
}

void Tfrmgenerale::btnEspandiClick()
{
    tvGenerale->expandAll();
}

void Tfrmgenerale::btnComprimiClick()
{
    tvGenerale->collapseAll();
}

QString Tfrmgenerale::valueOf(const QString &caption) const
{
    // Walks the tree in pre-order, so among equal captions the row higher up wins; an unknown
    // caption yields an empty string.
    for (QTreeWidgetItemIterator it(tvGenerale); *it; ++it)
        if ((*it)->text(0) == caption)
            return (*it)->text(1);
    return QString();
}

void Tfrmgenerale::btnStampaClick()
{
    if (!m_print)
        return;
    // Each print variable carries the text its row shows now, typed-over values included.
    QHash<QString, QString> shown;
    for (QTreeWidgetItemIterator it(tvGenerale); *it; ++it) {
        const QString variable = (*it)->data(0, kVariableRole).toString();
        // The first row carrying a variable wins, in the same pre-order.
        if (!variable.isEmpty() && !shown.contains(variable))
            shown.insert(variable, (*it)->text(1));
    }
    QList<QPair<QString, QString>> values;
    // Every variable the printout expects is sent, in generalPrintVariables order; one that no row
    // carries goes with an empty text.
    for (const QString &name : generalPrintVariables())
        values.append({name, shown.value(name)});
    m_print(values);
}
