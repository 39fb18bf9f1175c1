/*
 * Exercises the login and password-change dialogs and the password helpers behind them, with the
 * environment pinned so every expiry and last-access text is fixed. init builds a fresh AppState
 * over a temporary application directory: a stored encoded password changed today and a recent
 * last login. It also turns on message-box scripting so each box shown is recorded in
 * MessageBox::shown(). Each dialog test registers a ModalDriver callback that reads, fills and
 * clicks inside the modal once it opens. The test then runs exec() and checks the returned code,
 * the recorded boxes, and the state or Ente.ini afterwards. The last two tests start the whole
 * program through ProgramFixture to follow a first start and a cancelled login.
 */
#include "ProgramFixture.h"
#include "core/IniFile.h"
#include "core/Password.h"
#include "data/TDm.h"
#include "shell/Configuration.h"
#include "shell/TdlgUserChangePwd.h"
#include "shell/TdlgUserLogin.h"
#include "shell/TfrmMain.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "widgets/MessageBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

class TestLogin : public QObject
{
    Q_OBJECT
private:
    // Recreated in every init, so an Ente.ini written by one test never reaches the next; the
    // refused-change rows rely on the file being absent.
    std::unique_ptr<TempAppDir> m_dir;
    // Handed to every dialog a test builds; after exec the test reads config fields back from it
    // to see what the dialog changed.
    AppState m_state;

    // Reads a label's text by object name from the open dialog, so it is used only inside
    // onNextModal callbacks, while the dialog is still up.
    QString label(QWidget *dlg, const char *name)
    {
        return ModalDriver::find<QLabel>(dlg, name)->text();
    }

private slots:
    // Pinned once for the whole class: the expected expiry and last-access texts below all depend
    // on it.
    void initTestCase() { pinTestEnvironment(); } // today is 15/03/2017
    void init()
    {
        m_dir = std::make_unique<TempAppDir>();
        m_state = AppState();
        m_state.applicationDir = m_dir->path();
        // Kept encoded, in the same form the tests later compare against EncodePassword of the
        // expected value.
        m_state.config.password = EncodePassword("Segreto.2017");
        // Changed today, so the login shows the full period still ahead, as in the "today" row of
        // expiryText.
        m_state.config.lastPasswordChange = Date::today();
        m_state.config.lastLogin = Date::fromText("10/03/2017");
        // From here boxes are recorded and answered by script, and tests inspect them through
        // MessageBox::shown().
        MessageBox::startScripting();
    }
    void cleanup() { MessageBox::stopScripting(); }

