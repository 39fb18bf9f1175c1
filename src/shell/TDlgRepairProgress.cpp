/*
 * Shows a small progress window while tables are repaired. The constructor stacks a label over a
 * bar running from 0 to 100. setProgress writes the table's name and the percent, and
 * AutoRepairProgress does the same and then handles pending events, so the new state is painted
 * while the repair still holds the thread.
 */
#include "shell/TDlgRepairProgress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TDlgRepairProgress::TDlgRepairProgress(QWidget *parent)
    // A window of its own with a title but no buttons in it: the repair cannot be stopped.
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("DlgRepairProgress"));
    setWindowTitle(QStringLiteral("Attendere prego ..."));
    LabInfo = new QLabel(this);
    LabInfo->setObjectName(QStringLiteral("LabInfo"));
    ProgressGauge = new QProgressBar(this);
    ProgressGauge->setObjectName(QStringLiteral("ProgressGauge"));
    ProgressGauge->setRange(0, 100);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabInfo);
    layout->addWidget(ProgressGauge);
    setMinimumWidth(380);
}

void TDlgRepairProgress::setProgress(const QString &tableFile, int percent)
{
    LabInfo->setText(QStringLiteral(" Riparazione Tabella ") + tableFile + QStringLiteral("..."));
    ProgressGauge->setValue(percent);
}

void TDlgRepairProgress::AutoRepairProgress(const QString &tableFile, int percent)
{
    setProgress(tableFile, percent);
    // Without this call, the label and bar would repaint only after the caller gets back to the
    // event loop.
    QCoreApplication::processEvents();
}
