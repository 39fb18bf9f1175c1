/*
 * Runs backup and restore in one dialog. `ExecuteBackup` or `ExecuteRestore` stores the mode and
 * the proposed name and then runs the dialog modally. `FormShow` refills the name and the captions
 * each time the dialog appears, and OK runs `RunBackup` or `RunRestore` under `CommandGuard`.
 * While a run is active the dialog refuses to close. A backup packs the `FileList` member into one
 * file, or into volumes when the name starts with drive A or B. A restore unpacks into a temporary
 * folder beside the data directory, lets `RestoreInstall` verify the tables and their journal, and
 * only then installs them; the result is left in `m_restored` and `m_configurationRestored`.
 * Progress and disk requests come back from `BackupArchive` through hooks.
 */
#include "maintenance/TDlgBackup.h"

#include "core/Clock.h"
#include "maintenance/BackupArchive.h"
#include "maintenance/RestoreInstall.h"
#include "widgets/Choosers.h"
#include "widgets/CommandGuard.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Holds one volume size for the whole process, shared by every dialog. Zero means no override, and
// `floppyVolumeSize` then returns `kFloppyVolumeSize`.
qint64 &volumeSizeOverride()
{
    static qint64 size = 0;
    return size;
}

// The hourglass from here to the end of the scope, also when the work ends by an exception.
class Hourglass
{
public:
    Hourglass() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { restore(); }
    // `restore` may be called early, before a message box, and then again by the destructor.
    // `m_on` makes the second call do nothing, so each override is popped exactly once.
    void restore()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = true;
};

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// What the dialog proposes. Offices no longer have floppy disks: a backup goes to the user's
// documents with the day in its name, and a restore starts from the newest such backup. Without
// one, the traditional name on drive A (still understood when typed) is proposed.
QString proposedArchive(TDlgBackup::Mode mode, const QString &archiveName)
{
    // For "Name.001", `completeBaseName` gives "Name" (everything before the last dot) and
    // `suffix` gives "001".
    const QFileInfo name(archiveName);
    const QString stem = name.completeBaseName();
    const QString suffix = name.suffix();
    const QDir documents(documentsFolder());
    // A backup is proposed in the documents folder as stem-yyyy-MM-dd.suffix, using today's date
    // from `Clock`.
    if (mode == TDlgBackup::Mode::Backup)
        return documents.filePath(
            QStringLiteral("%1-%2.%3")
                .arg(stem, Clock::instance().today().toString(QStringLiteral("yyyy-MM-dd")),
                     suffix));
    // Archives made under the earlier name are still found.
    const QFileInfoList made
        = documents.entryInfoList({stem + QStringLiteral("*.") + suffix,
                                   QStringLiteral("Ordavo*.001"), QStringLiteral("VIZIRI*.001")},
                                  QDir::Files, QDir::Time);
    // `QDir::Time` sorts newest first, so the first match is the most recently modified archive.
    // The drive-A fallback works off Windows as well, because `resolveArchivePath` drops the drive
    // prefix there.
    return made.isEmpty() ? QStringLiteral("a:\\") + archiveName : made.first().filePath();
}

// This is the prefix of every name that `archiveNameFor` builds.
const QString kArchiveStem = QStringLiteral("Ordavo");

QString keptFolderText(const QString &folder)
{
    // With nothing kept, the success message gets no dangling heading.
    if (folder.isEmpty())
        return QString();
    return QStringLiteral("\n\nI file sostituiti sono conservati nella cartella\n")
        + QDir::toNativeSeparators(folder);
}

// The documents a restore left out, at most a page of them.
QString leftOutText(const QStringList &names)
{
    if (names.isEmpty())
        return QString();
    // With 13 names, the first 10 are listed and then "... e altri 3".
    constexpr int kShown = 10;
    QStringList shown;
    for (const QString &name : names.mid(0, kShown))
        shown << QDir::toNativeSeparators(name);
    if (names.size() > kShown)
        shown << QStringLiteral("... e altri %1").arg(names.size() - kShown);
    return QStringLiteral("\n\nNon sono stati ripristinati questi file dei documenti allegati, "
                          "che nessun elenco SHA256SUMS riporta:\n")
        + shown.join(QLatin1Char('\n'));
}

