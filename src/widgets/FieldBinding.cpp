#include "widgets/FieldBinding.h"

#include "data/DataSet.h"
#include "widgets/DateEdit.h"
#include "widgets/MessageBox.h"

namespace FieldBinding {

void loadDate(DateEdit *edit, const Field &field)
{
    edit->setDate(field.asDate());
}

void storeDate(const DateEdit *edit, Field field)
{
    const Date date = edit->date();
    if (date.isSet())
        field.setAsDate(date);
    else
        field.clear();
}

bool datesReadable(QWidget *dialog, const QList<DateEdit *> &edits)
{
    for (DateEdit *edit : edits) {
        if (edit->hasValidDate())
            continue;
        MessageBox::message(dialog, QStringLiteral("Data non valida: %1").arg(edit->text()));
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    return true;
}

} // namespace FieldBinding
