#include "shell/DataPlace.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using DataPlace::Kind;
using Action = DataPlace::CommandLine::Action;

// Where the program keeps its data in each layout it runs in: its own folder, an installed
// tree (<prefix>/bin with <prefix>/share/ordavo), and a folder the command line names.
class TestDataPlace : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_root;

    QString path(const QString &relative) const { return m_root.filePath(relative); }
    void makeDir(const QString &relative) { QVERIFY(QDir().mkpath(path(relative))); }
    void touch(const QString &relative)
    {
        QFile file(path(relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    void initTestCase()
    {
        pinTestEnvironment();
        QVERIFY(m_root.isValid());
        // The office's folder, as today: the program with its templates, nothing else yet.
        makeDir(QStringLiteral("ufficio"));
        // An office's folder already in use, whose Ente.ini is written in capitals.
        makeDir(QStringLiteral("vecchio"));
        touch(QStringLiteral("vecchio/ENTE.INI"));
        // The package's tree.
        makeDir(QStringLiteral("usr/bin"));
        makeDir(QStringLiteral("usr/share/ordavo"));
        // A bin folder without the program's files beside it is an ordinary folder.
        makeDir(QStringLiteral("strumenti/bin"));
        // A tree a technician put DATI into by hand, next to the installed program.
        makeDir(QStringLiteral("opt/bin/DATI"));
        makeDir(QStringLiteral("opt/share/ordavo"));
        // An existing DATI folder named on the command line by itself.
        makeDir(QStringLiteral("condivisa/DATI"));
        touch(QStringLiteral("condivisa/DATI/Esercizi.DAT"));
        makeDir(QStringLiteral("vuota/DATI"));
        makeDir(QStringLiteral("home"));
    }

    void place_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<QString>("dataDir");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("installed");
        const int beside = int(Kind::BesideProgram);
        const int user = int(Kind::UserFolder);
        const int chosen = int(Kind::Chosen);
        QTest::newRow("own folder, first start") << "ufficio"
                                                 << ""
                                                 << "ufficio/"
                                                 << "ufficio/" << beside << false;
        QTest::newRow("own folder in use") << "vecchio"
                                           << ""
                                           << "vecchio/"
                                           << "vecchio/" << beside << false;
        QTest::newRow("installed") << "usr/bin"
                                   << ""
                                   << "usr/share/ordavo/"
                                   << "home/ordavo/" << user << true;
        QTest::newRow("bin without share") << "strumenti/bin"
                                           << ""
                                           << "strumenti/bin/"
                                           << "strumenti/bin/" << beside << false;
        QTest::newRow("installed with DATI beside") << "opt/bin"
                                                    << ""
                                                    << "opt/share/ordavo/"
                                                    << "opt/bin/" << beside << true;
        QTest::newRow("chosen") << "usr/bin"
                                << "altrove"
                                << "usr/share/ordavo/"
                                << "altrove/" << chosen << true;
        QTest::newRow("chosen DATI itself") << "ufficio"
                                            << "condivisa/DATI"
                                            << "ufficio/"
                                            << "condivisa/" << chosen << false;
        QTest::newRow("chosen empty DATI") << "ufficio"
                                           << "vuota/DATI"
                                           << "ufficio/"
                                           << "vuota/DATI/" << chosen << false;
    }
    void place()
    {
        QFETCH(QString, executable);
        QFETCH(QString, chosen);
        QFETCH(QString, programDir);
        QFETCH(QString, dataDir);
        QFETCH(int, kind);
        QFETCH(bool, installed);
        const DataPlace::Place p = DataPlace::choose(
            path(executable), chosen.isEmpty() ? QString() : path(chosen), path("home"));
        QCOMPARE(p.programDir, path(programDir));
        QCOMPARE(p.dataDir, path(dataDir));
        QCOMPARE(int(p.kind), kind);
        QCOMPARE(p.installed, installed);
    }

    // A folder the user cannot write, that holds no data (a read-only share, the program copied
    // onto a CD): the data go to the user's folder instead of failing at the first table.
    void readOnlyFolder()
    {
        makeDir(QStringLiteral("sola-lettura"));
        QFile::setPermissions(path("sola-lettura"), QFile::ReadOwner | QFile::ExeOwner);
        if (QFileInfo(path("sola-lettura")).isWritable())
            QSKIP("running as root: every folder can be written");
        const DataPlace::Place p = DataPlace::choose(path("sola-lettura"), QString(), path("home"));
        QCOMPARE(p.dataDir, path("home/ordavo/"));
        QCOMPARE(p.kind, Kind::UserFolder);
        QFile::setPermissions(path("sola-lettura"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("dataDir");
        QTest::newRow("none") << QStringList() << int(Action::Run) << "";
        QTest::newRow("dati") << QStringList {"--dati", "/srv/economato"} << int(Action::Run)
                              << "/srv/economato";
        QTest::newRow("dati=") << QStringList {"--dati=/srv/e c"} << int(Action::Run) << "/srv/e c";
        QTest::newRow("help wins")
            << QStringList {"--dati", "x", "--help"} << int(Action::Help) << "x";
        QTest::newRow("-h") << QStringList {"-h"} << int(Action::Help) << "";
        QTest::newRow("version") << QStringList {"--version"} << int(Action::Version) << "";
        QTest::newRow("dati without folder") << QStringList {"--dati"} << int(Action::Wrong) << "";
        QTest::newRow("dati empty") << QStringList {"--dati="} << int(Action::Wrong) << "";
        QTest::newRow("unknown option") << QStringList {"--data", "x"} << int(Action::Wrong) << "";
        QTest::newRow("stray argument") << QStringList {"cartella"} << int(Action::Wrong) << "";
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, dataDir);
        const DataPlace::CommandLine line = DataPlace::parse(arguments);
        QCOMPARE(int(line.action), action);
        QCOMPARE(line.dataDir, dataDir);
        QCOMPARE(line.error.isEmpty(), action != int(Action::Wrong));
    }

    // The help is the user's only guide to --dati on a terminal: it names the option and where
    // the data go without it.
    void helpAndVersion()
    {
        const QString help = DataPlace::helpText();
        QVERIFY(help.startsWith(QStringLiteral("Uso: ordavo")));
        QVERIFY(help.contains(QStringLiteral("--dati CARTELLA")));
        QVERIFY(help.contains(QStringLiteral("~/.local/share/ordavo")));
        QVERIFY(DataPlace::versionText().contains(QStringLiteral("Versione 13.00")));
    }
};

QTEST_MAIN(TestDataPlace)
#include "tst_dataplace.moc"
