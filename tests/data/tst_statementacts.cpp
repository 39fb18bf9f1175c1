// The ledger's acts on statements, reimbursements, suppliers and fiscal years, without windows:
// what each one stores, what the office's rules refuse (with nothing stored and the cursors
// where they were), and an engine that fails part way through leaving every table as before.

#include "data/Database.h"
#include "data/Ledger.h"
#include "data/StoringRecordBuffer.h"
#include "data/TDm.h"
#include "data/TableDefs.h"
#include "support/LedgerBuilder.h"
#include "support/TestSupport.h"

#include <QtTest>
#include <functional>

using namespace LedgerBuilder;

using Act = std::function<void(TDm &)>;
// Lets a std::function be stored in a QTest data column and read back with QFETCH; the Act columns
// below need it.
Q_DECLARE_METATYPE(Act)

namespace {

// Edits, sets and posts one field of the table's current record, so a setup's change is stored
// before the act runs and is part of the state dump() records.
void setField(Table &table, const char *field, const QVariant &value)
{
    table.edit();
    table.field(QString::fromLatin1(field)).setValue(value);
    table.post();
}

// The statement the year shows with that number made the current one.
void showStatement(TDm &dm, int number)
{
    // QVERIFY returns only from this helper on failure: the failure is reported, but the caller
    // goes on with whatever statement was current.
    QVERIFY(dm.ttRendiconto.locate(QStringLiteral("N_Rendiconto"), number));
}

// Marks the statement registered by its flag alone, without the registration act, so no totals or
// reimbursements are written; the cases use it to leave no statement of the year open.
void registerByHand(TDm &dm, int number)
{
    showStatement(dm, number);
    setField(dm.ttRendiconto, "Registrato", QStringLiteral("1"));
}

// Sets the advance's restitution order on the current year, which the cases treat as a closed year
// (see their refusals for one).
void closeYear(TDm &dm)
{
    setField(dm.ttEsercizi, "REVERSALE_REST", 3);
}

template<typename Record> Record currentOf(const Table &table)
{
    // Builds a typed record from the table's current row, for acts that change only some fields of
    // what is shown.
    return Record(RowRecord::fromCurrent(table.def(), table));
}

// A record of `Record` with its key and the fields given, the others NULL.
template<typename Record> Record record(qint64 id, const QList<QPair<QString, QVariant>> &fields)
{
    Record r;
    // The first field of the definition is taken as the key; the cases pass 0 for a record not yet
    // stored and ids the ledger does not show to get a refusal.
    r.setInteger(r.def().fields.first().name, id);
    for (const auto &[name, value] : fields)
        r.setValue(name, value);
    return r;
}

} // namespace

class TestStatementActs : public QObject
{
    Q_OBJECT
private:
    // Holds the application's files; cleanup resets it after m_dm, so the data module is gone
    // before its directory.
    std::unique_ptr<TempAppDir> m_dir;
    // Collects what the data module reports through its host; reopeningsTellTheirOutcome reads its
    // messages and errors.
    RecordingHost m_host;
    std::unique_ptr<TDm> m_dm;

    // Done means the act returned, Refused that the ledger declined by the office's rules, and
    // Failed that the engine raised an Error, such as a trigger's RAISE.
    enum class Outcome { Done, Refused, Failed };
    struct Attempt
    {
        Outcome outcome;
        QString text;
    };

    Attempt attempt(const Act &act)
    {
        // Refusal is caught before Error, so a refusal is reported as one even if its type is also
        // an Error; any other exception reaches the test runner.
        try {
            act(*m_dm);
            return {Outcome::Done, {}};
        } catch (const Ledger::Refusal &refusal) {
            return {Outcome::Refused, refusal.message()};
        } catch (const Error &error) {
            return {Outcome::Failed, error.message()};
        }
    }

    // The rows of a query on the data module's own connection, fields joined by "|", NULL as
    // an empty field.
    QStringList rows(const QString &sql) { return queryRows(m_dm->DataBase, sql); }
    // Every row of every table, NULLs told apart, with each table's key counter.
    QStringList dump()
    {
        // Rows are read in rowid order so two dumps of unchanged files compare equal; each table
        // is read through databaseOf, since a table's schema decides its connection.
        QStringList out;
        for (const TableDef *def : TableDefs::all()) {
            Statement select = m_dm->databaseOf(*def).prepare(
                QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(sqlQuoted(def->tableName)));
            while (select.step()) {
                QStringList values;
                for (int c = 0; c < select.columnCount(); ++c) {
                    const QVariant v = select.column(c);
                    // An invalid QVariant is a NULL; it is marked apart from an empty text, which
                    // would print as an empty field.
                    values << (v.isValid() ? v.toString() : QStringLiteral("<null>"));
                }
                out << def->tableName + QLatin1Char(':') + values.join(QLatin1Char('|'));
            }
            QStringList seq;
            // The key counters are read for the whole schema the table lives in, joined by commas,
            // so an insert that was undone but moved a counter still shows.
            Statement counter = m_dm->databaseOf(*def).prepare(
                QStringLiteral("SELECT seq FROM %1.sqlite_sequence")
                    .arg(sqlQuoted(def->schemaName())));
            while (counter.step())
                seq << counter.column(0).toString();
            out << def->tableName + QLatin1String(" seq ") + seq.join(QLatin1Char(','));
        }
        return out;
    }
    // Where every cursor is, and whether one was left in edit.
    QStringList cursors()
    {
        // Each table is shown by the key of its current record, "-" when empty, and " editing"
        // while an edit is pending. A refused or failed act that moved a cursor or left an edit
        // open changes this list.
        QStringList out;
        for (Table *table : m_dm->tables()) {
            const QString key = table->def().fields.first().name;
            out << QStringLiteral("%1 %2%3").arg(
                table->objectName(),
                table->isEmpty() ? QStringLiteral("-") : table->field(key).asString(),
                table->isEditing() ? QStringLiteral(" editing") : QString());
        }
        return out;
    }
    // "ttRendiconto.N_Rendiconto=6": a field of a table's current record.
    QString shown(const QString &what)
    {
        // For "ttRendiconto.N_Rendiconto=6" the table is ttRendiconto and the field N_Rendiconto.
        // The text after "=" is dropped and rebuilt from the live record, so the result equals the
        // input exactly when the record shows that value.
        const QString table = what.section(QLatin1Char('.'), 0, 0);
        const QString field = what.section(QLatin1Char('.'), 1).section(QLatin1Char('='), 0, 0);
        for (Table *t : m_dm->tables())
            if (t->objectName() == table)
                return QStringLiteral("%1.%2=%3").arg(table, field, t->field(field).asString());
        // An unknown table gives a text that never equals the expected one, so the comparison
        // fails instead of reading a missing table.
        return QStringLiteral("no table %1").arg(table);
    }

