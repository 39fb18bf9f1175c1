#pragma once

#include <QAbstractItemModel>
#include <QCollator>
#include <QPointer>

class TableModel;

// What a grid shows of its table model: the rows sorted by a column the user clicked, and
// optionally gathered under group rows by the value of one column. Both are views only: the
// data set keeps its own order, the index order the program relies on, and every row here maps
// back to its record. Without grouping the model is a flat list; with grouping it is a tree of
// group rows (one per value, with the count) whose children are the records.
class GridViewModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role {
        IsGroupRole = Qt::UserRole + 100, // bool
        SourceRowRole, // the record's row in the table model; -1 on group rows
    };

    explicit GridViewModel(TableModel *source, QObject *parent = nullptr);

    // From this many rows on, values changed in place are told as manyRowsChanged().
    static constexpr int kManyRows = 64;

    TableModel *sourceModel() const { return m_source; }

    // Column -1 gives back the data set's own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // Column -1 removes the grouping.
    void setGroupColumn(int column);
    int groupColumn() const { return m_groupColumn; }
    bool isGrouped() const { return m_groupColumn >= 0; }
    int groupCount() const { return int(m_groups.size()); }
    int groupSize(int group) const { return int(m_groups.at(group).rows.size()); }
    // "Comune: ROMA (3)": the column's caption, the value as the grid shows it, the count.
    QString groupText(int group) const;
    // The group's value as the grid shows it.
    QString groupValue(int group) const { return m_groups.at(group).value; }

    bool isGroupRow(const QModelIndex &index) const;
    int sourceRow(const QModelIndex &index) const; // -1 for group rows and invalid indexes
    QModelIndex indexOfSourceRow(int sourceRow, int column = 0) const;
    QModelIndex groupIndex(int group) const;

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // Values of many rows changed in place, their order and count unchanged: the views paint
    // what they show again.
    void manyRowsChanged();

private:
    struct Group
    {
        QVariant key;
        QString value; // as the grid shows it
        QVector<int> rows;
    };

    void rebuild();
    bool isValidIndex(const QModelIndex &index) const;
    void relayout();
    int compareValues(const QVariant &a, const QVariant &b) const;
    QVariant sortValue(int sourceRow, int column) const;
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                           const QList<int> &roles);

    QPointer<TableModel> m_source;
    QCollator m_collator;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_groupColumn = -1;
    QVector<int> m_rows; // flat: the source rows in view order
    QVector<Group> m_groups; // grouped
    QVector<int> m_groupOf; // source row -> group
    QVector<int> m_position; // source row -> row in the flat list or in its group
    bool m_resetting = false;
};
