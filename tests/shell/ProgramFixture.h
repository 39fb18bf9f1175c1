#pragma once

#include "data/TDm.h"
#include "shell/TfrmMain.h"
#include "support/ModalDriver.h"

#include <memory>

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
    bool showAndLogIn(const ModalDriver::Step &login = [](QWidget *dlg) { ModalDriver::click(dlg, "OKBtn"); })
    {
        auto shown = ModalDriver::onNextModal(login);
        main->show();
        main->FormActivate(); // the first activation, where the platform sends none
        return *shown;
    }

    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TDm> dm;
};
