#pragma once

#include <QString>
#include <QtGlobal>

// The size of a generated data directory. The defaults are an office that has kept its petty
// cash with the program for twenty years: the directory the data store has to stay quick on.
struct LargeDataOptions
{
    int firstYear = 2001;
    int years = 20;
    int statementsPerYear = 10;
    int vouchers = 100000; // spread evenly over the years
    int suppliers = 2000;
    int annulledPerYear = 3; // voucher numbers given and then annulled (Storico)
    quint32 seed = 20010101; // same seed, same directory
};

// Writes the table files of a data directory through the data layer, one transaction for
// everything. The directory must not hold table files yet: the records are written with their
// own keys so the links between them are known without reading them back.
//
// What the records look like, so a benchmark can pick what it needs:
// - Esercizi: keys 1..years in year order; the last year is the open one.
// - Rendiconto: statementsPerYear per year, numbered from 1 in the year, keys in date order;
//   every statement is registered ("1") except the last one of the last year.
// - ARCHIVIO_BUONI: keys in date order, each in the statement of its period, numbered per year
//   from 1 around the annulled numbers; 1 to 5 buoni_items each, totals consistent with them.
// - RIMBORSI: one per voucher of a registered statement.
// - The harmonised budget: a chapter per budget line (CAPITOLI), one commitment a line and a year
//   (IMPEGNI; each year one line committed short, so its last vouchers go beyond it), six kinds
//   of expense with their ceilings (TIPI_SPESA), and each voucher's extras (BUONI_AGGIUNTIVI:
//   coded, charged to its line's commitment, the CIG exemption, mostly cash), with the slips of
//   a real year: about 1% of the vouchers left "to complete", 0.5% incompletely coded, 0.5%
//   without CIG or exemption, 0.3% described only as "Materiale vario", 0.2% paid the day
//   before they were issued.
void generateLargeDataDir(const QString &dataDir, const LargeDataOptions &opts = {});

// A text naming the generator's version and the options: a cached directory made with another
// one is made again.
QString largeDataSignature(const LargeDataOptions &opts);

// Where the generated directories are kept: $ORDAVO_BENCH_DATA, else the build's folder.
QString benchCacheRoot(const QString &builtIn);

// An application folder under cacheRoot/name whose DATI holds such a directory, made the first
// time and reused afterwards (a half-written one, from an interrupted run, is made again).
// Returns the folder with its trailing separator, as the data module takes it. The directory is
// shared by every run: a benchmark that writes must work on a copy.
QString cachedLargeAppDir(const QString &cacheRoot, const QString &name,
                          const LargeDataOptions &opts = {});
