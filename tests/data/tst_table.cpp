/*
 * Tests the table objects of the data module against a fresh database for each test. The data
 * module exposes linked tables: years, statements, vouchers with their items, refunds and history.
 * Each detail table follows the current record of its master. The tests drive the tables the way
 * the windows do: append, edit, post, cancel, locate, filter, bookmarks and suspended display.
 * They then check the cursor, the signals and, through raw SQL on the same connection, what the
 * file actually holds. init() must run before each test, and cleanup() must release the data
 * module before its temporary directory.
 */
#include "data/TDm.h"
#include "support/LedgerBuilder.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <sqlite3.h>

using namespace LedgerBuilder;

// The table objects as the windows use them: the master/detail chain, the cursor, editing.
class TestTable : public QObject
{
    Q_OBJECT
private:
    // Rebuilt by init() for every test, so no test sees rows or errors left by another.
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;
    std::unique_ptr<TDm> m_dm;

    // Runs SQL on the data module's own connection and returns the first column of the first row,
    // or an invalid QVariant when there is no row; it checks the file without going through the
    // table objects.
    QVariant scalar(const QString &sql)
    {
        Statement stmt = m_dm->DataBase.prepare(sql);
        return stmt.step() ? stmt.column(0) : QVariant();
    }

private slots:
    void initTestCase() { pinTestEnvironment(); }
    void init()
    {
        m_dir = std::make_unique<TempAppDir>();
        // A new host, so errors recorded in an earlier test cannot fail the check that follows.
        m_host = RecordingHost();
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
        // Opening the module on an empty directory must report no error to the host.
        QVERIFY(m_host.errors.isEmpty());
    }
    void cleanup()
    {
        // The data module goes first, while the directory holding its files still exists.
        m_dm.reset();
        m_dir.reset();
    }

    void detailsFollowTheirMasterAndReceiveItsKey()
    {
        TDm &dm = *m_dm;
        // addYear leaves the new year current, so the statement added next belongs to y1, as the
        // check on ID_Esercizio shows.
        const qint64 y1 = addYear(dm, 2016);
        const qint64 s1 = addStatement(dm);
        QCOMPARE(dm.ttRendiconto.field("ID_Esercizio").asInteger(), y1);
        const qint64 v1 = addVoucher(dm, 120.0);
        QCOMPARE(dm.ttBuoni.field("id_rendiconto").asInteger(), s1);
        // The item is appended under the current voucher and receives v1 on post without the test
        // setting any key.
        dm.ttBuoni_Items.append();
        dm.ttBuoni_Items.field("Prodotto").setAsString("Carta A4");
        dm.ttBuoni_Items.post();
        QCOMPARE(dm.ttBuoni_Items.field("ID_BUONO").asInteger(), v1);
        dm.ttRimborsi.append();
        dm.ttRimborsi.post();
        QCOMPARE(dm.ttRimborsi.field("ID_RENDICONTO").asInteger(), s1);
        dm.ttStorico.append();
        dm.ttStorico.post();
        QCOMPARE(dm.ttStorico.field("id_Esercizio").asInteger(), y1);

        // A second year with its own statement: moving between years moves the whole chain.
        const qint64 y2 = addYear(dm, 2017);
        // Adding 2017 moved the year cursor, so every detail down the chain now shows the new,
        // empty year.
        QVERIFY(dm.ttRendiconto.isEmpty()); // a year with no statements
        QVERIFY(dm.ttBuoni.isEmpty());
        QVERIFY(dm.ttBuoni_Items.isEmpty());
        QVERIFY(dm.ttRimborsi.isEmpty());
        QVERIFY(dm.ttStorico.isEmpty());
        addStatement(dm);
        QCOMPARE(dm.ttRendiconto.field("ID_Esercizio").asInteger(), y2);

        // Going back to y1 restores the whole chain: its one statement, that statement's voucher
        // and item, its refund and the year's history row.
        QVERIFY(dm.ttEsercizi.locate("ID_ESERCIZIO", y1));
        QCOMPARE(dm.ttRendiconto.recordCount(), 1);
        QCOMPARE(dm.ttBuoni.field("ID_BUONO").asInteger(), v1);
        QCOMPARE(dm.ttBuoni_Items.field("Prodotto").asString(), QStringLiteral("Carta A4"));
        QCOMPARE(dm.ttRimborsi.recordCount(), 1);
        QCOMPARE(dm.ttStorico.recordCount(), 1);
    }

