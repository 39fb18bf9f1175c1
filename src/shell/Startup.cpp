#include "shell/Startup.h"

#include "data/TDm.h"
#include "maintenance/RestoreInstall.h"
#include "maintenance/TAboutBox.h"
#include "shell/DataPlace.h"
#include "shell/GuiDataModuleHost.h"
#include "shell/TfrmMain.h"
#include "shell/TfrmSplash.h"
#include "widgets/AccessibleNames.h"
#include "widgets/LayoutMemory.h"
#include "widgets/MessageBox.h"
#include "widgets/ProgressWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QLibraryInfo>
#include <QScreen>
#include <QThread>
#include <QTranslator>
#include <cstdio>
#include <memory>

namespace {
constexpr qint64 kSplashMilliseconds = 2000;
}

bool installItalianTranslations(QApplication &app)
{
    // Amounts and dates are the office's: "1.234,50" and dd/MM/yyyy whatever the machine's
    // own locale says, so every figure reads as in the printed registers.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    auto *translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    return true;
}

int runProgram(QApplication &app)
{
    // Read once Qt has taken its own options (-platform, -style...) out of the arguments.
    const DataPlace::CommandLine line = DataPlace::parse(app.arguments().mid(1));
    switch (line.action) {
    case DataPlace::CommandLine::Action::Help:
        std::fputs(DataPlace::helpText().toLocal8Bit().constData(), stdout);
        return 0;
    case DataPlace::CommandLine::Action::Version:
        std::fputs(DataPlace::versionText().toLocal8Bit().constData(), stdout);
        return 0;
    case DataPlace::CommandLine::Action::Wrong:
        std::fputs(DataPlace::wrongUsageText(line.error).toLocal8Bit().constData(), stderr);
        return 2;
    case DataPlace::CommandLine::Action::Run:
        break;
    }

    app.setApplicationName(QStringLiteral("Ordavo"));
    app.setApplicationDisplayName(QStringLiteral("Ordavo"));
    // The desktop matches the windows with the menu entry (its icon, its name) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("it.ordavo.Ordavo"));
    app.setWindowIcon(QIcon(programEmblem(64, 1.0)));
    installItalianTranslations(app);
    // Every control of every window has a name a screen reader can say.
    AccessibleNames::install(app);
    // Column widths, sort orders, splitters and window sizes the user arranged, kept between runs.
    LayoutMemory::useUserSettings();
    // Long work (a long document, a large statement's registration) shows how far it has got.
    ProgressWindow progressWindow;
    ProgressScope::setListener(&progressWindow);

    auto *splash = new TfrmSplash;
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    AppState state;
    const DataPlace::Place place = DataPlace::forThisRun(line.dataDir);
    state.applicationDir = place.dataDir;
    state.programDir = place.programDir;
    state.dataPlace = place.kind;
    state.installed = place.installed;
    state.dataArgument = line.dataDir;
    // The user's data folder does not exist before the first start; a folder that cannot be
    // made is said at once, before the tables try it.
    if (!QDir().mkpath(state.applicationDir)) {
        delete splash;
        MessageBox::error(nullptr, MessageBox::applicationCaption(),
                          QStringLiteral("Impossibile creare la cartella dei dati %1.")
                              .arg(QDir::toNativeSeparators(state.applicationDir)));
        return 1;
    }

    // A restore cut short by a crash is finished (or undone) before anything reads the tables
    // or the configuration it was replacing, and what restores cut short left beside DATI goes.
    // The documents that follow a voucher are put right by the data module, once it has opened
    // the tables that say where they belong.
    const RestoreInstall::Recovery recovery
        = RestoreInstall::finishInterrupted(state.applicationDir);
    if (recovery.found)
        MessageBox::message(nullptr, RestoreInstall::recoveryMessage(recovery));

    auto main = std::make_unique<TfrmMain>(state);
    GuiDataModuleHost host(main.get());
    auto dm = std::make_unique<TDm>(state.applicationDir, host);
    main->setDataModule(dm.get());
    // The dialogs that live for the whole run, once and hidden.
    main->createDialogs();

    // At least two seconds of splash, counted from here, with the window kept alive.
    QElapsedTimer splashTime;
    splashTime.start();
    while (splashTime.elapsed() < kSplashMilliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }

    main->setSplash(splash);
    // Without a window manager to maximise it, the window takes the whole screen itself.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        main->setGeometry(screen->availableGeometry());
    main->showMaximized();
    const int result = app.exec();

    // The windows go before the data module whose tables they show.
    main.reset();
    dm.reset();
    LayoutMemory::stop();
    ProgressScope::setListener(nullptr);
    return result;
}
