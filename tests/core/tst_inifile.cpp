#include "core/IniFile.h"
#include "core/Password.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

class TestIniFile : public QObject
{
    Q_OBJECT
private slots:
    void namesIgnoreCaseAndUnknownLinesStay()
    {
        IniFile ini;
        ini.parse("; configurazione dell'ente\r\n"
                  "[Ente]\r\n"
                  "Denominazione = COMUNE DI PISA\r\n"
                  "COLORE=blu\r\n"
                  "\r\n"
                  "[ALTRO]\r\n"
                  "questa riga non ha uguale\r\n"
                  "x=1\r\n");
        QCOMPARE(ini.readString("ENTE", "DENOMINAZIONE"), QStringLiteral("COMUNE DI PISA"));
        QCOMPARE(ini.readString("ente", "colore"), QStringLiteral("blu"));
        QCOMPARE(ini.readString("ENTE", "FAX", "nessuno"), QStringLiteral("nessuno"));

        ini.writeString("ENTE", "DENOMINAZIONE", "COMUNE DI LUCCA"); // in place
        ini.writeString("ENTE", "FAX", "0583 1"); // after the section's last value
        ini.writeString("CONFIG", "ESCORRENTE", "3"); // a new section at the end
        QCOMPARE(QString::fromUtf8(ini.serialize()),
                 QStringLiteral("; configurazione dell'ente\r\n"
                                "[Ente]\r\n"
                                "Denominazione=COMUNE DI LUCCA\r\n"
                                "COLORE=blu\r\n"
                                "FAX=0583 1\r\n"
                                "\r\n"
                                "[ALTRO]\r\n"
                                "questa riga non ha uguale\r\n"
                                "x=1\r\n"
                                "\r\n"
                                "[CONFIG]\r\n"
                                "ESCORRENTE=3\r\n"));
    }

    void firstOfDuplicatesWins()
    {
        IniFile ini;
        ini.parse("[A]\nk=1\nK=2\n[a]\nk=3\n");
        QCOMPARE(ini.readString("A", "K"), QStringLiteral("1"));
        ini.writeString("A", "k", "9");
        QCOMPARE(QString::fromUtf8(ini.serialize()), QStringLiteral("[A]\nk=9\nK=2\n[a]\nk=3\n"));
    }

    void everyByteValueRoundTrips()
    {
        TempAppDir dir;
        IniFile ini(dir.filePath("Ente.ini"));
        QString all;
        for (int b = 0; b < 256; ++b) {
            const QString value {QChar(ushort(b))};
            all += value;
            ini.writeString("LOGIN", QStringLiteral("B%1").arg(b), value);
        }
        // Values that plain text would not give back: blanks at the ends, quotes, "=".
        const QStringList awkward {all,  " a ", "\"tra virgolette\"", "a=b", "\\x41", "\"",
                                   "\t", ""};
        for (int i = 0; i < awkward.size(); ++i)
            ini.writeString("LOGIN", QStringLiteral("W%1").arg(i), awkward.at(i));
        QVERIFY(ini.save());

        IniFile back(dir.filePath("Ente.ini"));
        QVERIFY(back.load());
        for (int b = 0; b < 256; ++b)
            QCOMPARE(back.readString("LOGIN", QStringLiteral("B%1").arg(b)),
                     QString(QChar(ushort(b))));
        for (int i = 0; i < awkward.size(); ++i)
            QCOMPARE(back.readString("LOGIN", QStringLiteral("W%1").arg(i)), awkward.at(i));

        // Ordinary values, accented letters included, stay readable as they are.
        for (const QString &plain : {QStringLiteral("COMUNE DI FORLÌ"), QStringLiteral("1"),
                                     QStringLiteral("30/12/1899"), QStringLiteral("a \"b\" c")})
            QCOMPARE(IniFile::encodeValue(plain), plain);
    }

    void encodedPasswordsRoundTripThroughTheFile()
    {
        TempAppDir dir;
        QString longest;
        for (int i = 0; i < 256; ++i)
            longest += QChar(ushort(255 - i));
        IniFile ini(dir.filePath("Ente.ini"));
        for (const QString &password :
             {QString(), QStringLiteral("quadernoblue"), QStringLiteral(" Spazi = "), longest}) {
            ini.writeString("LOGIN", "PASSWORD", EncodePassword(password));
            QVERIFY(ini.save());
            QVERIFY(ini.load());
            QCOMPARE(DecodePassword(ini.readString("LOGIN", "PASSWORD")), password);
        }
        QCOMPARE(EncodePassword(QString()).size(), 16);
    }

