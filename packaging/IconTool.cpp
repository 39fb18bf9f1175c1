// Build tool: draws the program's emblem (the about box's) as the PNG icons the package installs
// in the desktop's icon theme, one file per size, so the menu shows the picture the program
// shows. It runs at build time on machines with no display.
//
//     ordavo_icons <folder> <size>...   writes <folder>/<size>x<size>/apps/ordavo.png

#include "maintenance/TAboutBox.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "uso: ordavo_icons <cartella> <lato>...\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        if (size < 16 || size > 512) {
            std::fprintf(stderr, "ordavo_icons: lato non valido: %s\n", argv[i]);
            return 2;
        }
        const QString folder = root.filePath(QStringLiteral("%1x%1/apps").arg(size));
        if (!QDir().mkpath(folder) || !programEmblem(size).save(folder + "/ordavo.png", "PNG")) {
            std::fprintf(stderr, "ordavo_icons: impossibile scrivere %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
