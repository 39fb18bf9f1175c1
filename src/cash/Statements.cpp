#include "cash/Statements.h"

#include "cash/CashWindowParts.h"
#include "data/TDm.h"
#include "widgets/MessageBox.h"

bool mnuRendicontoNuovoClick(TDm &dm, QWidget *parent)
{
    Table &years = dm.ttEsercizi;
    if (!years.isActive() || years.isEmpty())
        return false;
    if (dm.FiscalYearClosed()) {
        MessageBox::message(parent,
                            QStringLiteral("Impossibile eseguire questa operazione su un "
                                           "Esercizio Finanziario chiuso"));
        return false;
    }
    // One open statement at a time: the vouchers of the period go to the open one.
    Table &statements = dm.ttRendiconto;
    const int registered = statements.fieldIndex(QStringLiteral("Registrato"));
    const int number = statements.fieldIndex(QStringLiteral("N_Rendiconto"));
    for (int row = 0; row < statements.recordCount(); ++row) {
        if (statements.rowValue(row, registered).toString() == QLatin1String("0")) {
            MessageBox::message(parent,
                                QStringLiteral("Il Rendiconto N.%1 non è stato "
                                               "registrato.\nImpossibile eseguire "
                                               "questa operazione")
                                    .arg(statements.rowValue(row, number).toLongLong()));
            return false;
        }
    }
    try {
        statements.append(); // numbered and left open by the data module
        statements.post();
    } catch (const std::exception &error) {
        if (statements.isEditing())
            statements.cancel();
        MessageBox::error(parent, MessageBox::applicationCaption(),
                          CashWindowParts::errorText(error));
        return false;
    }
    return true;
}
