/*
 * Checks a server for a newer version of the program and installs it. A signed information file
 * gives the version, a message, and each program file's name with its SHA-256. Each file is
 * downloaded into a staging folder, checked against its hash, and only then moved into the install
 * folder. CheckUpdate starts a chain that then runs on network signals: infoArrived verifies and
 * parses the information file and asks the user, downloadNext and fileArrived fetch the files one
 * at a time through m_next, and install moves them in with backups. Only one reply is in flight at
 * a time, in m_reply; the deadline timer, cancel() and the size limits all end it by aborting the
 * reply, and the finished handler reads m_deadlinePassed, m_cancelling and m_tooLarge to tell why.
 * The server address, public key and restart action are file-wide, shared by every instance.
 */
#include "maintenance/AutoUpgrader.h"

#include "core/ProgramInfo.h"
#include "core/UpdateSignature.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <utility>

namespace {
// Stays empty until setUpdateServer is called; updateInfoUrl then falls back to kUpdateServer.
QUrl g_server;
QByteArray g_publicKey;
// Left empty, install ends after its message without restarting anything.
AutoUpgrader::Restarter g_restarter;

// Nothing the maker publishes comes near these; anything larger is not an update of ours, and is
// broken off as soon as it goes past them.
constexpr qint64 kMaxInfoSize = 64 * 1024;

const QString kTitle = QString::fromLatin1(ProgramInfo::kName);

bool safeFileName(const QString &name)
{
    // Only letters, digits, underscore, dot and hyphen, never a dot first, so a name holds no
    // slash, backslash or colon and cannot leave the folder it is joined to, nor name another host
    // or folder once resolved against the information file's address.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.\\-]*$"));
    return allowed.match(name).hasMatch() && name != QLatin1String("..");
}

// Parsed with the C locale whatever the user's settings, after trimming: " 3.25 " gives 3.25,
// while "v3" gives nothing.
std::optional<double> versionNumber(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}
} // namespace

// setPath replaces any path the configured server carries, so only its scheme, host and port are
// kept.
QUrl updateInfoUrl()
{
    QUrl url = g_server.isEmpty() ? QUrl(QString::fromLatin1(kUpdateServer)) : g_server;
    url.setPath(QString::fromLatin1(kUpdateInfoPath));
    return url;
}

void setUpdateServer(const QUrl &server)
{
    g_server = server;
}

// An empty key set through setUpdatePublicKey means the built-in one, decoded from hex.
QByteArray updatePublicKey()
{
    return g_publicKey.isEmpty() ? QByteArray::fromHex(kUpdatePublicKey) : g_publicKey;
}

void setUpdatePublicKey(const QByteArray &key)
{
    g_publicKey = key;
}

// Accepts the exact name "ordavo", or a non-empty part before the last dot plus a listed
// extension, compared case-sensitively: "manuale.pdf" passes, while "manuale.PDF" and
// "manuale.exe" do not.
bool isProgramFile(const QString &name)
{
    if (!safeFileName(name))
        return false;
    if (name == QLatin1String("ordavo"))
        return true;
    static const QStringList suffixes {QStringLiteral("frf"), QStringLiteral("hlp"),
                                       QStringLiteral("pdf"), QStringLiteral("html"),
                                       QStringLiteral("png")};
    const QFileInfo info(name);
    return !info.completeBaseName().isEmpty() && suffixes.contains(info.suffix());
}

// Empty when either side is not a number, so each caller decides what that means; "2.5" against
// "2.45" compares 2.5 with 2.45 and is newer.
std::optional<bool> isNewerVersion(const QString &announced, const QString &current)
{
    const auto a = versionNumber(announced);
    const auto c = versionNumber(current);
    if (!a || !c)
        return std::nullopt;
    return *a > *c;
}

