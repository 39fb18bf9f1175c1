/*
 * Tests the support mail helpers: the fixed subject, the message built for a recipient and an
 * entity name, and ComposeMail, which hands one mailto URL to the URL opener. Each test installs a
 * recording opener through setUrlOpener and scripts MessageBox, so no mail client or real dialog
 * is involved. init clears the recordings before each test, and cleanup removes the opener and
 * ends scripting after it. The opener also records whether the wait cursor was showing at the
 * moment of hand-over.
 */
#include "maintenance/SupportMail.h"
#include "support/TestSupport.h"
#include "widgets/MessageBox.h"
#include "widgets/UrlOpener.h"

#include <QApplication>
#include <QTest>
#include <stdexcept>

namespace {
// The subject as QUrl::FullyEncoded renders it in the mailto query, with each space written as
// %20.
const QString kEncodedSubject
    = QStringLiteral("ZEROVOD%20-%20Gestione%20Servizio%20Economato%20-%20Versione%2013.00");
}

class TestSupportMail : public QObject
{
    Q_OBJECT
private:
    QList<QUrl> m_opened;
    QList<bool> m_waitCursor; // whether the hourglass was showing at each hand-over

private slots:
    void initTestCase() { pinTestEnvironment(); }
    void init()
    {
        // Scripting starts fresh for each test, so MessageBox::shown holds only that test's boxes.
        MessageBox::startScripting();
        m_opened.clear();
        m_waitCursor.clear();
    }
    void cleanup()
    {
        // Removes the recording opener, whose lambda captures this test's locals by reference,
        // before those locals go away.
        setUrlOpener({});
        MessageBox::stopScripting();
    }

    void message()
    {
        QCOMPARE(supportMailSubject(),
                 QStringLiteral("ZEROVOD - Gestione Servizio Economato - Versione 13.00"));
        const SupportMessage m
            = supportMessage(kSupportAddress, QStringLiteral("COMUNE DI VALLEVERDE"));
        QCOMPARE(m.recipient, QStringLiteral("assistenza@ordavo.it"));
        QCOMPARE(m.originatorName, QStringLiteral("COMUNE DI VALLEVERDE"));
        QVERIFY(m.text.isEmpty());
    }

    // The composer gets the address and the subject and nothing else, whatever the entity's name
    // and whether or not a mail client answers.
    void composeMail_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("entity");
        QTest::addColumn<bool>("clientAnswers");
        QTest::newRow("support") << QString(kSupportAddress) << "COMUNE DI VALLEVERDE" << true;
        QTest::newRow("information")
            << QString(kInformationAddress) << "COMUNE DI VALLEVERDE" << true;
        QTest::newRow("no entity name") << QString(kSupportAddress) << QString() << true;
        // Here the opener reports failure, yet the test still expects no message box, so an
        // unanswered hand-over is not reported to the user.
        QTest::newRow("no mail client") << QString(kInformationAddress) << "ENTE" << false;
    }

    void composeMail()
    {
        QFETCH(QString, address);
        QFETCH(QString, entity);
        QFETCH(bool, clientAnswers);
        setUrlOpener([&](const QUrl &url) {
            m_opened << url;
            // Sampled inside the opener, so it shows the cursor during the hand-over; the check
            // after the call expects it to be gone again.
            m_waitCursor << (QApplication::overrideCursor()
                             && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
            return clientAnswers;
        });
        ComposeMail(nullptr, address, entity);
        QCOMPARE(m_opened.size(), 1);
        // The whole URL must match: the address as the path and the subject as the only query
        // item, so neither the entity name nor a body is added.
        QCOMPARE(m_opened.at(0).toString(QUrl::FullyEncoded),
                 "mailto:" + address + "?subject=" + kEncodedSubject);
        QCOMPARE(m_opened.at(0).scheme(), QStringLiteral("mailto"));
        QCOMPARE(m_opened.at(0).path(), address);
        QVERIFY(m_waitCursor.at(0));
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void failureInsideTheProgram()
    {
        // The opener throws instead of returning false, so this covers an error inside the program
        // rather than an absent mail client.
        setUrlOpener(
            [](const QUrl &) -> bool { throw std::runtime_error("interfaccia di posta"); });
        ComposeMail(nullptr, kSupportAddress, QStringLiteral("ENTE"));
        // One plain Ok box with the application caption is expected, and the override cursor must
        // be cleared even though the opener threw.
        QCOMPARE(MessageBox::shown().size(), 1);
        const MessageBox::Shown &shown = MessageBox::shown().at(0);
        QCOMPARE(shown.text, QStringLiteral("Errore durante la trasmissione."));
        QCOMPARE(shown.caption, MessageBox::applicationCaption());
        QCOMPARE(shown.icon, QMessageBox::NoIcon);
        QCOMPARE(shown.buttons, MessageBox::Buttons(QMessageBox::Ok));
        QVERIFY(!QApplication::overrideCursor());
    }
};

QTEST_MAIN(TestSupportMail)
#include "tst_supportmail.moc"
