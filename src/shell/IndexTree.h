#pragma once

#include "data/DataSet.h"

#include <QTreeWidget>

struct Configuration;
class Table;

// The index on the left of the main window: the entity, its responsible and manager, the
// supplier archive, the open fiscal year with its details, the register with one node per
// statement, and the general statement.
class IndexTree : public QTreeWidget
{
    Q_OBJECT
public:
    enum NodeKind {
        Entity,
        Responsible,
        Manager,
        Suppliers,
        Year,
        YearMandateNumber,
        YearMandateDate,
        YearAdvance,
        YearLimit,
        Register,
        Statement,
        General,
    };

    explicit IndexTree(QWidget *parent = nullptr);

    // Rebuilds every node from the configuration and the current records (no tables: the
    // entity's nodes only); returns the last statement node, or nullptr when there is none.
    QTreeWidgetItem *build(const Configuration &config, Table *years, Table *statements);

    QTreeWidgetItem *node(NodeKind kind) const; // the first node of that kind
    // The statement node "Rendiconto N. " + number, or nullptr.
    QTreeWidgetItem *FindRend(int number) const;
    // A statement node added under "Registro" by hand, carrying the statement's bookmark.
    QTreeWidgetItem *addStatementNode(int number, Bookmark bookmark);

    static NodeKind kind(const QTreeWidgetItem *item);
    static int iconNumber(const QTreeWidgetItem *item);
    static Bookmark bookmark(const QTreeWidgetItem *item); // kNoBookmark but for statements
    static bool isYearNode(const QTreeWidgetItem *item); // the year or one of its four details

    // The node after / before the selected one in display order, counting the nodes inside
    // collapsed branches; nothing happens at the ends or with no node selected.
    void selectNext();
    void selectPrevious();

    // The texts of the year's detail nodes, as the index shows them.
    static QString mandateDateText(const Date &date);
    static QString moneyText(const QString &caption, double amount);

signals:
    // Enter on a node: it opens, as a double click opens it.
    void nodeChosen();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, NodeKind kind, const QString &text, int icon,
                             bool bold);
    QList<QTreeWidgetItem *> allNodes() const;
};
