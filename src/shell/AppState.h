#pragma once

#include "core/Date.h"
#include "core/ProgramInfo.h"
#include "shell/DataPlace.h"

#include <QString>

// The edition of this program, shown in the window title and the splash window; it does not
// follow the open fiscal year.
inline constexpr int kEditionYear = ProgramInfo::kEditionYear;
inline constexpr const char *kVersion = ProgramInfo::kVersion;

// What the entity configuration file holds, loaded at start and written back at the end.
struct Configuration
{
    QString entityName; // DENOMINAZIONE
    QString telephone;
    QString fax;
    QString responsible;
    QString manager;
    Date reminderDate; // SPOT_DATE
    bool historyPending = true; // HISTORY13.00
    qint64 openYearId = 0; // ESCORRENTE
    QString password; // encoded
    Date lastPasswordChange;
    Date lastLogin;
    QString keepPassword; // CONSERVA_PASSWORD
    // Set when Ente.ini exists but cannot be read: nobody logs in (the first-run password must
    // not open an office whose own password is in that file), and the file is never written.
    bool unreadable = false;
};

// The values of the whole run that several windows read.
struct AppState
{
    // The office's folder, with its trailing separator: DATI and Ente.ini live in it. The
    // executable's folder when the program runs from it, else the user's data folder or the one
    // --dati names (DataPlace).
    QString applicationDir;
    // The program's own files (templates, manual, licence), with the trailing separator; empty
    // when they sit in applicationDir, as in the program's own folder.
    QString programDir;
    DataPlace::Kind dataPlace = DataPlace::Kind::BesideProgram;
    bool installed = false; // by a package, which the system's package manager updates
    QString dataArgument; // --dati as given, for a restart after an update
    Configuration config;
    bool openLastStatement = true; // the next index build opens the year's last statement
    bool oncePerRun = true;
    bool loggedIn = false;
    bool passwordExpired = false; // set each time a password dialog shows the expiry

    QString programFiles() const { return programDir.isEmpty() ? applicationDir : programDir; }
};
