// The fiscal-year commands of the main window: creating and choosing the open year, editing it
// from the index, reopening it, and the two restitutions of the year's end.
#include "data/TDm.h"
#include "shell/IndexTree.h"
#include "shell/TfrmMain.h"
#include "years/FiscalYears.h"

#include <QAction>

void TfrmMain::wireFiscalYearCommands()
{
    FiscalYearShell shell;
    shell.buildIndex = [this] { BuildIndex(); };
    shell.setOpenYear = [this](qint64 yearId) { m_state.config.openYearId = yearId; };
    shell.openRegister = [this] {
        // The register's own window comes with the statements; until its module registers it
        // (setNodeWindow), the node opens on the empty work area.
        if (QTreeWidgetItem *node = m_index->node(IndexTree::Register)) {
            m_index->setCurrentItem(node);
            openSelectedNode();
        }
    };
    shell.enableYearCommands = [this] {
        for (QAction *a : {m_apriEsercizio, m_restituzioneAnticipazione, m_nuovoRendiconto,
                           m_restituzioneSomme, m_impegni, m_verificaEsercizio, m_contoGiudiziale})
            setRuleEnabled(a, true);
    };
    shell.yearEndChanged = [this] {
        // Every opening computes the general statement anew: opening its node again is what
        // shows the new receipt orders.
        if (m_openNode && IndexTree::kind(m_openNode) == IndexTree::General)
            OpenNode(m_openNode);
        else
            refreshGlance(); // a year whose advance went back holds no cash
    };

    auto *years = new FiscalYears(*m_dm, std::move(shell), this);
    wireCommand("mnuNuovoEsercizio", [years] { years->NewYear(); });
    wireCommand("mnuApriEsercizio", [years] { years->ChooseYear(); });
    wireCommand("mnuRestituzioneAnticipazione", [years] { years->RestituzioneAnticipazione(); });
    wireCommand("mnuRestituzioneSomme", [years] { years->RestituzioneSomme(); });
    wireCommand("mnuRiapriEsercizio", [this] {
        if (m_dm->ReopenFiscalYear())
            refreshGlance();
    });
    setYearEditor([years] { return years->EditOpenYear(); });
}
