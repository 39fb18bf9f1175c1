#pragma once

#include <QString>
#include <QStringList>

// Where a run of the program finds its own files and keeps the office's data.
//
// The program runs in one of two layouts. From its own folder (the office's shared folder, or
// build/app) the templates, the manual and the licence sit beside the executable, and so do DATI
// and Ente.ini. Installed by a package the executable is <prefix>/bin/ordavo with its files in
// <prefix>/share/ordavo, a folder the user cannot write: the data then live in the user's data
// folder (XDG_DATA_HOME/ordavo, ~/.local/share/ordavo unless told). "--dati CARTELLA" names
// the folder whatever the layout.
namespace DataPlace {

enum class Kind {
    BesideProgram, // the executable's folder
    UserFolder, // the user's data folder
    Chosen, // named by --dati
};

struct Place
{
    QString programDir; // templates, manual, licence; with the trailing separator
    QString dataDir; // holds DATI and Ente.ini; with the trailing separator
    Kind kind = Kind::BesideProgram;
    // Installed by a package: its files belong to the system's package manager, which also
    // updates them.
    bool installed = false;
};

// The folder of the program's own files for an executable in `executableDir`: <prefix>/share/
// ordavo when the executable sits in <prefix>/bin and that folder exists, else its own folder.
QString programDirectory(const QString &executableDir);

// Decides the place. `chosen` is the --dati argument (empty when not given), `userDataHome` the
// user's generic data folder (XDG_DATA_HOME). A folder that already holds DATI or Ente.ini
// keeps its data beside the program, installed or not; an installed program, or one whose
// folder cannot be written, keeps them in the user's folder.
Place choose(const QString &executableDir, const QString &chosen, const QString &userDataHome);

// The place for this run: the executable's folder and the user's data folder as the system
// gives them.
Place forThisRun(const QString &chosen);

// "accanto al programma", "nella cartella dati dell'utente", "indicata all'avvio (--dati)".
QString describe(Kind kind);

// What the command line asks for. Qt's own options (-platform, -style...) have been taken out of
// `arguments` by QApplication before the program's are read; --help and --version are read
// before it, since they must work without a display.
struct CommandLine
{
    enum class Action { Run, Help, Version, Wrong };
    Action action = Action::Run;
    QString dataDir; // --dati, as given
    QString error; // the Italian reason, for Wrong
};

// `arguments` without the program's name.
CommandLine parse(const QStringList &arguments);

// The texts of --help and --version, in Italian, ending with a new line.
QString helpText();
QString versionText();
// The reason of a Wrong command line and the way to the help, for the terminal.
QString wrongUsageText(const QString &error);

} // namespace DataPlace
