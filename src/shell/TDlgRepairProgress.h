#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// "Attendere prego ...": shown, not modal, while a damaged table is repaired as the tables open.
class TDlgRepairProgress : public QWidget
{
    Q_OBJECT
public:
    explicit TDlgRepairProgress(QWidget *parent = nullptr);

    // " Riparazione Tabella " + file name + "...", the bar at `percent`, and the screen updated.
    void AutoRepairProgress(const QString &tableFile, int percent);
    void setProgress(const QString &tableFile, int percent);

private:
    QProgressBar *ProgressGauge;
    QLabel *LabInfo;
};
