#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPrinter;
class QPushButton;

// "Storico delle versioni": the history of the program's editions, which the user may read,
// retouch and print. What the user types there is printed but never kept: each showing brings
// the fixed text back.
class TdlgHistory : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgHistory(QWidget *parent = nullptr);

    // Fills mmHistory with the version history line by line and shows the window modally.
    void ShowHistory();
    // "&Stampa": prints what mmHistory holds now, after the system's print dialog.
    void CancelBtnClick();

    // The lines the user sees, as the print reads them; a final line break adds no line.
    QStringList textLines() const;

private:
    QPlainTextEdit *mmHistory;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
};

// Shows the version history modally; the menu command and the first start of a new edition
// both come here.
void ShowHistory(QWidget *parent);
