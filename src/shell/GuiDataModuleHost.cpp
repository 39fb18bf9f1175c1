/*
 * Implements the data module's host callbacks with Qt widgets. Dialogs hang on the given parent
 * only while it is visible, and are top-level before that. Error and empty-table prompts first
 * take back one override cursor, so the box is not shown under the hourglass. One repair window
 * exists at a time: beginRepair replaces any earlier one, repairProgress updates it only if it
 * exists, and endRepair or the destructor deletes it.
 */
#include "shell/GuiDataModuleHost.h"

#include "shell/TDlgRepairProgress.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QGuiApplication>

GuiDataModuleHost::~GuiDataModuleHost()
{
    delete m_repairProgress;
}

QWidget *GuiDataModuleHost::dialogParent() const
{
    // A hidden or missing parent gives nullptr, so the box or window opens on its own.
    return m_parent && m_parent->isVisible() ? m_parent : nullptr;
}

void GuiDataModuleHost::showEngineError(const QString &message)
{
    // restoreOverrideCursor takes one level off Qt's cursor stack.
    QApplication::restoreOverrideCursor();
    MessageBox::error(dialogParent(), MessageBox::applicationCaption(), message);
}

void GuiDataModuleHost::showMessage(const QString &text)
{
    MessageBox::message(dialogParent(), text);
}

bool GuiDataModuleHost::acceptEmptyTable(const QString &message)
{
    QApplication::restoreOverrideCursor();
    // No is the default: an empty table is the one answer that cannot be taken back once the
    // user has typed into it, while a restore of the backup still can be done.
    return MessageBox::show(
               dialogParent(), MessageBox::applicationCaption(),
               message
                   + QStringLiteral("\n\nSe esiste una copia di sicurezza rispondere No e "
                                    "utilizzare il menu Utilità e la funzione "
                                    "Ripristino Archivi: fino ad allora la tabella "
                                    "resta chiusa.\n\n"
                                    "Creare ora la tabella vuota?"),
               QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

void GuiDataModuleHost::beginWait()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void GuiDataModuleHost::endWait()
{
    QGuiApplication::restoreOverrideCursor();
}

void GuiDataModuleHost::beginRepair(const QString &tableFile)
{
    // A second beginRepair without endRepair drops the earlier window first.
    delete m_repairProgress;
    m_repairProgress = new TDlgRepairProgress(dialogParent());
    m_repairProgress->setProgress(tableFile, 0);
    m_repairProgress->show();
    // Lets the new window show before control goes back to the repair, which does not return to
    // the event loop while it runs.
    QCoreApplication::processEvents();
}

void GuiDataModuleHost::repairProgress(const QString &tableFile, int percent)
{
    if (m_repairProgress)
        m_repairProgress->AutoRepairProgress(tableFile, percent);
}

void GuiDataModuleHost::endRepair()
{
    // Nulled so that later progress calls and the destructor find no window.
    delete m_repairProgress;
    m_repairProgress = nullptr;
}
