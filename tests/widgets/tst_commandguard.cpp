#include "data/DbError.h"
#include "support/TestSupport.h"
#include "widgets/CommandGuard.h"
#include "widgets/MessageBox.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>

using Thrower = std::function<void()>;
Q_DECLARE_METATYPE(Thrower)

// No failure of a command ends the program: each kind of error reaches the user as a message,
// whether the handler runs through the guard or lets it escape into the event loop.
class TestCommandGuard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { pinTestEnvironment(); }
    void init() { MessageBox::startScripting(); }
    void cleanup() { MessageBox::stopScripting(); }

    void everyKindOfError_data()
    {
        QTest::addColumn<Thrower>("thrower");
        QTest::addColumn<QString>("text");
        QTest::newRow("engine") << Thrower([] {
            throw DbError(5, 5, QStringLiteral("database is locked"));
        }) << QStringLiteral("database is locked");
        QTest::newRow("data set") << Thrower([] {
            throw DataSetError(QStringLiteral("ttBuoni: campo 'X' non trovato"));
        }) << QStringLiteral("ttBuoni: campo 'X' non trovato");
        QTest::newRow("library") << Thrower([] { throw std::runtime_error("disco pieno"); })
                                 << QStringLiteral("disco pieno");
        QTest::newRow("anything") << Thrower([] {
            throw 42;
        }) << QStringLiteral("Errore imprevisto: l'operazione è stata interrotta.");
    }

    void everyKindOfError()
    {
        QFETCH(Thrower, thrower);
        QFETCH(QString, text);

        // Through the guard of a handler: the clean-up runs, the message is shown.
        bool undone = false;
        QVERIFY(!CommandGuard::run(nullptr, thrower, [&] { undone = true; }));
        QVERIFY(undone);
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().last().text, text);
        QCOMPARE(MessageBox::shown().last().icon, QMessageBox::Critical);

        // Escaping a slot of a clicked button, and a queued call: the last guard catches both.
        QPushButton button(QStringLiteral("Prova"));
        connect(&button, &QPushButton::clicked, this, [&] { thrower(); });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(MessageBox::shown().size(), 2);
        QCOMPARE(MessageBox::shown().last().text, text);

        QTimer::singleShot(0, this, [&] { thrower(); });
        QTRY_COMPARE(MessageBox::shown().size(), 3);
        QCOMPARE(MessageBox::shown().last().text, text);

        // And the program goes on: the next command runs as usual.
        bool ran = false;
        QVERIFY(CommandGuard::run(nullptr, [&] { ran = true; }));
        QVERIFY(ran);
        QCOMPARE(MessageBox::shown().size(), 3);
    }
};

int main(int argc, char **argv)
{
    GuardedApplication app(argc, argv);
    TestCommandGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_commandguard.moc"
