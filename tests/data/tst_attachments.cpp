#include "data/Attachments.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kPdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n";
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(40, 'p');
const QByteArray kJpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(40, 'j');

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

class TestAttachments : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    Attachments::Voucher voucher(qint64 id = 7) const
    {
        return Attachments::Voucher {m_dir.filePath(QStringLiteral("DATI")), 2026, id};
    }
    QString source(const QString &name, const QByteArray &bytes) const
    {
        return writeFile(m_dir.filePath(name), bytes);
    }

private slots:
    void init() { QDir(m_dir.filePath(QStringLiteral("DATI"))).removeRecursively(); }

    void acceptedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        QTest::newRow("pdf") << "fattura.pdf" << kPdf << "";
        QTest::newRow("png") << "scontrino.png" << kPng << "";
        QTest::newRow("jpeg under another name") << "scontrino.dat" << kJpeg << "";
        QTest::newRow("a program named as a pdf")
            << "fattura.pdf" << QByteArray("MZ\x90\x00 program", 12) << "solo documenti PDF";
        QTest::newRow("empty") << "vuoto.pdf" << QByteArray() << "vuoto";
    }
    void acceptedFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        QString why;
        QCOMPARE(Attachments::isAcceptable(source(name, bytes), &why), refusal.isEmpty());
        QVERIFY2(why.contains(refusal), qPrintable(why));
        // A refused file leaves nothing behind.
        const QString stored = Attachments::add(voucher(), m_dir.filePath(name), &why);
        QCOMPARE(stored.isEmpty(), !refusal.isEmpty());
        if (!refusal.isEmpty())
            QVERIFY(Attachments::list(voucher()).isEmpty());
    }

    // Attached, listed with the hash of what was copied, kept apart per voucher, found when
    // altered or gone, and listed in the form `sha256sum -c` reads.
    void attachListAndCheck()
    {
        QString error;
        QCOMPARE(Attachments::add(voucher(), source("fattura.pdf", kPdf), &error),
                 QStringLiteral("fattura.pdf"));
        QCOMPARE(Attachments::add(voucher(), source("fattura.pdf", kPng), &error),
                 QStringLiteral("fattura (2).pdf"));
        QVERIFY(Attachments::add(voucher(8), source("altro.png", kPng), &error) == "altro.png");

        const QList<Attachments::Item> items = Attachments::list(voucher());
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).sha256, sha256(kPdf));
        QCOMPARE(items.at(1).sha256, sha256(kPng));
        QCOMPARE(Attachments::folderOf(voucher()),
                 m_dir.filePath(QStringLiteral("DATI/Allegati/2026/buono-7")));
        QFile list(QDir(Attachments::folderOf(voucher())).filePath("SHA256SUMS"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        QCOMPARE(
            list.readAll(),
            (sha256(kPdf) + "  fattura.pdf\n" + sha256(kPng) + "  fattura (2).pdf\n").toUtf8());

        const QString root = m_dir.filePath(QStringLiteral("DATI/Allegati"));
        QVERIFY(Attachments::verifyTree(root).isEmpty());
        const QString first = QDir(Attachments::folderOf(voucher())).filePath("fattura.pdf");
        QFile(first).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        writeFile(first, kPdf + "ritoccato");
        QCOMPARE(Attachments::stateOf(voucher(), items.at(0)), Attachments::State::Altered);
        QFile::remove(QDir(Attachments::folderOf(voucher(8))).filePath("altro.png"));
        QCOMPARE(
            Attachments::verifyTree(root),
            QStringList({"2026/buono-7/fattura.pdf: alterato", "2026/buono-8/altro.png: manca"}));

        QVERIFY(Attachments::remove(voucher(), "fattura.pdf", &error));
        QCOMPARE(Attachments::list(voucher()).size(), 1);
        QVERIFY(!QFile::exists(first));
    }

    // A list edited to name files outside its folder names nothing.
    void listNamesOnlyItsOwnFiles()
    {
        QDir().mkpath(Attachments::folderOf(voucher()));
        const QString folder = Attachments::folderOf(voucher());
        writeFile(QDir(folder).filePath("SHA256SUMS"),
                  (sha256(kPdf) + "  ../../../../Ente.ini\n" + sha256(kPdf) + "  /etc/passwd\n"
                   + sha256(kPdf) + "  buono.pdf\n")
                      .toUtf8());
        const QList<Attachments::Item> items = Attachments::list(voucher());
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().name, QStringLiteral("buono.pdf"));
    }

    void annulledAndDiscarded()
    {
        QString error;
        QVERIFY(!Attachments::add(voucher(), source("a.pdf", kPdf), &error).isEmpty());
        QVERIFY(Attachments::moveToAnnulled(voucher(), &error));
        QVERIFY(!QFile::exists(Attachments::folderOf(voucher())));
        QVERIFY(QFile::exists(QDir(Attachments::annulledFolderOf(voucher())).filePath("a.pdf")));
        QVERIFY(Attachments::verifyTree(m_dir.filePath(QStringLiteral("DATI/Allegati"))).isEmpty());
        // Nothing attached: nothing to move, and no failure.
        QVERIFY(Attachments::moveToAnnulled(voucher(9), &error));

        QVERIFY(!Attachments::add(voucher(10), source("b.pdf", kPdf), &error).isEmpty());
        Attachments::discard(voucher(10));
        QVERIFY(!QFile::exists(Attachments::folderOf(voucher(10))));
    }
};

QTEST_GUILESS_MAIN(TestAttachments)
#include "tst_attachments.moc"
