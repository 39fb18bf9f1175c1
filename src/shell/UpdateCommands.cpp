// "Aggiornamento tramite Web" in the "?" menu, and the reminder offered at a start a week or more
// after the previous one.
#include "maintenance/AutoUpgrader.h"
#include "maintenance/WebUpdate.h"
#include "shell/TfrmMain.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QTimer>

void TfrmMain::wireUpdateCommands()
{
    // A program installed by a package cannot replace its own files: the system's package
    // manager updates it, and the reminder would only offer what cannot be done.
    if (m_state.installed) {
        wireCommand("mnuAggiornamento", [this] {
            MessageBox::message(
                this,
                QStringLiteral("Il programma è installato come pacchetto del sistema: "
                               "per aggiornarlo usare il gestore dei pacchetti "
                               "(ad esempio \"apt upgrade\")."));
        });
        m_updateReminder = {};
        return;
    }
    // Both dialogs live for the whole run: what a check leaves in the update dialog (its caption,
    // its progress bar) is still there when the user opens it again.
    auto *update = new TdlgWWWUpdate(m_state.programFiles(), this);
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
            if (!self || !self->close())
                return;
            // The new program keeps the data folder this one was told.
            QStringList arguments;
            if (!self->m_state.dataArgument.isEmpty())
                arguments << QStringLiteral("--dati") << self->m_state.dataArgument;
            QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments,
                                    self->m_state.programFiles());
        });
    });
}
