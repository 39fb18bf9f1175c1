// The supplier registry in the main window: its index node and menu command, its dialogs, and
// the report objects its printed list (and every later document) goes through.
#include "data/TDm.h"
#include "reports/ReportObjects.h"
#include "shell/IndexTree.h"
#include "shell/TfrmMain.h"
#include "suppliers/TdlgDitte.h"
#include "suppliers/Tdlgfind.h"
#include "suppliers/TfrmDitte.h"

#include <QAction>

void TfrmMain::wireSupplierCommands()
{
    if (!m_dm)
        return;
    // Children of the main window, which goes before the data module whose tables they read.
    m_reports = new ReportObjects(*m_dm, m_state.programFiles(), this);
    m_dlgDitte = new TdlgDitte(m_dm->ttDitte, this);
    m_dlgfind = new Tdlgfind(this);

    setNodeWindow(IndexTree::Suppliers, [this](QWidget *parent) -> QWidget * {
        return new TfrmDitte(
            *m_dm, *m_dlgDitte, *m_dlgfind, m_reports->variables, m_state.programFiles(),
            [this] { return m_state.config.entityName; }, parent);
    });
    wireCommand("mnuFornitori", [this] {
        QTreeWidgetItem *node = m_index->node(IndexTree::Suppliers);
        if (!node)
            return;
        m_index->setCurrentItem(node);
        openSelectedNode();
    });
}
