#include "shell/Startup.h"

#include "data/TDm.h"
#include "maintenance/RestoreInstall.h"
#include "shell/GuiDataModuleHost.h"
#include "shell/TfrmMain.h"
#include "shell/TfrmSplash.h"
#include "widgets/LayoutMemory.h"
#include "widgets/MessageBox.h"
#include "widgets/ProgressWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QScreen>
#include <QThread>
#include <QTranslator>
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

QString applicationDirectory()
{
    QString dir = QDir::cleanPath(QCoreApplication::applicationDirPath());
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

int runProgram(QApplication &app)
{
    app.setApplicationName(QStringLiteral("Ordavo"));
    app.setApplicationDisplayName(QStringLiteral("Ordavo"));
    installItalianTranslations(app);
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
    state.applicationDir = applicationDirectory();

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
