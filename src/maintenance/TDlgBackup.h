#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// "Salvataggio archivi" and "Ripristino archivi": one dialog for both commands, made once and
// reused. The caller closes the tables before showing it and opens them again afterwards.
class TDlgBackup : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Backup, Restore };

    explicit TDlgBackup(QWidget *parent = nullptr);

    // What a backup packs: folders followed by a file name or a mask, filled by the caller.
    QStringList FileList;
    // What a backup of the program in `applicationDir` holds: the configuration, the table
    // files the masks of the data folder catch, and the documents attached to the vouchers.
    static QStringList ledgerFileList(const QString &applicationDir);
    // The archive's name for an entity's data: "Ordavo-COMUNE-DI-PISA.001". The backup adds
    // the day to it; the restore proposes the newest archive of this kind, or of the old
    // "VIZIRI" kind.
    static QString archiveNameFor(const QString &entityName);

    void ExecuteBackup(const QString &archiveName);
    // `destinationFolder` is the data directory; the configuration file goes to the folder
    // that holds it.
    void ExecuteRestore(const QString &archiveName, const QString &destinationFolder);

    // Whether the last restore put new files in place, and among them the configuration file.
    bool restored() const { return m_restored; }
    bool configurationRestored() const { return m_configurationRestored; }
    bool running() const { return m_running; }

    void FormShow();
    void SpeedButton1Click();
    void OKBtnClick();
    void CancelBtnClick();
    void backup1Progress(const QString &file, int percent);
    void NeedDiskPrompt(int disk);
    bool volumeMissing(int disk, const QString &path);
    void RunBackup();
    void RunRestore();

    // The path an archive name stands for. Without drive letters on this system, "a:\" names
    // no folder: the name after it, like any relative name, is taken in the user's home folder.
    static QString resolveArchivePath(const QString &text);
    // A name that begins with a floppy drive letter is cut into disk-sized volumes.
    static bool isFloppyName(const QString &text);

    // Tests shrink the disks to see volumes without megabytes of data; 0 puts the real ones
    // back.
    static void setFloppyVolumeSize(qint64 bytes);
    static qint64 floppyVolumeSize();

    static constexpr qint64 kFloppyVolumeSize = 1200000;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    Mode m_mode = Mode::Backup;
    QString m_archiveName;
    QString m_destination;
    bool m_running = false;
    bool m_restored = false;
    bool m_configurationRestored = false;

    QLineEdit *txtFileName;
    QToolButton *SpeedButton1;
    QProgressBar *prog;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
};
