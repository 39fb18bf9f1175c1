// How much of a damaged table file the repair gives back, and how long it takes: a 20,000-voucher
// ARCHIVIO_BUONI.DAT with one kind of damage at a time. The shares of rows kept are the targets
// (printed after the benchmarks); the times are for information.

#include "data/Database.h"
#include "data/TableDefs.h"
#include "data/TableRepair.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace {

// Twenty years of 1,000 vouchers each. Main reports the share kept against this count, not against
// the repair's own estimate of the rows.
constexpr int kVouchers = 20000;
// Must match the page size of the generated file, since page n is taken to start at byte (n - 1) *
// kPage in the walk and in the damage cases.
constexpr int kPage = 4096;

// Reads the whole file into memory. A file that cannot be opened throws, and main catches it and
// ends the run with exit code 1.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

// Replaces the file's whole content. A short write throws just as a failed open does, so a repair
// is not run on a partly written file.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Vouchers as an office enters them over a few years, through the program's own data layer.
QString makeVoucherFile(const QString &dataDir)
{
    // Offices for Richiedente. The bound passed to random.bounded(9) below must follow this
    // array's length.
    static const char *const requesters[]
        = {"Ufficio Tecnico", "Segreteria Generale", "Polizia Municipale",
           "Servizi Sociali", "Biblioteca Comunale", "Ufficio Anagrafe",
           "Economato",       "Pubblica Istruzione", "Ufficio Cultura e Turismo"};
    const TableDef &def = TableDefs::buoni();
    // The file is built through Database with the voucher table's definition. Its schema and file
    // name are therefore the ones later given to repairTableFile and checkTableFile.
    Database db;
    db.addTableDef(&def);
    db.setDirectory(dataDir);
    db.open();
    // Fixed seed: each run generates the same rows, so the same pages hold the same vouchers and
    // each damage case hits the same data from run to run.
    QRandomGenerator random(2017);
    {
        // One transaction around all the inserts, committed once after the loop rather than once
        // per row.
        Transaction transaction(db);
        Statement insert
            = db.prepare(QStringLiteral("INSERT INTO ARCHIVIO_BUONI (N_Buono, Prot_B, Data_B, "
                                        "Titolo, Funzione, Servizio, Intervento, "
                                        "Capitolo, N_Impegno, Richiedente, NProt_Ric, Data_Ric, "
                                        "Totale1, Iva_tot, Totale, Id_Ditte, "
                                        "N_fattura, Data_pag, flag, Imp_Pag, id_rendiconto, flag2, "
                                        "flagnull, Data_Rendiconto) VALUES "
                                        "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
                                        "?14, ?15, ?16, ?17, ?18, ?19, ?20, "
                                        "?21, ?22, ?23, ?24)"));
        // id_rendiconto is i / 100 + 1, so each statement holds 100 vouchers and there are 200
        // statements in all.
        for (int i = 0; i < kVouchers; ++i) {
            // For example, i = 1500 gives year 2002 and day index 500, and 500 * 360 / 1000 = 180
            // days after 2 January.
            const int year = 2001 + i / 1000;
            const QDate day = QDate(year, 1, 2).addDays(i % 1000 * 360 / 1000);
            // Net amount in cents from 0.01 to 499.99, with VAT at 22 % rounded to the cent. A net
            // of 123.45 gives qRound(2715.9) = 2716, so the VAT is 27.16.
            const double net = random.bounded(1, 50000) / 100.0;
            const double vat = qRound(net * 22) / 100.0;
            // About eight vouchers in ten are paid. A paid one gets a payment date, flag T, the
            // amount paid and a statement date; an unpaid one gets flag F and empty values for
            // these.
            const bool paid = random.bounded(10) < 8;
            const QVariant none;
            // Values in the order of the INSERT's parameters ?1 to ?24. They are bound by
            // position, so the list must keep 24 entries in that order.
            const QList<QVariant> values {
                i % 1000 + 1,
                QStringLiteral("%1/%2").arg(year).arg(i % 1000 + 1, 5, 10, QLatin1Char('0')),
                day.toString(Qt::ISODate),
                QStringLiteral("1"),
                QStringLiteral("01"),
                QStringLiteral("0%1").arg(random.bounded(1, 9)),
                QStringLiteral("02"),
                QString::number(1040 + random.bounded(60)),
                random.bounded(1, 400),
                QString::fromLatin1(requesters[random.bounded(9)]),
                QString::number(10000 + i),
                random.bounded(7) == 0 ? none : QVariant(day.addDays(-3).toString(Qt::ISODate)),
                net,
                vat,
                net + vat,
                random.bounded(1, 2000),
                QStringLiteral("FT %1/%2").arg(random.bounded(1, 3000)).arg(year),
                paid ? QVariant(day.addDays(10).toString(Qt::ISODate)) : none,
                paid ? QStringLiteral("T") : QStringLiteral("F"),
                paid ? QVariant(net + vat) : none,
                i / 100 + 1,
                i % 3 == 0 ? QVariant(QStringLiteral("S")) : none,
                none,
                paid ? QVariant(day.addDays(30).toString(Qt::ISODate)) : none,
            };
            for (int c = 0; c < values.size(); ++c)
                insert.bind(c + 1, values.at(c));
            insert.step();
            // Resets the prepared statement so the next iteration can bind and step it again.
            sqlite3_reset(insert.handle());
        }
        transaction.commit();
    } // the statement goes back before the connection closes
    // The table file's path is taken while the connection is still open, then the connection is
    // closed before the file is read as raw bytes.
    const QString path = db.tableFilePath(def);
    db.close();
    return path;
}

