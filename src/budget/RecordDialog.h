#pragma once

#include <QDialog>
#include <QStringList>

class QFormLayout;
class QLineEdit;
class QPushButton;
struct TableDef;

// The editor of one record of the budget's registers and settings: a form of fields, "Salva" and
// "Annulla". Salva first tells what the office's rules find wrong at once, then hands the record
// to the ledger; a refusal of the ledger (a chapter already in the register, a kind in use) is
// shown and the dialog stays open on what the user typed. Annulla stores nothing.
class RecordDialog : public QDialog
{
    Q_OBJECT
public:
    void btnSalvaClick();
    QPushButton *saveButton() const { return m_save; }

protected:
    RecordDialog(const QString &title, const char *objectName, QWidget *parent);

    QFormLayout *form() const { return m_form; }
    // A text field in the form, as long at most as the field of the register it is stored in.
    QLineEdit *addText(const QString &label, const char *name, const TableDef &def,
                       const char *field);
    // The fields are all in the form: the buttons go below them.
    void finishLayout();
    // Puts the focus on the first field and runs the dialog.
    int run();

    // Why the record typed cannot be stored, one line each; empty when it may go to the ledger.
    virtual QStringList problems() const = 0;
    // Hands the record to the ledger; throws its Refusal.
    virtual void store() = 0;

private:
    QFormLayout *m_form;
    QPushButton *m_save = nullptr;
};