    // The columns every act's table of cases has: the ledger prepared by `setup`, the act, and
    // either the refusal expected or what the files then hold (`query`'s rows) and the current
    // record that shows it.
    static void caseColumns()
    {
        QTest::addColumn<Act>("setup");
        QTest::addColumn<Act>("act");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("current");
    }
    static void refused(const char *name, const Act &setup, const Act &act, const QString &why)
    {
        // A refusal row leaves query, stored and current empty; runCase tells the two kinds apart
        // only by whether refusal is empty.
        QTest::newRow(name) << setup << act << why << QString() << QStringList() << QString();
    }
    static void stores(const char *name, const Act &setup, const Act &act, const QString &query,
                       const QStringList &stored, const QString &current)
    {
        // The empty refusal is what sends runCase down the storing branch.
        QTest::newRow(name) << setup << act << QString() << query << stored << current;
    }
    void runCase()
    {
        QFETCH(Act, setup);
        QFETCH(Act, act);
        QFETCH(QString, refusal);
        QFETCH(QString, query);
        QFETCH(QStringList, stored);
        QFETCH(QString, current);
        // An empty std::function means no setup; calling it would throw std::bad_function_call.
        if (setup)
            setup(*m_dm);
        // The state is taken after the setup, so a refusal is checked against the ledger the act
        // saw.
        const QStringList before = dump();
        const QStringList cursorsBefore = cursors();
        const Attempt result = attempt(act);
        // Whatever the outcome, no act may leave a transaction open on the connection.
        QVERIFY(!m_dm->DataBase.inTransaction());
        // A refusal must change nothing: no row, no key counter, no cursor position and no edit
        // state.
        if (!refusal.isEmpty()) {
            QCOMPARE(result.text, refusal);
            QVERIFY(result.outcome == Outcome::Refused);
            QCOMPARE(dump(), before);
            QCOMPARE(cursors(), cursorsBefore);
            return;
        }
        // The refusal's or engine's text becomes the failure message, so an unexpected outcome
        // says why.
        QVERIFY2(result.outcome == Outcome::Done, qPrintable(result.text));
        QCOMPARE(rows(query), stored);
        // current is both the question and the answer: shown rebuilds the same text from the live
        // record.
        QCOMPARE(shown(current), current);
        // After a stored act no table may be left in edit.
        for (const QString &cursor : cursors())
            QVERIFY2(!cursor.endsWith(QLatin1String(" editing")), qPrintable(cursor));
    }

private slots:
    void initTestCase() { pinTestEnvironment(); }

    // The office in March 2017: statement 1 registered with vouchers 1 (100,00) and 2 (50,00)
    // and their reimbursements; statement 2 open, the current one, with voucher 3 (70,00, paid,
    // of ROSSI SRL) and voucher 4 (30,00).
    void init()
    {
        // Each case starts from new files in a new directory, so no case sees another's changes.
        m_dir = std::make_unique<TempAppDir>();
        // The host's recorded messages and errors start empty for each case.
        m_host = RecordingHost();
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
        TDm &dm = *m_dm;
        // Written in one commit: the cases are many, and each commit waits for the disk.
        Transaction built(dm.DataBase);
        addYear(dm, 2017, 1000.0, 500.0);
        addStatement(dm);
        addVoucher(dm, 100.0);
        addVoucher(dm, 50.0);
        dm.ComputeCashSituation();
        dm.RegisterStatement();
        addStatement(dm);
        const qint64 rossi = addSupplier(dm, QStringLiteral("ROSSI SRL"));
        addVoucher(dm, 70.0, rossi);
        // Voucher 3 is marked paid for 70,00, which statement 2's registration shows as Pagato 70
        // and Cassa 930 (1000 - 70).
        dm.ttBuoni.edit();
        dm.ttBuoni.field("flag").setAsString("E");
        dm.ttBuoni.field("Imp_Pag").setAsFloat(70.0);
        dm.ttBuoni.post();
        addVoucher(dm, 30.0);
        built.commit();
    }
    void cleanup()
    {
        // The data module goes first, before the directory that holds its files.
        m_dm.reset();
        m_dir.reset();
    }