    void activeIndexOrdersTheRows()
    {
        TDm &dm = *m_dm;
        addYear(dm, 2018);
        // Added as 2018, 2016, 2017, the years are read back ascending, so the order comes from
        // the index and not from insertion.
        addYear(dm, 2016);
        addYear(dm, 2017);
        QList<qint64> years;
        for (dm.ttEsercizi.first(); !dm.ttEsercizi.eof(); dm.ttEsercizi.next())
            years << dm.ttEsercizi.field("ANNO").asInteger();
        QCOMPARE(years, QList<qint64>({2016, 2017, 2018}));

        // Statements of a year keep the order in which they were made.
        for (int i = 0; i < 3; ++i)
            addStatement(dm);
        QList<qint64> numbers;
        for (dm.ttRendiconto.first(); !dm.ttRendiconto.eof(); dm.ttRendiconto.next())
            numbers << dm.ttRendiconto.field("N_Rendiconto").asInteger();
        QCOMPARE(numbers, QList<qint64>({1, 2, 3}));

        for (const char *name : {"Zeta Srl", "alfa snc", "Beta SpA"})
            addSupplier(dm, QString::fromLatin1(name));
        // Names compare by character code: 'B' (0x42) and 'Z' (0x5A) come before 'a' (0x61), so
        // "Beta SpA" is first and "alfa snc" comes after "Zeta Srl".
        dm.ttDitte.first();
        QCOMPARE(dm.ttDitte.field("RagSoc").asString(), QStringLiteral("Beta SpA"));
        dm.ttDitte.last();
        QCOMPARE(dm.ttDitte.field("RagSoc").asString(), QStringLiteral("alfa snc"));
    }

    void navigationFlagsAndBookmarks()
    {
        Table &t = m_dm->ttDitte;
        // On an empty table both flags are set and there is no record number.
        QVERIFY(t.bof() && t.eof()); // empty
        QCOMPARE(t.recNo(), -1);
        for (const char *name : {"A", "B", "C"})
            addSupplier(*m_dm, QString::fromLatin1(name));
        t.first();
        QVERIFY(t.bof() && !t.eof());
        t.next();
        // Bookmark taken on "B", the second record.
        const Bookmark b = t.bookmark();
        t.next();
        t.next(); // past the last record: stays on it
        QVERIFY(t.eof());
        QCOMPARE(t.field("RagSoc").asString(), QStringLiteral("C"));
        t.prior();
        t.prior();
        // From "C", two priors reach "A"; the third cannot go further, stays on "A" and sets bof.
        t.prior();
        QVERIFY(t.bof());
        QCOMPARE(t.field("RagSoc").asString(), QStringLiteral("A"));

        // A bookmark names the record, so it survives a refresh and a record added before it.
        addSupplier(*m_dm, QStringLiteral("0 primo"));
        // "0 primo" sorts before "A" because '0' precedes the letters, so "B" moves from the
        // second row to the third; the bookmark still finds it after the refresh.
        t.refresh();
        QVERIFY(t.gotoBookmark(b));
        QCOMPARE(t.field("RagSoc").asString(), QStringLiteral("B"));
        t.remove();
        // Once the record is removed, the bookmark leads nowhere and gotoBookmark reports failure.
        QVERIFY(!t.gotoBookmark(b));
    }

