#include "shell/GuiDataModuleHost.h"

#include "widgets/MessageBox.h"

#include <QApplication>
#include <QGuiApplication>

void GuiDataModuleHost::showEngineError(const QString &message)
{
    QApplication::restoreOverrideCursor();
    MessageBox::error(m_parent && m_parent->isVisible() ? m_parent : nullptr,
                      MessageBox::applicationCaption(), message);
}

void GuiDataModuleHost::beginWait()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void GuiDataModuleHost::endWait()
{
    QGuiApplication::restoreOverrideCursor();
}
