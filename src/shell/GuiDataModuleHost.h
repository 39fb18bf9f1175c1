#pragma once

#include "data/DataModuleHost.h"

class QWidget;

// The data module's messages in a message box, its waits under the hourglass, and the window
// that shows a table being repaired while the tables open.
class GuiDataModuleHost : public DataModuleHost
{
public:
    explicit GuiDataModuleHost(QWidget *parent = nullptr) : m_parent(parent) { }
    ~GuiDataModuleHost() override;
    void showEngineError(const QString &message) override;
    void showMessage(const QString &text) override;
    bool acceptEmptyTable(const QString &message) override;
    void beginWait() override;
    void endWait() override;
    void beginRepair(const QString &tableFile) override;
    void repairProgress(const QString &tableFile, int percent) override;
    void endRepair() override;

private:
    QWidget *dialogParent() const;

    QWidget *m_parent;
    class TDlgRepairProgress *m_repairProgress = nullptr;
};
