/*
 * Tests the per-voucher document store and the moves that carry documents between places. Files
 * are accepted or refused by their bytes, stored under a cleaned name, and listed in a SHA256SUMS
 * file per voucher folder, which the system sha256sum is run to check. Symbolic links below the
 * store stop every operation. DocumentMoves join a new voucher's waiting documents to it, set them
 * aside at annulment, and replay leftover records at start. All tests share one temporary folder
 * m_dir, and init() clears its DATI and "fuori" subfolders before each test and data row.
 */
#include "core/Error.h"
#include "data/Attachments.h"
#include "data/DocumentMoves.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The smallest document the store accepts as PDF: it starts with the PDF header, and the "pdf" row
// expects it to be accepted.
const QByteArray kPdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n";
// The lengths are given explicitly so the signature bytes are taken exactly as written, with
// padding added so the file is more than a bare signature.
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(40, 'p');
const QByteArray kJpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(40, 'j');
// Sixty-four hex digits, the length of a SHA-256 in hex. Placed inside a file name, they make that
// name look like a list line.
const QByteArray kHash64(64, 'a');

// Any short write ends the whole run with qFatal rather than failing one check, since later steps
// would test a file that is not there. The path is returned so callers can pass it straight on.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The hash as lowercase hex, the form sha256sum prints and the list is expected to hold (see 473).
QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// What sha256sum itself says of the folder's list: the auditor's check.
QByteArray sha256sumCheck(const QString &folder)
{
    // --strict makes badly formatted lines count as failures too. On a non-zero exit, standard
    // output is returned instead of "OK", so a failing QCOMPARE shows which lines sha256sum
    // rejected.
    QProcess check;
    check.setWorkingDirectory(folder);
    check.start(QStringLiteral("sha256sum"),
                {QStringLiteral("--strict"), QStringLiteral("-c"),
                 QString::fromLatin1(Attachments::kListName)});
    check.waitForFinished();
    return check.exitCode() == 0 ? QByteArray("OK") : check.readAll();
}

// Every file below `root`, links as links, with its bytes and its mode: what must not change.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    // Each key is a path relative to root. Each value is the permissions as a number, followed by
    // ":" and the bytes for readable regular files. A change of content or of mode therefore
    // changes the map.
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QFile file(info.filePath());
        QByteArray entry = QByteArray::number(int(info.permissions()));
        if (info.isFile() && file.open(QIODevice::ReadOnly))
            entry += ':' + file.readAll();
        files.insert(QDir(root).relativeFilePath(info.filePath()), entry);
    }
    return files;
}

} // namespace

// Each test adds documents to vouchers of year 2026 inside m_dir/DATI. Source files are written
// next to it, outside DATI, so add() always copies from elsewhere.
class TestAttachments : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString dataDir() const { return m_dir.filePath(QStringLiteral("DATI")); }
    // The default id 7 puts documents in DATI/Allegati/2026/buono-7, as asserted at 469.
    Attachments::Voucher voucher(qint64 id = 7) const
    {
        return Attachments::Voucher {dataDir(), 2026, id};
    }
    QString source(const QString &name, const QByteArray &bytes) const
    {
        return writeFile(m_dir.filePath(name), bytes);
    }

