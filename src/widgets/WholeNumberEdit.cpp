#include "widgets/WholeNumberEdit.h"

#include "data/DataSet.h"

#include <QRegularExpressionValidator>

WholeNumberEdit::WholeNumberEdit(QWidget *parent) : QLineEdit(parent)
{
    // Nine digits fit any mandate or receipt number and never overflow on the way to the table.
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

qint64 WholeNumberEdit::value() const
{
    return text().trimmed().toLongLong();
}

void WholeNumberEdit::setValue(qint64 value)
{
    setText(QString::number(value));
}

void WholeNumberEdit::load(const Field &field)
{
    if (field.isNull())
        clear();
    else
        setValue(field.asInteger());
}

void WholeNumberEdit::store(Field field) const
{
    if (isEmpty())
        field.clear();
    else
        field.setAsInteger(value());
}