    void openNextStatement_data()
    {
        caseColumns();
        // Opens a new statement in the current year and makes it the current one.
        const Act open = [](TDm &dm) { Ledger(dm).openNextStatement(); };
        const QString query = "SELECT N_Rendiconto, Registrato, ID_Esercizio FROM Rendiconto "
                              "ORDER BY ID_RENDICONTO";
        stores(
            "numbered after the year's highest",
            [](TDm &dm) {
                // Statement 2 registered and renumbered 5, so the next number follows the year's
                // highest (5 + 1 = 6), not the count of statements, which would give 3.
                registerByHand(dm, 2);
                setField(dm.ttRendiconto, "N_Rendiconto", 5);
            },
            open, query, {"1|1|1", "5|1|1", "6|0|1"}, "ttRendiconto.N_Rendiconto=6");
        stores(
            "the first of a year",
            [](TDm &dm) {
                // With statement 2 registered and a 2018 year added, the new statement is the
                // first of year 2 and numbered 1, although year 1 already has 1 and 2.
                registerByHand(dm, 2);
                addYear(dm, 2018);
            },
            open, query, {"1|1|1", "2|1|1", "1|0|2"}, "ttRendiconto.N_Rendiconto=1");
        // Statement 2, open in the prepared office, blocks a new one.
        refused("a statement still open", {}, open,
                "Il Rendiconto N.2 non è stato registrato.\nImpossibile eseguire questa "
                "operazione");
        // The closed year is told first, although statement 2 is open too.
        refused("a closed year", closeYear, open,
                "Impossibile eseguire questa operazione su un Esercizio Finanziario chiuso");
    }
    void openNextStatement() { runCase(); }

    void registerStatement_data()
    {
        caseColumns();
        // Registers statement id with its discharge act's number and date; every other field of
        // the record stays NULL.
        const auto registerWith = [](qint64 id, const QVariant &number, const QVariant &date) {
            return [=](TDm &dm) {
                Ledger(dm).registerStatement(record<CashStatement>(
                    id, {{"N_Determinazione", number}, {"Data_Determ", date}}));
            };
        };
        // Statement 2: 1.000,00 of advance, 100,00 committed, 70,00 paid.
        stores("with its discharge act", {}, registerWith(2, "12/2017", "2017-03-20"),
               "SELECT N_Rendiconto, Registrato, N_Determinazione, Data_Determ, Dispon, Impegni, "
               "Pagato, Cassa FROM Rendiconto WHERE ID_RENDICONTO = 2 "
               "UNION ALL SELECT ID_BUONO, OGGETTO, IMPORTO, INCASSATO, N_RIMBORSO, DATA, '', '' "
               "FROM RIMBORSI WHERE ID_RENDICONTO = 2",
               {"2|1|12/2017|2017-03-20|900|100|70|930", "3|Buono N.3|70|0||||",
                "4|Buono N.4|30|0||||"},
               "ttRendiconto.Registrato=1");
        // Registered again after a reopening: one reimbursement per voucher, the collected one
        // as the treasury recorded it, the others following their vouchers.
        stores(
            "again after a reopening",
            [](TDm &dm) {
                // Statement 1 gets reimbursement 1 collected, vouchers 1 and 2 changed to 90 and
                // 60, and a new voucher 5 of 5,00, and is reopened by its flag with its situation
                // computed again. The collected reimbursement keeps the 100 the treasury recorded,
                // the others follow their vouchers, and Impegni is 90 + 60 + 5 = 155.
                showStatement(dm, 1);
                dm.ttRimborsi.first();
                setField(dm.ttRimborsi, "INCASSATO", QStringLiteral("1"));
                dm.ttBuoni.first();
                setField(dm.ttBuoni, "Totale1", 90.0);
                dm.ttBuoni.last();
                setField(dm.ttBuoni, "Totale1", 60.0);
                addVoucher(dm, 5.0);
                setField(dm.ttRendiconto, "Registrato", QStringLiteral("0"));
                dm.ComputeCashSituation();
            },
            registerWith(1, "13/2017", QVariant()),
            "SELECT OGGETTO, IMPORTO, INCASSATO FROM RIMBORSI WHERE ID_RENDICONTO = 1 "
            "UNION ALL SELECT N_Determinazione, Impegni, ifnull(Data_Determ, 'no date') "
            "FROM Rendiconto WHERE ID_RENDICONTO = 1",
            {"Buono N.1|100|1", "Buono N.2|60|0", "Buono N.5|5|0", "13/2017|155|no date"},
            "ttRendiconto.N_Rendiconto=1");
        // Refused before anything is written, for a statement already registered.
        refused("a registered statement", {}, registerWith(1, "1", QVariant()),
                "Operazione non possibile. Il Rendiconto N.1 è già registrato.");
        // Id 99 is not among the statements shown, and the refusal names none.
        refused("a statement the year does not show", {}, registerWith(99, "1", QVariant()),
                "Operazione non possibile.");
    }
    void registerStatement() { runCase(); }

