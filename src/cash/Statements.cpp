#include "cash/Statements.h"

#include "data/Codes.h"
#include "data/TDm.h"
#include "widgets/CommandGuard.h"
#include "widgets/MessageBox.h"
#include "widgets/WindowParts.h"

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
    if (const int open = Codes::firstOpenStatement(statements); open >= 0) {
        const int number = statements.fieldIndex(QStringLiteral("N_Rendiconto"));
        MessageBox::message(parent,
                            QStringLiteral("Il Rendiconto N.%1 non è stato "
                                           "registrato.\nImpossibile eseguire "
                                           "questa operazione")
                                .arg(statements.rowValue(open, number).toLongLong()));
        return false;
    }
    return CommandGuard::run(
        parent,
        [&] {
            statements.append(); // numbered and left open by the data module
            statements.post();
        },
        [&] {
            if (statements.isEditing())
                statements.cancel();
        });
}
