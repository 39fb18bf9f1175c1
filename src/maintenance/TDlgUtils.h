#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
struct RepairReport;

// "Riparazione tabelle ...": the user picks table files of the data directory and has them
// rebuilt one after the other, with a log of the results. The tables of the data module are
// closed while it is open.
class TDlgUtils : public QDialog
{
    Q_OBJECT
public:
    explicit TDlgUtils(QWidget *parent = nullptr);

    // Lists every "*.DAT" of `folder` and its subfolders and shows the dialog modally.
    void ExecuteRepair(const QString &folder);
    // The path of every matching file under `folder`: first the files of a folder, then its
    // subfolders (not those whose names begin with "."), at any depth.
    static QStringList FindFilesRecursive(const QString &folder, const QString &mask);

    // Tests put a repair of their own here; the program uses the table engine's.
    using RepairFunction
        = std::function<bool(const QString &path, const std::function<void(int)> &progress)>;
    void setRepairFunction(RepairFunction repair) { m_repair = std::move(repair); }
    static bool repairDataFile(const QString &path, const std::function<void(int)> &progress);

    void IncludeBtnClick();
    void IncAllBtnClick();
    void ExcludeBtnClick();
    void ExcAllBtnClick();
    void btnRepairClick();
    void RepairProgress(const QString &tableFile, int percent);

private:
    void fillSource();
    void updateMoveButtons();
    void appendLog(const QString &line);
    static void insertSorted(QListWidget *list, const QString &text);
    static int firstSelectedRow(QListWidget *list);
    static void selectAfterMove(QListWidget *list, int row);

    QString m_dataDir;
    RepairFunction m_repair;
    QStringList m_log;

    QListWidget *SrcList;
    QListWidget *DstList;
    QPushButton *IncludeBtn;
    QPushButton *IncAllBtn;
    QPushButton *ExcludeBtn;
    QPushButton *ExAllBtn;
    QLabel *Label1;
    QProgressBar *ProgressGauge;
    QPlainTextEdit *Logs;
    QPushButton *btnRepair;
    QPushButton *CancelBtn;
};