    void closeStatementAndOpenNext_data()
    {
        caseColumns();
        // Registers the current statement and opens the next one, returning it.
        const Act close = [](TDm &dm) { Ledger(dm).closeStatementAndOpenNext(); };
        // Statement 2 is registered without a discharge act and gets one reimbursement per
        // voucher; statement 3 is opened and becomes current.
        stores("the current statement registered, the next one open", {}, close,
               "SELECT N_Rendiconto, Registrato, ifnull(N_Determinazione, 'no act'), Impegni "
               "FROM Rendiconto UNION ALL SELECT OGGETTO, IMPORTO, ID_RENDICONTO, '' FROM "
               "RIMBORSI WHERE ID_RENDICONTO = 2",
               {"1|1|no act|150", "2|1|no act|100", "3|0|no act|", "Buono N.3|70|2|",
                "Buono N.4|30|2|"},
               "ttRendiconto.N_Rendiconto=3");
        // With statement 1 current the act is refused though statement 2 is open: it works on the
        // statement shown.
        refused(
            "a registered statement", [](TDm &dm) { showStatement(dm, 1); }, close,
            "Operazione non possibile. Il Rendiconto N.1 è già registrato.");
    }
    void closeStatementAndOpenNext() { runCase(); }

    // The voucher that does not fit closes its statement inside the voucher's own change: when
    // that change is abandoned, the registration and the new statement go with it.
    void closingJoinsTheVouchersChange()
    {
        const QStringList before = dump();
        {
            // The voucher's own transaction; leaving the block without commit abandons it.
            Transaction voucher(m_dm->DataBase);
            addVoucher(*m_dm, 900.0);
            // The close runs inside the voucher's open transaction instead of committing on its
            // own, as the still-open transaction shows.
            const CashStatement next = Ledger(*m_dm).closeStatementAndOpenNext();
            QCOMPARE(next.number(), 3);
            QVERIFY(m_dm->DataBase.inTransaction());
        }
        // Everything, the voucher included, is gone with the abandoned change.
        QCOMPARE(dump(), before);
        // The cursors came back too: two statements, the current one open again.
        QCOMPARE(m_dm->ttRendiconto.recordCount(), 2);
        QCOMPARE(m_dm->ttRendiconto.field("Registrato").asString(), QStringLiteral("0"));
    }

    void changeDischargeAct_data()
    {
        caseColumns();
        // Only the act changes, whatever else the record holds.
        const auto change = [](qint64 id) {
            return [id](TDm &dm) {
                Ledger(dm).changeDischargeAct(record<CashStatement>(id,
                                                                    {{"N_Determinazione", "44"},
                                                                     {"Data_Determ", "2017-04-01"},
                                                                     {"Impegni", 999.0},
                                                                     {"Registrato", "0"}}));
            };
        };
        // Impegni 999 and Registrato 0 in the record are ignored: the stored 150 and 1 remain.
        stores("of a registered statement", {}, change(1),
               "SELECT N_Determinazione, Data_Determ, Impegni, Registrato FROM Rendiconto WHERE "
               "ID_RENDICONTO = 1",
               {"44|2017-04-01|150|1"}, "ttRendiconto.N_Determinazione=44");
        refused("of an open statement", {}, change(2),
                "Impossibile eseguire questa operazione su un rendiconto non registrato");
    }
    void changeDischargeAct() { runCase(); }

    void reopenStatement_data()
    {
        caseColumns();
        const auto reopen = [](qint64 id) {
            // The record carries only its key, which is all the act reads.
            return [id](TDm &dm) { Ledger(dm).reopenStatement(record<CashStatement>(id, {})); };
        };
        // Reopening keeps statement 1's committed 150; statement 2 stays open with no total.
        stores("a registered statement", {}, reopen(1),
               "SELECT N_Rendiconto, Registrato, Impegni FROM Rendiconto", {"1|0|150", "2|0|"},
               "ttRendiconto.N_Rendiconto=1");
        refused("an open statement", {}, reopen(2),
                "Operazione non possibile. Il rendiconto selezionato è già aperto.");
        // Id 0 matches no statement.
        refused("no statement", {}, reopen(0), "Operazione non possibile.");
        // A closed year is refused even for a registered statement, and the message asks to reopen
        // the year first.
        refused("in a closed year", closeYear, reopen(1),
                "Operazione non possibile. L'Esercizio finanziario selezionato è chiuso. Aprire "
                "prima l'Esercizio Finanziario.");
    }
    void reopenStatement() { runCase(); }

    void updateStatementPaid_data()
    {
        caseColumns();
        const Act update = [](TDm &dm) { Ledger(dm).updateStatementPaid(); };
        const QString query = "SELECT N_Rendiconto, Pagato FROM Rendiconto";
        // Pagato takes the 70,00 paid on voucher 3 from the situation just computed.
        stores(
            "the cash situation just computed", [](TDm &dm) { dm.ComputeCashSituation(); }, update,
            query, {"1|0", "2|70"}, "ttRendiconto.Pagato=70");
        // The last computation was of statement 1: statement 2's is made again.
        stores(
            "a computation of another statement",
            [](TDm &dm) {
                showStatement(dm, 1);
                dm.ComputeCashSituation();
                showStatement(dm, 2);
            },
            update, query, {"1|0", "2|70"}, "ttRendiconto.Pagato=70");
        // Registered or not, and whatever the registration stored.
        stores(
            "a registered statement",
            [](TDm &dm) {
                // Voucher 1 is marked paid for 100,00 on the registered statement 1; only its
                // Pagato becomes 100, and statement 2's stays NULL.
                showStatement(dm, 1);
                dm.ttBuoni.first();
                setField(dm.ttBuoni, "flag", QStringLiteral("E"));
                setField(dm.ttBuoni, "Imp_Pag", 100.0);
                dm.ComputeCashSituation();
            },
            update, query, {"1|100", "2|"}, "ttRendiconto.Pagato=100");
    }
    void updateStatementPaid() { runCase(); }