    // The period is 90 days. At 88 days ago 2 are left, and at 89 the singular form is used. At
    // exactly 90 the bare expired text appears. Past that the count is the days beyond 90, so 100
    // days gives 10.
    void expiryText_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expired");
        QTest::newRow("88 days") << 88 << "La password scade tra 2 giorni !" << false;
        QTest::newRow("89 days") << 89 << "La password scade tra 1 giorno." << false;
        QTest::newRow("90 days") << 90 << "La password è scaduta !!" << true;
        QTest::newRow("91 days") << 91 << "La password è scaduta da 1 giorno." << true;
        QTest::newRow("100 days") << 100 << "La password è scaduta da 10 giorni." << true;
        QTest::newRow("today") << 0 << "La password scade tra 90 giorni !" << false;
        // A change date in the future counts from that date: 90 + 30 gives 120 days left.
        QTest::newRow("in the future") << -30 << "La password scade tra 120 giorni !" << false;
        // A very old change date: 43000 - 90 = 42910 days overdue, with no cap on the count.
        QTest::newRow("never changed") << 43000 << "La password è scaduta da 42910 giorni." << true;
    }
    void expiryText()
    {
        QFETCH(int, daysAgo);
        QFETCH(QString, text);
        QFETCH(bool, expired);
        // Both dates are offsets from the pinned today, which is why the rows give only a number
        // of days.
        const PasswordExpiry e = PasswordExpiryText(Date::today().addDays(-daysAgo), Date::today());
        QCOMPARE(e.text, text);
        QCOMPARE(e.expired, expired);
    }

    void encodingRoundTrips()
    {
        QString all;
        // Every character code from 1 to 255, so the round trip covers the whole single-byte
        // range.
        for (int b = 1; b < 256; ++b)
            all += QChar(ushort(b));
        // Empty, plain, accented, the 255-character string, and a 256-character one made by adding
        // one more.
        for (const QString &p : {QString(), QStringLiteral("quadernoblue"),
                                 QStringLiteral("Però è così"), all, all + all.left(1)}) {
            const QString e = EncodePassword(p);
            // The encoded form is always exactly 16 characters longer than the input, even for the
            // empty string.
            QCOMPARE(e.size(), p.size() + 16);
            // The longest input here has 256 characters, so p.left(256) equals p for every row and
            // each one must round-trip whole.
            QCOMPARE(DecodePassword(e), p.left(256));
            // Even the empty password encodes to something other than itself, since 16 characters
            // are always added.
            QVERIFY(e != p);
        }
        // The same letters in another case are another password.
        QVERIFY(EncodePassword("Segreto") != EncodePassword("segreto"));
    }

    void loginKeepsThePasswordWhenAsked()
    {
        // The keep flag is a string: "1" keeps the password filled in, "0" starts the field empty.
        m_state.config.keepPassword = "1";
        TdlgUserLogin dialog(m_state);
        QString expiry, last, filled;
        bool checked = false;
        // Records what the open dialog shows first, then unticks the keep box before confirming.
        // The test therefore sees both the prefill and the effect of the untick on the saved flag.
        auto done = ModalDriver::onNextModal([&](QWidget *dlg) {
            expiry = label(dlg, "LabelScadenzaPwd");
            last = label(dlg, "LabelUltimoAccesso");
            filled = ModalDriver::find<QLineEdit>(dlg, "pwd1")->text();
            checked = ModalDriver::find<QCheckBox>(dlg, "CheckConservaPassword")->isChecked();
            ModalDriver::find<QCheckBox>(dlg, "CheckConservaPassword")->setChecked(false);
            ModalDriver::click(dlg, "OKBtn");
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(*done);
        QCOMPARE(expiry, QStringLiteral("La password scade tra 90 giorni !"));
        QCOMPARE(last, QStringLiteral("Ultimo Accesso: 10/03/2017"));
        QCOMPARE(filled, QStringLiteral("Segreto.2017"));
        QVERIFY(checked);
        QCOMPARE(m_state.config.keepPassword, QStringLiteral("0")); // the next run starts empty
        // A right password raises no box at all.
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // Each row types its entries into one dialog in order. "warnings" counts the wrong tries that
    // get a warning. Three wrong tries end with the Aborted code and one critical box instead, so
    // the third wrong try gets no warning of its own.
    void threeTries_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("warnings");
        QTest::newRow("right at once")
            << QStringList {"Segreto.2017"} << int(QDialog::Accepted) << 0;
        QTest::newRow("wrong case, then right")
            << QStringList {"segreto.2017", "Segreto.2017"} << int(QDialog::Accepted) << 1;
        QTest::newRow("right at the third try")
            << QStringList {"a", "b", "Segreto.2017"} << int(QDialog::Accepted) << 2;
        QTest::newRow("three wrong") << QStringList {"a", "b", "c"} << TdlgUserLogin::Aborted << 2;
    }
    void threeTries()
    {
        QFETCH(QStringList, typed);
        QFETCH(int, result);
        QFETCH(int, warnings);
        // The field must start empty, which the callback checks before typing.
        m_state.config.keepPassword = "0";
        TdlgUserLogin dialog(m_state);
        QString keptText;
        auto done = ModalDriver::onNextModal([&](QWidget *dlg) {
            QVERIFY(ModalDriver::find<QLineEdit>(dlg, "pwd1")->text().isEmpty());
            // keptText is read after every click, so it ends up holding the field as left by the
            // last try; on an abort this shows the wrong entry is not cleared.
            for (const QString &t : typed) {
                ModalDriver::fill(dlg, "pwd1", t);
                ModalDriver::click(dlg, "OKBtn");
                keptText = ModalDriver::find<QLineEdit>(dlg, "pwd1")->text();
            }
        });
        QCOMPARE(dialog.exec(), result);
        QVERIFY(*done);
        const auto &boxes = MessageBox::shown();
        // An abort adds exactly one critical box after the warnings, hence the total warnings +
        // errors.
        const int errors = result == TdlgUserLogin::Aborted ? 1 : 0;
        QCOMPARE(boxes.size(), warnings + errors);
        for (int i = 0; i < warnings; ++i) {
            QCOMPARE(boxes.at(i).caption, QStringLiteral("Login"));
            QCOMPARE(boxes.at(i).icon, QMessageBox::Warning);
            QCOMPARE(boxes.at(i).text,
                     QStringLiteral("Password errata.\n\nPoni attenzione al tipo di carattere "
                                    "maiuscolo e minuscolo presenti nella password."));
        }
        if (errors) {
            QCOMPARE(boxes.last().icon, QMessageBox::Critical);
            QCOMPARE(
                boxes.last().text,
                QStringLiteral("Eseguiti i tre tentativi di accesso. Il programma verrà chiuso."));
            QCOMPARE(keptText, QStringLiteral("c")); // what was typed stays
        } else {
            // A successful login with the flag off leaves it off.
            QCOMPARE(m_state.config.keepPassword, QStringLiteral("0"));
        }
    }

    // With no stored password even an empty entry is refused: one warning, then Cancel closes the
    // dialog with Rejected rather than the Aborted code of three wrong tries.
    void emptyStoredPasswordMatchesNothing()
    {
        m_state.config.password.clear();
        TdlgUserLogin dialog(m_state);
        auto done = ModalDriver::onNextModal([&](QWidget *dlg) {
            ModalDriver::click(dlg, "OKBtn"); // empty field
            ModalDriver::click(dlg, "CancelBtn");
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(*done);
        QCOMPARE(MessageBox::shown().size(), 1);
    }

    // Rows follow the order the dialog applies its checks. Only the first failing check raises a
    // box. A mismatched confirmation is therefore reported even when the password is also too
    // short.
    void changeChecksInOrder_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::newRow("confirmation differs, before the length")
            << "abc"
            << "abd"
            << "Attenzione la password e la password di conferma non corrispondono.";
        QTest::newRow("case differs")
            << "Password1"
            << "password1"
            << "Attenzione la password e la password di conferma non corrispondono.";
        QTest::newRow("7 characters")
            << "1234567"
            << "1234567"
            << "Attenzione la password deve essere di almeno 8 caratteri.";
        // Equal to the stored password: refused although long enough.
        QTest::newRow("the current one")
            << "Segreto.2017"
            << "Segreto.2017"
            << "Attenzione la nuova password deve essere diversa dalla precedente.";
        // Eight digits pass: a digit plus being new make two of the listed characteristics.
        QTest::newRow("8 characters") << "12345678"
                                      << "12345678"
                                      << "";
        // The listed requirements hold: two of upper case, digit, symbol, new.
        QTest::newRow("only new, no other characteristic")
            << "economato"
            << "economato"
            << "Attenzione la password deve presentare almeno due delle caratteristiche indicate: "
               "oltre a essere diversa dalla precedente, deve contenere almeno una lettera "
               "maiuscola, una cifra o un simbolo.";
        // One upper-case letter plus being new make two characteristics, enough to pass.
        QTest::newRow("an upper-case letter") << "Economato"
                                              << "Economato"
                                              << "";
        QTest::newRow("a symbol") << "economato!"
                                  << "economato!"
                                  << "";
    }
    void changeChecksInOrder()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        // Last change 120 days back, which is 30 days past the 90-day period, as the expiry label
        // checked below expects.
        m_state.config.lastPasswordChange = Date::today().addDays(-120);
        TdlgUserChangePwd dialog(m_state);
        QString expiry;
        auto done = ModalDriver::onNextModal([&](QWidget *dlg) {
            expiry = label(dlg, "LabelScadenzaPwd");
            ModalDriver::fill(dlg, "pwd1", password);
            ModalDriver::fill(dlg, "pwd2", confirm);
            ModalDriver::click(dlg, "OKBtn");
            // Still visible means the entry was refused. The confirmation keeps its text, and
            // Cancel then closes the dialog with Rejected.
            if (dlg->isVisible()) {
                QCOMPARE(ModalDriver::find<QLineEdit>(dlg, "pwd2")->text(),
                         confirm); // kept as typed
                ModalDriver::click(dlg, "CancelBtn");
            }
        });
        const int result = dialog.exec();
        QVERIFY(*done);
        QCOMPARE(expiry, QStringLiteral("La password è scaduta da 30 giorni."));
        if (message.isEmpty()) {
            QCOMPARE(result, int(QDialog::Accepted));
            QVERIFY(MessageBox::shown().isEmpty());
            QCOMPARE(m_state.config.password, EncodePassword(password));
            // The change restarts the expiry count from today.
            QCOMPARE(m_state.config.lastPasswordChange, Date::today()); // a fresh 90 days
            // Saved at once.
            IniFile ini(configurationPath(m_dir->path()));
            // Read back from disk to prove the change was written at once, not only kept in
            // memory.
            ini.load();
            QCOMPARE(DecodePassword(ini.readString("LOGIN", "PASSWORD")), password);
            // The change date is stored as text in dd/MM/yyyy form, here the pinned today.
            QCOMPARE(ini.readString("LOGIN", "LAST_PASSWORD_CHANGE"), QStringLiteral("15/03/2017"));
        } else {
            QCOMPARE(result, int(QDialog::Rejected));
            QCOMPARE(MessageBox::shown().size(), 1);
            QCOMPARE(MessageBox::shown().first().caption, QStringLiteral("Cambio password"));
            QCOMPARE(MessageBox::shown().first().icon, QMessageBox::Warning);
            QCOMPARE(MessageBox::shown().first().text, message);
            QCOMPARE(m_state.config.password, EncodePassword("Segreto.2017"));
            // A refused change writes no configuration file at all.
            QVERIFY(!QFile::exists(m_dir->filePath("Ente.ini")));
        }
    }

    // A new installation, started as a new user would: the default password filled in and
    // expired, the change asked at once, and the new password in Ente.ini.
    void firstStart()
    {
        // Its own state and host with no configuration written, so the program meets a new
        // installation.
        RecordingHost host;
        AppState state;
        state.applicationDir = m_dir->path();
        ProgramFixture program(state, host);
        QString filled, expiry, historyTitle;
        bool hintShown = false;
        // The callbacks nest. The login's OK opens the password change, and that dialog's OK opens
        // the version history. Each callback is registered before the click that opens its dialog.
        QVERIFY(program.showAndLogIn([&](QWidget *dlg) {
            filled = ModalDriver::find<QLineEdit>(dlg, "pwd1")->text();
            hintShown = ModalDriver::find<QLabel>(dlg, "LabelPrimoAccesso")->isVisible();
            // Nothing of the ledger shows behind the login.
            QCOMPARE(program.main->findChild<QStackedWidget *>("pnlLedger")->currentIndex(), 0);
            expiry = label(dlg, "LabelScadenzaPwd");
            ModalDriver::onNextModal([&](QWidget *change) {
                QCOMPARE(change->windowTitle(), QStringLiteral("Cambio password"));
                ModalDriver::fill(change, "pwd1", "Nuova.Password1");
                ModalDriver::fill(change, "pwd2", "Nuova.Password1");
                // A new installation has not seen this version's history yet: it follows.
                ModalDriver::onNextModal([&](QWidget *history) {
                    historyTitle = history->windowTitle();
                    ModalDriver::click(history, "OKBtn");
                });
                // This click saves the new password and brings up the history dialog registered
                // just above.
                ModalDriver::click(change, "OKBtn");
            });
            ModalDriver::click(dlg, "OKBtn");
        }));
        QCOMPARE(historyTitle, QStringLiteral("Storico delle versioni"));
        // The initial password is filled in for a new user.
        QCOMPARE(filled, QStringLiteral("quadernoblue"));
        // The bare expired form, the one expiryText gives at exactly 90 days.
        QCOMPARE(expiry, QStringLiteral("La password è scaduta !!"));
        QVERIFY(hintShown);
        QVERIFY(state.loggedIn);
        // The ledger page is shown only once the login succeeds; page 0 was seen behind the
        // dialog.
        QCOMPARE(program.main->findChild<QStackedWidget *>("pnlLedger")->currentIndex(), 1);
        IniFile ini(configurationPath(m_dir->path()));
        ini.load();
        QCOMPARE(DecodePassword(ini.readString("LOGIN", "PASSWORD")),
                 QStringLiteral("Nuova.Password1"));
        // The office's own password is in force: the initial one is no longer told.
        TdlgUserLogin again(state);
        auto seen = ModalDriver::onNextModal([&](QWidget *dlg) {
            QVERIFY(!ModalDriver::find<QLabel>(dlg, "LabelPrimoAccesso")->isVisible());
            ModalDriver::click(dlg, "CancelBtn");
        });
        // The result is not checked: the callback only cancels after looking at the hint.
        again.exec();
        QVERIFY(*seen);
    }

    void cancelledLoginEndsTheProgramWithoutTheQuestion()
    {
        RecordingHost host;
        AppState state;
        state.applicationDir = m_dir->path();
        ProgramFixture program(state, host);
        // showAndLogIn reports that a login dialog appeared, so it is true even when that dialog
        // is cancelled.
        QVERIFY(program.showAndLogIn([](QWidget *dlg) { ModalDriver::click(dlg, "CancelBtn"); }));
        QVERIFY(!state.loggedIn);
        // The window is hidden and no closing question is recorded, since the program was never
        // logged in.
        QVERIFY(!program.main->isVisible());
        QVERIFY(MessageBox::shown().isEmpty());
        // The day of this run is recorded all the same.
        IniFile ini(configurationPath(m_dir->path()));
        ini.load();
        // The run's day is stored as the pinned today although the login was cancelled.
        QCOMPARE(ini.readString("LOGIN", "LAST_LOGIN"), QStringLiteral("15/03/2017"));
        // The entity section is written on a first start even when the login fails.
        QVERIFY(ini.hasKey("ENTE", "DENOMINAZIONE"));
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
