// ordavo-gendata <dir> [vouchers]: writes a large, realistic data directory into <dir> (the DATI
// folder of an application folder), to open with the program or with the sqlite3 shell.

#include "support/LargeDataDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>
#include <exception>

// Accepts one or two arguments after the program name; a first argument starting with '-', such as
// -h, is read as a request for help, so the usage text goes to stderr with exit code 2.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3 || args.at(1).startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr,
                     "usage: ordavo-gendata <dir> [vouchers]\n"
                     "  Writes the table files of a data directory into <dir>, e.g.\n"
                     "  build/app/DATI: 20 fiscal years, 10 statements a year, 100000 vouchers\n"
                     "  unless told otherwise, 2000 suppliers. <dir> must hold no table files.\n");
        return 2;
    }
    LargeDataOptions opts;
    if (args.size() == 3) {
        bool ok = false;
        // toInt fails on non-digits and on values beyond int; zero is accepted and gives a
        // directory with no vouchers.
        opts.vouchers = args.at(2).toInt(&ok);
        if (!ok || opts.vouchers < 0) {
            std::fprintf(stderr, "ordavo-gendata: not a number of vouchers: %s\n",
                         qPrintable(args.at(2)));
            return 2;
        }
    }
    const QString dir = QDir(args.at(1)).absolutePath();
    QElapsedTimer timer;
    timer.start();
    try {
        generateLargeDataDir(dir, opts);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "ordavo-gendata: %s\n", error.what());
        return 1;
    }
    // The signature names every size and the seed, so the output tells which directory was made;
    // elapsed() counts milliseconds.
    std::printf("%s\n%s written in %.1f s\n", qPrintable(largeDataSignature(opts)),
                qPrintable(QDir::toNativeSeparators(dir)), timer.elapsed() / 1000.0);
    return 0;
}
