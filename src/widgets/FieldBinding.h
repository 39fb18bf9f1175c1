#pragma once

#include <QList>

class DateEdit;
class Field;
class QWidget;

// The date editors of the year's dialogs, bound to their fields: day zero shows an empty editor
// and an empty editor stores an empty field.
namespace FieldBinding {
void loadDate(DateEdit *edit, const Field &field);
void storeDate(const DateEdit *edit, Field field);

// A date editor holding text that is not a date would store no date at all, and the user would
// believe a receipt or a mandate recorded when it is not: such text stops the save with a
// message and the focus on the editor. Returns true when every editor is empty or readable.
bool datesReadable(QWidget *dialog, const QList<DateEdit *> &edits);
} // namespace FieldBinding
