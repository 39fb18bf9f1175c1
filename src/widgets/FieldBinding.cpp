/*
 * Moves values between a record and the editors of its dialog. A Bindings list holds each editor
 * with its field name and kind, in the order they were added; load() and store() walk that one
 * list in that order, casting each editor by the kind recorded when it was added. The date helpers
 * map day zero to an empty field and back, and datesReadable() is the check to run before storing,
 * since an unreadable date editor stores as empty.
 */
#include "widgets/FieldBinding.h"

#include "data/DataSet.h"
#include "widgets/DateEdit.h"
#include "widgets/MessageBox.h"
#include "widgets/WholeNumberEdit.h"

#include <QLineEdit>

namespace FieldBinding {

void loadDate(DateEdit *edit, const Field &field)
{
    edit->setDate(field.asDate());
}

void storeDate(const DateEdit *edit, Field field)
{
    const Date date = edit->date();
    // An empty or unreadable editor gives day zero, which clears the field rather than writing
    // that date.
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
        // Stops at the first unreadable editor; its text is selected so typing replaces it.
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    return true;
}

void Bindings::text(QLineEdit *edit, const char *field)
{
    m_entries.append({Entry::Text, edit, QString::fromLatin1(field)});
}

void Bindings::date(DateEdit *edit, const char *field)
{
    m_entries.append({Entry::Date, edit, QString::fromLatin1(field)});
}

void Bindings::number(WholeNumberEdit *edit, const char *field)
{
    m_entries.append({Entry::Number, edit, QString::fromLatin1(field)});
}

void Bindings::load(DataSet &record) const
{
    for (const Entry &entry : m_entries) {
        const int index = record.fieldIndex(entry.field);
        switch (entry.kind) {
        case Entry::Text: {
            auto *edit = static_cast<QLineEdit *>(entry.edit);
            // A field missing from the record, or with no size, leaves the length at 32767, the
            // line edit's usual limit.
            const int size = index < 0 ? 0 : record.fieldInfo(index).size;
            edit->setMaxLength(size > 0 ? size : 32767);
            // A missing field shows as empty text.
            edit->setText(index < 0 ? QString() : record.field(index).asString());
            break;
        }
        case Entry::Date:
            loadDate(static_cast<DateEdit *>(entry.edit), record.field(entry.field));
            break;
        case Entry::Number:
            static_cast<WholeNumberEdit *>(entry.edit)->load(record.field(entry.field));
            break;
        }
    }
}

void Bindings::store(DataSet &record) const
{
    for (const Entry &entry : m_entries) {
        switch (entry.kind) {
        case Entry::Text: {
            const QString text = static_cast<QLineEdit *>(entry.edit)->text();
            Field field = record.field(entry.field);
            // Skipped so that a NULL field stays NULL; text typed into it, or an empty editor over
            // a non-null field, is written as a string.
            if (text.isEmpty() && field.isNull())
                continue;
            field.setAsString(text);
            break;
        }
        case Entry::Date:
            storeDate(static_cast<DateEdit *>(entry.edit), record.field(entry.field));
            break;
        case Entry::Number:
            static_cast<WholeNumberEdit *>(entry.edit)->store(record.field(entry.field));
            break;
        }
    }
}

QString Bindings::textOf(const QString &field) const
{
    for (const Entry &entry : m_entries)
        if (entry.kind == Entry::Text && entry.field == field)
            return static_cast<QLineEdit *>(entry.edit)->text();
    return QString();
}

QWidget *Bindings::editorOf(const QString &field) const
{
    // Matches editors of every kind, and the earliest one added when a field is bound twice.
    for (const Entry &entry : m_entries)
        if (entry.field == field)
            return entry.edit;
    return nullptr;
}

QWidget *Bindings::first() const
{
    return m_entries.isEmpty() ? nullptr : m_entries.first().edit;
}

} // namespace FieldBinding
