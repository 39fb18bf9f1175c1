/*
 * Checks the two texts that ProgramInfo supplies and the about box that shows them. Each modal
 * showing is driven through ModalDriver, whose callback inspects every label and then clicks
 * Chiudi.
 */
#include "core/ProgramInfo.h"
#include "maintenance/TAboutBox.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestAboutBox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { pinTestEnvironment(); }

    void texts()
    {
        QCOMPARE(ProgramInfo::nameOnTwoLines(),
                 QStringLiteral("ORDAVO\nGestione Servizio Economato"));
        QCOMPARE(ProgramInfo::versionText(), QStringLiteral("Versione 13.00"));
    }

    // The same box shown twice, as the main window reuses it: each showing refills it. The
    // folder of the data is named when it is given.
    void showAbout()
    {
        TAboutBox box;
        // Before any showing the entity's first label is hidden; the callback later requires it
        // visible and non-empty.
        QVERIFY(!box.findChild<QLabel *>("lbDenominaz1")->isVisibleTo(&box));
        // Two passes over one box, first with an entity and a data folder and then with empty
        // strings. Values from the first showing must not survive into the second.
        for (const QString &entity : {QStringLiteral("COMUNE DI VALLEVERDE"), QString()}) {
            auto done = ModalDriver::onNextModal([&](QWidget *dlg) {
                auto label
                    = [dlg](const char *name) { return ModalDriver::find<QLabel>(dlg, name); };
                QCOMPARE(dlg->windowTitle(), QStringLiteral("Informazioni su..."));
                QCOMPARE(label("lbAppName")->text(),
                         QStringLiteral("ORDAVO\nGestione Servizio Economato"));
                QCOMPARE(label("lbAppVer")->text(), QStringLiteral("Versione 13.00"));
                QCOMPARE(label("lbDenominaz2")->text(), entity);
                // The data folder label shows only when an entity is given, since the call below
                // passes an empty folder together with an empty entity.
                QCOMPARE(label("lbCartellaDati")->isVisible(), !entity.isEmpty());
                if (!entity.isEmpty())
                    QCOMPARE(label("lbCartellaDati")->text(),
                             QStringLiteral("Cartella dei dati: /home/economo/.local/share/"
                                            "ordavo (nella cartella dati dell'utente)"));
                QVERIFY(label("lbDenominaz1")->isVisible());
                QVERIFY(!label("lbDenominaz1")->text().isEmpty());
                QCOMPARE(label("LabelAnno")->text(), QStringLiteral("Esercizio Finanziario\n2017"));
                QVERIFY(label("LabelAnno")->alignment().testFlag(Qt::AlignHCenter));
                QVERIFY(!label("imgEmblem")->pixmap().isNull());
                QCOMPARE(ModalDriver::find<QPushButton>(dlg, "BitBtn1")->text(),
                         QStringLiteral("&Chiudi"));
                ModalDriver::click(dlg, "Chiudi");
            });
            box.ShowAbout(ProgramInfo::nameOnTwoLines(), ProgramInfo::versionText(), entity,
                          entity.isEmpty() ? QString()
                                           : QStringLiteral("/home/economo/.local/share/ordavo "
                                                            "(nella cartella dati dell'utente)"));
            QVERIFY(*done);
            // After the callback clicks Chiudi, the box must be hidden and report Accepted.
            QVERIFY(!box.isVisible());
            QCOMPARE(box.result(), int(QDialog::Accepted));
        }
    }
};

QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
