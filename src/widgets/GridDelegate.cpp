/*
 * Paints and edits the cells of the program's grids. Painting runs initStyleOption() for the group
 * tint and to hide the style's own check indicator, draws the item, then a centred check box and
 * the cell lines. Check box cells are toggled by editorEvent() on a click inside the box or Space,
 * with no editor. Other cells get an editor chosen from the field type and column format the model
 * reports, and setEditorData() and setModelData() convert between that editor and the model's
 * values.
 */
#include "widgets/GridDelegate.h"

#include "widgets/DateEdit.h"
#include "widgets/DialogHelpers.h"
#include "widgets/GridViewModel.h"
#include "widgets/MoneyEdit.h"
#include "widgets/TableModel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>

GridDelegate::GridDelegate(QObject *parent) : QStyledItemDelegate(parent) { }

// Both follow the desktop's palette, so that the rows' text (the palette's) stays readable on a
// dark desktop too: a light blue-grey on a light one.
QColor GridDelegate::gridLineColor()
{
    const QPalette palette = QGuiApplication::palette();
    // With a white base and black text, 0.16 gives a grey of 0.84 in each channel.
    return mixColors(palette.color(QPalette::Base), palette.color(QPalette::Text), 0.16);
}

QColor GridDelegate::groupRowColor()
{
    const QPalette palette = QGuiApplication::palette();
    return mixColors(palette.color(QPalette::Base), palette.color(QPalette::Highlight), 0.12);
}

bool GridDelegate::isCheckBox(const QModelIndex &index)
{
    // Group rows never show a check box, whatever their column's format.
    return index.data(TableModel::ColumnFormatRole).toInt() == int(ColumnFormat::CheckBox)
        && !index.data(GridViewModel::IsGroupRole).toBool();
}

QRect GridDelegate::checkRect(const QStyleOptionViewItem &option) const
{
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget);
    // An indicator-sized box in the middle of the cell, used both to draw it and to test clicks
    // against it.
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, QSize(w, h), option.rect);
}

void GridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A background the model gives a group row takes precedence over the tint.
    if (index.data(GridViewModel::IsGroupRole).toBool()
        && !index.data(Qt::BackgroundRole).isValid())
        option->backgroundBrush = groupRowColor();
    if (isCheckBox(index)) {
        // Drawn centred by paint(), not at the left edge where the style puts it.
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
        option->text.clear();
    }
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    if (isCheckBox(index)) {
        QStyleOptionViewItem check = opt;
        check.rect = checkRect(option);
        // The cell already draws the focus; the box itself gets no focus frame.
        check.state &= ~QStyle::State_HasFocus;
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        check.state |= checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
    }

    painter->save();
    painter->setPen(gridLineColor());
    const QRect r = option.rect;
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    // Each cell has a bottom line; group rows skip the right-hand line so their band runs across
    // the columns unbroken.
    if (!index.data(GridViewModel::IsGroupRole).toBool())
        painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // A little air above and below the text, as the office's grids have.
    size.setHeight(qMax(size.height(), option.fontMetrics.height() + 8));
    return size;
}

bool GridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                               const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!isCheckBox(index))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const Qt::ItemFlags flags = model->flags(index);
    // Cells that cannot be checked or are disabled ignore clicks and keys.
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Eaten inside the box, so a quick double click does not tick twice.
        return mouse->button() == Qt::LeftButton
            && checkRect(option).contains(mouse->position().toPoint())
            && event->type() == QEvent::MouseButtonDblClick;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton
            || !checkRect(option).contains(mouse->position().toPoint()))
            return false;
        // The release inside the box is what toggles.
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        break;
    }
    default:
        return false;
    }
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Flips the state and reports whether the model accepted it.
    return model->setData(index, int(checked ? Qt::Unchecked : Qt::Checked), Qt::CheckStateRole);
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                    const QModelIndex &index) const
{
    const auto type = FieldType(index.data(TableModel::FieldTypeRole).toInt());
    const auto format = ColumnFormat(index.data(TableModel::ColumnFormatRole).toInt());
    QLineEdit *editor = nullptr;
    if (format == ColumnFormat::Money || format == ColumnFormat::UnsignedMoney
        || type == FieldType::Float) {
        auto *money = new MoneyEdit(parent);
        money->setAllowNegative(true);
        editor = money;
    } else if (type == FieldType::Date) {
        editor = new DateEdit(parent);
    } else {
        editor = new QLineEdit(parent);
        if (type == FieldType::Integer || type == FieldType::AutoInc) {
            editor->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("-?\\d{0,15}")), editor));
            editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    editor->setFrame(false);
    // Frameless and without a minimum width, so the editor fits inside the cell.
    editor->setMinimumWidth(0);
    return editor;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::EditRole);
    // MoneyEdit and DateEdit are QLineEdits too, so they must be tested before the plain line
    // edit.
    if (auto *money = qobject_cast<MoneyEdit *>(editor))
        money->setValue(value.toDouble());
    else if (auto *date = qobject_cast<DateEdit *>(editor))
        date->setDate(Date::fromQDate(value.toDate()));
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(value.toString());
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                const QModelIndex &index) const
{
    if (auto *money = qobject_cast<MoneyEdit *>(editor)) {
        model->setData(index, money->value());
    } else if (auto *date = qobject_cast<DateEdit *>(editor)) {
        // Unreadable text changes nothing: the cell keeps the date it had.
        if (!date->hasValidDate())
            return;
        const Date d = date->date();
        // An empty field stores a null QDate.
        model->setData(index, d.isSet() ? QVariant(d.toQDate()) : QVariant(QDate()));
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        const auto type = FieldType(index.data(TableModel::FieldTypeRole).toInt());
        const QString text = line->text().trimmed();
        // Integer cells store null for an empty text or a lone minus, and the number otherwise;
        // other text cells store the text untrimmed.
        if (type == FieldType::Integer || type == FieldType::AutoInc)
            model->setData(index,
                           text.isEmpty() || text == QLatin1String("-")
                               ? QVariant()
                               : QVariant(text.toLongLong()));
        else
            model->setData(index, line->text());
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}
