#pragma once

#include <QDialog>

class DataSet;
class QLineEdit;

// "Cerca...": the beginning of a supplier's name. The field turns what is typed into capitals,
// and the comparison is exact, so the search finds the names stored in capitals, as the office
// writes them; a name stored in mixed case is not found.
class Tdlgfind : public QDialog
{
    Q_OBJECT
public:
    explicit Tdlgfind(QWidget *parent = nullptr);

    // Runs the dialog and, on "Cerca", moves `suppliers` to the first supplier in name order
    // whose RagSoc begins with the typed text, or says there is none and leaves it where it
    // was. Returns whether a supplier was found.
    bool findIn(DataSet &suppliers);

private:
    QLineEdit *eRagSoc;
};

// The search itself: the first record, in the data set's order, whose RagSoc begins with
// `prefix`, letter case counting. False, and no move, when none does.
bool locateSupplierByPrefix(DataSet &suppliers, const QString &prefix);