bool samePath(const QString &a, const QString &b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    // Canonical paths resolve links and "." or "..", but they exist only for files that exist. A
    // new archive usually does not exist yet, so the fallback compares cleaned absolute paths.
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}
} // namespace

TDlgBackup::TDlgBackup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgBackup"));
    txtFileName = new QLineEdit(this);
    txtFileName->setObjectName(QStringLiteral("txtFileName"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setToolTip(QStringLiteral("Sfoglia"));
    prog = new QProgressBar(this);
    prog->setObjectName(QStringLiteral("prog"));
    // The bar is in percent, matching what the progress hook passes.
    prog->setRange(0, 100);
    OKBtn = new QPushButton(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Chiudi"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Without auto-default, Enter keeps going to OK while the focus is on Cancel.
    CancelBtn->setAutoDefault(false);

    auto *name = new QHBoxLayout;
    name->addWidget(txtFileName, 1);
    name->addWidget(SpeedButton1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("File di backup:"), this));
    layout->addLayout(name);
    layout->addWidget(prog);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(480, 160);

    connect(SpeedButton1, &QToolButton::clicked, this, &TDlgBackup::SpeedButton1Click);
    connect(OKBtn, &QPushButton::clicked, this, &TDlgBackup::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TDlgBackup::CancelBtnClick);
}

void TDlgBackup::setFloppyVolumeSize(qint64 bytes)
{
    // Zero or a negative size removes the override, since `floppyVolumeSize` honours only positive
    // values.
    volumeSizeOverride() = bytes;
}

qint64 TDlgBackup::floppyVolumeSize()
{
    return volumeSizeOverride() > 0 ? volumeSizeOverride() : kFloppyVolumeSize;
}

QString TDlgBackup::resolveArchivePath(const QString &text)
{
    // Backslashes become slashes, so a name typed the Windows way also works elsewhere.
    QString path = text.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
#ifndef Q_OS_WIN
    // Off Windows a drive prefix is dropped together with the slashes after it. For example,
    // "a:\x.001" becomes "x.001", which the relative-path step below then puts in the home folder.
    if (path.size() >= 2 && path.at(0).isLetter() && path.at(1) == QLatin1Char(':')) {
        path.remove(0, 2);
        while (path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
    }
#endif
    // An empty result tells the callers that no name was given.
    if (path.isEmpty())
        return QString();
    if (QDir::isRelativePath(path))
        path = QDir::home().filePath(path);
    return QDir::cleanPath(path);
}

bool TDlgBackup::isFloppyName(const QString &text)
{
    // Only the first character of the text as typed is looked at, with no trimming.
    return !text.isEmpty() && QStringLiteral("ABab").contains(text.at(0));
}

QString TDlgBackup::archiveNameFor(const QString &entityName)
{
    // Only letters and digits of the name, accents taken off, so that the file can be copied
    // to any disk and read on any system.
    QString plain;
    // NFD splits an accented letter into its base letter and a combining mark, and the mark is
    // skipped, so "è" becomes "e". Every other character that is not an ASCII letter or digit
    // becomes '-'.
    for (const QChar c : entityName.normalized(QString::NormalizationForm_D)) {
        if (c.isMark())
            continue;
        plain += c.unicode() < 128 && c.isLetterOrNumber() ? c : QLatin1Char('-');
    }
    // `SkipEmptyParts` merges runs of dashes. For example, "Comune di Città" gives the words
    // "Comune", "di" and "Citta", and the name kArchiveStem-Comune-di-Citta.001.
    QStringList words = plain.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    QString name = kArchiveStem;
    for (const QString &word : std::as_const(words)) {
        // Whole words are appended while the name stays within 48 characters. The first word that
        // does not fit ends the loop, and later, shorter words are not tried.
        if (name.size() + 1 + word.size() > 48)
            break;
        name += QLatin1Char('-') + word;
    }
    return name + QStringLiteral(".001");
}

void TDlgBackup::ExecuteBackup(const QString &archiveName)
{
    // The mode and the name must be stored before `exec()`, because `FormShow` reads them when the
    // dialog appears.
    m_mode = Mode::Backup;
    m_archiveName = archiveName;
    exec();
}

QStringList TDlgBackup::ledgerFileList(const QString &app)
{
    // `app` is joined without a separator, so it must end with one.
    return {app + QStringLiteral("ENTE.INI"), app + QStringLiteral("DATI/*.DAT"),
            app + QStringLiteral("DATI/*.IDX"), app + QStringLiteral("DATI/*.BLB"),
            app + QStringLiteral("DATI/Allegati/**")};
}

void TDlgBackup::ExecuteRestore(const QString &archiveName, const QString &destinationFolder)
{
    m_mode = Mode::Restore;
    m_archiveName = archiveName;
    m_destination = destinationFolder;
    // Both results are reset, so the caller reads only what this showing did.
    m_restored = false;
    m_configurationRestored = false;
    exec();
}

void TDlgBackup::showEvent(QShowEvent *event)
{
    // This runs on every showing, so a reused dialog proposes its name again and starts with a
    // hidden, empty progress bar.
    FormShow();
    QDialog::showEvent(event);
}

void TDlgBackup::FormShow()
{
    prog->hide();
    prog->setValue(0);
    CancelBtn->setText(QStringLiteral("&Chiudi"));
    txtFileName->setText(QDir::toNativeSeparators(proposedArchive(m_mode, m_archiveName)));
    if (m_mode == Mode::Restore) {
        setWindowTitle(QStringLiteral("Ripristino archivi"));
        OKBtn->setText(QStringLiteral("&Ripristino"));
    } else {
        setWindowTitle(QStringLiteral("Salvataggio archivi"));
        OKBtn->setText(QStringLiteral("&Salvataggio"));
    }
}

void TDlgBackup::SpeedButton1Click()
{
    Choosers::FileRequest request;
    // A restore opens an existing file; a backup names one that may not exist yet.
    request.kind
        = m_mode == Mode::Restore ? Choosers::FileRequest::Open : Choosers::FileRequest::Save;
    request.caption = windowTitle();
    // The resolved path is proposed, so off Windows a drive-A name points into the home folder.
    request.proposed = resolveArchivePath(txtFileName->text());
    request.filters = QStringLiteral("File di Backup (*)");
    // A backup names a file that may not exist yet; the overwrite question is ours.
    request.confirmOverwrite = false;
    const QString chosen = Choosers::chooseFile(this, request);
    if (!chosen.isEmpty())
        txtFileName->setText(QDir::toNativeSeparators(chosen));
}

void TDlgBackup::OKBtnClick()
{
    // `backup1Progress` processes events in the middle of a run. `m_running` stops Cancel, Esc and
    // the close button from ending the dialog meanwhile, and the disabled OK button stops a second
    // run from starting inside the first.
    m_running = true;
    OKBtn->setEnabled(false);
    prog->setValue(0);
    prog->show();
    // The runs tell their own failures; anything else they throw is told here, and the dialog
    // stays usable either way.
    CommandGuard::run(this, [this] {
        if (m_mode == Mode::Restore)
            RunRestore();
        else
            RunBackup();
    });
    // The progress bar and the OK button come back however the run ended.
    prog->hide();
    m_running = false;
    OKBtn->setEnabled(true);
}

void TDlgBackup::CancelBtnClick()
{
    if (!m_running)
        QDialog::reject();
}

void TDlgBackup::reject()
{
    // Esc and the window's close button must not leave a run half done either.
    if (!m_running)
        QDialog::reject();
}

void TDlgBackup::backup1Progress(const QString &, int percent)
{
    prog->setValue(percent);
    // `pack` and `unpack` work synchronously on this thread. Processing events here repaints the
    // bar and keeps the window responsive, which is also why closing has to be blocked.
    QCoreApplication::processEvents();
}

void TDlgBackup::NeedDiskPrompt(int disk)
{
    // The prompt comes in the middle of the work: the user must see a pointer to press OK with.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    MessageBox::message(this, QStringLiteral("Inserire il disco n. ") + QString::number(disk));
    QGuiApplication::restoreOverrideCursor();
}

bool TDlgBackup::volumeMissing(int disk, const QString &path)
{
    // The disk prompt has only OK: without this way out a missing disk would be asked for
    // for ever.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    const auto answer = MessageBox::show(
        this, windowTitle(),
        QStringLiteral("Il disco inserito non contiene il volume n. %1 dell'archivio (%2).\n"
                       "Inserire il disco giusto e premere Riprova, oppure Annulla per "
                       "interrompere il ripristino.")
            .arg(disk)
            .arg(QFileInfo(path).fileName()),
        QMessageBox::Warning, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Cancel);
    // Only Retry continues; Cancel, or closing the box, returns false.
    if (answer != QMessageBox::Retry)
        return false;
    // After Retry the usual disk prompt follows, so the user confirms the disk is in before it is
    // read again.
    NeedDiskPrompt(disk);
    return true;
}

void TDlgBackup::RunBackup()
{
    // The name as typed decides drive A or B; the resolved path is the file that is written.
    const QString name = txtFileName->text();
    const QString path = resolveArchivePath(name);
    if (path.isEmpty()) {
        MessageBox::message(this, QStringLiteral("Indicare il nome del file di backup."));
        return;
    }
    // The overwrite question is asked here, because the chooser was told not to ask it.
    if (QFileInfo::exists(path)
        && MessageBox::question(
               this, QStringLiteral("ATTENZIONE"),
               QStringLiteral(
                   "Attenzione il file selezionato già eseiste.\nSovrascrivere il file?"))
            != QMessageBox::Yes)
        return;

    // The volume size stays 0 unless the name starts with A or B.
    qint64 volumeSize = 0;
    BackupArchive::Hooks hooks;
    hooks.progress = [this](const QString &file, int percent) { backup1Progress(file, percent); };
    if (isFloppyName(name)) {
        volumeSize = floppyVolumeSize();
        hooks.needDisk = [this](int disk) { NeedDiskPrompt(disk); };
        if (MessageBox::question(
                this, QStringLiteral("Salvataggio archivi"),
                QStringLiteral("Attenzione assicurarsi che il dischetto(i) sia formattato.\n"
                               "Inserire un dischetto nel drive A.\nContinuare?"))
            != QMessageBox::Yes)
            return;
    }

    // An archive written over one of the files it packs would destroy that file.
    for (const QString &file : BackupArchive::expandFileList(FileList)) {
        // Each file the pattern list expands to is compared with the archive's path.
        if (samePath(file, path)) {
            MessageBox::message(
                this,
                QStringLiteral("Il file di backup non può sostituire uno dei file da salvare.\n"
                               "Scegliere un altro nome o un'altra cartella."));
            return;
        }
    }

    // The documents folder of a new user may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    Hourglass hourglass;
    const BackupArchive::Result result = BackupArchive::pack(FileList, path, volumeSize, hooks);
    // The pointer is restored before the result boxes appear.
    hourglass.restore();
    if (result.ok) {
        MessageBox::message(this, QStringLiteral("Salvataggio completato con successo"));
    } else {
        // The specific error comes first, when there is one, and then the general failure notice.
        if (!result.error.isEmpty())
            MessageBox::error(this, windowTitle(), result.error);
        MessageBox::message(this, QStringLiteral("Errore durante il Salvataggio."));
    }
}

void TDlgBackup::RunRestore()
{
    const QString name = txtFileName->text();
    const QString path = resolveArchivePath(name);
    // A directory, or a name that does not exist, is refused before anything is unpacked.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        MessageBox::message(this,
                            QStringLiteral("Il file di ripristino ") + name
                                + QStringLiteral("\nnon esiste. Selezionare un file valido."));
        return;
    }
    // The user confirms before the archive is even opened.
    if (MessageBox::question(this, QStringLiteral("Ripristino archivio di Backup"),
                             QStringLiteral("Attenzione tutti i dati dell'archivio\n"
                                            "corrente saranno sostituiti con i dati di backup.\n"
                                            "Continuare con l'operazione di ripristino?"))
        != QMessageBox::Yes)
        return;

    BackupArchive::Hooks hooks;
    hooks.progress = [this](const QString &file, int percent) { backup1Progress(file, percent); };
    hooks.needDisk = [this](int disk) { NeedDiskPrompt(disk); };
    hooks.volumeMissing
        = [this](int disk, const QString &volume) { return volumeMissing(disk, volume); };

    // The application directory is the parent of the data directory. For example, /x/DATI gives
    // /x, which is where the staging folder, the configuration and the swap record live.
    const QString dataDir = QDir(m_destination).absolutePath();
    const QString applicationDir = QFileInfo(dataDir).absolutePath();
    QString error;
    QString keptFolder;
    QStringList leftOut;
    bool ok = false;
    bool hasJournal = true;
    bool cancelled = false;
    {
        // This block ends before the result messages, so the hourglass is gone and the staging
        // folder has been removed by the time they are shown.
        Hourglass hourglass;
        // Unpacked beside DATI, on the same disk, so that putting the files in place is a
        // rename and the data directory never holds half an archive.
        QTemporaryDir staging(RestoreInstall::stagingTemplate(applicationDir));
        // Without a staging folder nothing is unpacked, and the current data is untouched.
        if (!staging.isValid()) {
            error = QStringLiteral("Impossibile creare la cartella di appoggio accanto a DATI:\n")
                + staging.errorString();
        } else {
            const BackupArchive::Result unpacked = BackupArchive::unpack(
                path, staging.path(), hooks, RestoreInstall::unpackLimits(applicationDir));
            error = unpacked.error;
            // Verification runs only after a successful unpack. On failure it replaces `error`
            // with its own message.
            bool goOn
                = unpacked.ok && RestoreInstall::verify(staging.path(), unpacked.files, &error);
            if (goOn) {
                // The journal that came with the tables must still tell their history; when it
                // does not, the user decides, knowing it, before anything is stored.
                const QString problem
                    = RestoreInstall::journalProblem(staging.path(), unpacked.files, &hasJournal);
                if (!problem.isEmpty()) {
                    // The pointer goes back to normal for the question and stays that way for the
                    // rest of the restore.
                    hourglass.restore();
                    goOn = MessageBox::question(
                               this, QStringLiteral("Ripristino archivio di Backup"),
                               problem + QStringLiteral("\n\nRipristinare comunque la copia?"))
                        == QMessageBox::Yes;
                    // Declining is not an error: the message is cleared and `cancelled` selects
                    // the calm notice below.
                    if (!goOn)
                        error.clear();
                    cancelled = !goOn;
                }
            }
            if (goOn) {
                const RestoreInstall::Outcome outcome = RestoreInstall::install(
                    staging.path(), unpacked.files, dataDir, applicationDir);
                ok = outcome.ok;
                // The install's own error replaces any earlier message, because only the install's
                // outcome now matters.
                error = outcome.error;
                keptFolder = outcome.keptFolder;
                leftOut = outcome.leftOut;
                // OR-ing keeps a configuration replaced by an earlier OK in this same showing
                // reported to the caller.
                m_configurationRestored = m_configurationRestored || outcome.configurationReplaced;
            }
        }
    }
    if (ok) {
        // The flag is set only on success and is never cleared by a later failure in the same
        // showing.
        m_restored = true;
        MessageBox::message(
            this,
            QStringLiteral("Ripristino completato con successo") + keptFolderText(keptFolder)
                + leftOutText(leftOut)
                + (hasJournal
                       ? QString()
                       : QStringLiteral("\n\nLa copia è anteriore al giornale "
                                        "dell'archivio: le tabelle ripristinate saranno "
                                        "sigillate così come sono alla prossima apertura.")));
    } else if (cancelled) {
        MessageBox::message(this,
                            QStringLiteral("Ripristino annullato: l'archivio corrente non "
                                           "è stato modificato."));
    } else {
        // As with a backup, the specific error comes first, then the general notice.
        if (!error.isEmpty())
            MessageBox::error(this, windowTitle(), error);
        MessageBox::message(this, QStringLiteral("Errore nel Ripristino."));
    }
}
