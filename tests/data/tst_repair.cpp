// The repair end to end, on files damaged in every way the field has shown us. Longer than most
// test programs: each kind of damage needs its own small fixture, and they share their helpers.
#include "data/Database.h"
#include "data/TableDefs.h"
#include "data/TableRepair.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <cstring>
#include <sqlite3.h>

// The check and the repair of a damaged table file, on real files made by our own Database and
// then damaged the way disks and crashes damage them.

namespace {

constexpr int kPage = 4096;
constexpr int kRows = 2000;

// A value as the file holds it, compared bit for bit (a double by its bits, a text by its bytes).
struct Cell
{
    int type = SQLITE_NULL;
    qint64 integer = 0;
    QByteArray bytes;
    bool operator==(const Cell &o) const
    {
        return type == o.type && integer == o.integer && bytes == o.bytes;
    }
};
using Row = QList<Cell>;
using Rows = QMap<qint64, Row>;

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A connection of its own to one table file.
struct RawFile
{
    explicit RawFile(const QString &path, int flags = SQLITE_OPEN_READONLY)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    }
    ~RawFile() { sqlite3_close(db); }
    QList<QVariant> column(const QString &sql, int column = 0)
    {
        QList<QVariant> values;
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            values << (sqlite3_column_type(stmt, column) == SQLITE_INTEGER
                           ? QVariant(qint64(sqlite3_column_int64(stmt, column)))
                           : QVariant(QString::fromUtf8(
                               reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)))));
        sqlite3_finalize(stmt);
        return values;
    }
    Rows rows(const QString &table)
    {
        Rows rows;
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(
            db, QStringLiteral("SELECT rowid, * FROM \"%1\"").arg(table).toUtf8().constData(), -1,
            &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            Row row;
            for (int c = 1; c < sqlite3_column_count(stmt); ++c) {
                Cell cell;
                cell.type = sqlite3_column_type(stmt, c);
                if (cell.type == SQLITE_INTEGER) {
                    cell.integer = sqlite3_column_int64(stmt, c);
                } else if (cell.type == SQLITE_FLOAT) {
                    const double d = sqlite3_column_double(stmt, c);
                    std::memcpy(&cell.integer, &d, sizeof d);
                } else if (cell.type != SQLITE_NULL) {
                    cell.bytes = QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                                            sqlite3_column_bytes(stmt, c));
                }
                row << cell;
            }
            rows.insert(sqlite3_column_int64(stmt, 0), row);
        }
        sqlite3_finalize(stmt);
        return rows;
    }
    QStringList columns(const QString &table)
    {
        QStringList names;
        for (const QVariant &v : column(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table), 1))
            names << v.toString();
        return names;
    }
    sqlite3 *db = nullptr;
};

QStringList fieldNames(const TableDef &def)
{
    QStringList names;
    for (const FieldDef &f : def.fields)
        names << f.name;
    return names;
}