    void recordMandate_data()
    {
        caseColumns();
        const auto mandate = [](qint64 id) {
            return [id](TDm &dm) {
                Ledger(dm).recordMandate(record<Reimbursement>(id,
                                                               {{"N_RIMBORSO", 15},
                                                                {"DATA", "2017-03-01"},
                                                                {"OGGETTO", "saldo"},
                                                                {"INCASSATO", "1"},
                                                                {"IMPORTO", 999.0},
                                                                {"ID_BUONO", 4}}));
            };
        };
        // The reimbursements are those of the statement shown, so statement 1 must be current for
        // reimbursement 2 to be found.
        const Act onStatement1 = [](TDm &dm) { showStatement(dm, 1); };
        // The mandate's fields only: the amount and the voucher stay as registration wrote them.
        stores("the mandate of a reimbursement", onStatement1, mandate(2),
               "SELECT ID_RIMBORSO, N_RIMBORSO, DATA, OGGETTO, IMPORTO, ID_BUONO, INCASSATO "
               "FROM RIMBORSI",
               {"1|||Buono N.1|100|1|0", "2|15|2017-03-01|saldo|50|2|1"},
               "ttRimborsi.ID_RIMBORSO=2");
        // With statement 2 current, which has no reimbursements yet, reimbursement 2 is not shown
        // and is refused.
        refused("a reimbursement the statement does not show", {}, mandate(2),
                "Operazione non possibile.");
    }
    void recordMandate() { runCase(); }

