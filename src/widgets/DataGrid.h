#pragma once

#include "widgets/GridHeader.h"
#include "widgets/TableModel.h"

#include <QSet>
#include <QTreeView>
#include <QWidget>

class DataSet;
class GridDelegate;
class GridViewModel;
class GroupPanel;
class QMimeData;

// The scrolling part of a grid and the part kept at the left are both one of these.
class GridView : public QTreeView
{
    Q_OBJECT
public:
    using QTreeView::QTreeView;
    // Keeps the horizontal position: rows are selected whole, so following the current record
    // must not throw the user back to the first column.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

signals:
    void geometriesChanged();

protected:
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

// A grid bound to a data set: the columns the window chooses, grouped under bands whose
// captions stand above the titles (the first band may stay fixed at the left while the rest
// scrolls), sorting by a click on a title, and a grouping area where a dragged title gathers
// the rows under one row per value. Sorting and grouping change only what is shown: the data
// set keeps its order, and the row the user picks moves the data set to that very record.
// The grid's current row is the data set's current record, both ways.
class DataGrid : public QWidget
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    explicit DataGrid(DataSet *dataSet, QWidget *parent = nullptr);
    ~DataGrid() override;

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const;

    // Columns added after a band belong to it. Returns the band's position.
    int addBand(const QString &caption, bool fixedAtLeft = false);
    // Width 0 sizes the column from its caption and its field. Returns the column's position.
    int addColumn(const QString &field, const QString &caption,
                  ColumnFormat format = ColumnFormat::Auto, int width = 0);
    int columnCount() const;
    void setColumnWidth(int column, int width);
    int columnWidth(int column) const;
    // Whether the column keeps a width of its own (dragged by the user, or set), which fitting
    // the columns to the grid leaves alone.
    bool isColumnSizedByUser(int column) const;
    // Editable cells are edited in place; the record is stored when the user leaves it.
    void setColumnEditable(int column, bool editable);

    int bandCount() const { return int(m_bands.size()); }
    const GridBand &band(int band) const { return m_bands.at(band); }
    int bandOfColumn(int column) const; // -1 when the column is outside every band
    // The band's caption cell as shown, in this widget's coordinates; empty when hidden.
    QRect bandRect(int band) const;
    // The columns that stay at the left: the leading columns of the fixed bands.
    int fixedColumnCount() const;

    // Column -1 shows the data set's own order.
    void sortByColumn(int column, Qt::SortOrder order = Qt::AscendingOrder);
    int sortColumn() const;
    Qt::SortOrder sortOrder() const;

    // Column -1 removes the grouping. The grouped column leaves the grid while grouped.
    void groupBy(int column);
    void ungroup() { groupBy(-1); }
    int groupColumn() const;
    static QString defaultGroupingHint();
    void setGroupingHint(const QString &hint);
    QString groupingHint() const;
    void setGroupingAreaVisible(bool visible);
    bool isGroupingAreaVisible() const;

    // The data set's current record, or -1.
    int currentRow() const;
    // Where a record of the data set is shown: an index of viewModel(), or invalid.
    QModelIndex viewIndexOfRow(int row) const;

    // What a column title carries when dragged (towards the grouping area).
    QMimeData *columnMimeData(int column) const;

    TableModel *tableModel() const { return m_model; }
    GridViewModel *viewModel() const { return m_viewModel; }
    GridView *view() const { return m_view; }
    GridView *fixedView() const { return m_fixed; }
    GridHeader *header() const { return m_header; }
    GridHeader *fixedHeader() const { return m_fixedHeader; }
    GroupPanel *groupPanel() const { return m_panel; }

signals:
    // A double click on a record's row, after the data set has moved to it.
    void rowActivated(int row);
    // The user dragged a column's width or sorted by a title.
    void columnsArrangedByUser();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupView(GridView *view);
    void applyColumnLayout();
    int autoWidth(int column) const;
    // The widest of the texts of the column's first rows, measured once per reload; -1 while
    // there are no rows.
    int sampledTextWidth(int column) const;
    int captionRoom(int column) const;
    bool canShrink(int column) const;
    QVector<int> fittedWidths() const;
    void afterViewReset();
    void updateFixedGeometry();
    void syncSelectionFromDataSet();
    void viewCurrentChanged(const QModelIndex &current);
    void viewDoubleClicked(const QModelIndex &index);
    void sortIndicatorChanged(int section, Qt::SortOrder order);
    void startColumnDrag(int column);
    void groupExpanded(const QModelIndex &index, bool expanded);
    int firstVisibleColumn() const;
    int lastVisibleColumn() const;

    TableModel *m_model;
    GridViewModel *m_viewModel;
    GroupPanel *m_panel;
    GridView *m_view;
    GridView *m_fixed;
    GridHeader *m_header;
    GridHeader *m_fixedHeader;
    QList<GridBand> m_bands;
    // Per column: the width it was given, 0 while it is sized from its caption and its field.
    // The header gives a section back a width of its own choosing when it stops being the
    // last, stretched one, so the grid keeps the widths itself.
    QVector<int> m_widths;
    QVector<bool> m_userSized;
    static constexpr int kNotSampled = -2;
    mutable QVector<int> m_sampledWidths; // per column: sampledTextWidth(), or kNotSampled
    bool m_applyingWidths = false;
    bool m_titlePressed = false; // a mouse button is down on a column title: the user sizes it
    QSet<QString> m_collapsedGroups; // by value, so they stay collapsed across reloads
    bool m_syncing = false;
};