// Vouchers as the office enters them: amounts in cents that no double holds exactly, a few whole
// ones, dates not yet known, accented names. Inserted with the key given by the engine.
void addVouchers(Database &db, const TableDef &def, int count, bool withNote = false)
{
    static const char *const requesters[] = {
        "Ufficio Tecnico",    "Segreteria Generale", "Polizia Municipale", "Servizi Sociali",
        "Biblioteca «Città»", "Ufficio Anagrafe",    "Economato – Sede",   "Pubblica Istruzione"};
    QStringList names;
    QStringList params;
    for (const FieldDef &f : def.fields) {
        if (f.type == FieldType::AutoInc)
            continue;
        names << f.name;
        params << QLatin1Char(':') + f.name;
    }
    if (withNote) {
        names << QStringLiteral("Nota");
        params << QStringLiteral(":Nota");
    }
    const QString sql = QStringLiteral("INSERT INTO ARCHIVIO_BUONI (%1) VALUES (%2)")
                            .arg(names.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
    Transaction transaction(db);
    for (int i = 0; i < count; ++i) {
        const QDate day = QDate(2017, 1, 2).addDays(i % 360);
        const double net = i % 100 == 0 ? double(100 + i % 7) : (i * 137 % 100000) / 100.0;
        const double vat = qRound(net * 22) / 100.0;
        const QVariant none;
        QHash<QString, QVariant> v {
            {QStringLiteral("N_Buono"), i % 300 + 1},
            {QStringLiteral("Prot_B"),
             QStringLiteral("%1/%2").arg(2017).arg(i, 5, 10, QLatin1Char('0'))},
            {QStringLiteral("Data_B"), day.toString(Qt::ISODate)},
            {QStringLiteral("Titolo"), QStringLiteral("1")},
            {QStringLiteral("Funzione"), QStringLiteral("01")},
            {QStringLiteral("Servizio"), QStringLiteral("0%1").arg(i % 9)},
            {QStringLiteral("Intervento"), QStringLiteral("02")},
            {QStringLiteral("Capitolo"), QString::number(1040 + i % 50)},
            {QStringLiteral("N_Impegno"), i % 97 + 1},
            {QStringLiteral("Richiedente"), QString::fromUtf8(requesters[i % 8])},
            {QStringLiteral("NProt_Ric"), QString::number(15000 + i)},
            {QStringLiteral("Data_Ric"),
             i % 7 == 0 ? none : QVariant(day.addDays(-3).toString(Qt::ISODate))},
            {QStringLiteral("Totale1"), net},
            {QStringLiteral("Iva_tot"), vat},
            {QStringLiteral("Totale"), net + vat},
            {QStringLiteral("Id_Ditte"), i % 40 + 1},
            {QStringLiteral("N_fattura"), QStringLiteral("FT %1/2017").arg(i + 1)},
            {QStringLiteral("Data_pag"),
             i % 5 == 0 ? none : QVariant(day.addDays(10).toString(Qt::ISODate))},
            {QStringLiteral("flag"), i % 5 == 0 ? QStringLiteral("F") : QStringLiteral("T")},
            {QStringLiteral("Imp_Pag"), i % 5 == 0 ? none : QVariant(net + vat)},
            {QStringLiteral("id_rendiconto"), i / 50 + 1},
            {QStringLiteral("flag2"), i % 3 == 0 ? QVariant(QStringLiteral("S")) : none},
            {QStringLiteral("flagnull"), none},
            {QStringLiteral("Data_Rendiconto"),
             i % 5 == 0 ? none : QVariant(day.addDays(30).toString(Qt::ISODate))},
            {QStringLiteral("Nota"), QStringLiteral("nota %1").arg(i)},
        };
        Statement insert = db.prepare(sql);
        for (const QString &name : std::as_const(names))
            insert.bind(name, v.value(name));
        insert.step();
    }
    transaction.commit();
}

// A data directory holding ARCHIVIO_BUONI.DAT with `count` vouchers; the file's path.
QString makeVoucherFile(const QString &dataDir, int count, const TableDef &def = TableDefs::buoni())
{
    Database db;
    db.addTableDef(&def);
    db.setDirectory(dataDir);
    db.open();
    addVouchers(db, def, count);
    const QString path = db.tableFilePath(def);
    db.close();
    return path;
}

// The pages of a table's b-tree, found from its root as the file format lays them out.
struct TreePages
{
    QList<quint32> interior;
    QList<quint32> leaves;
};

quint32 be32(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | u[3];
}

int be16(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return (u[0] << 8) | u[1];
}

TreePages treePages(const QString &path, const QString &table)
{
    TreePages pages;
    const quint32 root
        = RawFile(path)
              .column(
                  QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(table))
              .value(0)
              .toUInt();
    const QByteArray bytes = readBytes(path);
    QList<quint32> todo {root};
    while (!todo.isEmpty()) {
        const quint32 no = todo.takeFirst();
        const char *page = bytes.constData() + qint64(no - 1) * kPage;
        if (page[0] == 0x0d) {
            pages.leaves << no;
            continue;
        }
        pages.interior << no;
        for (int i = 0; i < be16(page + 3); ++i)
            todo << be32(page + be16(page + 12 + 2 * i));
        todo << be32(page + 8);
    }
    return pages;
}

int cellsOnPage(const QByteArray &bytes, quint32 no)
{
    return be16(bytes.constData() + qint64(no - 1) * kPage + 3);
}

QByteArray randomBytes(QRandomGenerator &random, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

void overwritePage(QByteArray &bytes, quint32 no, const QByteArray &with)
{
    bytes.replace(qint64(no - 1) * kPage, kPage, with);
}

enum class Damage {
    None,
    LeafPage,
    LeafPageZeroed,
    InteriorPage,
    HeaderZeroed,
    HeaderGarbage,
    Truncated,
    Garbage
};

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestRepair : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_fixtures;
    QString m_healthy; // 2,000 vouchers, never touched
    Rows m_original;

    // A copy of the healthy file in a data directory of its own.
    QString copyOfHealthy(const TempAppDir &app)
    {
        QDir().mkpath(app.dataDir());
        const QString path = QDir(app.dataDir()).filePath(TableDefs::buoni().fileName);
        QFile::copy(m_healthy, path);
        return path;
    }

    // What every repair must give: a sound file in the old one's place, every row kept exactly
    // as it was, the damaged file aside under a name the table masks pass by.
    Rows verifyRepaired(const QString &path, const RepairReport &report, const QByteArray &damaged,
                        const Rows &original, const QList<int> &progress)
    {
        Rows kept;
        [&] {
            QVERIFY2(report.ok, qPrintable(report.error));
            QVERIFY(!progress.isEmpty());
            QCOMPARE(progress.last(), 100);
            QVERIFY(std::is_sorted(progress.begin(), progress.end()));
            QCOMPARE(checkTableFile(path).code, 0);
            QVERIFY(!QFileInfo::exists(repairWorkPath(path)));
            const QString aside = QFileInfo(report.damagedCopy).fileName();
            QCOMPARE(QFileInfo(report.damagedCopy).absolutePath(), QFileInfo(path).absolutePath());
            for (const char *mask : {"*.DAT", "*.IDX", "*.BLB", "*.dat"})
                QVERIFY2(!QDir::match(QString::fromLatin1(mask), aside), qPrintable(aside));
            QCOMPARE(readBytes(report.damagedCopy), damaged);
            kept = RawFile(path).rows(TableDefs::buoni().tableName);
            const QString wrong = wrongRow(kept, original);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }();
        return kept;
    }

    // A row added after the repair takes a key no row ever had.
    qint64 insertAfterRepair(const QString &dataDir)
    {
        Database db;
        db.addTableDef(&TableDefs::buoni());
        db.setDirectory(dataDir);
        db.open();
        db.exec(QStringLiteral("INSERT INTO ARCHIVIO_BUONI (N_Buono, Totale) VALUES (1, 10.5)"));
        const qint64 key = sqlite3_last_insert_rowid(db.handle());
        db.close();
        return key;
    }

    // The first row kept that the file never held as it is now; empty when every row is exact.
    static QString wrongRow(const Rows &kept, const Rows &original)
    {
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (!original.contains(it.key()))
                return QStringLiteral("row %1 was never in the file").arg(it.key());
            if (original.value(it.key()) != it.value())
                return QStringLiteral("row %1 differs").arg(it.key());
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        pinTestEnvironment();
        m_healthy = makeVoucherFile(m_fixtures.path(), kRows);
        m_original = RawFile(m_healthy).rows(TableDefs::buoni().tableName);
        QCOMPARE(m_original.size(), kRows);
        // About 25 vouchers to a leaf page, below one interior page.
        const TreePages pages = treePages(m_healthy, TableDefs::buoni().tableName);
        QVERIFY(pages.leaves.size() >= kRows / 30);
        QVERIFY(!pages.interior.isEmpty());
    }

    void repairsDamage_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<int>("checkCode");
        QTest::addColumn<double>("minShare");

        // The leaf cases lose exactly the damaged page's own rows (checked below), about 25.
        QTest::newRow("leaf page overwritten") << Damage::LeafPage << SQLITE_CORRUPT << 0.985;
        QTest::newRow("leaf page zeroed") << Damage::LeafPageZeroed << SQLITE_CORRUPT << 0.985;
        // Every leaf is still there, only the page that led to them is gone.
        QTest::newRow("interior page overwritten") << Damage::InteriorPage << SQLITE_CORRUPT << 1.0;
        QTest::newRow("header zeroed") << Damage::HeaderZeroed << SQLITE_NOTADB << 1.0;
        QTest::newRow("header garbage") << Damage::HeaderGarbage << SQLITE_NOTADB << 1.0;
        // The last four pages hold the newest rows' leaves and index pages.
        QTest::newRow("last pages missing") << Damage::Truncated << SQLITE_CORRUPT << 0.95;
        QTest::newRow("garbage throughout") << Damage::Garbage << SQLITE_NOTADB << 0.0;
        QTest::newRow("healthy") << Damage::None << SQLITE_OK << 1.0;
    }

    void repairsDamage()
    {
        QFETCH(Damage, damage);
        QFETCH(int, checkCode);
        QFETCH(double, minShare);

        TempAppDir app;
        const QString path = copyOfHealthy(app);
        QByteArray bytes = readBytes(path);
        QRandomGenerator random(42);
        const TreePages pages = treePages(path, TableDefs::buoni().tableName);
        const quint32 leaf = pages.leaves.at(pages.leaves.size() / 2);
        int lost = 0; // rows the damage certainly destroys
        switch (damage) {
        case Damage::None:
            break;
        case Damage::LeafPage:
            lost = cellsOnPage(bytes, leaf);
            overwritePage(bytes, leaf, randomBytes(random, kPage));
            break;
        case Damage::LeafPageZeroed:
            lost = cellsOnPage(bytes, leaf);
            overwritePage(bytes, leaf, QByteArray(kPage, '\0'));
            break;
        case Damage::InteriorPage:
            overwritePage(bytes, pages.interior.last(), randomBytes(random, kPage));
            break;
        case Damage::HeaderZeroed:
            bytes.replace(0, 100, QByteArray(100, '\0'));
            break;
        case Damage::HeaderGarbage:
            bytes.replace(0, 100, randomBytes(random, 100));
            break;
        case Damage::Truncated:
            bytes.truncate(bytes.size() - 4 * kPage);
            for (quint32 page : pages.leaves)
                if (qint64(page) * kPage > bytes.size())
                    lost += cellsOnPage(readBytes(m_healthy), page);
            break;
        case Damage::Garbage:
            bytes = randomBytes(random, bytes.size());
            lost = kRows;
            break;
        }
        writeBytes(path, bytes);

        const TableFileCheck check = checkTableFile(path);
        QCOMPARE(check.code, checkCode);
        QCOMPARE(check.message.isEmpty(), checkCode == SQLITE_OK);

        QList<int> progress;
        const RepairReport report
            = repairTableFile(path, TableDefs::buoni(), [&](int p) { progress << p; });
        const Rows kept = verifyRepaired(path, report, bytes, m_original, progress);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(report.rowsRecovered, kept.size());
        const double share = double(kept.size()) / kRows;
        qInfo("%s: %lld of %d rows kept (%.2f%%), %lld expected", QTest::currentDataTag(),
              qint64(kept.size()), kRows, share * 100, report.rowsExpected);
        QVERIFY2(share >= minShare, qPrintable(QString::number(share)));
        // Nothing is lost beyond the rows of the pages destroyed.
        QCOMPARE(kept.size(), kRows - lost);
        // The indexes survive everywhere but in the garbage: they tell how many rows there were.
        QCOMPARE(report.rowsExpected, damage == Damage::Garbage ? -1 : qint64(kRows));

        // The table as the program defines it, its index, and a key never given before.
        RawFile rebuilt(path);
        QCOMPARE(rebuilt.columns(TableDefs::buoni().tableName), fieldNames(TableDefs::buoni()));
        const QString indexes
            = QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' ORDER BY name");
        QCOMPARE(rebuilt.column(indexes), RawFile(m_healthy).column(indexes));
        QCOMPARE(rebuilt.column(indexes).size(), TableDefs::buoni().indexes.size());
        QCOMPARE(rebuilt.column(QStringLiteral("PRAGMA page_size")).value(0).toInt(), kPage);
        const qint64 key = insertAfterRepair(app.dataDir());
        if (damage == Damage::Garbage)
            QVERIFY(key >= 1);
        else
            QCOMPARE(key, qint64(kRows + 1));
    }

    // A file older than a field of the definition keeps its columns, so that the schema upgrade
    // still adds the field; a column the definition lacks is kept too. Under a destroyed root
    // page, every row comes from the pages alone.
    void keepsTheFileColumns_data()
    {
        QTest::addColumn<bool>("older");
        QTest::newRow("file without Data_Rendiconto") << true;
        QTest::newRow("file with a column of its own") << false;
    }

    void keepsTheFileColumns()
    {
        QFETCH(bool, older);
        TempAppDir app;
        TableDef def = TableDefs::buoni();
        QStringList expectedColumns = fieldNames(def);
        if (older) {
            def.fields.removeLast();
            expectedColumns.removeLast();
        } else {
            expectedColumns << QStringLiteral("Nota");
        }
        QString path;
        {
            Database db;
            db.addTableDef(&def);
            db.setDirectory(app.dataDir());
            db.open();
            addVouchers(db, def, 200);
            if (!older) {
                // Rows written before the column was added hold one value less.
                db.exec(QStringLiteral(
                    "ALTER TABLE ARCHIVIO_BUONI ADD COLUMN Nota TEXT DEFAULT 'nessuna'"));
                addVouchers(db, def, 200, true);
            }
            path = db.tableFilePath(def);
            db.close();
        }
        const Rows original = RawFile(path).rows(def.tableName);
        QByteArray bytes = readBytes(path);
        const TreePages pages = treePages(path, def.tableName);
        QCOMPARE(pages.interior.size(), 1);
        QRandomGenerator random(7);
        overwritePage(bytes, pages.interior.first(), randomBytes(random, kPage));
        writeBytes(path, bytes);

        QList<int> progress;
        const RepairReport report
            = repairTableFile(path, TableDefs::buoni(), [&](int p) { progress << p; });
        const Rows kept = verifyRepaired(path, report, bytes, original, progress);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(RawFile(path).columns(def.tableName), expectedColumns);
        QCOMPARE(kept.size(), original.size());
        if (!older)
            QCOMPARE(kept.first().last().bytes, QByteArray("nessuna"));
    }

    // Rows deleted before the damage stay deleted: their old pages, still holding them, sit on
    // the freelist. With the root destroyed the freelist tells which pages to pass by; with the
    // header destroyed the freelist is lost too, and only the rowids the broken part of the tree
    // covered may be filled from pages no tree reaches.
    void doesNotBringBackDeletedRows_data()
    {
        QTest::addColumn<bool>("headerToo");
        QTest::newRow("root page destroyed") << false;
        QTest::newRow("header and last leaf destroyed") << true;
    }

    void doesNotBringBackDeletedRows()
    {
        QFETCH(bool, headerToo);
        TempAppDir app;
        QString path;
        {
            Database db;
            db.addTableDef(&TableDefs::buoni());
            db.setDirectory(app.dataDir());
            db.open();
            // Deleted content left in place, as SQLite does unless built otherwise.
            db.exec(QStringLiteral("PRAGMA db_archivio_buoni.secure_delete = OFF"));
            addVouchers(db, TableDefs::buoni(), kRows);
            db.exec(
                QStringLiteral("DELETE FROM ARCHIVIO_BUONI WHERE ID_BUONO BETWEEN 301 AND 900"));
            path = db.tableFilePath(TableDefs::buoni());
            db.close();
        }
        Rows original = RawFile(path).rows(TableDefs::buoni().tableName);
        QCOMPARE(original.size(), kRows - 600);
        QVERIFY(RawFile(path).column(QStringLiteral("PRAGMA freelist_count")).value(0).toInt()
                > 10);
        QByteArray bytes = readBytes(path);
        const TreePages pages = treePages(path, TableDefs::buoni().tableName);
        QRandomGenerator random(3);
        if (headerToo) {
            bytes.replace(0, 100, QByteArray(100, '\0'));
            const quint32 leaf = pages.leaves.last();
            const Rows lostRows = [&] {
                // The rows of that leaf: the highest keys, as many as it has cells.
                Rows lost;
                auto it = original.end();
                for (int n = cellsOnPage(bytes, leaf); n > 0; --n)
                    --it, lost.insert(it.key(), it.value());
                return lost;
            }();
            for (auto it = lostRows.begin(); it != lostRows.end(); ++it)
                original.remove(it.key());
            overwritePage(bytes, leaf, randomBytes(random, kPage));
        } else {
            overwritePage(bytes, pages.interior.first(), randomBytes(random, kPage));
        }
        writeBytes(path, bytes);

        QList<int> progress;
        const RepairReport report
            = repairTableFile(path, TableDefs::buoni(), [&](int p) { progress << p; });
        const Rows kept = verifyRepaired(path, report, bytes, original, progress);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(kept.size(), original.size());
    }

    // An interrupted transaction is rolled back first, as the next opening would do; its journal
    // goes aside with the damaged file, never to be rolled back into the rebuilt one.
    void rollsBackAnInterruptedTransactionFirst()
    {
        TempAppDir app;
        const QString path = copyOfHealthy(app);
        const QString crashDir = app.filePath(QStringLiteral("crash"));
        QDir().mkpath(crashDir);
        const QString crashed = QDir(crashDir).filePath(TableDefs::buoni().fileName);
        {
            Database db;
            db.addTableDef(&TableDefs::buoni());
            db.setDirectory(app.dataDir());
            db.open();
            // A small cache spills the changed pages into the file before the commit.
            db.exec(QStringLiteral("PRAGMA db_archivio_buoni.cache_size = 5"));
            db.startTransaction();
            db.exec(
                QStringLiteral("UPDATE ARCHIVIO_BUONI SET Richiedente = 'modificato', Totale = 0"));
            // The files as a crash at this moment leaves them.
            QVERIFY(QFile::copy(path, crashed));
            QVERIFY(QFile::copy(path + QStringLiteral("-journal"),
                                crashed + QStringLiteral("-journal")));
            db.rollback();
            db.close();
        }
        QVERIFY(QFileInfo(crashed + QStringLiteral("-journal")).size() > 0);
        QVERIFY(readBytes(crashed) != readBytes(m_healthy));

        const QByteArray bytes = readBytes(crashed);
        QList<int> progress;
        const RepairReport report
            = repairTableFile(crashed, TableDefs::buoni(), [&](int p) { progress << p; });
        const Rows kept = verifyRepaired(crashed, report, bytes, m_original, progress);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(kept.size(), kRows);
        QVERIFY(!QFileInfo::exists(crashed + QStringLiteral("-journal")));
        QVERIFY(QFileInfo::exists(report.damagedCopy + QStringLiteral("-journal")));
    }

    // Whatever the bytes, the repair ends, and with a sound file: nothing it keeps is invented.
    void survivesHostileInput_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind :
             {"empty file", "shorter than a header", "random bytes", "cyclic overflow chain",
              "child pointing to its parent", "huge payload size"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void survivesHostileInput()
    {
        QFETCH(QString, kind);
        TempAppDir app;
        QDir().mkpath(app.dataDir());
        QString path = QDir(app.dataDir()).filePath(TableDefs::buoni().fileName);
        QRandomGenerator random(11);
        Rows original;
        QByteArray bytes;
        if (kind == QLatin1String("empty file")) {
            writeBytes(path, QByteArray());
        } else if (kind == QLatin1String("shorter than a header")) {
            writeBytes(path, readBytes(m_healthy).left(50));
        } else if (kind == QLatin1String("random bytes")) {
            writeBytes(path, randomBytes(random, 3 * kPage + 7));
        } else if (kind == QLatin1String("cyclic overflow chain")) {
            path = makeVoucherFile(app.dataDir(), 300);
            {
                RawFile raw(path, SQLITE_OPEN_READWRITE);
                sqlite3_exec(raw.db,
                             "UPDATE ARCHIVIO_BUONI SET Richiedente = printf('%.*c', 12000, 'Z') "
                             "WHERE ID_BUONO = 150",
                             nullptr, nullptr, nullptr);
            }
            original = RawFile(path).rows(TableDefs::buoni().tableName);
            original.remove(150); // its text can no longer be read whole
            bytes = readBytes(path);
            int overflow = 0;
            // The first page of the chain: every other one follows it.
            for (qint64 no = 2; no <= bytes.size() / kPage && overflow == 0; ++no)
                if (bytes.mid((no - 1) * kPage + 4, 64) == QByteArray(64, 'Z'))
                    overflow = int(no);
            QVERIFY(overflow > 0);
            // The overflow page leads back to itself.
            const char self[4]
                = {char(overflow >> 24), char(overflow >> 16), char(overflow >> 8), char(overflow)};
            bytes.replace((overflow - 1) * kPage, 4, self, 4);
            writeBytes(path, bytes);
        } else {
            path = copyOfHealthy(app);
            original = m_original;
            bytes = readBytes(path);
            const TreePages pages = treePages(path, TableDefs::buoni().tableName);
            const quint32 root = pages.interior.first();
            char *page = bytes.data() + qint64(root - 1) * kPage;
            if (kind == QLatin1String("child pointing to its parent")) {
                const char self[4]
                    = {char(root >> 24), char(root >> 16), char(root >> 8), char(root)};
                std::memcpy(page + 8, self, 4);
            } else {
                // The first cell of a leaf claims a payload of 2^64 - 1 bytes.
                char *leaf = bytes.data() + qint64(pages.leaves.first() - 1) * kPage;
                std::memset(leaf + be16(leaf + 8), 0xff, 9);
            }
            writeBytes(path, bytes);
        }
        bytes = readBytes(path);

        QList<int> progress;
        const RepairReport report
            = repairTableFile(path, TableDefs::buoni(), [&](int p) { progress << p; });
        const Rows kept = verifyRepaired(path, report, bytes, original, progress);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(RawFile(path).columns(TableDefs::buoni().tableName),
                 fieldNames(TableDefs::buoni()));
        if (!original.isEmpty())
            QVERIFY2(kept.size() >= original.size() * 0.99,
                     qPrintable(QString::number(kept.size())));
    }

    // Random runs of bytes over a real file: the repair always ends with a sound file.
    void survivesRandomDamage()
    {
        const QByteArray healthy = readBytes(m_healthy);
        for (quint32 seed = 1; seed <= 25; ++seed) {
            TempAppDir app;
            const QString path = copyOfHealthy(app);
            QRandomGenerator random(seed);
            QByteArray bytes = healthy;
            for (int hits = 1 + random.bounded(6); hits > 0; --hits) {
                const qint64 at = random.bounded(bytes.size());
                const qint64 length = std::min<qint64>(bytes.size() - at, 1 + random.bounded(600));
                bytes.replace(at, length, randomBytes(random, length));
            }
            writeBytes(path, bytes);
            QList<int> progress;
            const RepairReport report
                = repairTableFile(path, TableDefs::buoni(), [&](int p) { progress << p; });
            QVERIFY2(report.ok,
                     qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(report.error)));
            QCOMPARE(progress.last(), 100);
            QCOMPARE(checkTableFile(path).code, 0);
            QVERIFY(report.rowsRecovered <= kRows);
        }
    }

    // When the new file cannot be written, the damaged one stays exactly where and as it was.
    void leavesTheOriginalWhenTheRebuildCannotBeWritten()
    {
        TempAppDir app;
        const QString path = copyOfHealthy(app);
        QByteArray bytes = readBytes(path);
        bytes.replace(0, 100, QByteArray(100, '\0'));
        writeBytes(path, bytes);
        QVERIFY(QDir().mkdir(repairWorkPath(path)));

        QList<int> progress;
        const RepairReport report
            = repairTableFile(path, TableDefs::buoni(), [&](int p) { progress << p; });
        QVERIFY(!report.ok);
        QVERIFY(!report.error.isEmpty());
        QVERIFY(report.damagedCopy.isEmpty());
        QCOMPARE(progress.last(), 100);
        QCOMPARE(readBytes(path), bytes);
        QVERIFY(QFileInfo(repairWorkPath(path)).isDir());
        QCOMPARE(QDir(app.dataDir()).entryList(QDir::Files),
                 QStringList {TableDefs::buoni().fileName});
    }
};

QTEST_GUILESS_MAIN(TestRepair)
#include "tst_repair.moc"