    // A letter typed in a Windows editor (in the ANSI code page) must not touch any other value:
    // the password written by the program still reads the same, every line the program does not
    // change is written back byte for byte, and a changed line keeps the file's encoding.
    void foreignBytesLeaveTheOtherValuesAlone()
    {
        TempAppDir dir;
        const QString path = dir.filePath("Ente.ini");
        const QString password = EncodePassword(QStringLiteral("Però €uro"));
        {
            IniFile ini(path);
            ini.writeString("LOGIN", "PASSWORD", password);
            ini.writeString("ENTE", "DENOMINAZIONE", "COMUNE DI CANTU");
            QVERIFY(ini.save());
        }
        // Notepad: the town gets its accent as one ANSI byte.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray edited = file.readAll().replace("CANTU", "CANT\xD9");
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(edited);
        file.close();

        IniFile ini(path);
        QVERIFY(ini.load());
        QCOMPARE(ini.readString("LOGIN", "PASSWORD"), password);
        QCOMPARE(ini.readString("ENTE", "DENOMINAZIONE"), QStringLiteral("COMUNE DI CANTÙ"));
        QCOMPARE(ini.serialize(), edited); // nothing changed, nothing rewritten
        ini.writeString("LOGIN", "LAST_PASSWORD_CHANGE", "01/12/2026");
        QVERIFY(ini.save());
        IniFile again(path);
        QVERIFY(again.load());
        QCOMPARE(again.readString("LOGIN", "PASSWORD"), password);
        QCOMPARE(again.readString("ENTE", "DENOMINAZIONE"), QStringLiteral("COMUNE DI CANTÙ"));
        QVERIFY(again.serialize().contains("CANT\xD9"));

        // A file wholly in the ANSI code page stays so for what the program writes.
        IniFile ansi;
        ansi.parse("[ENTE]\r\nDENOMINAZIONE=COMUNE DI CANT\xD9\r\n");
        ansi.writeString("ENTE", "RESPONSABILE", QStringLiteral("NICOLÒ €"));
        QVERIFY(ansi.serialize().contains("RESPONSABILE=NICOL\xD2 \x80\r\n"));
        // A character outside Latin-1 keeps its own byte in a password: € is not '?'.
        QVERIFY(EncodePassword(QStringLiteral("€")) != EncodePassword(QStringLiteral("?")));
    }

    // In a file kept in the code page, what the program writes reads back the same: a value
    // whose code-page bytes are also UTF-8, which the reader would take them for, is written in
    // UTF-8, as one with a character the code page lacks is.
    void writtenValuesReadBackInAnAnsiFile_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("bytes that are UTF-8")
            << QStringLiteral("Ã©") << QByteArray("V=\xC3\x83\xC2\xA9\r\n");
        QTest::newRow("the bytes of a byte order mark")
            << QStringLiteral("ï»¿X") << QByteArray("V=\xC3\xAF\xC2\xBB\xC2\xBFX\r\n");
        QTest::newRow("outside the code page")
            << QStringLiteral("Ω") << QByteArray("V=\xCE\xA9\r\n");
    }
    void writtenValuesReadBackInAnAnsiFile()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, line);
        IniFile ini;
        ini.parse("[ENTE]\r\nDENOMINAZIONE=COMUNE DI CANT\xD9\r\n");
        ini.writeString("ENTE", "V", value);
        const QByteArray bytes = ini.serialize();
        QVERIFY2(bytes.contains(line), bytes.toHex(' ').constData());
        IniFile back;
        back.parse(bytes);
        QCOMPARE(back.readString("ENTE", "V"), value);
        QCOMPARE(back.readString("ENTE", "DENOMINAZIONE"), QStringLiteral("COMUNE DI CANTÙ"));
    }

    void theFileIsFoundWhateverItsLetterCase()
    {
        TempAppDir dir;
        QFile file(dir.filePath("ENTE.INI"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[ENTE]\nDENOMINAZIONE=X\n");
        file.close();
        const QString path = IniFile::resolvePath(dir.path(), "Ente.ini");
        QCOMPARE(path, dir.filePath("ENTE.INI"));
        IniFile ini(path);
        QVERIFY(ini.load());
        QCOMPARE(ini.readString("Ente", "Denominazione"), QStringLiteral("X"));
    }

    void badFilesNeverStopTheRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        QByteArray binary(65536, 0);
        QRandomGenerator rng(7);
        for (char &c : binary)
            c = char(rng.bounded(256));
        QByteArray huge;
        for (int i = 0; i < 200000; ++i)
            huge += "[S" + QByteArray::number(i % 50) + "]\nchiave" + QByteArray::number(i)
                + "=valore\n";
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("binary") << binary;
        QTest::newRow("huge") << huge;
        QTest::newRow("no sections") << QByteArray("DENOMINAZIONE=X\nPASSWORD=Y\n");
        QTest::newRow("a line of 100,000 characters")
            << ("[ENTE]\nNOTE=" + QByteArray(100000, 'a') + "\n[CONFIG]\nESCORRENTE=4\n");
        QTest::newRow("no newline at the end") << QByteArray("[CONFIG]\nESCORRENTE=4");
    }
    void badFilesNeverStopTheRead()
    {
        QFETCH(QByteArray, content);
        IniFile ini;
        ini.parse(content);
        const QString escorrente = ini.readString("CONFIG", "ESCORRENTE", "0");
        QVERIFY(escorrente == "0" || escorrente == "4");
        // Writing our values leaves the rest of the file as it was.
        ini.writeString("CONFIG", "ESCORRENTE", "5");
        IniFile again;
        again.parse(ini.serialize());
        QCOMPARE(again.readString("CONFIG", "ESCORRENTE"), QStringLiteral("5"));
        if (content.contains("NOTE="))
            QCOMPARE(again.readString("ENTE", "NOTE").size(), 100000);
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
