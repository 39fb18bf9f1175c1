// The office's rules on their boundaries, and the ledger's acts on chapters, commitments, kinds
// of expense and settings: what each stores, what it refuses with nothing stored.

#include "data/Budget.h"
#include "data/Ledger.h"
#include "data/OfficeRules.h"
#include "data/TDm.h"
#include "support/LedgerBuilder.h"
#include "support/TestSupport.h"

#include <QtTest>

using Budget::PaymentMeans;

namespace {
// Builds a chapter that storeChapter accepts as it stands (chaptersStoredAndRefused stores one),
// so each test can spoil only the fields it is about; the article defaults to an empty string, and
// a chapter number with another article counts as another chapter.
Budget::Chapter chapter(const QString &number, const QString &article = {})
{
    Budget::Chapter c;
    c.chapter = number;
    c.article = article;
    c.description = QStringLiteral("Cancelleria");
    c.mission = QStringLiteral("01");
    c.programme = QStringLiteral("02");
    c.title = QStringLiteral("1");
    c.macroAggregate = QStringLiteral("03");
    c.accountCode = QStringLiteral("U.1.03.01.02.001");
    return c;
}

// Builds a commitment with a fixed description. Year and number together identify it: number 12 is
// refused a second time in 2026 but accepted in 2027.
Budget::Commitment commitment(int year, qint64 number, const QString &chapter, double amount)
{
    Budget::Commitment c;
    c.year = year;
    c.number = number;
    c.chapter = chapter;
    c.amount = amount;
    c.description = QStringLiteral("Spese minute");
    return c;
}
} // namespace

// Before each test, init() gives a new temporary application directory and a TDm opened on it,
// already holding year 2026 and one statement. cleanup() destroys the TDm before the directory.
class TestBudget : public QObject
{
    Q_OBJECT
private:
    // Reset after m_dm in cleanup, so the directory outlives the data module built on its path.
    std::unique_ptr<TempAppDir> m_dir;
    // Handed to each TDm; reassigned in init so nothing recorded by an earlier test remains.
    RecordingHost m_host;
    std::unique_ptr<TDm> m_dm;

    // Runs act on a fresh Ledger over the data module and returns the text of the Ledger::Refusal
    // it throws, or an empty string when it throws none. The tests read any non-empty result as
    // "refused". Any other exception is not caught here and reaches QtTest.
    QString refusalOf(const std::function<void(Ledger &)> &act)
    {
        Ledger ledger(*m_dm);
        try {
            act(ledger);
        } catch (const Ledger::Refusal &refusal) {
            return refusal.message();
        }
        return {};
    }
    // Rows of sql run on the Registers connection, as queryRows formats them: columns joined by
    // '|', as the expected list in importIsWhole shows.
    QStringList rows(const QString &sql) { return queryRows(m_dm->Registers, sql); }

private slots:
    void initTestCase() { pinTestEnvironment(); }
    // Every test of the ledger builds on year 2026 and a statement added here, in that order.
    void init()
    {
        m_dir = std::make_unique<TempAppDir>();
        m_host = RecordingHost();
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
        LedgerBuilder::addYear(*m_dm, 2026);
        LedgerBuilder::addStatement(*m_dm);
    }
    void cleanup()
    {
        m_dm.reset();
        m_dir.reset();
    }

