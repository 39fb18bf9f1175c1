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
    return m_parent && m_parent->isVisible() ? m_parent : nullptr;
}

void GuiDataModuleHost::showEngineError(const QString &message)
{
    QApplication::restoreOverrideCursor();
    MessageBox::error(dialogParent(), MessageBox::applicationCaption(), message);
}

void GuiDataModuleHost::showMessage(const QString &text)
{
    MessageBox::message(dialogParent(), text);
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
    delete m_repairProgress;
    m_repairProgress = new TDlgRepairProgress(dialogParent());
    m_repairProgress->setProgress(tableFile, 0);
    m_repairProgress->show();
    QCoreApplication::processEvents();
}

void GuiDataModuleHost::repairProgress(const QString &tableFile, int percent)
{
    if (m_repairProgress)
        m_repairProgress->AutoRepairProgress(tableFile, percent);
}

void GuiDataModuleHost::endRepair()
{
    delete m_repairProgress;
    m_repairProgress = nullptr;
}
