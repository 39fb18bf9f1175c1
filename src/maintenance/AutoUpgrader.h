#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
#include <QNetworkReply>
class QWidget;

// The maker's web server and the update information file on it. Tests point the check at a
// server of their own through setUpdateServer; the program has no other way to change it.
inline constexpr char kUpdateServer[] = "https://www.ordavo.it";
inline constexpr char kUpdateInfoPath[] = "/Update/SwDownload/Ordavo/release.inf";
QUrl updateInfoUrl();
void setUpdateServer(const QUrl &server); // an empty URL puts the maker's back

// The maker's public key (Ed25519, hexadecimal): the information file must carry a signature
// made with its secret half (doc/aggiornamenti.md), or nothing of it is believed. Tests sign
// with a key pair of their own through setUpdatePublicKey.
inline constexpr char kUpdatePublicKey[]
    = "c2b219d80524f4b84599eae1e5e9e51acdd87f067bbddbc84c82c120ae1c70c5";
QByteArray updatePublicKey();
void setUpdatePublicKey(const QByteArray &key); // empty puts the maker's back

// What the update information file announces. The file is plain text, one "key=value" a line,
// after the line of its signature:
//
//     Signature=<base64>
//     Version=13.10
//     Message=Nuovo esercizio finanziario 2018.     (repeatable, one line of the message each)
//     File=ordavo;<sha-256 of the file in hexadecimal>  (repeatable, relative to the same folder)
//
// Blank lines and lines starting with ';' or '#' are ignored.
struct UpdateInfo
{
    QString version;
    QStringList message;
    struct File
    {
        QString name;
        QByteArray sha256; // lower-case hexadecimal
    };
    QList<File> files;
};
// Nothing when the text is not a usable information file: no version that is a number, a file
// without its checksum, a file named twice, or a name that is not one of the program's own
// files (isProgramFile).
std::optional<UpdateInfo> parseUpdateInfo(const QByteArray &text);
// The files an update may replace in the program's folder: the program itself, its document
// templates, its manual and terms of use. Never the data folder, the configuration, a table, or
// anything in another folder.
bool isProgramFile(const QString &name);
// Versions compared by number: "13.10" is lower than "13.9". Nothing when either is no number.
std::optional<bool> isNewerVersion(const QString &announced, const QString &current);

// Looks for a newer version on the web server, downloads it and installs it. Everything runs in
// the background on the event loop; the component reports through its signals and shows its own
// messages. Files are first downloaded into a staging folder and checked against the checksums of
// the information file: the program's folder is touched only when every file arrived whole.
class AutoUpgrader : public QObject
{
    Q_OBJECT
public:
    enum class Comparison { ByNumber };

    explicit AutoUpgrader(QWidget *parent);
    ~AutoUpgrader() override;

    QUrl InfoFileURL;
    Comparison VersionControl = Comparison::ByNumber;
    QString VersionDate; // the current version
    // Where the downloaded files are installed (with the trailing separator).
    QString InstallDir;
    // How long the server may stay silent before the transfer counts as lost.
    int TimeoutMs = 30000;
    // How long the check, and then the download of the files, may take in all: a server that
    // keeps sending slowly never falls silent.
    int DeadlineMs = 10 * 60 * 1000;
    // The largest file an update may bring: the program itself is a few megabytes.
    qint64 MaxFileBytes = 128LL * 1024 * 1024;

    // Starts the check and returns at once. A check already running is left to finish.
    void CheckUpdate();
    bool isBusy() const { return m_reply != nullptr; }
    // Breaks off a running check or download without a message; nothing gets installed.
    void cancel();

    // What happens after a successful installation: the program restarts itself. Tests record it.
    using Restarter = std::function<void()>;
    static void setRestarter(Restarter restarter);

signals:
    void progress(int percent);
    void aborted();
    void noUpdateAvailable();
    void updated();

private:
    void infoArrived();
    void downloadNext();
    void fileArrived();
    void install();
    void finish();
    void abort();
    void reportNetworkError(QNetworkReply *reply, bool informationFile);
    bool reportBrokenOff(const QString &file);
    QNetworkReply *get(const QUrl &url);
    QString stagingDir() const;
    void storeArrived();

    QWidget *m_parent;
    QNetworkAccessManager *m_net;
    QPointer<QNetworkReply> m_reply;
    UpdateInfo m_info;
    int m_next = 0;
    QList<int> m_downloaded; // indexes into m_info.files, in the staging folder and checked
    bool m_waitCursor = false;
    bool m_cancelling = false;
    bool m_tooLarge = false; // the answer went past its bound and was broken off
    bool m_deadlinePassed = false;
    class QTimer *m_deadline;
    // The file being downloaded, written and hashed as it arrives.
    std::unique_ptr<class QFile> m_out;
    std::unique_ptr<class QCryptographicHash> m_hash;
    qint64 m_received = 0;
    bool m_writeFailed = false;
};