    // The reimbursement grid's copies: a record changed in them reaches the ledger when it is
    // posted; one the engine refuses stays in edit, as a table's failed store left it, and is
    // stored once the engine takes it.
    void aMandateTypedInTheGrid()
    {
        showStatement(*m_dm, 1);
        // The buffer hands each posted record to recordMandate; when that throws, the buffer stays
        // in edit.
        StoringRecordBuffer typed(TableDefs::rimborsi(), [this](const RowRecord &edited) {
            return Ledger(*m_dm).recordMandate(Reimbursement(edited));
        });
        QList<RowRecord> records;
        // Copies of statement 1's two reimbursements, as the grid holds them.
        for (int row = 0; row < m_dm->ttRimborsi.recordCount(); ++row)
            records << RowRecord::fromRow(TableDefs::rimborsi(), m_dm->ttRimborsi, row);
        typed.load(records);
        typed.edit();
        typed.field("N_RIMBORSO").setAsInteger(15);
        // A temporary trigger makes every update of RIMBORSI fail, as a full disk would, with the
        // text "disco pieno".
        m_dm->DataBase.exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON RIMBORSI "
                                           "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END"));
        QVERIFY_THROWS_EXCEPTION(Error, typed.post());
        QVERIFY(typed.isEditing());
        const QString stored = "SELECT ifnull(N_RIMBORSO, 'none') FROM RIMBORSI ORDER BY rowid";
        // Nothing reached the file.
        QCOMPARE(rows(stored), QStringList({"none", "none"}));
        m_dm->DataBase.exec(QStringLiteral("DROP TRIGGER refuse"));
        // The same pending edit posted again once the trigger is gone.
        typed.post();
        QCOMPARE(rows(stored), QStringList({"15", "none"}));
        QCOMPARE(typed.field("N_RIMBORSO").asInteger(), 15);
        // Both the buffer's copy and the ledger's cursor show the stored number.
        QCOMPARE(m_dm->ttRimborsi.field("N_RIMBORSO").asInteger(), 15);
    }

    void setInvoiceNumber_data()
    {
        caseColumns();
        const auto invoice = [](qint64 id, const char *number) {
            return [=](TDm &dm) {
                // Totale1 1.0 is ignored: only the invoice number is stored, as the 70 and 100 in
                // the rows show.
                Ledger(dm).setInvoiceNumber(record<Voucher>(
                    id, {{"N_fattura", QString::fromLatin1(number)}, {"Totale1", 1.0}}));
            };
        };
        const QString query = "SELECT N_Buono, ifnull(N_fattura, 'none'), Totale1 FROM "
                              "ARCHIVIO_BUONI WHERE N_fattura IS NOT NULL OR ID_BUONO = 3";
        stores("a paid voucher", {}, invoice(3, "FT 123/A"), query, {"3|FT 123/A|70"},
               "ttBuoni.N_fattura=FT 123/A");
        // A voucher of a registered statement takes an invoice number too, once its statement is
        // shown.
        stores(
            "a voucher of a registered statement", [](TDm &dm) { showStatement(dm, 1); },
            invoice(1, "SC 7"), query, {"1|SC 7|100", "3|none|70"}, "ttBuoni.N_Buono=1");
        // Voucher 1 belongs to statement 1, not to the current statement 2.
        refused("a voucher the statement does not show", {}, invoice(1, "X"),
                "Operazione non possibile.");
    }
    void setInvoiceNumber() { runCase(); }

    void suppliers_data()
    {
        caseColumns();
        // Compared exactly, trailing ";\n" included.
        const QString noName = QStringLiteral("Campo Ragione Sociale/Cognome Nome obbligatorio;\n");
        const auto add = [](const char *name) {
            return [=](TDm &dm) {
                // Id 0: the new supplier's key comes from the table, 2 after the prepared
                // supplier's 1.
                Ledger(dm).addSupplier(record<Supplier>(
                    0, {{"RagSoc", QString::fromLatin1(name)}, {"Citta", "PISA"}}));
            };
        };
        const auto change = [](qint64 id, const char *name) {
            return [=](TDm &dm) {
                Ledger(dm).changeSupplier(
                    record<Supplier>(id, {{"RagSoc", QString::fromLatin1(name)}, {"Prov", "PI"}}));
            };
        };
        const QString query = "SELECT Id_Ditta, RagSoc, Citta, Prov FROM Ditte";
        stores("a new supplier", {}, add("BIANCHI SPA"), query,
               {"1|ROSSI SRL||", "2|BIANCHI SPA|PISA|"}, "ttDitte.RagSoc=BIANCHI SPA");
        refused("a new supplier without a name", {}, add(""), noName);
        // Blanks alone count as no name.
        refused("a new supplier named with blanks", {}, add("   "), noName);
        stores("a supplier changed", {}, change(1, "ROSSI & C. SRL"), query,
               {"1|ROSSI & C. SRL||PI"}, "ttDitte.Prov=PI");
        refused("a supplier changed to no name", {}, change(1, " "), noName);
        // Id 7 is not in the registry.
        refused("a supplier not in the registry", {}, change(7, "VERDI"),
                "Operazione non possibile.");
    }
    void suppliers() { runCase(); }

    // A supplier added from inside the voucher editor is the user's own record: it stays when
    // the voucher is cancelled, and one that cannot be stored does not take the voucher down.
    void aSupplierAddedWithinAVoucher()
    {
        {
            Transaction voucher(m_dm->DataBase);
            addVoucher(*m_dm, 10.0);
            // Stored on its own although the voucher's transaction is open.
            Ledger(*m_dm).addSupplier(record<Supplier>(0, {{"RagSoc", "VERDI SNC"}}));
        }
        // After the abandoned voucher the new supplier stays while the vouchers are still 4.
        QCOMPARE(rows("SELECT RagSoc FROM Ditte"), QStringList({"ROSSI SRL", "VERDI SNC"}));
        QCOMPARE(rows("SELECT count(*) FROM ARCHIVIO_BUONI"), QStringList {"4"});
        QVERIFY(m_dm->ttDitte.locate("RagSoc", "VERDI SNC"));

        // From here inserts into Ditte fail.
        m_dm->DataBase.exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON Ditte "
                                           "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END"));
        Transaction voucher(m_dm->DataBase);
        addVoucher(*m_dm, 10.0);
        // The failing add, inside a second voucher's transaction.
        const Attempt result = attempt([](TDm &dm) {
            Ledger(dm).addSupplier(record<Supplier>(0, {{"RagSoc", "NERI SRL"}}));
        });
        QVERIFY(result.outcome == Outcome::Failed);
        // The failed add leaves no edit pending on the suppliers' table.
        QVERIFY(!m_dm->ttDitte.isEditing());
        // The voucher's transaction survives the failure and commits: 5 vouchers, still 2
        // suppliers.
        voucher.commit();
        QCOMPARE(rows("SELECT count(*) FROM ARCHIVIO_BUONI"), QStringList {"5"});
        QCOMPARE(rows("SELECT count(*) FROM Ditte"), QStringList {"2"});
    }

    void openFiscalYear_data()
    {
        caseColumns();
        const auto open = [](int anno) {
            return [anno](TDm &dm) {
                // Id 0 for a year not yet stored.
                Ledger(dm).openFiscalYear(record<FiscalYear>(0,
                                                             {{"ANNO", anno},
                                                              {"OGGETTO", "FONDO"},
                                                              {"NUM_MANDATO", 12},
                                                              {"ANTICIPAZIONE", 5000.0}}));
            };
        };
        // The year is stored without an advance restitution order, so open, and with its statement
        // 1 open.
        stores("a new year with its first statement", {}, open(2026),
               "SELECT E.ANNO, E.OGGETTO, E.NUM_MANDATO, E.ANTICIPAZIONE, "
               "ifnull(E.REVERSALE_REST, 'none'), R.N_Rendiconto, R.Registrato FROM Esercizi E "
               "JOIN Rendiconto R ON R.ID_Esercizio = E.ID_ESERCIZIO WHERE E.ANNO = 2026",
               {"2026|FONDO|12|5000|none|1|0"}, "ttEsercizi.ANNO=2026");
        refused("a year before 2000", {}, open(1999),
                "Attenzione, inserire correttamente l'Anno Finanziario");
        // 2017 is already in the prepared archive.
        refused("a year in the archive", {}, open(2017),
                "Attenzione, Anno Finanziario già esistente");
    }
    void openFiscalYear() { runCase(); }

    void changeFiscalYear_data()
    {
        caseColumns();
        // The year's data only: the year's number and its receipt orders stay as they are.
        const auto change = [](qint64 id) {
            return [id](TDm &dm) {
                Ledger(dm).changeFiscalYear(record<FiscalYear>(id,
                                                               {{"ANNO", 2030},
                                                                {"OGGETTO", "NUOVO"},
                                                                {"DATA_MANDATO", "2017-01-10"},
                                                                {"ANTICIPAZIONE", 6000.0},
                                                                {"LIMITE_MAX_SP", 250.0},
                                                                {"REVERSALE_REST", 9}}));
            };
        };
        stores("the year's data", {}, change(1),
               "SELECT ANNO, OGGETTO, NUM_MANDATO, DATA_MANDATO, ANTICIPAZIONE, LIMITE_MAX_SP, "
               "ifnull(REVERSALE_REST, 'none') FROM Esercizi",
               {"2017|NUOVO||2017-01-10|6000|250|none"}, "ttEsercizi.ANTICIPAZIONE=6000");
        // Id 5 is not an archived year.
        refused("a year not in the archive", {}, change(5), "Operazione non possibile.");
    }
    void changeFiscalYear() { runCase(); }

    void recordRestitution_data()
    {
        caseColumns();
        const auto restitution
            = [](Restitution which, const QVariant &number, const QVariant &date) {
                  return [=](TDm &dm) {
                      // Starts from the year as shown and sets only the chosen restitution's order
                      // and date.
                      FiscalYear year = currentOf<FiscalYear>(dm.ttEsercizi);
                      year.setValue(FiscalYear::restitutionNumberField(which), number);
                      year.setValue(FiscalYear::restitutionDateField(which), date);
                      year.setReal(QStringLiteral("ANTICIPAZIONE"), 1.0); // not the act's
                      Ledger(dm).recordRestitution(which, year);
                      // Only the advance's restitution closes the year.
                      QCOMPARE(dm.FiscalYearClosed(), which == Restitution::Advance);
                  };
              };
        // No statement may be open for a restitution.
        const Act allRegistered = [](TDm &dm) { registerByHand(dm, 2); };
        const QString query = "SELECT ANTICIPAZIONE, REVERSALE_REST, DATA_REVERSALE_REST, "
                              "REVERSALE_INUTI, DATA_REVERSALE_INUTI FROM Esercizi";
        // ANTICIPAZIONE stays 1000, not the record's 1.0: only the chosen restitution's two fields
        // are stored.
        stores("the advance, which closes the year", allRegistered,
               restitution(Restitution::Advance, 12, "2017-12-31"), query, {"1000|12|2017-12-31||"},
               "ttEsercizi.REVERSALE_REST=12");
        // The unused sums' order 5 with no date; the year stays open.
        stores("the sums not used", allRegistered,
               restitution(Restitution::UnusedSums, 5, QVariant()), query, {"1000|||5|"},
               "ttEsercizi.REVERSALE_INUTI=5");
        stores(
            "the advance's order cleared",
            [](TDm &dm) {
                registerByHand(dm, 2);
                setField(dm.ttEsercizi, "REVERSALE_REST", 12);
            },
            [](TDm &dm) {
                FiscalYear year = currentOf<FiscalYear>(dm.ttEsercizi);
                // Clearing the order stores the advance's restitution as NULL again.
                year.clear(QStringLiteral("REVERSALE_REST"));
                Ledger(dm).recordRestitution(Restitution::Advance, year);
            },
            query, {"1000||||"}, "ttEsercizi.ANNO=2017");
        // Statement 2 is still open, so the act gets the same refusal as opening a statement.
        refused("while a statement is open", {}, restitution(Restitution::UnusedSums, 5, {}),
                "Il Rendiconto N.2 non è stato registrato.\nImpossibile eseguire questa "
                "operazione");
    }
    void recordRestitution() { runCase(); }

    void reopenFiscalYear_data()
    {
        caseColumns();
        const auto reopen = [](qint64 id) {
            return [id](TDm &dm) { Ledger(dm).reopenFiscalYear(record<FiscalYear>(id, {})); };
        };
        const QString query = "SELECT REVERSALE_REST, ifnull(DATA_REVERSALE_REST, 'none'), "
                              "REVERSALE_INUTI FROM Esercizi";
        stores(
            "closed by its receipt's date",
            [](TDm &dm) {
                // The year is closed by the date alone; the unused sums' order 4 is left to see
                // whether reopening touches it.
                setField(dm.ttEsercizi, "DATA_REVERSALE_REST", "2017-12-31");
                setField(dm.ttEsercizi, "REVERSALE_INUTI", 4);
            },
            reopen(1), query, {"0|none|4"}, "ttEsercizi.REVERSALE_REST=0");
        refused("an open year", {}, reopen(1),
                "Operazione non possibile. L'Esercizio finanziario selezionato è già aperto.");
        // Id 0 is refused even with the year closed.
        refused("no year", closeYear, reopen(0), "Operazione non possibile.");
    }
    void reopenFiscalYear() { runCase(); }

    // Every act whose engine fails part way (a full disk, a file another program holds) leaves
    // every table as it was, the cursors where they were and no transaction open.
    void engineFailureLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<Act>("setup");
        QTest::addColumn<QString>("trigger"); // the write the engine refuses
        QTest::addColumn<Act>("act");
        // An empty Act: no setup.
        const Act none;
        const Act onStatement1 = [](TDm &dm) { showStatement(dm, 1); };
        const Act allRegistered = [](TDm &dm) { registerByHand(dm, 2); };
        const Act closed = closeYear;
        // Each row pairs an act with a trigger on one write it makes; the setups put the ledger
        // where the act is allowed.
        QTest::newRow("openNextStatement") << allRegistered << "BEFORE INSERT ON Rendiconto"
                                           << Act([](TDm &dm) { Ledger(dm).openNextStatement(); });
        // After the statement's totals and the first reimbursement.
        QTest::newRow("registerStatement")
            << none << "BEFORE INSERT ON RIMBORSI WHEN NEW.OGGETTO = 'Buono N.4'"
            << Act([](TDm &dm) {
                   // The WHEN clause lets voucher 3's reimbursement in and fails on voucher 4's,
                   // so writes already made must be undone.
                   Ledger(dm).registerStatement(
                       record<CashStatement>(2, {{"N_Determinazione", "12"}}));
               });
        // After the whole registration.
        QTest::newRow("closeStatementAndOpenNext")
            << none << "BEFORE INSERT ON Rendiconto"
            << Act([](TDm &dm) { Ledger(dm).closeStatementAndOpenNext(); });
        QTest::newRow("changeDischargeAct")
            << none << "BEFORE UPDATE ON Rendiconto" << Act([](TDm &dm) {
                   Ledger(dm).changeDischargeAct(
                       record<CashStatement>(1, {{"N_Determinazione", "44"}}));
               });
        QTest::newRow("reopenStatement")
            << onStatement1 << "BEFORE UPDATE ON Rendiconto"
            << Act([](TDm &dm) { Ledger(dm).reopenStatement(record<CashStatement>(1, {})); });
        QTest::newRow("updateStatementPaid")
            << none << "BEFORE UPDATE ON Rendiconto"
            << Act([](TDm &dm) { Ledger(dm).updateStatementPaid(); });
        QTest::newRow("recordMandate")
            << onStatement1 << "BEFORE UPDATE ON RIMBORSI" << Act([](TDm &dm) {
                   Ledger(dm).recordMandate(record<Reimbursement>(1, {{"N_RIMBORSO", 3}}));
               });
        QTest::newRow("setInvoiceNumber")
            << none << "BEFORE UPDATE ON ARCHIVIO_BUONI" << Act([](TDm &dm) {
                   Ledger(dm).setInvoiceNumber(record<Voucher>(4, {{"N_fattura", "F 1"}}));
               });
        QTest::newRow("addSupplier") << none << "BEFORE INSERT ON Ditte" << Act([](TDm &dm) {
            Ledger(dm).addSupplier(record<Supplier>(0, {{"RagSoc", "VERDI"}}));
        });
        QTest::newRow("changeSupplier") << none << "BEFORE UPDATE ON Ditte" << Act([](TDm &dm) {
            Ledger(dm).changeSupplier(record<Supplier>(1, {{"RagSoc", "VERDI"}}));
        });
        // After the year, with its first statement.
        QTest::newRow("openFiscalYear")
            << none << "BEFORE INSERT ON Rendiconto" << Act([](TDm &dm) {
                   Ledger(dm).openFiscalYear(record<FiscalYear>(0, {{"ANNO", 2026}}));
               });
        QTest::newRow("changeFiscalYear")
            << none << "BEFORE UPDATE ON Esercizi" << Act([](TDm &dm) {
                   Ledger(dm).changeFiscalYear(record<FiscalYear>(1, {{"OGGETTO", "X"}}));
               });
        QTest::newRow("recordRestitution")
            << allRegistered << "BEFORE UPDATE ON Esercizi" << Act([](TDm &dm) {
                   Ledger(dm).recordRestitution(Restitution::Advance,
                                                record<FiscalYear>(1, {{"REVERSALE_REST", 1}}));
               });
        QTest::newRow("reopenFiscalYear")
            << closed << "BEFORE UPDATE ON Esercizi"
            << Act([](TDm &dm) { Ledger(dm).reopenFiscalYear(record<FiscalYear>(1, {})); });
    }
    void engineFailureLeavesEverythingAsItWas()
    {
        QFETCH(Act, setup);
        QFETCH(QString, trigger);
        QFETCH(Act, act);
        if (setup)
            setup(*m_dm);
        // Created before the state is taken, so dump and cursors compare the ledger alone.
        m_dm->DataBase.exec(
            QStringLiteral("CREATE TEMP TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'disco "
                           "pieno'); END")
                .arg(trigger));
        const QStringList before = dump();
        const QStringList cursorsBefore = cursors();
        const Attempt result = attempt(act);
        QVERIFY(result.outcome == Outcome::Failed);
        // The engine's message reaches the caller unchanged.
        QCOMPARE(result.text, QStringLiteral("disco pieno"));
        // A failure must also close the transaction the act opened.
        QVERIFY(!m_dm->DataBase.inTransaction());
        QCOMPARE(dump(), before);
        QCOMPARE(cursors(), cursorsBefore);
    }

    // The data module's own commands, which the menus run, tell their outcome through its host:
    // a refusal as a message, an engine failure as an error.
    void reopeningsTellTheirOutcome()
    {
        showStatement(*m_dm, 1);
        // Statement 1 is registered, so the first reopening succeeds and the second is refused.
        QVERIFY(m_dm->ReopenStatement());
        QVERIFY(!m_dm->ReopenStatement());
        // The year is open, so reopening it is refused.
        QVERIFY(!m_dm->ReopenFiscalYear());
        QCOMPARE(m_host.messages,
                 QStringList({"Operazione eseguita con successo.",
                              "Operazione non possibile. Il rendiconto selezionato è già aperto.",
                              "Operazione non possibile. L'Esercizio finanziario selezionato è "
                              "già aperto."}));
        // Closing the year lets the reopening get past the ledger's rules to the engine, where the
        // trigger makes it fail.
        closeYear(*m_dm);
        m_dm->DataBase.exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON Esercizi "
                                           "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END"));
        QVERIFY(!m_dm->ReopenFiscalYear());
        // The failure goes to errors only, the three messages stay, and the year is still closed.
        QCOMPARE(m_host.errors, QStringList {"disco pieno"});
        QCOMPARE(m_host.messages.size(), 3);
        QVERIFY(m_dm->FiscalYearClosed());
    }
};

QTEST_MAIN(TestStatementActs)
#include "tst_statementacts.moc"