    void locateModes_data()
    {
        QTest::addColumn<QString>("value");
        // The int column carries LocateOptions flags; 0 means exact and case-sensitive.
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("found"); // empty: not found
        const int ci = LocateCaseInsensitive;
        const int pk = LocatePartialKey;
        QTest::newRow("exact") << "Rossi Mario" << 0 << "Rossi Mario";
        QTest::newRow("exact is case-sensitive") << "rossi mario" << 0 << "";
        QTest::newRow("exact ignoring case") << "rossi mario" << ci << "Rossi Mario";
        // Both "Rossi" names start with "Ross"; "Rossi Anna" wins because it sorts before "Rossi
        // Mario".
        QTest::newRow("prefix: the first in name order") << "Ross" << pk << "Rossi Anna";
        QTest::newRow("prefix is case-sensitive") << "ross" << pk << "";
        QTest::newRow("prefix ignoring case") << "ROSSI A" << (pk | ci) << "Rossi Anna";
        QTest::newRow("exact is not a prefix") << "Ross" << 0 << "";
    }
    void locateModes()
    {
        QFETCH(QString, value);
        QFETCH(int, options);
        QFETCH(QString, found);
        // Added in this order, the names sort as Bianchi Srl, Rossi Anna, Rossi Mario.
        for (const char *name : {"Bianchi Srl", "Rossi Mario", "Rossi Anna"})
            addSupplier(*m_dm, QString::fromLatin1(name));
        Table &t = m_dm->ttDitte;
        // The cursor starts on "Bianchi Srl", the first in order, which is what a failed locate
        // must leave current.
        t.first();
        // The field is named "ragsoc" here but "RagSoc" elsewhere, so locate matches field names
        // regardless of case.
        const bool ok = t.locate("ragsoc", value, LocateOptions(options));
        QCOMPARE(ok, !found.isEmpty());
        // Failing leaves the cursor where it was.
        QCOMPARE(t.field("RagSoc").asString(),
                 found.isEmpty() ? QStringLiteral("Bianchi Srl") : found);
    }

    void filterExpression()
    {
        addYear(*m_dm, 2017);
        addStatement(*m_dm);
        Table &t = m_dm->ttRimborsi;
        // Four refunds: flags "0", "1", "1" and an empty one, which is stored as NULL; only the
        // two '1' rows match the filter.
        for (const char *flag : {"0", "1", "1", ""}) {
            t.append();
            t.field("INCASSATO").setAsString(QString::fromLatin1(flag));
            t.post();
        }
        t.setFilter(QStringLiteral("(INCASSATO = '1')"));
        // Switching the filter on and off changes recordCount at once (2, then 4), with no
        // explicit refresh.
        t.setFiltered(true);
        QCOMPARE(t.recordCount(), 2);
        t.setFiltered(false);
        QCOMPARE(t.recordCount(), 4);
    }

