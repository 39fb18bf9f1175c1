#pragma once

#include <QList>
#include <QString>

class DataSet;
class DateEdit;
class Field;
class QLineEdit;
class QWidget;
class WholeNumberEdit;

// The date editors of the year's dialogs, bound to their fields: day zero shows an empty editor
// and an empty editor stores an empty field.
namespace FieldBinding {
void loadDate(DateEdit *edit, const Field &field);
void storeDate(const DateEdit *edit, Field field);

// A date editor holding text that is not a date would store no date at all, and the user would
// believe a receipt or a mandate recorded when it is not: such text stops the save with a
// message and the focus on the editor. Returns true when every editor is empty or readable.
bool datesReadable(QWidget *dialog, const QList<DateEdit *> &edits);

// The editors of a record's dialog, each bound to its field: one list loads the record into them
// and stores them back, so the two directions can never disagree.
class Bindings
{
public:
    // A text editor; the field's size bounds what can be typed, so posting never meets a text
    // too long. An empty editor over a field that was empty leaves the field as it was (NULL
    // stays NULL).
    void text(QLineEdit *edit, const char *field);
    void date(DateEdit *edit, const char *field);
    void number(WholeNumberEdit *edit, const char *field);

    void load(DataSet &record) const;
    void store(DataSet &record) const;
    // The text of the editor bound to `field` (empty when none is).
    QString textOf(const QString &field) const;
    QWidget *first() const;
    // The editor bound to `field`, or null.
    QWidget *editorOf(const QString &field) const;

private:
    struct Entry
    {
        enum Kind { Text, Date, Number } kind;
        QWidget *edit;
        QString field;
    };
    QList<Entry> m_entries;
};

} // namespace FieldBinding
