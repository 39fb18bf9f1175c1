#pragma once

#include <QColor>
#include <QString>

class QButtonGroup;
class QDialog;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QWidget;

// In the data dialogs the Enter key moves to the next field, as on the office's old terminals;
// on a button it still presses the button.
void enableEnterToNextField(QWidget *dialog);

// The arrow keys choose in a group of radio buttons, also when nothing is chosen yet (left to
// itself an arrow only moves the focus then, and Space must follow).
void arrowsChoose(QButtonGroup *group);

// A field that shows a value the user cannot change: read-only, and passed over by Tab and
// Enter so the typing goes to the fields that can be edited.
void makeDisplayOnly(QLineEdit *edit);

// The field turns typed letters into capitals as they are typed.
void makeUpperCase(QLineEdit *edit);

// The editor that has the focus in a data dialog shows a light yellow background, so the user
// always sees where the typing goes: line edits (date and amount fields included), spin boxes,
// editable combo boxes and text areas of the dialog.
void highlightFocusedField(QWidget *dialog);
// Light yellow on a light desktop, a dark amber on a dark one: the field's text keeps the
// desktop's colour and must stay readable on it.
QColor focusedFieldColor();

// Whether the desktop's palette writes light text on dark fields (a dark theme): the few colours
// the program chooses itself follow it.
bool darkFields();
// `a` with `share` (0 to 1) of `b` mixed in.
QColor mixColors(const QColor &a, const QColor &b, qreal share);

// The confirm and cancel buttons at the foot of a dialog, named as tests and handlers know them.
// Cancel (and Esc) rejects the dialog; what confirming does is the caller's to connect.
struct DialogButtons
{
    QDialogButtonBox *box;
    QPushButton *ok;
    QPushButton *cancel;
};
DialogButtons addDialogButtons(QDialog *dialog, const QString &okText, const char *okName,
                               const QString &cancelText, const char *cancelName);

// Ctrl+S saves the record of a dialog, whatever its button says ("Salva", "OK", "Salva & Esci"),
// as in every other program; the button's hint says so. The button's own mnemonic stays.
void addSaveShortcut(QDialog *dialog, QPushButton *save);