private slots:
    // m_dir itself lives for the whole test object. Only the store and the "fuori" tree are
    // removed, so leftovers from one test cannot satisfy or spoil the next.
    void init()
    {
        QDir(dataDir()).removeRecursively();
        QDir(m_dir.filePath(QStringLiteral("fuori"))).removeRecursively();
    }

    // Acceptance goes by content, not by name. JPEG bytes named ".dat" are accepted, while bytes
    // with a program header named ".pdf" are refused. An empty refusal marks an accepted row.
    void acceptedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        QTest::newRow("pdf") << "fattura.pdf" << kPdf << "";
        QTest::newRow("png") << "scontrino.png" << kPng << "";
        QTest::newRow("jpeg under another name") << "scontrino.dat" << kJpeg << "";
        // The explicit length 12 keeps the NUL byte and everything after it; without it the array
        // would end after "MZ\x90".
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
        // Every string contains the empty string, so for accepted rows the check at 445 passes
        // whatever `why` holds. Refused rows must explain themselves with the given fragment.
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
        // Same name with different bytes: the second copy must not overwrite the first, so it gets
        // the " (2)" suffix asserted below.
        const QByteArray otherPdf = kPdf + "% un altro\n";
        QString error;
        QCOMPARE(Attachments::add(voucher(), source("fattura.pdf", kPdf), &error),
                 QStringLiteral("fattura.pdf"));
        QCOMPARE(Attachments::add(voucher(), source("fattura.pdf", otherPdf), &error),
                 QStringLiteral("fattura (2).pdf"));
        QVERIFY(Attachments::add(voucher(8), source("altro.png", kPng), &error) == "altro.png");

        // The list keeps the order of adding, and each hash is that of the bytes copied in.
        const QList<Attachments::Item> items = Attachments::list(voucher());
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).sha256, sha256(kPdf));
        QCOMPARE(items.at(1).sha256, sha256(otherPdf));
        QCOMPARE(Attachments::folderOf(voucher()),
                 m_dir.filePath(QStringLiteral("DATI/Allegati/2026/buono-7")));
        QFile list(QDir(Attachments::folderOf(voucher())).filePath("SHA256SUMS"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        // The format sha256sum writes in text mode: hash, two spaces, name, newline, one line per
        // document.
        QCOMPARE(
            list.readAll(),
            (sha256(kPdf) + "  fattura.pdf\n" + sha256(otherPdf) + "  fattura (2).pdf\n").toUtf8());
        QCOMPARE(sha256sumCheck(Attachments::folderOf(voucher())), QByteArray("OK"));

        const QString root = m_dir.filePath(QStringLiteral("DATI/Allegati"));
        QVERIFY(Attachments::verifyTree(root).isEmpty());
        const QString first = QDir(Attachments::folderOf(voucher())).filePath("fattura.pdf");
        // Owner write permission is granted first, so the overwrite can succeed whatever mode the
        // store gave its copy.
        QFile(first).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        writeFile(first, kPdf + "ritoccato");
        QCOMPARE(Attachments::stateOf(voucher(), items.at(0)), Attachments::State::Altered);
        QFile::remove(QDir(Attachments::folderOf(voucher(8))).filePath("altro.png"));
        // Problems are reported relative to root, one per document, with the Italian state words
        // for altered and missing.
        QCOMPARE(
            Attachments::verifyTree(root),
            QStringList({"2026/buono-7/fattura.pdf: alterato", "2026/buono-8/altro.png: manca"}));

        // Removing drops both the file and its line; the second document stays listed.
        QVERIFY(Attachments::remove(voucher(), "fattura.pdf", &error));
        QCOMPARE(Attachments::list(voucher()).size(), 1);
        QVERIFY(!QFile::exists(first));
    }

    // Whatever the chosen file is called, the stored name is one plain name with the extension
    // its content proves, the list holds exactly one line for it, and sha256sum agrees.
    void hostileNames_data()
    {
        // Each row is a chosen name, its bytes, and the exact name expected in store. In the "too
        // long" rows the stem keeps 150 UTF-8 bytes: 150 ASCII 'a', or 75 'è' at two bytes each.
        // "foto.JPEG" becomes "foto.jpg", the same kind written the usual way. A wrong extension
        // stays in the stem and the proven one is appended.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("stored");
        const QString forged = QStringLiteral("scan.pdf\n") + QString::fromLatin1(kHash64)
            + QStringLiteral("  SHA256SUMS");
        QTest::newRow("a line break forging a list line") << forged << kPdf
                                                          << QStringLiteral("scan.pdf_")
                + QString::fromLatin1(kHash64) + QStringLiteral("  SHA256SUMS.pdf");
        QTest::newRow("a program") << "virus.exe" << kPdf << "virus.exe.pdf";
        QTest::newRow("a desktop launcher")
            << "fattura.pdf.desktop" << kPdf << "fattura.pdf.desktop.pdf";
        QTest::newRow("the wrong extension") << "scontrino.pdf" << kPng << "scontrino.pdf.png";
        QTest::newRow("an extension of the same kind") << "foto.JPEG" << kJpeg << "foto.jpg";
        QTest::newRow("a right-to-left override")
            << QStringLiteral("fattura\u202Efdp.exe") << kPdf << "fattura_fdp.exe.pdf";
        // The colon and each backslash become "_", so the drive and separators leave one plain
        // name: "C:\temp\a.pdf" → "C__temp_a.pdf".
        QTest::newRow("separators and a drive") << "C:\\temp\\a.pdf" << kPdf << "C__temp_a.pdf";
        QTest::newRow("a carriage return") << "ricevuta\r.pdf" << kPdf << "ricevuta_.pdf";
        QTest::newRow("hidden") << ".nascosto.pdf" << kPdf << "nascosto.pdf";
        QTest::newRow("the list's own name") << "SHA256SUMS" << kPdf << "SHA256SUMS.pdf";
        QTest::newRow("dots only") << "..." << kPdf << "documento.pdf";
        QTest::newRow("too long") << QString(250, QLatin1Char('a')) + QStringLiteral(".pdf") << kPdf
                                  << QString(150, QLatin1Char('a')) + QStringLiteral(".pdf");
        QTest::newRow("too long in two-byte letters")
            << QString(120, QChar(0xE8)) << kPdf
            << QString(75, QChar(0xE8)) + QStringLiteral(".pdf");
    }
    void hostileNames()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, stored);
        // "fuori" is recreated because init() removed it. The chosen name is appended by string
        // concatenation, so it reaches the disk unchanged.
        QDir().mkpath(m_dir.filePath(QStringLiteral("fuori")));
        const QString path = writeFile(m_dir.filePath(QStringLiteral("fuori/")) + name, bytes);
        QString error;
        QCOMPARE(Attachments::add(voucher(), path, &error), stored);
        const QList<Attachments::Item> items = Attachments::list(voucher());
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().name, stored);
        QCOMPARE(Attachments::stateOf(voucher(), items.first()), Attachments::State::Intact);
        // Besides the list, the folder must hold the stored file and nothing else, so no other
        // name can be listed or left over.
        QStringList files = QDir(Attachments::folderOf(voucher())).entryList(QDir::Files);
        files.removeOne(QStringLiteral("SHA256SUMS"));
        QCOMPARE(files, QStringList {stored});
        QCOMPARE(sha256sumCheck(Attachments::folderOf(voucher())), QByteArray("OK"));
        // Removing it takes its line and its file, and nothing else.
        QVERIFY(Attachments::remove(voucher(), stored, &error));
        // Removing the only document removes the voucher's folder as well.
        QVERIFY(!QFileInfo::exists(Attachments::folderOf(voucher())));
    }

    // The list is written with sha256sum's own escapes and read back as sha256sum reads it;
    // only a name a Windows folder would take for a path is not read back.
    void listAsSha256sumWritesIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("readBack");
        QTest::newRow("plain") << "scontrino.pdf" << true;
        QTest::newRow("a line break") << QStringLiteral("a\nb") << true;
        QTest::newRow("a forged line")
            << QStringLiteral("scan.pdf\n") + QString::fromLatin1(kHash64) + "  SHA256SUMS" << true;
        QTest::newRow("a carriage return") << "e\rf" << true;
        QTest::newRow("a leading asterisk") << "*stella" << true;
        QTest::newRow("a leading space") << " spazio" << true;
        QTest::newRow("a backslash") << "..\\Ente.ini" << false;
    }
    void listAsSha256sumWritesIt()
    {
        // A file named by the row, holding its own name in UTF-8, is hashed by sha256sum.
        // formatList must produce byte for byte what sha256sum printed, including any escaping it
        // applied to the name.
        QFETCH(QString, name);
        QFETCH(bool, readBack);
        QTemporaryDir folder;
        const QByteArray content = name.toUtf8();
        writeFile(folder.filePath(name), content);
        QProcess sum;
        sum.setWorkingDirectory(folder.path());
        // "--" ends option parsing, so a name such as " spazio" or "*stella" is taken as a file
        // name.
        sum.start(QStringLiteral("sha256sum"), {QStringLiteral("--"), name});
        QVERIFY(sum.waitForFinished());
        const QByteArray theirs = sum.readAllStandardOutput();
        const QList<Attachments::Item> items {{name, sha256(content)}};
        QCOMPARE(Attachments::formatList(items), theirs);
        const QList<Attachments::Item> back = Attachments::parseList(theirs);
        // The backslash row is refused on reading, because a name holding a backslash could name
        // another place on Windows.
        QCOMPARE(back.size(), readBack ? 1 : 0);
        if (!readBack)
            return;
        QCOMPARE(back.first().name, name);
        QCOMPARE(back.first().sha256, sha256(content));
    }

    // A list edited by hand names only files of its own folder, never the list itself; lines
    // sha256sum would refuse are left out, those it accepts are read.
    void listNamesOnlyItsOwnFiles()
    {
        // The hand-written list mixes a path escaping the folder, an absolute path, the list's own
        // name, an escaped name holding a backslash, a 63-digit hash, a CRLF line, and an
        // uppercase hash with sha256sum's binary marker " *". Only the last two lines survive.
        QDir().mkpath(Attachments::folderOf(voucher()));
        const QString folder = Attachments::folderOf(voucher());
        const QByteArray hash = sha256(kPdf).toLatin1();
        writeFile(QDir(folder).filePath("SHA256SUMS"),
                  hash + "  ../../../../Ente.ini\n" + hash + "  /etc/passwd\n" + hash
                      + "  SHA256SUMS\n" + "\\" + hash + "  cattivo\\x\n" + hash.left(63)
                      + "  corto.pdf\n" + hash + "  buono.pdf\r\n" + hash.toUpper()
                      + " *binario.pdf\n");
        const QList<Attachments::Item> items = Attachments::list(voucher());
        QCOMPARE(items.size(), 2);
        // The CR of the CRLF line is dropped, so the name is "buono.pdf" without a trailing "\r".
        QCOMPARE(items.at(0).name, QStringLiteral("buono.pdf"));
        QCOMPARE(items.at(1).name, QStringLiteral("binario.pdf"));
        // The uppercase hash comes back lowercase, so it compares equal to sha256().
        QCOMPARE(items.at(1).sha256, sha256(kPdf));
    }

    // A symbolic link anywhere below DATI/Allegati is never followed: adding, removing and
    // checking stop at it with an Italian message, and nothing outside changes.
    void linksAreNotFollowed_data()
    {
        // An empty row means DATI/Allegati itself is the link.
        QTest::addColumn<QString>("link"); // below DATI/Allegati, pointing into "fuori"
        QTest::newRow("the documents' folder") << "";
        QTest::newRow("a year") << "2026";
        QTest::newRow("a voucher") << "2026/buono-7";
        QTest::newRow("a document") << "2026/buono-7/a.pdf";
    }
    void linksAreNotFollowed()
    {
        QFETCH(QString, link);
        // Outside the data folder, a tree shaped as the documents' own.
        const QString outside = m_dir.filePath(QStringLiteral("fuori"));
        // A real-looking voucher with a valid list sits outside DATI. If the store followed a
        // link, it would find a document there and could change it.
        QDir().mkpath(outside + "/2026/buono-7");
        writeFile(outside + "/2026/buono-7/a.pdf", kPdf);
        writeFile(outside + "/2026/buono-7/SHA256SUMS", sha256(kPdf).toLatin1() + "  a.pdf\n");
        const QString root = Attachments::rootOf(dataDir());
        // `at` is where the link is made, for example root + "/2026" pointing to fuori/2026. Only
        // its parent folders are created, at 622.
        const QString at = link.isEmpty() ? root : root + "/" + link;
        QDir().mkpath(QFileInfo(at).absolutePath());
        // For the document row the real voucher folder needs its own list naming a.pdf, so the
        // linked document is listed and reported as a link.
        if (link.endsWith(".pdf"))
            writeFile(QFileInfo(at).absolutePath() + "/SHA256SUMS",
                      sha256(kPdf).toLatin1() + "  a.pdf\n");
        QVERIFY(QFile::link(outside + (link.isEmpty() ? QString() : "/" + link), at));
        const auto before = snapshot(outside);
        // The first three rows link a folder and the last a single document; the expectations
        // differ between the two.
        const bool folderLinked = !link.endsWith(".pdf");

        QString error;
        const QList<Attachments::Item> items = Attachments::list(voucher());
        QCOMPARE(Attachments::folderProblem(voucher()).contains("collegamento simbolico"),
                 folderLinked);
        if (folderLinked) {
            QVERIFY(items.isEmpty());
            QVERIFY(Attachments::add(voucher(), source("nuovo.pdf", kPdf), &error).isEmpty());
            QVERIFY2(error.contains("collegamento simbolico"), qPrintable(error));
            QVERIFY(!Attachments::remove(voucher(), "a.pdf", &error));
            QVERIFY2(error.contains("collegamento simbolico"), qPrintable(error));
            // An annulment cannot even be prepared through a linked folder: creating the Move
            // throws Error.
            QVERIFY_THROWS_EXCEPTION(Error, DocumentMoves::Move::annulment(voucher()));
        } else {
            QCOMPARE(items.size(), 1);
            QCOMPARE(Attachments::stateOf(voucher(), items.first()), Attachments::State::Link);
            // The link itself goes; what it points to stays as it was.
            QVERIFY(Attachments::remove(voucher(), "a.pdf", &error));
            QVERIFY(!QFileInfo(at).isSymLink());
        }
        const QStringList problems = Attachments::verifyTree(root);
        // The linked document was already removed at 645, so only the folder rows still leave one
        // problem to report.
        QCOMPARE(problems.size(), link.endsWith(".pdf") ? 0 : 1);
        if (!problems.isEmpty())
            QVERIFY2(problems.first().contains("collegamento simbolico"), qPrintable(problems[0]));
        // Discarding runs last, so the final snapshot also proves that discard does not reach
        // outside through the link.
        Attachments::discard(voucher());
        QCOMPARE(snapshot(outside), before);
    }

    // A new voucher's documents wait under a key of their own and join it once it is stored; a
    // folder already under its name is an orphan, set aside and never mixed in.
    void newVoucherDocumentsJoinIt()
    {
        // Each call yields a fresh pendingKey (662), so two new vouchers never share a waiting
        // folder.
        const Attachments::Voucher pending = DocumentMoves::pendingPlace(dataDir(), 2026);
        QVERIFY(!pending.pendingKey.isEmpty());
        QVERIFY(DocumentMoves::pendingPlace(dataDir(), 2026).pendingKey != pending.pendingKey);
        QString error;
        QVERIFY(!Attachments::add(pending, source("ricevuta.pdf", kPdf), &error).isEmpty());
        QVERIFY(Attachments::list(voucher()).isEmpty());
        // A document put under buono-7 before the join stands for a folder left by an earlier
        // voucher with the same id.
        QVERIFY(!Attachments::add(voucher(), source("estraneo.png", kPng), &error).isEmpty());
        {
            // The Move lives in its own scope, so its destructor runs before the results are
            // checked.
            DocumentMoves::Move move = DocumentMoves::Move::join(pending, voucher());
            QVERIFY(move.complete(&error));
        }
        const QList<Attachments::Item> items = Attachments::list(voucher());
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().name, QStringLiteral("ricevuta.pdf"));
        // The earlier content of buono-7 is moved to 2026/Orfani/buono-7 rather than merged with
        // the joined documents.
        QVERIFY(QFileInfo::exists(Attachments::rootOf(dataDir())
                                  + "/2026/Orfani/buono-7/estraneo.png"));
        QVERIFY(!QFileInfo::exists(Attachments::folderOf(pending)));

        // Not committed: the record goes with the move, the documents wait for discard().
        const Attachments::Voucher second = DocumentMoves::pendingPlace(dataDir(), 2026);
        QVERIFY(!Attachments::add(second, source("ricevuta.pdf", kPdf), &error).isEmpty());
        {
            // Destroyed without complete(): nothing reaches voucher 8, and the documents stay in
            // their waiting place until discard() at 685.
            DocumentMoves::Move move = DocumentMoves::Move::join(second, voucher(8));
        }
        QVERIFY(Attachments::list(voucher(8)).isEmpty());
        Attachments::discard(second);
        QCOMPARE(QDir(Attachments::rootOf(dataDir()) + "/in-attesa")
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // At start: what new vouchers never stored left waiting goes; a record is acted on only once
    // the tables can say where the voucher is, and only when it moves documents' folders.
    void recoveryAtStart()
    {
        // A record holds a header line, BUONO with the voucher id, DOPO with the kind of move, IN
        // lines with from and to relative to DATI, and FINE.
        const QString waiting = Attachments::rootOf(dataDir()) + "/in-attesa";
        const Attachments::Voucher pending = DocumentMoves::pendingPlace(dataDir(), 2026);
        QString error;
        QVERIFY(!Attachments::add(pending, source("ricevuta.pdf", kPdf), &error).isEmpty());
        QVERIFY(!Attachments::add(voucher(), source("scontrino.pdf", kPdf), &error).isEmpty());
        writeFile(waiting + "/annullamento.txt",
                  "ORDAVO ALLEGATI 1\nBUONO\t7\nDOPO\tannullamento\n"
                  "IN\tAllegati/2026/buono-7\tAllegati/2026/Annullati/buono-7\nFINE\n");
        // Allegati/../../Ente.ini leads from DATI out to m_dir/Ente.ini, the configuration written
        // at 706, so acting on this record would move it.
        writeFile(waiting + "/modificato.txt",
                  "ORDAVO ALLEGATI 1\nBUONO\t8\nDOPO\tannullamento\n"
                  "IN\tAllegati/../../Ente.ini\tAllegati/2026/Ente.ini\nFINE\n");
        const QString configuration = writeFile(m_dir.filePath("Ente.ini"), "[ENTE]\n");

        // The tables could not be read: nothing is decided.
        QString told = DocumentMoves::finishInterrupted(
            dataDir(), [](qint64) { return std::optional<bool>(); });
        QVERIFY2(told.contains("modificato.txt"), qPrintable(told));
        QCOMPARE(Attachments::list(voucher()).size(), 1);
        QVERIFY(QFileInfo::exists(waiting + "/annullamento.txt"));
        // Waiting documents of new vouchers are removed even when nothing else can be decided,
        // since no stored voucher can own them.
        QVERIFY(!QFileInfo::exists(Attachments::folderOf(pending)));

        // The voucher is gone from the tables: its documents go aside.
        told = DocumentMoves::finishInterrupted(dataDir(),
                                                [](qint64) { return std::optional<bool>(false); });
        QVERIFY(Attachments::list(voucher()).isEmpty());
        QVERIFY(QFileInfo::exists(Attachments::annulledFolderOf(voucher()) + "/scontrino.pdf"));
        QVERIFY(!QFileInfo::exists(waiting + "/annullamento.txt"));
        // The edited record stays, told again, and moves nothing.
        QVERIFY(told.contains("modificato.txt"));
        // The record pointing outside the store moved nothing: the configuration is still in
        // place.
        QVERIFY(QFileInfo::exists(configuration));
    }

    void annulledAndDiscarded()
    {
        QString error;
        QVERIFY(!Attachments::add(voucher(), source("a.pdf", kPdf), &error).isEmpty());
        // complete() moves the whole folder to the annulled place, and the tree still verifies
        // without problems afterwards.
        QVERIFY(DocumentMoves::Move::annulment(voucher()).complete(&error));
        QVERIFY(!QFile::exists(Attachments::folderOf(voucher())));
        QVERIFY(QFile::exists(QDir(Attachments::annulledFolderOf(voucher())).filePath("a.pdf")));
        QVERIFY(Attachments::verifyTree(m_dir.filePath(QStringLiteral("DATI/Allegati"))).isEmpty());
        // Nothing attached: nothing to move, and no failure.
        QVERIFY(DocumentMoves::Move::annulment(voucher(9)).complete(&error));

        QVERIFY(!Attachments::add(voucher(10), source("b.pdf", kPdf), &error).isEmpty());
        // discard deletes a voucher's documents and its folder outright instead of setting them
        // aside.
        Attachments::discard(voucher(10));
        QVERIFY(!QFile::exists(Attachments::folderOf(voucher(10))));
    }

    // The same electronic invoice is kept once, under the extension its content proves.
    void invoiceKeptOnce()
    {
        // A byte order mark and leading spaces before the XML declaration still let the content be
        // recognised as XML.
        const QByteArray xml = "\xEF\xBB\xBF  <?xml version=\"1.0\"?><p:FatturaElettronica/>";
        const QByteArray signedBytes = QByteArray("\x30\x80\x06\x09", 4) + "busta firmata";
        QString error;
        bool already = true;
        // `already` reports whether identical content was stored before; the first store sets it
        // to false.
        QCOMPARE(Attachments::addInvoice(voucher(), xml, "IT01_abc.xml", &error, &already),
                 QStringLiteral("IT01_abc.xml"));
        QVERIFY(!already);
        // Same bytes under another name: the existing name is returned and no second copy is made.
        QCOMPARE(Attachments::addInvoice(voucher(), xml, "copia.xml", &error, &already),
                 QStringLiteral("IT01_abc.xml"));
        QVERIFY(already);
        QCOMPARE(Attachments::addInvoice(voucher(), signedBytes, "IT01_abc.xml.p7m", &error),
                 QStringLiteral("IT01_abc.xml.p7m"));
        // Even named as a program, the same XML is recognised by content and resolves to the copy
        // already stored.
        QCOMPARE(Attachments::addInvoice(voucher(), xml, "fattura.exe", &error, &already),
                 QStringLiteral("IT01_abc.xml"));
        QCOMPARE(Attachments::list(voucher()).size(), 2);
        // The viewer is chosen by name alone: ".p7m" opens as an invoice, ".exe" opens with
        // nothing, and a JPEG with the desktop's program.
        QCOMPARE(Attachments::viewerFor("IT01_abc.xml.p7m"), Attachments::Viewer::Invoice);
        QCOMPARE(Attachments::viewerFor("virus.exe"), Attachments::Viewer::None);
        QCOMPARE(Attachments::viewerFor("foto.JPEG"), Attachments::Viewer::Desktop);
    }
};

// A main without a GUI application object, as none of these tests draws anything.
QTEST_GUILESS_MAIN(TestAttachments)
#include "tst_attachments.moc"
