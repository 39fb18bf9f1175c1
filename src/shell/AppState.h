#pragma once

#include "core/Date.h"
#include "core/ProgramInfo.h"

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
    QString applicationDir; // the executable's folder, with its trailing separator
    Configuration config;
    bool openLastStatement = true; // the next index build opens the year's last statement
    bool oncePerRun = true;
    bool loggedIn = false;
    bool passwordExpired = false; // set each time a password dialog shows the expiry
};