// A line that is neither blank, nor a ";" or "#" comment, nor key=value with a non-empty key
// rejects the whole file, as does a bad File line or a Version that is missing or not numeric.
// Unknown keys are ignored, a repeated Version keeps the last one, and each Message adds a line.
std::optional<UpdateInfo> parseUpdateInfo(const QByteArray &text)
{
    UpdateInfo info;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Trimming also drops the carriage return that Windows line ends leave after splitting on
        // the line feed.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))
            || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return std::nullopt;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key.compare(QLatin1String("Version"), Qt::CaseInsensitive) == 0) {
            info.version = value;
        } else if (key.compare(QLatin1String("Message"), Qt::CaseInsensitive) == 0) {
            info.message << value;
        } else if (key.compare(QLatin1String("File"), Qt::CaseInsensitive) == 0) {
            // A File value must hold exactly one semicolon, as name;digest. The digest is
            // lowercased so it matches the lowercase hex that fileArrived computes.
            const QStringList parts = value.split(QLatin1Char(';'));
            if (parts.size() != 2)
                return std::nullopt;
            UpdateInfo::File file {parts.at(0).trimmed(),
                                   parts.at(1).trimmed().toLower().toLatin1()};
            static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
            if (!isProgramFile(file.name)
                || !hex.match(QString::fromLatin1(file.sha256)).hasMatch())
                return std::nullopt;
            // Named twice, the second copy would replace the first one's backup.
            for (const UpdateInfo::File &other : std::as_const(info.files))
                if (other.name.compare(file.name, Qt::CaseInsensitive) == 0)
                    return std::nullopt;
            info.files << file;
        }
    }
    // Checked only after the loop, since Version may come on any line.
    if (!versionNumber(info.version))
        return std::nullopt;
    return info;
}

// The single-shot deadline bounds each phase. On timeout it aborts the reply in flight, and the
// reply's finished signal then reaches infoArrived or fileArrived, which report m_deadlinePassed.
AutoUpgrader::AutoUpgrader(QWidget *parent)
    : QObject(parent),
      m_parent(parent),
      m_net(new QNetworkAccessManager(this)),
      m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        m_deadlinePassed = true;
        if (m_reply)
            m_reply->abort();
    });
}

// The override cursor is an application-wide stack, so a push left unmatched would keep the wait
// cursor after this object is gone.
AutoUpgrader::~AutoUpgrader()
{
    if (m_reply)
        m_reply->abort();
    if (m_waitCursor)
        QApplication::restoreOverrideCursor();
}

// Stored file-wide rather than in the instance, so it serves every AutoUpgrader.
void AutoUpgrader::setRestarter(Restarter restarter)
{
    g_restarter = std::move(restarter);
}