    // Each row names a field check, a code and whether the check finds no problem. Mission,
    // programme and macro-aggregate need exactly two digits and title exactly one. The account
    // code must match the full "U." pattern, with no leading space and a three-digit last group. A
    // CIG needs ten upper-case letters or digits.
    void codes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        const QList<std::tuple<const char *, const char *, bool>> cases {
            {"missione", "01", true},
            {"missione", "1", false},
            {"missione", "1A", false},
            {"missione", "", false},
            {"programma", "10", true},
            {"programma", "100", false},
            {"titolo", "1", true},
            {"titolo", "01", false},
            {"macroaggregato", "03", true},
            {"macroaggregato", "3", false},
            {"piano", "U.1.03.01.02.001", true},
            {"piano", "U.1.03.01.02.01", false},
            {"piano", "E.1.03.01.02.001", false},
            {"piano", "U.1.03.01.02", false},
            {"piano", " U.1.03.01.02.001", false},
            {"cig", "Z1A2B3C4D5", true},
            {"cig", "z1a2b3c4d5", false},
            {"cig", "Z1A2B3C4D", false},
            {"cig", "Z1A2B3C4D5E", false},
            {"cig", "Z1A2B3-4D5", false}};
        // Rows are named by field and quoted code, e.g. "missione '1A'", so the empty code shows
        // as "missione ''".
        for (const auto &[field, code, valid] : cases)
            QTest::addRow("%s '%s'", field, code)
                << QString::fromLatin1(field) << QString::fromLatin1(code) << valid;
    }
    void codes()
    {
        QFETCH(QString, field);
        QFETCH(QString, code);
        QFETCH(bool, valid);
        // Each check returns an empty string for a valid code and a problem text otherwise; the
        // comparison below only asks whether the text is empty.
        const QHash<QString, std::function<QString(const QString &)>> check {
            {QStringLiteral("missione"), OfficeRules::missionProblem},
            {QStringLiteral("programma"), OfficeRules::programmeProblem},
            {QStringLiteral("titolo"), OfficeRules::titleProblem},
            {QStringLiteral("macroaggregato"), OfficeRules::macroAggregateProblem},
            {QStringLiteral("piano"), OfficeRules::accountCodeProblem},
            {QStringLiteral("cig"), OfficeRules::cigProblem}};
        // The field always comes from codes_data, so value() finds a check. An unknown name would
        // give an empty std::function, and calling that throws std::bad_function_call.
        QCOMPARE(check.value(field)(code).isEmpty(), valid);
    }

    // The limits of the office read in cents: just below is allowed, the limit itself is the
    // first amount beyond (cash) or still within (commitments and ceilings use "more than").
    void boundaries_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("flagged");
        // The prepaid card at 9.000,00 is not flagged, so the cash limit does not apply to it.
        // Split cash adds the day's earlier payments: 1500 + 1500 + 1999.99 = 4999.99 passes, and
        // + 2000 = 5000 is flagged. The commitment leaves 300,00, so 300.01 is flagged. The kind's
        // ceilings are 150 and 50.
        const QList<std::tuple<const char *, double, bool>> cases {
            {"contanti", 4999.99, false},     {"contanti", 5000.00, true},
            {"contanti", 0.1 + 4999.9, true}, // 5000.000000000001 in doubles
            {"carta", 9000.00, false},        {"frazionato", 1999.99, false},
            {"frazionato", 2000.00, true},    {"impegno", 300.00, false},
            {"impegno", 300.01, true},        {"massimale", 150.00, false},
            {"massimale", 150.01, true},      {"non documentata", 50.00, false},
            {"non documentata", 50.01, true}};
        // Amounts print with two decimals in the row names, so 0.1 + 4999.9 is named "contanti
        // 5000.00" like the exact limit.
        for (const auto &[rule, amount, flagged] : cases)
            QTest::addRow("%s %.2f", rule, amount)
                << QString::fromLatin1(rule) << amount << flagged;
    }
    void boundaries()
    {
        QFETCH(QString, rule);
        QFETCH(double, amount);
        QFETCH(bool, flagged);
        // One kind serves both ceiling rules. The boolean given to ceilingRefusal picks the
        // documented ceiling (150) for "massimale" and the undocumented one (50) otherwise;
        // messagesGiveBothFigures shows false naming "spesa non documentata" with € 50,00.
        Budget::ExpenseKind kind;
        kind.description = QStringLiteral("Valori bollati");
        kind.ceiling = 150.0;
        kind.undocumentedCeiling = 50.0;
        QString text;
        if (rule == QLatin1String("contanti"))
            text = OfficeRules::cashRefusal(PaymentMeans::Cash, amount, 5000.0);
        else if (rule == QLatin1String("carta"))
            text = OfficeRules::cashRefusal(PaymentMeans::PrepaidCard, amount, 5000.0);
        else if (rule == QLatin1String("frazionato"))
            // Two earlier cash payments that day: 1.500,00 and 1.500,00.
            text = OfficeRules::splitCashWarning(amount, {1500.0, 1500.0}, 5000.0);
        else if (rule == QLatin1String("impegno"))
            // 1.000,00 committed, 700,00 taken by other vouchers: 300,00 left.
            text
                = OfficeRules::commitmentWarning(commitment(2026, 7, "101", 1000.0), 700.0, amount);
        else
            text = OfficeRules::ceilingRefusal(kind, rule == QLatin1String("massimale"), amount);
        // Flagged means any non-empty text, whether refusal or warning.
        QCOMPARE(!text.isEmpty(), flagged);
    }

    // Messages give the amount and the limit in Italian notation, with a dot for thousands and a
    // comma for decimals. 350 against 1000 − 700 = 300 left reads "€ 350,00" and "€ 300,00";
    // 1234.5 reads "€ 1.234,50".
    void messagesGiveBothFigures()
    {
        QCOMPARE(OfficeRules::commitmentWarning(commitment(2026, 7, "101", 1000.0), 700.0, 350.0),
                 QStringLiteral("Il buono supera quanto resta dell'impegno n. 7/2026.\n\n"
                                "Importo del buono: € 350,00\nResiduo dell'impegno: € 300,00"));
        Budget::ExpenseKind kind;
        kind.description = QStringLiteral("Valori bollati");
        kind.undocumentedCeiling = 50.0;
        QCOMPARE(OfficeRules::ceilingRefusal(kind, false, 1234.5),
                 QStringLiteral("Il buono supera il massimale del regolamento per \"Valori "
                                "bollati\" (spesa non documentata).\n\nImporto del buono: "
                                "€ 1.234,50\nMassimale: € 50,00"));
        // At exactly the threshold cash is refused, and the message opens with the amount.
        QVERIFY(OfficeRules::cashRefusal(PaymentMeans::Cash, 5000.0, 5000.0)
                    .startsWith(QStringLiteral("Non è possibile pagare in contanti € 5.000,00")));
    }

    // With no coding the extras are refused, unless they are marked as coding to be completed.
    // takeCoding copies a full chapter's coding, which makes the extras acceptable. A malformed
    // CIG ("ABC") then brings back a refusal that names the CIG.
    void extrasAndGenericWords()
    {
        Budget::VoucherExtras extras;
        QVERIFY(!OfficeRules::extrasRefusal(extras).isEmpty()); // nothing coded
        extras.codingToComplete = true;
        QVERIFY(OfficeRules::extrasRefusal(extras).isEmpty());
        extras.codingToComplete = false;
        extras.takeCoding(chapter(QStringLiteral("101")));
        QVERIFY(extras.codingComplete());
        QVERIFY(OfficeRules::extrasRefusal(extras).isEmpty());
        extras.cig = QStringLiteral("ABC");
        QVERIFY(OfficeRules::extrasRefusal(extras).contains(QStringLiteral("CIG")));

        // With the default generic words, matching ignores letter case, extra spaces and a final
        // full stop, and an empty description counts as generic. Only a description made wholly of
        // generic words counts, so "varie marche di penne" passes.
        const QStringList words = Budget::Settings().genericWords;
        for (const char *text : {"Varie", "  spese   diverse.", "MATERIALE VARIO", ""})
            QVERIFY2(OfficeRules::genericDescription(QString::fromUtf8(text), words), text);
        for (const char *text : {"Toner per stampante", "varie marche di penne"})
            QVERIFY2(!OfficeRules::genericDescription(QString::fromUtf8(text), words), text);
    }

    void chaptersStoredAndRefused()
    {
        Ledger ledger(*m_dm);
        const Budget::Chapter stored = ledger.storeChapter(chapter(QStringLiteral("101")));
        // storeChapter returns the chapter as stored, with the id it was given.
        QVERIFY(stored.id > 0);
        QCOMPARE(Budget::chapter(*m_dm, QStringLiteral("101"), {})->description,
                 QStringLiteral("Cancelleria"));
        // The same chapter and article twice; another article of it is another chapter.
        QVERIFY(refusalOf([](Ledger &l) {
                    l.storeChapter(chapter(QStringLiteral("101")));
                }).contains(QStringLiteral("già")));
        // Article "2" of chapter 101 is a separate chapter, so it is stored.
        ledger.storeChapter(chapter(QStringLiteral("101"), QStringLiteral("2")));
        Budget::Chapter bad = chapter(QStringLiteral("102"));
        bad.mission = QStringLiteral("1");
        bad.accountCode = QStringLiteral("1.03");
        // Two faults (mission and account code) give a refusal of two lines, one per problem, and
        // nothing is stored.
        QCOMPARE(refusalOf([&](Ledger &l) { l.storeChapter(bad); }).count(QLatin1Char('\n')), 1);
        // Only 101 and 101/2 are stored; the bad chapter 102 is not.
        QCOMPARE(Budget::chapters(*m_dm).size(), 2);

        // A chapter with commitments keeps its number and cannot go.
        ledger.storeCommitment(commitment(2026, 1, QStringLiteral("101"), 500.0));
        Budget::Chapter renamed = stored;
        renamed.chapter = QStringLiteral("109");
        // Changing the number of a chapter that has a commitment is refused, and so is removing
        // it; changing only its description is allowed.
        QVERIFY(!refusalOf([&](Ledger &l) { l.storeChapter(renamed); }).isEmpty());
        QVERIFY(!refusalOf([&](Ledger &l) { l.removeChapter(stored.id); }).isEmpty());
        Budget::Chapter described = stored;
        described.description = QStringLiteral("Cancelleria e stampati");
        QCOMPARE(ledger.storeChapter(described).description, described.description);
    }

    void commitmentsStoredAndRefused()
    {
        Ledger ledger(*m_dm);
        ledger.storeChapter(chapter(QStringLiteral("101")));
        const Budget::Commitment stored
            = ledger.storeCommitment(commitment(2026, 12, QStringLiteral("101"), 800.0));
        QVERIFY(stored.id > 0);
        // A second commitment 12/2026 is refused as already present, whatever its amount.
        QVERIFY(refusalOf([](Ledger &l) {
                    l.storeCommitment(commitment(2026, 12, QStringLiteral("101"), 10.0));
                }).contains(QStringLiteral("già")));
        // A commitment on an unknown chapter is refused with a message naming that chapter.
        QVERIFY(refusalOf([](Ledger &l) {
                    l.storeCommitment(commitment(2026, 13, QStringLiteral("999"), 10.0));
                }).contains(QStringLiteral("999")));
        // A zero amount is refused.
        QVERIFY(!refusalOf([](Ledger &l) {
                     l.storeCommitment(commitment(2026, 14, QStringLiteral("101"), 0.0));
                 }).isEmpty());
        // The same number in another year is another commitment.
        ledger.storeCommitment(commitment(2027, 12, QStringLiteral("101"), 50.0));
        // commitments() filters by year; year 0 returns every year, here 12/2026 and 12/2027.
        QCOMPARE(Budget::commitments(*m_dm, 2026).size(), 1);
        QCOMPARE(Budget::commitments(*m_dm, 0).size(), 2);

        // A voucher taking from it: counted as used, and the commitment stays.
        const qint64 voucher = LedgerBuilder::addVoucher(*m_dm, 120.0);
        // Links the voucher to commitment 12/2026 by year and number, written straight into
        // BUONI_AGGIUNTIVI.
        m_dm->DataBase.exec(QStringLiteral("INSERT INTO BUONI_AGGIUNTIVI (ID_BUONO, "
                                           "ANNO_IMPEGNO, NUMERO_IMPEGNO) VALUES (%1, 2026, 12)")
                                .arg(voucher));
        // The used amount sums the vouchers linked to the commitment: here the single 120,00
        // voucher.
        QCOMPARE(Budget::commitmentUsed(*m_dm, 2026, 12), 120.0);
        // Naming a voucher leaves it out of the sum, so 120 − 120 gives 0.
        QCOMPARE(Budget::commitmentUsed(*m_dm, 2026, 12, voucher), 0.0);
        // A commitment that a voucher uses cannot be removed.
        QVERIFY(!refusalOf([&](Ledger &l) { l.removeCommitment(stored.id); }).isEmpty());
    }

    // An import is all or nothing: a bad line among good ones leaves the register as it was.
    void importIsWhole()
    {
        Ledger ledger(*m_dm);
        ledger.storeChapter(chapter(QStringLiteral("101")));
        Budget::Chapter changed = chapter(QStringLiteral("101"));
        changed.description = QStringLiteral("Cancelleria e toner");
        const QStringList before = rows(QStringLiteral("SELECT * FROM CAPITOLI"));
        // The first list holds chapters to add and the second chapters to change. Chapter 102
        // appears twice among the additions, so the whole call is refused and the changed
        // description of 101 is not written either.
        QVERIFY(!refusalOf([&](Ledger &l) {
                     l.importChapters(
                         {chapter(QStringLiteral("102")), chapter(QStringLiteral("102"))},
                         {changed});
                 }).isEmpty());
        QCOMPARE(rows(QStringLiteral("SELECT * FROM CAPITOLI")), before);

        // With one 102, both the addition and the change apply.
        ledger.importChapters({chapter(QStringLiteral("102"))}, {changed});
        QCOMPARE(rows(QStringLiteral("SELECT CAPITOLO, DESCRIZIONE FROM CAPITOLI ORDER BY 1")),
                 QStringList({QStringLiteral("101|Cancelleria e toner"),
                              QStringLiteral("102|Cancelleria")}));
        // The second list, of commitments to change, is empty here.
        ledger.importCommitments({commitment(2026, 1, QStringLiteral("102"), 10.0)}, {});
        // Commitment 3 names the unknown chapter 404, so commitment 2 of the same call is not
        // stored either; 2026 keeps only commitment 1.
        QVERIFY(!refusalOf([](Ledger &l) {
                     l.importCommitments({commitment(2026, 2, QStringLiteral("102"), 10.0),
                                          commitment(2026, 3, QStringLiteral("404"), 10.0)},
                                         {});
                 }).isEmpty());
        QCOMPARE(Budget::commitments(*m_dm, 2026).size(), 1);
    }

    void kindsAndSettings()
    {
        Ledger ledger(*m_dm);
        Budget::ExpenseKind kind;
        kind.description = QStringLiteral("Valori bollati");
        kind.ceiling = 200.0;
        // The ceilings are optional: the one set comes back, and the one never set stays empty.
        const Budget::ExpenseKind stored = ledger.storeExpenseKind(kind);
        QCOMPARE(stored.ceiling, std::optional<double>(200.0));
        QCOMPARE(stored.undocumentedCeiling, std::nullopt);
        // No voucher is added in this test, so the link row alone, with voucher id 1, is enough to
        // block removing the kind.
        m_dm->DataBase.exec(
            QStringLiteral("INSERT INTO BUONI_AGGIUNTIVI (ID_BUONO, ID_TIPO_SPESA) VALUES (1, %1)")
                .arg(stored.id));
        QVERIFY(!refusalOf([&](Ledger &l) { l.removeExpenseKind(stored.id); }).isEmpty());

        // A data module that has never stored settings reads back the defaults.
        QCOMPARE(Budget::settings(*m_dm), Budget::Settings());
        Budget::Settings settings;
        settings.cashThreshold = 1999.99;
        settings.cigExemption = QStringLiteral("Spesa economale esclusa dalla tracciabilità");
        settings.genericWords = {QStringLiteral("varie"), QStringLiteral("altro")};
        ledger.storeSettings(settings);
        ledger.storeSettings(settings); // stored twice, read once
        QCOMPARE(Budget::settings(*m_dm), settings);
        // A zero cash threshold is refused.
        settings.cashThreshold = 0;
        QVERIFY(!refusalOf([&](Ledger &l) { l.storeSettings(settings); }).isEmpty());
    }
};

// Runs the test functions under a QCoreApplication with no GUI; the included moc file supplies the
// meta-object code for the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestBudget)
#include "tst_budget.moc"
