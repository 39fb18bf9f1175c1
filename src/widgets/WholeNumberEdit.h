#pragma once

#include <QLineEdit>

class Field;

// A whole number as the year's dialogs take it: digits only, and an empty field means "no
// value" (stored empty, read as 0), so a receipt number can be cleared as well as changed.
class WholeNumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit WholeNumberEdit(QWidget *parent = nullptr);

    bool isEmpty() const { return text().trimmed().isEmpty(); }
    qint64 value() const; // 0 when empty
    void setValue(qint64 value);

    // The field's value into the editor (an empty field leaves it empty) and back.
    void load(const Field &field);
    void store(Field field) const;
};
