#include "shell/IndexTree.h"

#include "core/Money.h"
#include "data/Table.h"
#include "shell/AppState.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QTreeWidgetItemIterator>

namespace {
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kIconRole = Qt::UserRole + 2;
constexpr int kBookmarkRole = Qt::UserRole + 3;

// The pictures of the index, told apart by number.
QIcon iconFor(int number)
{
    QStyle *style = QApplication::style();
    switch (number) {
    case 1:
        return style->standardIcon(QStyle::SP_DirHomeIcon); // the supplier archive
    case 3:
        return style->standardIcon(QStyle::SP_FileIcon); // a statement
    case 5:
        return style->standardIcon(QStyle::SP_DirIcon); // the year, the register
    case 6:
        return style->standardIcon(QStyle::SP_FileDialogInfoView); // a detail
    case 8:
        return style->standardIcon(QStyle::SP_FileDialogDetailedView); // the general statement
    case 10:
        return style->standardIcon(QStyle::SP_ComputerIcon); // the entity
    default:
        return QIcon();
    }
}
} // namespace

IndexTree::IndexTree(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("tvIndice"));
    setAccessibleName(QStringLiteral("Indice"));
    setHeaderHidden(true);
    setColumnCount(1);
    // A long node ("Esercizio Finanziario: 2017") at large fonts is shown whole, with a
    // horizontal scroll bar, rather than cut short.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setExpandsOnDoubleClick(false); // a double-click opens the node
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QTreeWidgetItem *IndexTree::addNode(QTreeWidgetItem *parent, NodeKind kind, const QString &text,
                                    int icon, bool bold)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, text);
    item->setData(0, kKindRole, int(kind));
    item->setData(0, kIconRole, icon);
    item->setData(0, kBookmarkRole, QVariant::fromValue<qint64>(kNoBookmark));
    // The selected picture is the same as the plain one.
    item->setIcon(0, iconFor(icon));
    if (bold) {
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
    }
    return item;
}

QString IndexTree::mandateDateText(const Date &date)
{
    return QStringLiteral("Data Mandato: ")
        + (date.isSet() ? date.toText() : QStringLiteral("??/??/????"));
}

QString IndexTree::moneyText(const QString &caption, double amount)
{
    return caption + formatMoney(amount);
}

QTreeWidgetItem *IndexTree::build(const Configuration &config, Table *yearTable,
                                  Table *statementTable)
{
    clear();
    QTreeWidgetItem *entity
        = addNode(nullptr, Entity, QStringLiteral("Ente: ") + config.entityName, 10, true);
    addNode(entity, Responsible, QStringLiteral("Responsabile: ") + config.responsible, 6, false);
    addNode(entity, Manager, QStringLiteral("Dirigente: ") + config.manager, 6, false);
    addNode(entity, Suppliers, QStringLiteral("Archivio Fornitori"), 1, true);
    if (!yearTable || !yearTable->isActive() || yearTable->isEmpty())
        return nullptr;
    Table &years = *yearTable;

    QTreeWidgetItem *year = addNode(entity, Year,
                                    QStringLiteral("Esercizio Finanziario: %1")
                                        .arg(years.field(QStringLiteral("ANNO")).asInteger()),
                                    5, true);
    addNode(year, YearMandateNumber,
            QStringLiteral("Numero Mandato: %1")
                .arg(years.field(QStringLiteral("NUM_MANDATO")).asInteger()),
            6, false);
    addNode(year, YearMandateDate,
            mandateDateText(years.field(QStringLiteral("DATA_MANDATO")).asDate()), 6, false);
    addNode(year, YearAdvance,
            moneyText(QStringLiteral("Anticipazione: "),
                      years.field(QStringLiteral("ANTICIPAZIONE")).asFloat()),
            6, false);
    addNode(year, YearLimit,
            moneyText(QStringLiteral("Limite Singola sp.: "),
                      years.field(QStringLiteral("LIMITE_MAX_SP")).asFloat()),
            6, false);
    QTreeWidgetItem *registro = addNode(year, Register, QStringLiteral("Registro"), 5, true);

    QTreeWidgetItem *last = nullptr;
    if (statementTable && statementTable->isActive()) {
        Table &statements = *statementTable;
        // Walk the statements without disturbing the record the windows are on.
        for (int row = 0; row < statements.recordCount(); ++row) {
            const int numberField = statements.fieldIndex(QStringLiteral("N_Rendiconto"));
            const qint64 number = statements.rowValue(row, numberField).toLongLong();
            QTreeWidgetItem *node = addNode(
                registro, Statement, QStringLiteral("Rendiconto N. %1").arg(number), 3, false);
            const int keyField = statements.fieldIndex(QStringLiteral("ID_RENDICONTO"));
            node->setData(
                0, kBookmarkRole,
                QVariant::fromValue<qint64>(statements.rowValue(row, keyField).toLongLong()));
            last = node;
        }
    }
    addNode(year, General, QStringLiteral("Rendiconto Generale"), 8, true);
    return last;
}

QTreeWidgetItem *IndexTree::addStatementNode(int number, Bookmark bookmark)
{
    QTreeWidgetItem *registro = node(Register);
    if (!registro)
        return nullptr;
    QTreeWidgetItem *item
        = addNode(registro, Statement, QStringLiteral("Rendiconto N. %1").arg(number), 3, false);
    item->setData(0, kBookmarkRole, QVariant::fromValue<qint64>(bookmark));
    return item;
}

QList<QTreeWidgetItem *> IndexTree::allNodes() const
{
    QList<QTreeWidgetItem *> nodes;
    for (QTreeWidgetItemIterator it(const_cast<IndexTree *>(this)); *it; ++it)
        nodes << *it;
    return nodes;
}

QTreeWidgetItem *IndexTree::node(NodeKind wanted) const
{
    for (QTreeWidgetItem *item : allNodes())
        if (kind(item) == wanted)
            return item;
    return nullptr;
}

QTreeWidgetItem *IndexTree::FindRend(int number) const
{
    const QString text = QStringLiteral("Rendiconto N. %1").arg(number);
    for (QTreeWidgetItem *item : allNodes())
        if (kind(item) == Statement && item->text(0) == text)
            return item;
    return nullptr;
}

IndexTree::NodeKind IndexTree::kind(const QTreeWidgetItem *item)
{
    return NodeKind(item->data(0, kKindRole).toInt());
}

int IndexTree::iconNumber(const QTreeWidgetItem *item)
{
    return item->data(0, kIconRole).toInt();
}

Bookmark IndexTree::bookmark(const QTreeWidgetItem *item)
{
    return item->data(0, kBookmarkRole).value<qint64>();
}

bool IndexTree::isYearNode(const QTreeWidgetItem *item)
{
    switch (kind(item)) {
    case Year:
    case YearMandateNumber:
    case YearMandateDate:
    case YearAdvance:
    case YearLimit:
        return true;
    default:
        return false;
    }
}

void IndexTree::selectNext()
{
    const QList<QTreeWidgetItem *> nodes = allNodes();
    const qsizetype at = nodes.indexOf(currentItem());
    if (at >= 0 && at + 1 < nodes.size())
        setCurrentItem(nodes.at(at + 1));
}

void IndexTree::selectPrevious()
{
    const QList<QTreeWidgetItem *> nodes = allNodes();
    const qsizetype at = nodes.indexOf(currentItem());
    if (at > 0)
        setCurrentItem(nodes.at(at - 1));
}

void IndexTree::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        emit nodeChosen();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
