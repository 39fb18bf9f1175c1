#include "shell/DataPlace.h"
#include "shell/Startup.h"
#include "widgets/CommandGuard.h"

#include <algorithm>
#include <cstdio>

namespace {
// The options QApplication reads itself (with one dash or two), which it takes out of the
// arguments before the program reads the rest.
bool isQtOption(QString argument)
{
    static const QStringList options {
        QStringLiteral("platform"),
        QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),
        QStringLiteral("qwindowgeometry"),
        QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"),
        QStringLiteral("reverse"),
        QStringLiteral("session"),
        QStringLiteral("style"),
        QStringLiteral("stylesheet"),
        QStringLiteral("widgetcount"),
        QStringLiteral("display"),
        QStringLiteral("geometry"),
        QStringLiteral("name"),
        QStringLiteral("title"),
        QStringLiteral("visual"),
        QStringLiteral("ncols"),
        QStringLiteral("cmap"),
        QStringLiteral("nograb"),
        QStringLiteral("dograb"),
        QStringLiteral("sync"),
    };
    while (argument.startsWith(QLatin1Char('-')))
        argument.remove(0, 1);
    return options.contains(argument.section(QLatin1Char('='), 0, 0));
}
} // namespace

int main(int argc, char *argv[])
{
    // --help and --version answer on the terminal before any window, also without a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const DataPlace::CommandLine early = DataPlace::parse(arguments);
    if (early.action == DataPlace::CommandLine::Action::Help) {
        std::fputs(DataPlace::helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (early.action == DataPlace::CommandLine::Action::Version) {
        std::fputs(DataPlace::versionText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    // A mistyped option is told before Qt looks for a display; Qt's own are left to it.
    if (early.action == DataPlace::CommandLine::Action::Wrong) {
        const bool qtOption = std::any_of(arguments.cbegin(), arguments.cend(), isQtOption);
        if (!qtOption) {
            std::fputs(DataPlace::wrongUsageText(early.error).toLocal8Bit().constData(), stderr);
            return 2;
        }
    }
    GuardedApplication app(argc, argv);
    return runProgram(app);
}
