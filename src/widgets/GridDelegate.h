#pragma once

#include <QStyledItemDelegate>

// Draws the cells of a grid the way the office's grids look: light cell lines, group rows on a
// tinted band, check boxes centred in their column; and gives editable cells the program's own
// editors (DateEdit for dates, MoneyEdit for amounts).
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

    static QColor gridLineColor();
    static QColor groupRowColor();

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    static bool isCheckBox(const QModelIndex &index);
    QRect checkRect(const QStyleOptionViewItem &option) const;
};