// AlwaysNetwork keeps a cached copy from being taken for the server's file; the transfer timeout
// ends a request on which no data moves for TimeoutMs.
QNetworkReply *AutoUpgrader::get(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(TimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    return m_net->get(request);
}

QString AutoUpgrader::stagingDir() const
{
    return InstallDir + QStringLiteral("Aggiornamento/");
}

// Ignored while a request is in flight, so a second call cannot start a parallel check. All flags
// are cleared below because the handlers read them to tell why a reply ended.
void AutoUpgrader::CheckUpdate()
{
    if (m_reply)
        return;
    if (!m_waitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursor = true;
    }
    m_info = {};
    m_downloaded.clear();
    m_cancelling = false;
    m_tooLarge = false;
    m_deadlinePassed = false;
    emit progress(0);
    m_deadline->start(DeadlineMs);
    m_reply = get(InfoFileURL);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        // Nothing is read here, so bytesAvailable is the whole body so far. Past 64 KiB the reply
        // is aborted, and infoArrived sees m_tooLarge.
        if (m_reply && m_reply->bytesAvailable() > kMaxInfoSize) {
            m_tooLarge = true;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &AutoUpgrader::infoArrived);
}

// The abort ends in the reply's finished signal, whose handler sees m_cancelling and calls
// abort().
void AutoUpgrader::cancel()
{
    if (!m_reply)
        return;
    m_cancelling = true;
    m_reply->abort();
}

// Each step checks or resets its own state, so a second call, as abort() makes after a handler,
// changes nothing. The reply is deleted later because this runs inside its own finished signal.
void AutoUpgrader::finish()
{
    m_deadline->stop();
    m_out.reset();
    m_hash.reset();
    if (m_reply) {
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    if (m_waitCursor) {
        QApplication::restoreOverrideCursor();
        m_waitCursor = false;
    }
}

// Used once files may have been staged: it also deletes the staging folder with any partial files
// in it.
void AutoUpgrader::abort()
{
    finish();
    QDir(stagingDir()).removeRecursively();
    emit aborted();
}

void AutoUpgrader::reportNetworkError(QNetworkReply *reply, bool informationFile)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto error = reply->error();
    // A server that answered, but not with the file.
    if (status >= 400 || error == QNetworkReply::ContentNotFoundError) {
        // For a program file this case says nothing here; fileArrived asks about status 400 or
        // more itself before calling.
        if (informationFile) {
            MessageBox::warning(
                m_parent, MessageBox::applicationCaption(),
                QStringLiteral("Il file che contiene le informazioni di aggiornamento "
                               "non è stato trovato sul sito del programmatore."));
        }
        return;
    }
    // No HTTP answer at all: the server was never reached (refused, unknown, silent). An answer
    // that broke off later is a lost connection.
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    // A refused connection, an unknown host, or, for the information file, no HTTP status at all
    // counts as never reached; anything else is a lost connection.
    const bool neverReached = error == QNetworkReply::ConnectionRefusedError
        || error == QNetworkReply::HostNotFoundError || (informationFile && !answered);
    if (neverReached) {
        MessageBox::warning(
            m_parent, MessageBox::applicationCaption(),
            QStringLiteral("Host %1 non raggiungibile.\n\nPer favore controllare la "
                           "connessione a Internet e\nprovare ad aggiornare questo "
                           "software più tardi.")
                .arg(reply->url().host()));
    } else {
        MessageBox::warning(
            m_parent, MessageBox::applicationCaption(),
            QStringLiteral("Connessione con il server remoto persa.\n\nPer favore "
                           "ripristina la connessione e prova ad\naggiornare questo "
                           "software più tardi."));
    }
}

// Returns true once it has told the user and finished. The caller then only calls abort(). An
// empty name marks the information file, whose oversize infoArrived reports with its own text.
bool AutoUpgrader::reportBrokenOff(const QString &file)
{
    if (m_deadlinePassed) {
        finish();
        MessageBox::warning(m_parent, MessageBox::applicationCaption(),
                            QStringLiteral("L'aggiornamento non si è concluso nel tempo massimo "
                                           "previsto ed è stato interrotto.\n\nNessun file è stato "
                                           "modificato."));
        return true;
    }
    if (m_tooLarge && !file.isEmpty()) {
        finish();
        MessageBox::warning(
            m_parent, MessageBox::applicationCaption(),
            QStringLiteral("Il file %1 è più grande di qualsiasi file del programma.\n\n"
                           "L'aggiornamento è stato interrotto: nessun file è stato "
                           "modificato.")
                .arg(file));
        return true;
    }
    return false;
}

void AutoUpgrader::infoArrived()
{
    QNetworkReply *reply = m_reply;
    // Cancel and deadline are checked before the reply's error, because both leave the reply with
    // an abort error that would otherwise be reported as a network failure.
    if (m_cancelling) {
        abort();
        return;
    }
    if (reportBrokenOff(QString())) {
        abort();
        return;
    }
    // An oversize body also ends with the abort's error; it is let through here so that the
    // oversize message below is shown instead.
    if (reply->error() != QNetworkReply::NoError && !m_tooLarge) {
        reportNetworkError(reply, true);
        abort();
        return;
    }
    // Reading one byte past the limit catches a longer body without reading it all: 65,537 bytes
    // or more is too large.
    const QByteArray body = m_tooLarge ? QByteArray() : reply->read(kMaxInfoSize + 1);
    const bool tooLarge = m_tooLarge || body.size() > kMaxInfoSize;
    // The reply and wait cursor are released before any dialog. The early exits below emit aborted
    // directly, since nothing has been staged in this run.
    finish();
    if (tooLarge) {
        MessageBox::warning(m_parent, MessageBox::applicationCaption(),
                            QStringLiteral("Il file che contiene le informazioni di aggiornamento "
                                           "sul sito del programmatore non è leggibile."));
        emit aborted();
        return;
    }
    // Nothing of the file is read before its signature is known to be the maker's: whoever sits
    // between the office and the server could otherwise announce a program of their own.
    const std::optional<QByteArray> content = UpdateSignature::verified(body, updatePublicKey());
    if (!content) {
        MessageBox::warning(m_parent, MessageBox::applicationCaption(),
                            QStringLiteral("Il file che contiene le informazioni di aggiornamento "
                                           "non porta la firma del programmatore.\n\n"
                                           "L'aggiornamento non è stato eseguito."));
        emit aborted();
        return;
    }
    const std::optional<UpdateInfo> info = parseUpdateInfo(*content);
    if (!info) {
        MessageBox::warning(m_parent, MessageBox::applicationCaption(),
                            QStringLiteral("Il file che contiene le informazioni di aggiornamento "
                                           "sul sito del programmatore non è leggibile."));
        emit aborted();
        return;
    }
    m_info = *info;
    // A current version that is not a number counts as not newer, so no install starts.
    if (!isNewerVersion(m_info.version, VersionDate).value_or(false)) {
        emit progress(100);
        MessageBox::information(
            m_parent, MessageBox::applicationCaption(),
            QStringLiteral("Nessuna nuova versione trovata. Attualmente stai\n"
                           "usando la versione più recente di questo programma."));
        emit noUpdateAvailable();
        return;
    }
    if (m_info.files.isEmpty()) {
        MessageBox::warning(m_parent, MessageBox::applicationCaption(),
                            QStringLiteral("L'aggiornamento annunciato non contiene alcun file.\n\n"
                                           "Il programma è rimasto alla versione precedente."));
        emit aborted();
        return;
    }
    QString text = QStringLiteral("Una nuova versione di %1 è stata rilasciata.\n").arg(kTitle);
    text += m_info.message.join(QLatin1Char('\n'));
    text += QStringLiteral("\nVuoi aggiornare la tua versione con la più recente?");
    if (MessageBox::question(m_parent, MessageBox::applicationCaption(), text, QMessageBox::Yes)
        != QMessageBox::Yes) {
        emit aborted();
        return;
    }
    QDir(stagingDir()).removeRecursively();
    if (!QDir().mkpath(stagingDir())) {
        MessageBox::error(m_parent, MessageBox::applicationCaption(),
                          QStringLiteral("Impossibile creare la cartella %1.")
                              .arg(QDir::toNativeSeparators(stagingDir())));
        emit aborted();
        return;
    }
    // finish() dropped the cursor before the dialogs, so it is pushed again for the downloads.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_waitCursor = true;
    m_next = 0;
    // The user's time with the question does not count: the downloads get the whole deadline.
    m_deadline->start(DeadlineMs);
    downloadNext();
}

// Fetches m_info.files[m_next]. fileArrived advances m_next and calls back here, and past the last
// file install() runs.
void AutoUpgrader::downloadNext()
{
    if (m_next >= m_info.files.size()) {
        install();
        return;
    }
    // The name replaces the last path segment of the information file's address:
    // ".../upd/info.txt" with "manuale.pdf" gives ".../upd/manuale.pdf".
    const QUrl url = InfoFileURL.resolved(QUrl(m_info.files.at(m_next).name));
    // Written to the staging folder and hashed as it arrives: never the whole file in memory.
    m_out = std::make_unique<QFile>(stagingDir() + m_info.files.at(m_next).name);
    m_hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    m_received = 0;
    m_tooLarge = false;
    // A file that cannot be opened does not stop the download; fileArrived reports the write
    // failure only after the hash check.
    m_writeFailed = !m_out->open(QIODevice::WriteOnly | QIODevice::Truncate);
    m_reply = get(url);
    const int count = int(m_info.files.size());
    const int index = m_next;
    connect(m_reply, &QNetworkReply::downloadProgress, this,
            [this, count, index](qint64 got, qint64 total) {
                const double part = total > 0 ? double(got) / double(total) : 0.0;
                // Overall percent across all files: with 4 files and the second one half done, (1
                // + 0.5) × 100 / 4 = 37.5, shown as 37. An unknown total counts as nothing of that
                // file.
                emit progress(int((index + qBound(0.0, part, 1.0)) * 100.0 / count));
            });
    connect(m_reply, &QNetworkReply::readyRead, this, &AutoUpgrader::storeArrived);
    connect(m_reply, &QNetworkReply::finished, this, &AutoUpgrader::fileArrived);
}

void AutoUpgrader::storeArrived()
{
    if (!m_reply || !m_out || m_tooLarge)
        return;
    const QByteArray data = m_reply->readAll();
    m_received += data.size();
    // Counted before hashing, so the chunk that passes MaxFileBytes is neither hashed nor written;
    // the abort then reaches fileArrived with m_tooLarge set.
    if (m_received > MaxFileBytes) {
        m_tooLarge = true;
        m_reply->abort();
        return;
    }
    m_hash->addData(data);
    if (!m_writeFailed && m_out->write(data) != data.size())
        m_writeFailed = true;
}

void AutoUpgrader::fileArrived()
{
    QNetworkReply *reply = m_reply;
    if (m_cancelling) {
        abort();
        return;
    }
    const UpdateInfo::File &file = m_info.files.at(m_next);
    if (reportBrokenOff(file.name)) {
        abort();
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // With status 400 or more the user may skip the file. The run goes on without it, and
        // install() stops only if every file was skipped.
        if (status >= 400) {
            finish();
            const auto answer = MessageBox::question(
                m_parent, MessageBox::applicationCaption(),
                QStringLiteral("File %1 non presente o inaccessibile.\n\nVuoi provare a saltare "
                               "questo file e continuare l' aggiornamento?")
                    .arg(file.name));
            if (answer != QMessageBox::Yes) {
                abort();
                return;
            }
            // finish() closed the partial file and released the reply, so that file can be removed
            // here; the cursor is pushed again and the deadline starts over for the remaining
            // files.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_waitCursor = true;
            QFile::remove(stagingDir() + file.name);
            m_deadline->start(DeadlineMs);
            ++m_next;
            downloadNext();
            return;
        }
        reportNetworkError(reply, false);
        abort();
        return;
    }
    // Takes any bytes still buffered in the reply when finished fired, before the hash is closed.
    storeArrived();
    m_reply->deleteLater();
    m_reply = nullptr;
    const QByteArray hash = m_hash->result().toHex();
    const bool written = !m_writeFailed && m_out->flush();
    const QString outName = m_out->fileName();
    m_out.reset();
    m_hash.reset();
    // A file cut short or altered on the way must never reach the program's folder.
    if (hash != file.sha256) {
        MessageBox::warning(m_parent, MessageBox::applicationCaption(),
                            QStringLiteral("Il file %1 non è arrivato integro.\n\nL'aggiornamento "
                                           "è stato interrotto: nessun file è stato modificato.")
                                .arg(file.name));
        abort();
        return;
    }
    if (!written) {
        MessageBox::error(m_parent, MessageBox::applicationCaption(),
                          QStringLiteral("Impossibile scrivere il file %1.")
                              .arg(QDir::toNativeSeparators(outName)));
        abort();
        return;
    }
    // Only files that arrived whole are listed, and install() moves only these.
    m_downloaded << m_next;
    ++m_next;
    downloadNext();
}

void AutoUpgrader::install()
{
    // Each old file is kept beside the new one until every file is in place, so that a failure
    // half way puts the previous version back whole.
    if (m_downloaded.isEmpty() && !m_info.files.isEmpty()) {
        finish();
        MessageBox::warning(m_parent, MessageBox::applicationCaption(),
                            QStringLiteral("Nessun file dell'aggiornamento è stato scaricato.\n\n"
                                           "Il programma è rimasto alla versione precedente."));
        abort();
        return;
    }
    QStringList replaced; // targets whose old copy is in ".old"
    QStringList added; // targets that did not exist before
    bool ok = true;
    QString failed;
    for (int index : std::as_const(m_downloaded)) {
        const QString name = m_info.files.at(index).name;
        const QString target = InstallDir + name;
        const QString backup = target + QStringLiteral(".old");
        const QString staged = stagingDir() + name;
        const bool existed = QFileInfo::exists(target);
        if (existed) {
            // QFile::rename does not overwrite an existing file. So a stale backup is removed, and
            // the target is moved aside before the staged file takes its name.
            QFile::remove(backup);
            // The old file's permissions, including any execute bit, carry over to the new one.
            QFile(staged).setPermissions(QFile(target).permissions());
            if (!QFile::rename(target, backup)) {
                ok = false;
                failed = name;
                break;
            }
            replaced << target;
        }
        if (!QFile::rename(staged, target)) {
            ok = false;
            failed = name;
            // This file's own backup is restored at once and dropped from replaced, so the
            // rollback below handles only files whose new copy is in place.
            if (existed) {
                QFile::rename(backup, target);
                replaced.removeLast();
            }
            break;
        }
        if (!existed)
            added << target;
    }
    // Rollback: added files are removed and replaced ones get their .old copy back, leaving the
    // folder as it was before the loop.
    if (!ok) {
        for (const QString &target : std::as_const(added))
            QFile::remove(target);
        for (const QString &target : std::as_const(replaced)) {
            QFile::remove(target);
            QFile::rename(target + QStringLiteral(".old"), target);
        }
        MessageBox::error(m_parent, MessageBox::applicationCaption(),
                          QStringLiteral("Impossibile installare il file %1.\n\nIl programma è "
                                         "rimasto alla versione precedente.")
                              .arg(failed));
        abort();
        return;
    }
    // Backups are deleted only once every downloaded file is in place.
    for (const QString &target : std::as_const(replaced))
        QFile::remove(target + QStringLiteral(".old"));
    QDir(stagingDir()).removeRecursively();
    finish();
    emit progress(100);
    emit updated();
    MessageBox::information(m_parent, MessageBox::applicationCaption(),
                            QStringLiteral("Aggiornamento alla versione %1 completato.\n"
                                           "Il programma verrà ora riavviato.")
                                .arg(m_info.version));
    if (g_restarter)
        g_restarter();
}
