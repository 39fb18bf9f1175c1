// What the check before certification costs beside the plainest program that makes it: the
// whole largest year of the large directory (10 statements, 5,000 vouchers with their items,
// extras, commitments and kinds of expense) checked by RegularityCheck, against one pass of the
// bare sqlite3 C API over the same rows, reading the same columns, that finds the same things in
// plain C++. The ratio, not the absolute times, is the target (see README.md). Before anything
// is timed, the baseline's findings are compared with the program's, voucher by voucher.

#include "data/RegularityCheck.h"
#include "data/TDm.h"
#include "support/BareSqlite.h"
#include "support/LargeDataDir.h"
#include "support/RatioReporter.h"

#include <QCoreApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

using BareSqlite::largestYear;
using BareSqlite::Prepared;

namespace {

QString cacheRoot()
{
    // The root folder is passed in at build time through ORDAVO_BENCH_DATA_DIR and handed to
    // benchCacheRoot, the same way as in the data store benchmark.
    return benchCacheRoot(QStringLiteral(ORDAVO_BENCH_DATA_DIR));
}

// ---------------------------------------------------------------------------------------------
// The baseline: what a programmer writes with the engine alone

// The same rows in the same order as the program's statement: the year's statements, their
// vouchers with supplier and extras, one row per item. The commitments and the kinds of expense
// are on the registers' connection: read beforehand into maps, as the program reads them.
constexpr const char *kYearRows
    = "SELECT r.ID_RENDICONTO, r.N_Rendiconto,"
      " b.rowid, b.ID_BUONO, b.N_Buono, b.Data_B, b.Data_pag, b.Totale1, b.Imp_Pag, b.flag,"
      " b.Id_Ditte, d.RagSoc,"
      " a.rowid, a.CAPITOLO, a.ARTICOLO, a.ANNO_IMPEGNO, a.NUMERO_IMPEGNO, a.MISSIONE,"
      " a.PROGRAMMA, a.TITOLO, a.MACROAGGREGATO, a.PIANO_CONTI, a.DA_COMPLETARE, a.CIG,"
      " a.ESENZIONE_CIG, a.ID_TIPO_SPESA, a.DOCUMENTATA, a.MEZZO_PAGAMENTO,"
      " v.rowid, v.Prodotto"
      " FROM Rendiconto r"
      " JOIN ARCHIVIO_BUONI b ON b.id_rendiconto = r.ID_RENDICONTO"
      " LEFT JOIN Ditte d ON d.Id_Ditta = b.Id_Ditte"
      " LEFT JOIN BUONI_AGGIUNTIVI a ON a.ID_BUONO = b.ID_BUONO"
      " LEFT JOIN buoni_items v ON v.ID_BUONO = b.ID_BUONO"
      " WHERE r.ID_Esercizio = ?1 ORDER BY r.ID_Esercizio, r.rowid, b.rowid, v.rowid";
// Bound to one year at a time: bareCheck runs it once for each distinct commitment year its
// vouchers name, and that year need not be the year being checked.
constexpr const char *kCommitments = "SELECT ANNO, NUMERO, IMPORTO FROM IMPEGNI WHERE ANNO = ?1";
// Read whole, with no key: every kind of expense goes into a map before the vouchers are walked.
constexpr const char *kKinds
    = "SELECT ID_TIPO_SPESA, DESCRIZIONE, MASSIMALE, MASSIMALE_NON_DOC FROM TIPI_SPESA";
// The year's number and the office's settings, as the program reads them each time.
constexpr const char *kYear = "SELECT ANNO FROM Esercizi WHERE ID_ESERCIZIO = ?1";
// When a key has several rows, the one with the highest ID_IMPOSTAZIONE wins, so the latest value
// counts.
constexpr const char *kSetting = "SELECT VALORE FROM IMPOSTAZIONI WHERE CHIAVE = ?1"
                                 " ORDER BY ID_IMPOSTAZIONE DESC LIMIT 1";

const char *textAt(sqlite3_stmt *row, int column)
{
    // Null when the column is SQL NULL; the helpers below treat a null pointer as absent text.
    return reinterpret_cast<const char *>(sqlite3_column_text(row, column));
}

bool blank(const char *text)
{
    // A NULL column counts as blank, just like one that holds only spaces.
    if (!text)
        return true;
    for (; *text; ++text)
        if (!std::isspace(static_cast<unsigned char>(*text)))
            return false;
    return true;
}

bool is(const char *text, const char *code)
{
    // A NULL column never matches a code, so a NULL flag is never "E" and a NULL payment mode is
    // never "C".
    return text && std::strcmp(text, code) == 0;
}

qint64 cents(double amount)
{
    // Amounts are compared in whole cents so that float noise cannot tip a comparison: 0.1 + 0.2
    // is 0.30000000000000004, and it gives exactly 30.
    return std::llround(amount * 100.0);
}

// "yyyy-MM-dd" as yyyymmdd; 0 without a date.
int dayOf(const char *iso)
{
    // Shorter text, or no text, gives 0, which every later test reads as "no date".
    if (!iso || std::strlen(iso) < 10)
        return 0;
    // atoi stops at each '-', so "2024-03-07" gives 2024*10000 + 3*100 + 7 = 20240307. Days then
    // compare as plain integers, and day / 10000 is the year.
    return std::atoi(iso) * 10000 + std::atoi(iso + 5) * 100 + std::atoi(iso + 8);
}

// The words of a text in lower case, each run of anything else one space.
std::string normalized(const char *text)
{
    std::string out;
    bool space = false;
    // A null pointer gives an empty result.
    for (const char *c = text; c && *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        // Bytes of 0x80 and above count as word characters and are kept unchanged, so multibyte
        // letters are never turned into spaces.
        if (std::isalnum(u) || u >= 0x80) {
            // A pending space is written only before a following word and never at the start, so "
            // Spese, DIVERSE! " becomes "spese diverse".
            if (space && !out.empty())
                out += ' ';
            space = false;
            out += char(std::tolower(u));
        } else {
            space = true;
        }
    }
    return out;
}

struct BareVoucher
{
    int statement; // the statement's place in the year
    qint64 statementNumber;
    qint64 number;
    // issued and paidOn are yyyymmdd values from dayOf, and 0 when there is no date.
    int issued;
    int paidOn;
    double total;
    // Counts as the payment only when isPaid; otherwise the total is used.
    double paid;
    bool isPaid;
    // The supplier's id, 0 when the column is NULL; 0 keeps a voucher out of the cash-per-day
    // groups.
    qint64 supplier;
    // True when the voucher has a BUONI_AGGIUNTIVI row. Without one, the coding, commitment, kind
    // and payment fields stay zero or false.
    bool extras;
    int missing; // coding fields missing
    bool toComplete;
    // A commitment number of 0 means the voucher charges no commitment.
    qint64 commitmentYear;
    qint64 commitmentNumber;
    // Set only after the registers are read, once all the rows have been walked.
    bool commitmentKnown;
    double commitmentAmount;
    bool cigMissing;
    qint64 kind;
    // Taken from the voucher's kind of expense, picking the documented or the undocumented
    // ceiling.
    bool hasCeiling;
    double ceiling;
    bool documented;
    bool cash;
    int items;
    int genericItems;
};

struct BareFinding
{
    qint64 statementNumber;
    qint64 voucher;
    int finding; // OfficeRules::Finding
    std::string detail;
    qint64 supplier;
    // Orders by statement, voucher and kind of finding only. Detail and supplier are ignored, so
    // compare matches findings on these three keys.
    bool operator<(const BareFinding &o) const
    {
        return std::tie(statementNumber, voucher, finding)
            < std::tie(o.statementNumber, o.voucher, o.finding);
    }
};

struct BareCheck
{
    std::vector<BareFinding> findings;
    // Supplier id to name. The first name seen for an id is kept.
    std::unordered_map<qint64, std::string> suppliers;
};

struct BareKind
{
    // Index 1 comes from MASSIMALE and index 0 from MASSIMALE_NON_DOC; the voucher's documented
    // bool is used directly as the index.
    bool hasCeiling[2]; // undocumented, documented
    double ceiling[2];
};

// The rows of the year and of the registers, the decisions in plain C++.
struct BareStatements
{
    // bareCheck resets each handle after using it, so the same struct serves every benchmark
    // iteration.
    sqlite3_stmt *rows;
    sqlite3_stmt *commitments;
    sqlite3_stmt *kinds;
    sqlite3_stmt *year;
    sqlite3_stmt *setting;
};

// A setting's text, or nothing when the office has not set it.
bool setting(sqlite3_stmt *statement, const char *key, std::string *value)
{
    // SQLITE_STATIC requires the key to stay alive until the reset below; the callers pass string
    // literals.
    sqlite3_bind_text(statement, 1, key, -1, SQLITE_STATIC);
    const bool found = sqlite3_step(statement) == SQLITE_ROW;
    if (found)
        *value = textAt(statement, 0) ? textAt(statement, 0) : "";
    // The reset lets the same statement be bound and stepped again for the next key.
    sqlite3_reset(statement);
    return found;
}

BareCheck bareCheck(const BareStatements &sql, qint64 yearId)
{
    sqlite3_bind_int64(sql.year, 1, yearId);
    // An unknown year id gives year 0, and then every dated voucher is flagged as outside the
    // year.
    const int year = sqlite3_step(sql.year) == SQLITE_ROW ? sqlite3_column_int(sql.year, 0) : 0;
    sqlite3_reset(sql.year);
    // These defaults hold when a setting is absent. The threshold is replaced only by a positive
    // number, so "0", or text that atof reads as 0, keeps 5000.
    double threshold = 5000.0;
    std::vector<std::string> genericWords {"varie", "spese diverse", "materiale vario"};
    std::string value;
    if (setting(sql.setting, "SogliaContanti", &value) && std::atof(value.c_str()) > 0)
        threshold = std::atof(value.c_str());
    // When present, the setting replaces the default words entirely, one phrase per line, each one
    // normalized, with blank lines dropped. "varie\n\nMateriale  Vario" gives {"varie", "materiale
    // vario"}. An empty setting leaves no words at all, so only empty descriptions count as
    // generic.
    if (setting(sql.setting, "DescrizioniGeneriche", &value)) {
        genericWords.clear();
        // Using from <= size takes the last line even when no newline follows it: find returns
        // npos there, and min clamps it to the size.
        for (size_t from = 0; from <= value.size();) {
            const size_t to = std::min(value.find('\n', from), value.size());
            if (const std::string word = normalized(value.substr(from, to - from).c_str());
                !word.empty())
                genericWords.push_back(word);
            from = to + 1;
        }
    }
    sqlite3_stmt *rows = sql.rows;
    std::vector<BareVoucher> vouchers;
    BareCheck check;
    std::unordered_map<qint64, BareKind> kinds;
    while (sqlite3_step(sql.kinds) == SQLITE_ROW) {
        // operator[] creates the entry; if an id appears twice, the later row overwrites it.
        BareKind &kind = kinds[sqlite3_column_int64(sql.kinds, 0)];
        (void)textAt(sql.kinds, 1);
        for (int documented = 0; documented < 2; ++documented) {
            // For a documented voucher the ceiling comes from column 2, otherwise from column 3. A
            // NULL column means that case has no ceiling.
            const int column = documented ? 2 : 3;
            kind.hasCeiling[documented] = sqlite3_column_type(sql.kinds, column) != SQLITE_NULL;
            kind.ceiling[documented] = sqlite3_column_double(sql.kinds, column);
        }
    }
    // Reset so that the next call reads the kinds from the first row again.
    sqlite3_reset(sql.kinds);
    // Verdicts cached by the raw product text, so each distinct text is normalized and looked up
    // once per call. NULL and "" share the key "", and both are vague.
    std::unordered_map<std::string, bool> generic;
    sqlite3_bind_int64(rows, 1, yearId);
    // Starting at -1 makes the first row differ from both ids, so it opens a statement and a
    // voucher.
    qint64 statementId = -1;
    qint64 voucherRow = -1;
    int statement = -1;
    // The ORDER BY keeps one voucher's rows together. A change of statement id moves the statement
    // index up from 0. A change of voucher rowid opens a new BareVoucher. Any other row only adds
    // an item to the last voucher.
    while (sqlite3_step(rows) == SQLITE_ROW) {
        if (sqlite3_column_int64(rows, 0) != statementId) {
            statementId = sqlite3_column_int64(rows, 0);
            ++statement;
        }
        if (sqlite3_column_int64(rows, 2) != voucherRow) {
            voucherRow = sqlite3_column_int64(rows, 2);
            BareVoucher v {};
            v.statement = statement;
            v.statementNumber = sqlite3_column_int64(rows, 1);
            (void)sqlite3_column_int64(rows, 3);
            v.number = sqlite3_column_int64(rows, 4);
            v.issued = dayOf(textAt(rows, 5));
            v.paidOn = dayOf(textAt(rows, 6));
            v.total = sqlite3_column_double(rows, 7);
            v.paid = sqlite3_column_double(rows, 8);
            v.isPaid = is(textAt(rows, 9), "E");
            v.supplier = sqlite3_column_int64(rows, 10);
            if (const char *name = textAt(rows, 11))
                check.suppliers.try_emplace(v.supplier, name);
            // A non-NULL extras rowid means the LEFT JOIN found a row.
            v.extras = sqlite3_column_type(rows, 12) != SQLITE_NULL;
            if (v.extras) {
                // The six columns are CAPITOLO, MISSIONE, PROGRAMMA, TITOLO, MACROAGGREGATO and
                // PIANO_CONTI; each blank one adds 1. ARTICOLO, in column 14, is not counted.
                for (const int column : {13, 17, 18, 19, 20, 21})
                    v.missing += blank(textAt(rows, column)) ? 1 : 0;
                (void)textAt(rows, 14);
                v.commitmentYear = sqlite3_column_int64(rows, 15);
                v.commitmentNumber = sqlite3_column_int64(rows, 16);
                v.toComplete = is(textAt(rows, 22), "S");
                // The CIG counts as missing only when both the CIG and its exemption are blank.
                v.cigMissing = blank(textAt(rows, 23)) && blank(textAt(rows, 24));
                v.kind = sqlite3_column_int64(rows, 25);
                // Anything other than exactly "N", NULL included, counts as documented.
                v.documented = !is(textAt(rows, 26), "N");
                v.cash = is(textAt(rows, 27), "C");
            } else {
                // Without extras there is neither a CIG nor an exemption.
                v.cigMissing = true;
            }
            vouchers.push_back(v);
        }
        // A NULL item rowid means the voucher has no items; its row carries only the voucher, and
        // items stays 0.
        if (sqlite3_column_type(rows, 28) != SQLITE_NULL) {
            BareVoucher &v = vouchers.back();
            ++v.items;
            const char *product = textAt(rows, 29);
            const std::string key = product ? product : "";
            auto found = generic.find(key);
            if (found == generic.end()) {
                const std::string words = normalized(product);
                // The normalized text must equal a listed phrase as a whole: "Varie." matches
                // "varie", but "spese varie" does not.
                const bool vague = words.empty()
                    || std::find(genericWords.begin(), genericWords.end(), words)
                        != genericWords.end();
                found = generic.emplace(key, vague).first;
            }
            v.genericItems += found->second ? 1 : 0;
        }
    }
    sqlite3_reset(rows);

    // The commitments of the years the vouchers name, and each voucher's kind.
    std::map<std::pair<qint64, qint64>, double> commitments;
    // Distinct commitment years, taken only from vouchers that name a commitment.
    std::vector<qint64> years;
    for (const BareVoucher &v : vouchers)
        if (v.extras && v.commitmentNumber != 0
            && std::find(years.begin(), years.end(), v.commitmentYear) == years.end())
            years.push_back(v.commitmentYear);
    for (const qint64 commitmentYear : years) {
        sqlite3_bind_int64(sql.commitments, 1, commitmentYear);
        while (sqlite3_step(sql.commitments) == SQLITE_ROW)
            commitments[{sqlite3_column_int64(sql.commitments, 0),
                         sqlite3_column_int64(sql.commitments, 1)}]
                = sqlite3_column_double(sql.commitments, 2);
        sqlite3_reset(sql.commitments);
    }
    // Vouchers without extras keep commitmentKnown false and get no ceiling.
    for (BareVoucher &v : vouchers) {
        if (!v.extras)
            continue;
        const auto commitment = commitments.find({v.commitmentYear, v.commitmentNumber});
        v.commitmentKnown = commitment != commitments.end();
        v.commitmentAmount = v.commitmentKnown ? commitment->second : 0.0;
        const auto kind = kinds.find(v.kind);
        // A kind that is not in TIPI_SPESA leaves the voucher without a ceiling.
        if (kind != kinds.end()) {
            v.hasCeiling = kind->second.hasCeiling[v.documented];
            v.ceiling = kind->second.ceiling[v.documented];
        }
    }

    // A commitment's vouchers in the order of their numbers.
    std::vector<size_t> charged;
    // Only known commitments are summed. A commitment that is named but not found is reported
    // below as CodingMissing instead.
    for (size_t i = 0; i < vouchers.size(); ++i)
        if (vouchers[i].commitmentNumber != 0 && vouchers[i].commitmentKnown)
            charged.push_back(i);
    // The sort is stable, so vouchers with equal numbers keep their row order.
    std::stable_sort(charged.begin(), charged.end(), [&](size_t a, size_t b) {
        return std::tie(vouchers[a].commitmentYear, vouchers[a].commitmentNumber,
                        vouchers[a].number)
            < std::tie(vouchers[b].commitmentYear, vouchers[b].commitmentNumber,
                       vouchers[b].number);
    });
    std::vector<char> exceeded(vouchers.size(), 0);
    qint64 used = 0;
    // A running total per commitment, reset at the first voucher of each (year, number). Take a
    // 1,000.00 commitment with vouchers of 600.00 and then 500.00: used is 60000, then 110000 >
    // 100000, so only the second is flagged. Reaching the amount exactly is not exceeding it.
    for (size_t k = 0; k < charged.size(); ++k) {
        const BareVoucher &v = vouchers[charged[k]];
        if (k == 0 || v.commitmentNumber != vouchers[charged[k - 1]].commitmentNumber
            || v.commitmentYear != vouchers[charged[k - 1]].commitmentYear)
            used = 0;
        used += cents(v.total);
        exceeded[charged[k]] = used > cents(v.commitmentAmount);
    }
    // Cash of one supplier on one day.
    std::map<std::pair<qint64, int>, std::vector<size_t>> days;
    for (size_t i = 0; i < vouchers.size(); ++i)
        if (vouchers[i].cash && vouchers[i].supplier != 0)
            days[{vouchers[i].supplier,
                  vouchers[i].paidOn ? vouchers[i].paidOn : vouchers[i].issued}]
                .push_back(i);
    const qint64 limit = cents(threshold);
    // The paid amount when the voucher is flagged paid, otherwise its total.
    const auto payment = [](const BareVoucher &v) { return v.isPaid ? v.paid : v.total; };
    std::vector<char> split(vouchers.size(), 0);
    for (const auto &[day, same] : days) {
        // A lone cash voucher on its day cannot be a split.
        if (same.size() < 2)
            continue;
        qint64 sum = 0;
        bool eachBelow = true;
        for (const size_t i : same) {
            sum += cents(payment(vouchers[i]));
            eachBelow = eachBelow && cents(payment(vouchers[i])) < limit;
        }
        // With a threshold of 5000.00, cash of 3000.00 and 2500.00 to one supplier on one day sums
        // to 550000 ≥ 500000, so both are flagged. A 6000.00 voucher in such a group is not
        // flagged as split; it gets CashOverThreshold instead.
        if (sum >= limit)
            for (const size_t i : same)
                split[i] = cents(payment(vouchers[i])) < limit;
    }

    // One buffer is reused: add copies the text into the finding's std::string before the next
    // snprintf overwrites it.
    char detail[160];
    const auto add = [&](const BareVoucher &v, OfficeRules::Finding f, const char *text) {
        check.findings.push_back({v.statementNumber, v.number, int(f), text, v.supplier});
    };
    using F = OfficeRules::Finding;
    for (size_t i = 0; i < vouchers.size(); ++i) {
        const BareVoucher &v = vouchers[i];
        const bool unknownCommitment = v.commitmentNumber != 0 && !v.commitmentKnown;
        // A voucher gets at most one of the two coding findings, and "to complete" takes
        // precedence.
        if (v.extras && v.toComplete)
            add(v, F::CodingToComplete, "");
        else if (!v.extras || v.missing > 0 || unknownCommitment)
            add(v, F::CodingMissing, "");
        if (exceeded[i]) {
            std::snprintf(detail, sizeof detail, "%.2f %.2f", v.commitmentAmount, v.total);
            add(v, F::CommitmentExceeded, detail);
        }
        if (v.hasCeiling && cents(v.total) > cents(v.ceiling)) {
            std::snprintf(detail, sizeof detail, "%.2f %.2f", v.ceiling, v.total);
            add(v, F::CeilingExceeded, detail);
        }
        if (v.cash && cents(payment(v)) >= limit)
            add(v, F::CashOverThreshold, "");
        if (split[i])
            add(v, F::CashSplit, "");
        if (v.cigMissing)
            add(v, F::CigMissing, "");
        // A voucher with no items also counts as having a generic description.
        if (v.items == 0 || v.genericItems == v.items)
            add(v, F::GenericDescription, "");
        if (v.issued == 0 || v.issued / 10000 != year)
            add(v, F::DateOutsideYear, "");
        // Checked only when both dates exist.
        if (v.paidOn != 0 && v.issued != 0 && v.paidOn < v.issued) {
            std::snprintf(detail, sizeof detail, "%d %d", v.paidOn, v.issued);
            add(v, F::PaidBeforeIssued, detail);
        }
    }
    return check;
}

// ---------------------------------------------------------------------------------------------

[[noreturn]] void differ(const std::string &what)
{
    throw std::runtime_error("the baseline does not find what the program finds: " + what);
}

void compare(const RegularityCheck::Result &program, const BareCheck &bare, qsizetype vouchers)
{
    // The voucher count comes from readYear and is passed in separately, because the baseline does
    // not keep one.
    if (program.vouchers != vouchers)
        differ("the number of vouchers");
    std::vector<BareFinding> mine;
    std::map<std::pair<qint64, qint64>, QString> names; // by statement and voucher
    // The program's findings are reshaped into BareFinding with an empty detail and supplier 0, so
    // both sides sort on one key. Supplier names are set aside per statement and voucher.
    for (const RegularityCheck::Finding &f : program.findings) {
        mine.push_back({f.statementNumber, f.voucherNumber, int(f.finding), std::string(), 0});
        names[{f.statementNumber, f.voucherNumber}] = f.supplier;
    }
    std::vector<BareFinding> theirs = bare.findings;
    // Both sides are sorted by the same key, so the pairwise check below does not depend on the
    // order in which each side emits its findings.
    std::sort(mine.begin(), mine.end());
    std::sort(theirs.begin(), theirs.end());
    if (mine.size() != theirs.size())
        differ(std::to_string(mine.size()) + " findings against " + std::to_string(theirs.size()));
    for (size_t i = 0; i < mine.size(); ++i) {
        const BareFinding &b = theirs[i];
        if (mine[i].statementNumber != b.statementNumber || mine[i].voucher != b.voucher
            || mine[i].finding != b.finding)
            differ("voucher " + std::to_string(mine[i].voucher) + ", finding "
                   + std::to_string(mine[i].finding));
        // The baseline's name for the supplier id (empty when there is none) must equal the
        // supplier text the program reported for the same voucher.
        const auto name = bare.suppliers.find(b.supplier);
        if ((name == bare.suppliers.end() ? std::string() : name->second)
            != names[{b.statementNumber, b.voucher}].toStdString())
            differ("the supplier of voucher " + std::to_string(b.voucher));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Initialize removes the flags it recognizes from argv before Qt sees it; any argument left
    // over ends the run with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);

    try {
        const QString appDir = cachedLargeAppDir(cacheRoot(), QStringLiteral("large"));
        BenchHost host;
        // TDm reports its problems through host.errors; any error stops the run before anything is
        // timed.
        TDm dm(appDir, host);
        if (!host.errors.isEmpty())
            throw std::runtime_error(host.errors.join(QLatin1Char('\n')).toStdString());
        sqlite3 *db = dm.DataBase.handle();
        const qint64 yearId = largestYear(db);
        if (!dm.ttEsercizi.locate(QStringLiteral("ID_ESERCIZIO"), yearId))
            throw std::runtime_error("the largest year is not in the year table");
        // The year's number is used only in the report printed below.
        const int year = int(dm.ttEsercizi.field(QStringLiteral("ANNO")).asInteger());

        // The rows and the year go through the data connection; the commitments, the kinds and the
        // settings go through the registers connection, as in the program.
        const Prepared rows(db, kYearRows);
        sqlite3 *registers = dm.Registers.handle();
        const Prepared commitments(registers, kCommitments);
        const Prepared kinds(registers, kKinds);
        const Prepared yearOf(db, kYear);
        const Prepared setting(registers, kSetting);
        const BareStatements sql {rows, commitments, kinds, yearOf, setting};
        // The program, the voucher count, the baseline and the comparison each run once, before
        // timing. Any difference is thrown by differ and ends in the catch below.
        const RegularityCheck::Result program = RegularityCheck::checkYear(dm, yearId);
        const qsizetype vouchers = RegularityCheck::readYear(dm, yearId).size();
        const BareCheck bare = bareCheck(sql, yearId);
        compare(program, bare, vouchers);
        // Counts per kind of finding; std::map prints them in ascending order of the enum.
        std::map<int, int> byKind;
        for (const RegularityCheck::Finding &f : program.findings)
            ++byKind[int(f.finding)];
        std::fprintf(stderr, "year %d: %lld vouchers, %lld findings (", year,
                     static_cast<long long>(vouchers),
                     static_cast<long long>(program.findings.size()));
        for (const auto &[kind, count] : byKind)
            std::fprintf(stderr, " %s %d;",
                         qPrintable(OfficeRules::findingText(OfficeRules::Finding(kind))), count);
        std::fprintf(stderr, " ); the baseline finds the same\n");

        // The lambdas capture dm, yearId and sql by reference; all of them live in this try block
        // until RunSpecifiedBenchmarks returns.
        benchmark::RegisterBenchmark("RegularityCheck/program", [&](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(RegularityCheck::checkYear(dm, yearId).findings.size());
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("RegularityCheck/bare", [&](benchmark::State &state) {
            // Each iteration repeats the whole bareCheck, including the reads of the year, the
            // settings, the kinds and the commitments, as the program does on each call.
            for (auto _ : state)
                benchmark::DoNotOptimize(bareCheck(sql, yearId).findings.size());
        })->Unit(benchmark::kMicrosecond);

        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::printf("\n");
        // The program's time is divided by the baseline's; 2.0 is passed along with the pair.
        reporter.printRatio("RegularityCheck program/bare", "RegularityCheck/program",
                            "RegularityCheck/bare", 2.0);
    } catch (const std::exception &error) {
        // On failure the run ends with 1, without reaching Shutdown.
        std::fprintf(stderr, "bench_check: %s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