    void editingStates()
    {
        Table &t = m_dm->ttDitte;
        // Spies on every state change; only its being non-empty is checked, after the edit that
        // moves away.
        QSignalSpy states(&t, &DataSet::stateChanged);

        // Edit on an empty table appends, as the windows expect.
        t.edit();
        // edit() on an empty table goes into Insert instead of doing nothing.
        QCOMPARE(t.state(), DataSetState::Insert);
        t.field("RagSoc").setAsString("Prima");
        t.cancel();
        QVERIFY(t.isEmpty());
        // Cancelling the insert leaves no row in the Ditte file.
        QCOMPARE(scalar("SELECT count(*) FROM Ditte").toInt(), 0);

        addSupplier(*m_dm, QStringLiteral("Prima"));
        t.edit();
        t.field("Citta").setAsString("Pisa");
        QCOMPARE(t.field("Citta").asString(), QStringLiteral("Pisa"));
        t.cancel();
        // Cancelling an edit brings back the stored value, here a NULL city.
        QVERIFY(t.field("Citta").isNull());

        // Moving away stores a pending edit.
        addSupplier(*m_dm, QStringLiteral("Seconda"));
        t.first();
        t.edit();
        t.field("Citta").setAsString("Lucca");
        // Moving to the next record posts the pending city, returns to Browse and writes "Lucca"
        // to the file.
        t.next();
        QCOMPARE(t.state(), DataSetState::Browse);
        QCOMPARE(scalar("SELECT Citta FROM Ditte WHERE RagSoc = 'Prima'").toString(),
                 QStringLiteral("Lucca"));
        QVERIFY(states.count() > 0);

        // Writing outside edit state is a mistake of the program, not a silent no-op.
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.field("Citta").setAsString("X"));
        // Asking for a field that does not exist throws on the lookup itself, before any read or
        // write.
        QVERIFY_THROWS_EXCEPTION(DataSetError, t.field("NonEsiste"));
    }

    void emptyValuesAndTextSizes()
    {
        addYear(*m_dm, 2017);
        addStatement(*m_dm);
        Table &t = m_dm->ttBuoni;
        t.append();
        t.field("Richiedente").setAsString(QString());
        t.field("Prot_B").setAsString(QStringLiteral("P"));
        // A value that is set and then emptied again still ends up NULL in the file.
        t.field("Prot_B").setAsString(QString()); // emptied again
        // A Date() is the zero day and counts as no date, so it is stored as NULL.
        t.field("Data_pag").setAsDate(Date()); // day zero is no date
        t.post();
        const qint64 id = t.field("ID_BUONO").asInteger();
        // Numeric fields never set read back as 0 and 0.0 rather than as null.
        QCOMPARE(t.field("Totale1").asFloat(), 0.0);
        QCOMPARE(t.field("N_Impegno").asInteger(), 0);
        QVERIFY(!t.field("Data_pag").asDate().isSet());
        QCOMPARE(t.field("Data_pag").asString(), QString());
        QCOMPARE(t.field("flagnull").asString(), QString());
        // Empty values are stored as NULL, so the sqlite3 shell and SQL tests agree with us.
        QCOMPARE(
            scalar(QStringLiteral("SELECT count(*) FROM ARCHIVIO_BUONI WHERE Prot_B IS NULL "
                                  "AND Richiedente IS NULL AND Data_pag IS NULL AND ID_BUONO = %1")
                       .arg(id))
                .toInt(),
            1);

        Table &d = m_dm->ttDitte;
        d.append();
        // 70 characters are cut to 60 when posted; "PIS" is stored as "PI", so each text column
        // has its own size limit.
        d.field("RagSoc").setAsString(QString(70, QLatin1Char('R')));
        d.field("Prov").setAsString(QStringLiteral("PIS"));
        d.post();
        QCOMPARE(d.field("RagSoc").asString().size(), 60);
        QCOMPARE(scalar("SELECT Prov FROM Ditte").toString(), QStringLiteral("PI"));
    }

    void lookupOfTheSupplierIsCutAt40()
    {
        TDm &dm = *m_dm;
        const QString longName
            = QStringLiteral("Cartoleria e Forniture per Ufficio Dell'Appennino Srl");
        QVERIFY(longName.size() > 40);
        const qint64 supplier = addSupplier(dm, longName);
        addYear(dm, 2017);
        addStatement(dm);
        addVoucher(dm, 10.0, supplier);
        // The lookup shows only the first 40 characters of the supplier's name, while the Ditte
        // row keeps the whole name.
        QCOMPARE(dm.ttBuoni.field("lkDitte").asString(), longName.left(40));
        QCOMPARE(scalar("SELECT RagSoc FROM Ditte").toString(), longName); // all 60 kept

        // The voucher points to supplier 9999, which does not exist, so the lookup reads as empty
        // instead of failing.
        addVoucher(dm, 10.0, 9999); // no such supplier
        QCOMPARE(dm.ttBuoni.field("lkDitte").asString(), QString());

        // While editing, the lookup follows the key being typed.
        dm.ttBuoni.edit();
        // Setting the key during the edit updates the lookup before any post.
        dm.ttBuoni.field("Id_Ditte").setAsInteger(supplier);
        QCOMPARE(dm.ttBuoni.field("lkDitte").asString(), longName.left(40));
        dm.ttBuoni.cancel();
        // The lambda puts both calls inside one throw check: the lookup cannot be written even
        // while the record is in Edit.
        QVERIFY_THROWS_EXCEPTION(DataSetError, [&] {
            dm.ttBuoni.edit();
            dm.ttBuoni.field("lkDitte").setAsString("X");
        }());
        dm.ttBuoni.cancel();
    }

    // A stored record takes its place in the index order without the rows being read again:
    // the other records keep their bookmarks, views hear of the one row.
    void storedRecordTakesItsPlace_data()
    {
        // The test adds "B", "D" and "F"; the target names the one to edit.
        QTest::addColumn<QString>("target"); // empty: a new record
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        // Expected RagSoc values, read row by row after the post.
        QTest::addColumn<QStringList>("order");

        QTest::newRow("edit outside the index") << "D"
                                                << "Citta"
                                                << "ROMA" << QStringList {"B", "D", "F"};
        QTest::newRow("edit moves it first") << "D"
                                             << "RagSoc"
                                             << "A" << QStringList {"A", "B", "F"};
        QTest::newRow("edit moves it last") << "B"
                                            << "RagSoc"
                                            << "G" << QStringList {"D", "F", "G"};
        QTest::newRow("edit moves it one on") << "B"
                                              << "RagSoc"
                                              << "E" << QStringList {"D", "E", "F"};
        QTest::newRow("new in the middle") << ""
                                           << "RagSoc"
                                           << "C" << QStringList {"B", "C", "D", "F"};
        QTest::newRow("new first") << ""
                                   << "RagSoc"
                                   << "A" << QStringList {"A", "B", "D", "F"};
        QTest::newRow("new last") << ""
                                  << "RagSoc"
                                  << "Z" << QStringList {"B", "D", "F", "Z"};
        // "a" goes after "F" by character code, because capitals come first.
        QTest::newRow("new lower case after capitals") << ""
                                                       << "RagSoc"
                                                       << "a" << QStringList {"B", "D", "F", "a"};
        // A new record equal to an existing key is placed after it.
        QTest::newRow("new tie goes after") << ""
                                            << "RagSoc"
                                            << "D" << QStringList {"B", "D", "D", "F"};
        // A new record with no name keeps RagSoc NULL, sorts first and reads as an empty string.
        QTest::newRow("new without a name") << ""
                                            << "Citta"
                                            << "ROMA" << QStringList {"", "B", "D", "F"};
    }

    void storedRecordTakesItsPlace()
    {
        QFETCH(QString, target);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QStringList, order);

        QList<qint64> keys;
        for (const char *name : {"B", "D", "F"})
            keys << addSupplier(*m_dm, QString::fromLatin1(name));
        Table &t = m_dm->ttDitte;
        QVERIFY(t.locate("RagSoc", "F"));
        // The bookmark of "F" is kept to check, after the post, that moving rows did not change
        // another record's bookmark.
        const Bookmark last = t.bookmark();
        QSignalSpy resets(&t, &DataSet::rowsReset);
        QSignalSpy changed(&t, &DataSet::rowChanged);

        if (target.isEmpty()) {
            t.append();
        } else {
            QVERIFY(t.locate("RagSoc", target));
            t.edit();
        }
        t.field(field).setAsString(value);
        t.post();

        QStringList names;
        for (int row = 0; row < t.recordCount(); ++row)
            names << t.rowValue(row, t.fieldIndex("RagSoc")).toString();
        QCOMPARE(names, order);
        // The stored record is the current one, and it is what the file holds.
        const QString stored = field == "RagSoc" ? value : (target.isEmpty() ? QString() : target);
        QCOMPARE(t.field("RagSoc").asString(), stored);
        QCOMPARE(t.field(field).asString(), value);
        QCOMPARE(
            scalar(QStringLiteral("SELECT count(*) FROM Ditte WHERE rowid = %1").arg(t.bookmark())),
            QVariant(1));
        QCOMPARE(resets.count(), 0);
        // Only "edit outside the index" expects one rowChanged: an existing record whose key did
        // not change. Every case expects no full reset.
        QCOMPARE(changed.count(),
                 (!target.isEmpty() && order.size() == 3 && field != "RagSoc") ? 1 : 0);
        // Another record's bookmark still leads to it.
        if (target != "F") {
            QVERIFY(t.gotoBookmark(last));
            QCOMPARE(t.field("RagSoc").asString(), QStringLiteral("F"));
        }
    }

    // A stored record that no longer passes the filter leaves the rows; the next one becomes
    // current. A rollback reads the rows again and keeps the current record.
    void storedRecordLeavingTheFilterOrRolledBack()
    {
        addYear(*m_dm, 2017);
        addStatement(*m_dm);
        Table &t = m_dm->ttRimborsi;
        for (const char *subject : {"A", "B", "C"}) {
            t.append();
            t.field("OGGETTO").setAsString(QString::fromLatin1(subject));
            t.field("INCASSATO").setAsString("1");
            t.post();
        }
        t.setFilter(QStringLiteral("(INCASSATO = '1')"));
        t.setFiltered(true);
        // With the filter on, B is located and then set to '0' so that it stops passing the
        // filter.
        QVERIFY(t.locate("OGGETTO", "B"));
        t.edit();
        t.field("INCASSATO").setAsString("0");
        t.post();
        QCOMPARE(t.recordCount(), 2);
        // B left the filtered rows, so two remain and C, the next one, is current.
        QCOMPARE(t.field("OGGETTO").asString(), QStringLiteral("C"));

        {
            // The transaction is never committed; leaving the block is expected to roll back the
            // "X".
            Transaction transaction(m_dm->DataBase);
            t.edit();
            t.field("OGGETTO").setAsString("X");
            t.post();
            QCOMPARE(t.field("OGGETTO").asString(), QStringLiteral("X"));
        }
        QCOMPARE(t.recordCount(), 2);
        // After the rollback the rows are read again: C is current and still reads "C".
        QCOMPARE(t.field("OGGETTO").asString(), QStringLiteral("C"));
    }

    // A file written elsewhere may declare a column so that the engine changes what is
    // stored (a postal code declared as a number loses its leading zero): the data set then
    // shows what the file holds, not what was typed.
    void storedRecordShowsWhatAForeignFileKeeps()
    {
        // The data module is closed first, so its Ditte file can be replaced.
        m_dm.reset();
        {
            QFile::remove(m_dir->dataDir() + "/Ditte.DAT");
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open((m_dir->dataDir() + "/Ditte.DAT").toUtf8().constData(), &db),
                     SQLITE_OK);
            // Cap is declared INTEGER, so SQLite's integer affinity turns the text "00100" into
            // 100 when it is stored.
            QCOMPARE(
                sqlite3_exec(db,
                             "CREATE TABLE Ditte (Id_Ditta INTEGER PRIMARY KEY AUTOINCREMENT,"
                             " RagSoc TEXT, Indirizzo TEXT, PIva TEXT, Citta TEXT, Prov TEXT,"
                             " Cap INTEGER, Telefono TEXT, Fax TEXT, EMail TEXT, Referente TEXT,"
                             " Id1_ditta INTEGER)",
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
            sqlite3_close(db);
        }
        // Reopening picks up the prepared file in place of the one the module would create.
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
        Table &t = m_dm->ttDitte;
        t.append();
        t.field("RagSoc").setAsString("ROSSI SRL");
        t.field("Cap").setAsString("00100");
        t.post();
        QCOMPARE(t.field("Cap").asString(), QStringLiteral("100"));
        // After the post the field reads the stored 100, not the typed "00100", and matches the
        // file.
        QCOMPARE(t.field("Cap").asString(), scalar("SELECT Cap FROM Ditte").toString());
    }

    void suspendedDisplayUpdates()
    {
        for (const char *name : {"A", "B", "C"})
            addSupplier(*m_dm, QString::fromLatin1(name));
        Table &t = m_dm->ttDitte;
        QSignalSpy moves(&t, &DataSet::currentChanged);
        QSignalSpy resets(&t, &DataSet::rowsReset);
        // While controls are disabled, neither the walk to eof nor the refresh emits
        // currentChanged or rowsReset.
        t.disableControls();
        for (t.first(); !t.eof(); t.next()) { }
        t.refresh();
        QCOMPARE(moves.count(), 0);
        QCOMPARE(resets.count(), 0);
        // Re-enabling emits exactly one of each, so views catch up once.
        t.enableControls();
        QCOMPARE(moves.count(), 1);
        QCOMPARE(resets.count(), 1);

        // Details keep following while their master's display is suspended.
        addYear(*m_dm, 2016);
        addStatement(*m_dm);
        addYear(*m_dm, 2017);
        // Adding 2017 left an empty year current; going to 2016 with controls disabled still loads
        // its one statement into the detail.
        m_dm->ttEsercizi.disableControls();
        m_dm->ttEsercizi.first();
        QCOMPARE(m_dm->ttRendiconto.recordCount(), 1);
        m_dm->ttEsercizi.enableControls();
    }

    void payAfterQueryFollowsTheStatement()
    {
        TDm &dm = *m_dm;
        addYear(dm, 2017);
        const qint64 s1 = addStatement(dm);
        addVoucher(dm, 10.0);
        dm.ttBuoni.edit();
        // The voucher of statement s1 is marked "D" in flag2.
        dm.ttBuoni.field("flag2").setAsString("D");
        dm.ttBuoni.post();
        // The second statement becomes current, and the query follows it, so it finds nothing
        // until s1 is current again.
        addStatement(dm);
        dm.qPayAfter.open();
        QCOMPARE(dm.qPayAfter.recordCount(), 0);
        QVERIFY(dm.ttRendiconto.locate("ID_RENDICONTO", s1));
        QCOMPARE(dm.qPayAfter.recordCount(), 1);
        // Back on s1, the query returns voucher number 1 with its total of 10,00.
        QCOMPARE(dm.qPayAfter.field("N_BUONO").asInteger(), 1);
        QCOMPARE(dm.qPayAfter.field("TOTALE1").asFloat(), 10.0);
    }
};

// Runs the test class without a GUI application.
QTEST_GUILESS_MAIN(TestTable)
#include "tst_table.moc"
