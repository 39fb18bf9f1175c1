#pragma once

#include "data/DataSet.h"

#include <QAbstractTableModel>
#include <QPointer>

// How a column shows its field. Auto follows the field's type: integers plain, other numbers
// with the locale's decimal comma, dates "dd/MM/yyyy", texts as they are.
enum class ColumnFormat {
    Auto,
    Money, // ",0.00": grouped thousands, two decimals ("1.234,50")
    UnsignedMoney, // ",0.00" without the minus sign: a payment column shows reversals as amounts
    CheckBox, // a one-character code field: ticked for "1", clear otherwise; edits write "1"/"0"
};

struct GridColumn
{
    QString field;
    QString caption;
    ColumnFormat format = ColumnFormat::Auto;
    bool editable = false;
    // The caption as the header shows it, broken on two lines when the column is narrow; empty
    // while it is the caption itself.
    QString shownCaption;
};

// A grid model over a data set: one row per record of the data set's current selection, in the
// data set's own order, one column per chosen field. It follows the data set's notifications and
// carries its current record, so views keep their selection on it.
class TableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        // A value that orders rows as the field's type does: numbers numerically, dates by day
        // (as a day count), texts as text. An empty field orders as its type's empty value.
        SortRole = Qt::UserRole + 1,
        // The stored value, NULL included.
        RawValueRole,
        // The FieldType of the column's field, as an int.
        FieldTypeRole,
        // The ColumnFormat of the column, as an int.
        ColumnFormatRole,
    };

    explicit TableModel(DataSet *dataSet = nullptr, QObject *parent = nullptr);

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_dataSet; }

    // Returns the new column's position.
    int addColumn(const QString &field, const QString &caption,
                  ColumnFormat format = ColumnFormat::Auto);
    void setColumnEditable(int column, bool editable);
    void setShownCaption(int column, const QString &caption);
    const GridColumn &column(int column) const { return m_columns.at(column); }
    int columnOfField(const QString &field) const; // -1 when no column shows it
    // The field's position in the data set, or -1 when the data set has no such field (yet).
    int fieldIndex(int column) const;
    FieldType fieldType(int column) const;
    bool isNumeric(int column) const;

    // The record under the data set's cursor, -1 when there is none.
    int currentRow() const;
    // Moves the data set; a pending edit of the record being left is stored first.
    void setCurrentRow(int row);

    QString displayText(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    void currentRowChanged(int row);
    // An edit made through the model failed in the data layer; the message is the layer's own.
    void editFailed(const QString &message);

private:
    void reread();
    void currentValuesChanged();
    void storedRowChanged(int row);
    void resolveFields();
    QVariant rawValue(int row, int column) const;
    bool isValidIndex(const QModelIndex &index) const;

    QPointer<DataSet> m_dataSet;
    QList<GridColumn> m_columns;
    QVector<int> m_fieldIndexes; // per column
    // The row count the views were last told: the data set changes first and tells us after,
    // and while its notifications are suspended it tells nothing at all.
    int m_rowCount = 0;
    QList<QMetaObject::Connection> m_connections;
};
