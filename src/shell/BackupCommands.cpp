// "Salvataggio Archivi" and "Ripristino Archivi" in the main window: both work on closed table
// files, and both come back to the year the user had open.
#include "data/TDm.h"
#include "maintenance/TDlgBackup.h"
#include "shell/Configuration.h"
#include "shell/TfrmMain.h"
#include "widgets/CommandGuard.h"
#include "widgets/MessageBox.h"

#include <QAction>

namespace {
const QString kArchiveName = QStringLiteral("VIZIRI.001");
}

void TfrmMain::wireBackupCommands()
{
    if (!m_dm)
        return;
    m_dlgBackup = new TDlgBackup(this);
    wireCommand("mnuSalvataggio", [this] { btnsalvataggioClick(); });
    wireCommand("mnuRipristino", [this] { btnripristinoClick(); });
}

void TfrmMain::saveThisRunsConfiguration()
{
    if (!m_state.config.unreadable)
        SaveConfiguration(m_state);
}

void TfrmMain::btnsalvataggioClick()
{
    const QString app = m_state.applicationDir;
    // What the user changed in this run (the entity's data, the password, the history seen)
    // goes into the archive too, not only what the last run left in the file.
    saveThisRunsConfiguration();
    CommandGuard::run(this, [&] {
        m_dm->runMaintenance([&] {
            m_dlgBackup->FileList = TDlgBackup::ledgerFileList(app);
            // A name that says whose data it holds; the restore still reads "VIZIRI" archives.
            m_dlgBackup->ExecuteBackup(TDlgBackup::archiveNameFor(m_state.config.entityName));
        });
    });
    returnToOpenYear();
}

void TfrmMain::btnripristinoClick()
{
    // The restore keeps this installation's keys (the password, "Conserva per il prossimo
    // accesso", the reminder and the history seen) from the file it finds: that file must hold
    // what was chosen in this run, not what the last run left, or the choice made at this
    // login would be lost.
    saveThisRunsConfiguration();
    CommandGuard::run(this, [&] {
        m_dm->runMaintenance([&] {
            try {
                m_dlgBackup->ExecuteRestore(kArchiveName, m_dm->dataDirectory() + QLatin1Char('/'));
            } catch (...) {
                MessageBox::message(
                    this,
                    QStringLiteral("Per rendere effettivo il ripristino riavviare il programma"));
                throw;
            }
            MessageBox::message(
                this, QStringLiteral("Per rendere effettivo il ripristino riavviare il programma"));
        });
    });
    // The restored configuration file holds the entity and the year that belong with the
    // restored tables; read it now, or the end of this run would write the old values over it.
    if (m_dlgBackup->configurationRestored())
        LoadConfiguration(m_state);
    returnToOpenYear();
}
