// "Aggiornamento tramite Web" in the "?" menu, and the reminder offered at a start a week or more
// after the previous one.
#include "maintenance/AutoUpgrader.h"
#include "maintenance/WebUpdate.h"
#include "shell/TfrmMain.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QTimer>

void TfrmMain::wireUpdateCommands()
{
    // Both dialogs live for the whole run: what a check leaves in the update dialog (its caption,
    // its progress bar) is still there when the user opens it again.
    auto *update = new TdlgWWWUpdate(m_state.applicationDir, this);
    auto *spot = new TdlgSpotBox(this);
    wireCommand("mnuAggiornamento", [update] { update->exec(); });
    if (!m_updateReminder) {
        m_updateReminder = [this, spot, update] {
            spot->entityName = m_state.config.entityName;
            if (spot->exec() == QDialog::Accepted)
                update->exec();
        };
    }
    // After an installation the new version must start in place of this one. The usual close
    // runs first, so the configuration is saved; the new program starts only once this one has
    // agreed to end.
    QPointer<TfrmMain> self(this);
    QPointer<TdlgWWWUpdate> dialog(update);
    AutoUpgrader::setRestarter([self, dialog] {
        if (dialog)
            dialog->reject();
        QTimer::singleShot(0, qApp, [self] {
            if (self && self->close())
                QProcess::startDetached(QCoreApplication::applicationFilePath(), {},
                                        self->m_state.applicationDir);
        });
    });
}
