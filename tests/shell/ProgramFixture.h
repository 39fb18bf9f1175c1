#pragma once

#include "core/IniFile.h"
#include "core/Password.h"
#include "data/TDm.h"
#include "shell/TfrmMain.h"
#include "support/ModalDriver.h"

#include <QDir>
#include <functional>
#include <initializer_list>
#include <memory>

// A value of Ente.ini a test sets beside those of writeLoggedInConfig().
struct IniValue
{
    const char *section;
    const char *key;
    QString value;
};

// Ente.ini of an office whose password "Segreto.2017" was changed today and is kept filled in,
// and that has seen this version's history: the program starts logged in at the first OK.
// `extra` adds values or replaces these. Returns whether the file was written.
inline bool writeLoggedInConfig(const QString &appDir, std::initializer_list<IniValue> extra = {})
{
    IniFile ini(QDir(appDir).filePath(QStringLiteral("Ente.ini")));
    ini.load();
    ini.writeString("SETUP", "INTERNALVERSION", "1");
    ini.writeString("LOGIN", "PASSWORD", EncodePassword(QStringLiteral("Segreto.2017")));
    ini.writeString("LOGIN", "LAST_PASSWORD_CHANGE", "15/03/2017");
    ini.writeString("LOGIN", "CONSERVA_PASSWORD", "1");
    ini.writeString("ENTE", "HISTORY13.00", "0");
    for (const IniValue &v : extra)
        ini.writeString(v.section, v.key, v.value);
    return ini.save();
}

// The program as its entry builds it: the main window, then the data module, then the dialogs
// that live for the whole run. Destroyed in the order the program destroys them.
struct ProgramFixture
{
    // The update reminder would wait for an answer at every start with an old date; only the
    // tests of the reminder itself keep it.
    ProgramFixture(AppState &state, DataModuleHost &host, bool updateReminder = false)
    {
        main = std::make_unique<TfrmMain>(state);
        dm = std::make_unique<TDm>(state.applicationDir, host);
        main->setDataModule(dm.get());
        main->createDialogs();
        if (!updateReminder)
            main->setUpdateReminder({});
    }
    ~ProgramFixture()
    {
        main.reset();
        dm.reset();
    }

    // Shows the window and runs its first activation; `login` answers the login dialog.
    // Returns whether the login dialog was shown.
    bool showAndLogIn(const ModalDriver::Step &login
                      = [](QWidget *dlg) { ModalDriver::click(dlg, "OKBtn"); })
    {
        auto shown = ModalDriver::onNextModal(login);
        main->show();
        main->FormActivate(); // the first activation, where the platform sends none
        return *shown;
    }

    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TDm> dm;
};

// The program as the tests of its windows start it: the data folder filled by `ledger` (when
// given), Ente.ini logged in with `extra`, `prepare` run before the window shows (stand-in
// windows, say), and the login passed. False when a step did not happen.
inline bool startLoggedIn(std::unique_ptr<ProgramFixture> &program, AppState &state,
                          const QString &appDir, DataModuleHost &host,
                          const std::function<void(TDm &)> &ledger,
                          std::initializer_list<IniValue> extra = {},
                          const std::function<void(ProgramFixture &)> &prepare = {})
{
    program.reset();
    if (ledger) {
        TDm dm(appDir, host);
        ledger(dm);
    }
    if (!writeLoggedInConfig(appDir, extra))
        return false;
    state = AppState();
    state.applicationDir = appDir;
    program = std::make_unique<ProgramFixture>(state, host);
    if (prepare)
        prepare(*program);
    return program->showAndLogIn();
}
