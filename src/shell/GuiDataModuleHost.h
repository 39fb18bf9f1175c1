#pragma once

#include "data/DataModuleHost.h"

class QWidget;

// The data module's messages in a message box, its waits under the hourglass.
class GuiDataModuleHost : public DataModuleHost
{
public:
    explicit GuiDataModuleHost(QWidget *parent = nullptr) : m_parent(parent) { }
    void showEngineError(const QString &message) override;
    void beginWait() override;
    void endWait() override;

private:
    QWidget *m_parent;
};
