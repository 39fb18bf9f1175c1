// The "&Bilancio" commands of the main window: the chapters' and the open year's commitments'
// registers, the kinds of expense and the office's settings, each a window of its own.
#include "budget/TdlgImpostazioni.h"
#include "budget/TfrmCapitoli.h"
#include "budget/TfrmImpegni.h"
#include "budget/TfrmTipiSpesa.h"
#include "data/TDm.h"
#include "shell/TfrmMain.h"

#include <QAction>

void TfrmMain::wireBudgetCommands()
{
    if (!m_dm)
        return;
    wireCommand("mnuCapitoli", [this] {
        TfrmCapitoli window(*m_dm, this);
        window.exec();
    });
    wireCommand("mnuImpegni", [this] {
        // The command is enabled only while a year is open.
        Table &years = m_dm->ttEsercizi;
        if (!years.isActive() || years.isEmpty())
            return;
        TfrmImpegni window(*m_dm, int(years.field(QStringLiteral("ANNO")).asInteger()), this);
        window.exec();
    });
    wireCommand("mnuTipiSpesa", [this] {
        TfrmTipiSpesa window(*m_dm, this);
        window.exec();
    });
    wireCommand("mnuImpostazioniUfficio", [this] {
        TdlgImpostazioni dialog(*m_dm, this);
        dialog.edit();
    });
}
