#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
#include <QNetworkReply>
class QWidget;

// The maker's web server and the update information file on it. Tests point the check at a
// server of their own through setUpdateServer; the program has no other way to change it.
inline constexpr char kUpdateServer[] = "http://www.ordavo.it";
inline constexpr char kUpdateInfoPath[] = "/Update/SwDownload/Ordavo/release.inf";
QUrl updateInfoUrl();
void setUpdateServer(const QUrl &server); // an empty URL puts the maker's back

// What the update information file announces. The file is plain text, one "key=value" a line:
//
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
// without its checksum, or a file name that would leave the program's folder.
std::optional<UpdateInfo> parseUpdateInfo(const QByteArray &text);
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
    QNetworkReply *get(const QUrl &url);
    QString stagingDir() const;

    QWidget *m_parent;
    QNetworkAccessManager *m_net;
    QPointer<QNetworkReply> m_reply;
    UpdateInfo m_info;
    int m_next = 0;
    QList<int> m_downloaded; // indexes into m_info.files, in the staging folder and checked
    bool m_waitCursor = false;
    bool m_cancelling = false;
};
