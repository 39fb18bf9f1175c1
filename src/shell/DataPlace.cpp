/*
 * Decides where a run's program files and data live, and reads the command line. programDirectory
 * looks for share/ordavo beside a bin folder. choose compares that result with the executable's
 * own folder to tell an installed run, then takes in order: the --dati folder, the executable's
 * folder, or userDataHome/ordavo. Every folder returned ends with '/' through withSeparator. parse
 * walks the arguments once: the first help, version or wrong argument ends the walk, and a later
 * --dati replaces an earlier one.
 */
#include "shell/DataPlace.h"

#include "core/IniFile.h"
#include "core/ProgramInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace DataPlace {

namespace {
const QString kDataFolder = QStringLiteral("DATI");
const QString kConfiguration = QStringLiteral("Ente.ini");
// The folder's name in the user's data folder, as the package and the manual name it.
const QString kUserFolderName = QStringLiteral("ordavo");

QString withSeparator(const QString &dir)
{
    // cleanPath drops a trailing '/' and resolves "..": "/opt/x/../y/" becomes "/opt/y/" again. A
    // bare "/" is returned as it is.
    QString path = QDir::cleanPath(dir);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// Ente.ini in any letter case, as the program reads it.
bool holdsData(const QDir &dir)
{
    // The DATI check uses the exact name kDataFolder; only Ente.ini goes through resolvePath.
    return QFileInfo(dir.filePath(kDataFolder)).isDir()
        || QFileInfo::exists(IniFile::resolvePath(dir.path(), kConfiguration));
}

// A user who names the DATI folder itself means the folder that holds it: its tables are
// there, and a DATI made inside it would start an empty account beside them.
QString folderHoldingTables(const QString &chosen)
{
    const QDir dir(chosen);
    // Four cases: a folder not named DATI in any case, one holding its own DATI subfolder, or one
    // without .DAT files is kept. Only a DATI folder holding .DAT files gives way to its parent,
    // so "/srv/ufficio/dati" with tables in it becomes "/srv/ufficio".
    if (dir.dirName().compare(kDataFolder, Qt::CaseInsensitive) != 0)
        return chosen;
    if (QFileInfo(dir.filePath(kDataFolder)).isDir())
        return chosen;
    if (dir.entryList({QStringLiteral("*.DAT"), QStringLiteral("*.dat")}, QDir::Files).isEmpty())
        return chosen;
    return QFileInfo(chosen).absolutePath();
}

bool isWritableFolder(const QString &path)
{
    const QFileInfo info(path);
    // Both the folder's existence and QFileInfo's permission check are required.
    return info.isDir() && info.isWritable();
}
} // namespace

QString programDirectory(const QString &executableDir)
{
    const QDir bin(QDir::cleanPath(executableDir));
    // The comparison is case-sensitive: only a folder named exactly "bin" is looked past.
    if (bin.dirName() == QLatin1String("bin")) {
        // For example /usr/bin gives /usr/share/ordavo/, but only when that folder exists.
        const QString share
            = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../share/ordavo")));
        if (QFileInfo(share).isDir())
            return withSeparator(share);
    }
    return withSeparator(executableDir);
}

Place choose(const QString &executableDir, const QString &chosen, const QString &userDataHome)
{
    Place place;
    place.programDir = programDirectory(executableDir);
    const QString own = withSeparator(executableDir);
    // Both sides pass through withSeparator, so installed is true exactly when programDirectory
    // chose the share folder.
    place.installed = place.programDir != own;
    if (!chosen.isEmpty()) {
        // A relative --dati is made absolute against the current working directory, as QFileInfo
        // does.
        place.dataDir = withSeparator(folderHoldingTables(QFileInfo(chosen).absoluteFilePath()));
        place.kind = Kind::Chosen;
        return place;
    }
    // Existing data beside the program are used even by an installed run. An uninstalled run also
    // takes its own folder when it is writable, even if it holds nothing yet.
    if (holdsData(QDir(own)) || (!place.installed && isWritableFolder(own))) {
        place.dataDir = own;
        place.kind = Kind::BesideProgram;
        return place;
    }
    // Only the path is built here; for ~/.local/share this gives ~/.local/share/ordavo/.
    place.dataDir = withSeparator(QDir(userDataHome).filePath(kUserFolderName));
    place.kind = Kind::UserFolder;
    return place;
}

Place forThisRun(const QString &chosen)
{
    return choose(QCoreApplication::applicationDirPath(), chosen,
                  QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString describe(Kind kind)
{
    switch (kind) {
    case Kind::BesideProgram:
        return QStringLiteral("accanto al programma");
    case Kind::UserFolder:
        return QStringLiteral("nella cartella dati dell'utente");
    case Kind::Chosen:
        return QStringLiteral("indicata all'avvio (--dati)");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

CommandLine parse(const QStringList &arguments)
{
    CommandLine line;
    const QString dati = QStringLiteral("--dati");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // Order decides: "--help --foo" gives Help, while "--foo --help" gives Wrong.
        if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("-?")) {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (a == QLatin1String("--version") || a == QLatin1String("-v")) {
            line.action = CommandLine::Action::Version;
            return line;
        }
        QString value;
        if (a == dati) {
            // "--dati" as the last argument has no folder after it.
            if (i + 1 >= arguments.size()) {
                line.action = CommandLine::Action::Wrong;
                line.error = QStringLiteral("L'opzione --dati richiede il nome di una cartella.");
                return line;
            }
            value = arguments.at(++i);
        } else if (a.startsWith(dati + QLatin1Char('='))) {
            // "--dati=" with nothing after it gives an empty value and is refused below.
            value = a.mid(dati.size() + 1);
        } else {
            line.action = CommandLine::Action::Wrong;
            // Every other argument, positional ones included, ends the parse as Wrong.
            line.error = a.startsWith(QLatin1Char('-'))
                ? QStringLiteral("Opzione sconosciuta: %1").arg(a)
                : QStringLiteral("Argomento non previsto: %1").arg(a);
            return line;
        }
        // A value of spaces alone is refused too, but an accepted value is stored untrimmed.
        if (value.trimmed().isEmpty()) {
            line.action = CommandLine::Action::Wrong;
            line.error = QStringLiteral("L'opzione --dati richiede il nome di una cartella.");
            return line;
        }
        line.dataDir = value;
    }
    return line;
}

QString helpText()
{
    return QStringLiteral(
               "Uso: ordavo [OPZIONI]\n"
               "%1 - %2: la cassa economale di un ente pubblico.\n"
               "\n"
               "Opzioni:\n"
               "  --dati CARTELLA  conserva i dati nella CARTELLA indicata: la cartella DATI con "
               "le\n"
               "                   tabelle e il file Ente.ini (creati al primo avvio se mancano)\n"
               "  -h, --help       mostra questo aiuto ed esce\n"
               "  -v, --version    mostra la versione del programma ed esce\n"
               "\n"
               "Senza --dati i dati stanno accanto al programma quando si avvia dalla propria "
               "cartella\n"
               "(la cartella condivisa dell'ufficio); installato come pacchetto, nella cartella "
               "dati\n"
               "dell'utente (~/.local/share/ordavo, o $XDG_DATA_HOME/ordavo).\n")
        .arg(QLatin1String(ProgramInfo::kName), QLatin1String(ProgramInfo::kTitle));
}

QString versionText()
{
    // The version text comes from ProgramInfo::versionText, after the name and the title.
    return QStringLiteral("%1 - %2, %3\n")
        .arg(QLatin1String(ProgramInfo::kName), QLatin1String(ProgramInfo::kTitle),
             ProgramInfo::versionText());
}

QString wrongUsageText(const QString &error)
{
    return QStringLiteral("ordavo: %1\nUsare \"ordavo --help\" per l'elenco delle opzioni.\n")
        .arg(error);
}

} // namespace DataPlace