// Big-endian 32-bit read: page numbers in the SQLite file format are stored most significant byte
// first.
quint32 be32(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | u[3];
}

// Big-endian 16-bit read, used for cell counts and cell offsets within a page.
int be16(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return (u[0] << 8) | u[1];
}

// The table's b-tree pages, level by level from the root.
struct TreePages
{
    // Page numbers of interior pages in the order visited, so the root comes first whenever it is
    // not itself a leaf.
    QList<quint32> interior;
    QList<quint32> leaves;
};

// Breadth-first walk from the root. A page whose first byte is 0x0d is kept as a leaf. Any other
// page is read as an interior page: its cell count at offset 3, its cell pointers from offset 12
// and its right-most child at offset 8. Each cell starts with a child page number, so every child
// is queued after it.
TreePages treePages(const QByteArray &bytes, quint32 root)
{
    TreePages pages;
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

// Root page of ARCHIVIO_BUONI, read from sqlite_master through the bare C API. Returns 0 when the
// table is not found.
quint32 rootPage(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'ARCHIVIO_BUONI'", -1,
                       &stmt, nullptr);
    const quint32 root
        = sqlite3_step(stmt) == SQLITE_ROW ? quint32(sqlite3_column_int(stmt, 0)) : 0;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return root;
}

// A page of random bytes seeded by the page number, so a case overwrites its page with the same
// noise on every run.
QByteArray randomPage(quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(kPage, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// kept and expected come from the last successful iteration. seconds and runs add up over all of
// them, for the mean time printed in main.
struct Outcome
{
    qint64 kept = 0;
    qint64 expected = 0;
    double seconds = 0;
    int runs = 0;
};

// Shared by every case. dir holds the generated and damaged files, healthy the generated file's
// bytes, and outcomes one entry per case name.
struct Fixture
{
    QTemporaryDir dir;
    QByteArray healthy;
    TreePages pages;
    std::map<std::string, Outcome> outcomes;
};

// Each iteration repairs a fresh copy of the damaged file; only the repair is timed.
void repair(benchmark::State &state, Fixture &fixture, const std::string &name,
            const QByteArray &damaged)
{
    // Each case works in its own subfolder named after it. The folder is emptied and recreated
    // each iteration, so no file left by the previous repair remains.
    const QString dataDir = QDir(fixture.dir.path()).filePath(QString::fromStdString(name));
    Outcome &outcome = fixture.outcomes[name];
    for (auto _ : state) {
        QDir(dataDir).removeRecursively();
        QDir().mkpath(dataDir);
        const QString path = QDir(dataDir).filePath(TableDefs::buoni().fileName);
        writeBytes(path, damaged);
        QElapsedTimer timer;
        timer.start();
        // The repair works on the file at path. checkTableFile then opens the same path, so
        // success needs both the report and the check to pass.
        const RepairReport report = repairTableFile(path, TableDefs::buoni());
        const double seconds = timer.nsecsElapsed() / 1e9;
        // Manual time: only the repair counts as the iteration's time, not the clearing and
        // writing of the file.
        state.SetIterationTime(seconds);
        if (!report.ok || checkTableFile(path).code != SQLITE_OK) {
            // The case stops here. Its Outcome keeps only the runs finished before, so with none
            // of them main prints nothing for it.
            state.SkipWithError(qPrintable(QStringLiteral("repair failed: %1").arg(report.error)));
            return;
        }
        outcome.kept = report.rowsRecovered;
        outcome.expected = report.rowsExpected;
        outcome.seconds += seconds;
        ++outcome.runs;
    }
    // Share of the generated rows kept in the last run. For example, 19,950 kept gives 99.75.
    state.counters["kept%"] = 100.0 * double(outcome.kept) / kVouchers;
    state.counters["rows"] = double(outcome.kept);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);

    try {
        Fixture fixture;
        if (!fixture.dir.isValid())
            throw std::runtime_error("no temporary folder");
        QElapsedTimer timer;
        timer.start();
        const QString healthyPath
            = makeVoucherFile(QDir(fixture.dir.path()).filePath(QStringLiteral("healthy")));
        fixture.healthy = readBytes(healthyPath);
        fixture.pages = treePages(fixture.healthy, rootPage(healthyPath));
        const TreePages &pages = fixture.pages;
        // interior.at(1) below needs a second interior page. With only the root there is no
        // subtree to cut off.
        if (pages.interior.size() < 2)
            throw std::runtime_error("the table has no interior page below its root");
        std::fprintf(stderr,
                     "data: %d vouchers, %lld pages (%lld leaves, %lld interior) ready in %.1f s\n",
                     kVouchers, qint64(fixture.healthy.size() / kPage), qint64(pages.leaves.size()),
                     qint64(pages.interior.size()), timer.elapsed() / 1000.0);

        auto damagedPage = [&](quint32 page) {
            QByteArray bytes = fixture.healthy;
            bytes.replace(qint64(page - 1) * kPage, kPage, randomPage(page));
            return bytes;
        };
        // A leaf from the middle of the walk order. The cell count at offset 3 of that page is the
        // number of rows lost with it.
        const quint32 leaf = pages.leaves.at(pages.leaves.size() / 2);
        const int leafRows = be16(fixture.healthy.constData() + qint64(leaf - 1) * kPage + 3);
        QByteArray headerless = fixture.healthy;
        // Zeroing the first 100 bytes wipes the database header while every page of the tree stays
        // intact.
        headerless.replace(0, 100, QByteArray(100, '\0'));
        // The map is keyed by name, so the cases register and run in alphabetical order, not in
        // the order listed here.
        const std::map<std::string, QByteArray> cases {
            {"leaf-page", damagedPage(leaf)},
            // A page below the root: a whole subtree of leaves is cut off.
            {"interior-page", damagedPage(pages.interior.at(1))},
            // The root: no page of the tree is reachable any more.
            {"root-page", damagedPage(pages.interior.at(0))},
            {"header", headerless},
            {"healthy", fixture.healthy},
        };
        for (const auto &[name, bytes] : cases) {
            // name and bytes are copied into the lambda, so each case owns its damaged bytes.
            // Structured bindings cannot be captured by reference before C++20.
            benchmark::RegisterBenchmark(("Repair/" + name).c_str(),
                                         [&, name = name, bytes = bytes](benchmark::State &s) {
                                             repair(s, fixture, name, bytes);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(3);
        }

        // No reporter is given, so the console report comes first and the shares are printed after
        // it.
        benchmark::RunSpecifiedBenchmarks();

        std::printf("\n");
        // A case with no finished iteration, whether filtered out or stopped by an error, prints
        // nothing. Only a positive target adds a verdict, and the verdict text names 99.5 %
        // whatever target is passed.
        auto print = [&](const std::string &name, double target, const char *note) {
            const auto it = fixture.outcomes.find(name);
            if (it == fixture.outcomes.end() || it->second.runs == 0)
                return;
            const Outcome &o = it->second;
            const double share = 100.0 * double(o.kept) / kVouchers;
            std::printf(
                "kept %-13s = %lld of %d rows (%.2f%%, estimate %lld)%s   [repair %.0f ms]%s\n",
                name.c_str(), o.kept, kVouchers, share, o.expected,
                target > 0 ? (share >= target ? "  target >= 99.5% ok" : "  BELOW TARGET >= 99.5%")
                           : "",
                o.seconds / o.runs * 1000, note);
        };
        const std::string leafNote
            = "  (" + std::to_string(leafRows) + " rows on the damaged page)";
        // Only the leaf case is held to a target. The other cases are printed for information.
        print("leaf-page", 99.5, leafNote.c_str());
        print("interior-page", 0, "");
        print("root-page", 0, "");
        print("header", 0, "");
        print("healthy", 0, "");
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_repair: %s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
