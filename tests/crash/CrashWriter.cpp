// crash_writer <data directory> <N>
//
// Stores one multi-record change (a statement in Rendiconto.DAT and its vouchers in
// ARCHIVIO_BUONI.DAT) in one Transaction, and dies by SIGKILL just before the N-th operation of
// that transaction that changes something on disk: a write, truncation or sync of any file
// (table files, their journals, the super-journal) or the deletion of a file. Nothing is undone
// on the way out, exactly as when the program is killed or the machine loses power between two
// system calls; the files are left as they are for the next open to recover.
//
// With N = 0 the change runs to the end, and the number of counted operations is printed, so
// the caller knows how many points of the commit there are to try.

#include "CrashChange.h"
#include "data/Database.h"
#include "data/TableDefs.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace {

sqlite3_vfs *g_real = nullptr; // the platform's own VFS, which does the actual work
sqlite3_vfs g_shim;
bool g_counting = false;
long g_count = 0;
long g_killAt = 0;

// Called before every operation that changes the disk, so that dying here means the operation
// never happened.
void aboutToChangeDisk()
{
    if (!g_counting)
        return;
    ++g_count;
    if (g_count == g_killAt)
        std::raise(SIGKILL);
}

// A file of the shim: our methods, then the real VFS's file right behind.
struct ShimFile
{
    sqlite3_file base;
    sqlite3_file *real;
};

sqlite3_file *realFile(sqlite3_file *file)
{
    return reinterpret_cast<ShimFile *>(file)->real;
}

const sqlite3_io_methods &realMethods(sqlite3_file *file)
{
    return *realFile(file)->pMethods;
}

const sqlite3_io_methods g_methods = {
    3,
    [](sqlite3_file *f) { return realMethods(f).xClose(realFile(f)); },
    [](sqlite3_file *f, void *buf, int amount, sqlite3_int64 offset) {
        return realMethods(f).xRead(realFile(f), buf, amount, offset);
    },
    [](sqlite3_file *f, const void *buf, int amount, sqlite3_int64 offset) {
        aboutToChangeDisk();
        return realMethods(f).xWrite(realFile(f), buf, amount, offset);
    },
    [](sqlite3_file *f, sqlite3_int64 size) {
        aboutToChangeDisk();
        return realMethods(f).xTruncate(realFile(f), size);
    },
    [](sqlite3_file *f, int flags) {
        aboutToChangeDisk();
        return realMethods(f).xSync(realFile(f), flags);
    },
    [](sqlite3_file *f, sqlite3_int64 *size) {
        return realMethods(f).xFileSize(realFile(f), size);
    },
    [](sqlite3_file *f, int lock) { return realMethods(f).xLock(realFile(f), lock); },
    [](sqlite3_file *f, int lock) { return realMethods(f).xUnlock(realFile(f), lock); },
    [](sqlite3_file *f, int *out) { return realMethods(f).xCheckReservedLock(realFile(f), out); },
    [](sqlite3_file *f, int op, void *arg) {
        return realMethods(f).xFileControl(realFile(f), op, arg);
    },
    [](sqlite3_file *f) { return realMethods(f).xSectorSize(realFile(f)); },
    [](sqlite3_file *f) { return realMethods(f).xDeviceCharacteristics(realFile(f)); },
    // Version 2 and 3 methods, present in the unix VFS; a rollback journal never needs shared
    // memory, but they are forwarded so the shim changes nothing SQLite may decide to use.
    [](sqlite3_file *f, int page, int size, int extend, void volatile **out) {
        return realMethods(f).iVersion >= 2
            ? realMethods(f).xShmMap(realFile(f), page, size, extend, out)
            : SQLITE_IOERR_SHMMAP;
    },
    [](sqlite3_file *f, int offset, int n, int flags) {
        return realMethods(f).iVersion >= 2 ? realMethods(f).xShmLock(realFile(f), offset, n, flags)
                                            : SQLITE_IOERR_SHMLOCK;
    },
    [](sqlite3_file *f) {
        if (realMethods(f).iVersion >= 2)
            realMethods(f).xShmBarrier(realFile(f));
    },
    [](sqlite3_file *f, int deleteFlag) {
        return realMethods(f).iVersion >= 2 ? realMethods(f).xShmUnmap(realFile(f), deleteFlag)
                                            : SQLITE_OK;
    },
    [](sqlite3_file *f, sqlite3_int64 offset, int amount, void **out) {
        if (realMethods(f).iVersion >= 3)
            return realMethods(f).xFetch(realFile(f), offset, amount, out);
        *out = nullptr;
        return SQLITE_OK;
    },
    [](sqlite3_file *f, sqlite3_int64 offset, void *page) {
        return realMethods(f).iVersion >= 3 ? realMethods(f).xUnfetch(realFile(f), offset, page)
                                            : SQLITE_OK;
    },
};

int shimOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *shim = reinterpret_cast<ShimFile *>(file);
    shim->real = reinterpret_cast<sqlite3_file *>(shim + 1);
    const int rc = g_real->xOpen(g_real, name, shim->real, flags, outFlags);
    // SQLite closes a file whose methods are set even when the open failed; without real
    // methods there is nothing to close.
    shim->base.pMethods = shim->real->pMethods ? &g_methods : nullptr;
    return rc;
}

void installShim()
{
    g_real = sqlite3_vfs_find(nullptr);
    if (!g_real) {
        std::fprintf(stderr, "crash_writer: no default VFS\n");
        std::exit(2);
    }
    g_shim = *g_real;
    g_shim.iVersion = 3;
    g_shim.szOsFile = int(sizeof(ShimFile)) + g_real->szOsFile;
    g_shim.zName = "ordavo_crash";
    g_shim.pNext = nullptr;
    g_shim.xOpen = shimOpen;
    g_shim.xDelete = [](sqlite3_vfs *, const char *name, int syncDir) {
        aboutToChangeDisk();
        return g_real->xDelete(g_real, name, syncDir);
    };
    g_shim.xAccess = [](sqlite3_vfs *, const char *name, int flags, int *out) {
        return g_real->xAccess(g_real, name, flags, out);
    };
    g_shim.xFullPathname = [](sqlite3_vfs *, const char *name, int size, char *out) {
        return g_real->xFullPathname(g_real, name, size, out);
    };
    g_shim.xDlOpen = [](sqlite3_vfs *, const char *name) { return g_real->xDlOpen(g_real, name); };
    g_shim.xDlError
        = [](sqlite3_vfs *, int size, char *out) { g_real->xDlError(g_real, size, out); };
    g_shim.xDlSym = [](sqlite3_vfs *, void *handle, const char *symbol) {
        return g_real->xDlSym(g_real, handle, symbol);
    };
    g_shim.xDlClose = [](sqlite3_vfs *, void *handle) { g_real->xDlClose(g_real, handle); };
    g_shim.xRandomness
        = [](sqlite3_vfs *, int size, char *out) { return g_real->xRandomness(g_real, size, out); };
    g_shim.xSleep = [](sqlite3_vfs *, int micros) { return g_real->xSleep(g_real, micros); };
    g_shim.xCurrentTime
        = [](sqlite3_vfs *, double *out) { return g_real->xCurrentTime(g_real, out); };
    g_shim.xGetLastError = [](sqlite3_vfs *, int size, char *out) {
        return g_real->xGetLastError(g_real, size, out);
    };
    g_shim.xCurrentTimeInt64
        = [](sqlite3_vfs *, sqlite3_int64 *out) { return g_real->xCurrentTimeInt64(g_real, out); };
    g_shim.xSetSystemCall = [](sqlite3_vfs *, const char *name, sqlite3_syscall_ptr call) {
        return g_real->xSetSystemCall(g_real, name, call);
    };
    g_shim.xGetSystemCall
        = [](sqlite3_vfs *, const char *name) { return g_real->xGetSystemCall(g_real, name); };
    g_shim.xNextSystemCall
        = [](sqlite3_vfs *, const char *name) { return g_real->xNextSystemCall(g_real, name); };
    if (g_real->iVersion < 3) {
        std::fprintf(stderr, "crash_writer: the default VFS is older than version 3\n");
        std::exit(2);
    }
    if (sqlite3_vfs_register(&g_shim, 1) != SQLITE_OK) {
        std::fprintf(stderr, "crash_writer: cannot register the VFS shim\n");
        std::exit(2);
    }
}

void storeChange(Database &db)
{
    Transaction transaction(db);

    Statement statement = db.prepare(QStringLiteral(
        "INSERT INTO Rendiconto (N_Rendiconto, ID_Esercizio, ID_spesa, Registrato, "
        "N_Determinazione, Data_Determ, Dispon, Impegni, Pagato, Cassa) "
        "VALUES (3, 1, 0, 'S', '2017/044', '2017-03-15', 1450.25, 0, 1049.75, 1450.25)"));
    statement.step();
    const qint64 statementId = sqlite3_last_insert_rowid(db.handle());

    Statement voucher = db.prepare(QStringLiteral(
        "INSERT INTO ARCHIVIO_BUONI (N_Buono, Prot_B, Data_B, Titolo, Funzione, Servizio, "
        "Intervento, Capitolo, N_Impegno, Richiedente, NProt_Ric, Data_Ric, Totale1, Iva_tot, "
        "Totale, Id_Ditte, N_fattura, Data_pag, flag, Imp_Pag, id_rendiconto, flag2, "
        "flagnull, Data_Rendiconto) VALUES (?1, ?2, '2017-03-01', '1', '01', '02', '02', "
        "'1080', 17, 'Ufficio Ragioneria', ?3, '2017-02-27', ?4, ?5, ?6, 4, ?7, "
        "'2017-03-10', 'S', ?6, ?8, 'N', ' ', '2017-03-15')"));
    for (int i = 0; i < kCrashVouchers; ++i) {
        const double net = 10.0 + i;
        voucher.bind(1, 201 + i);
        voucher.bind(2, QStringLiteral("P%1").arg(5000 + i));
        voucher.bind(3, QStringLiteral("R%1").arg(900 + i));
        voucher.bind(4, net);
        voucher.bind(5, net * 0.22);
        voucher.bind(6, net * 1.22);
        voucher.bind(7, QStringLiteral("FT-2017-%1").arg(i, 4, 10, QLatin1Char('0')));
        voucher.bind(8, statementId);
        voucher.step();
        sqlite3_reset(voucher.handle());
    }

    transaction.commit();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: crash_writer <data directory> <N>\n");
        return 2;
    }
    // Before anything opens a database, so every file of the connection goes through the shim.
    installShim();
    g_killAt = std::atol(argv[2]);

    try {
        Database db;
        for (const TableDef *def : TableDefs::ledger())
            db.addTableDef(def);
        db.setDirectory(QString::fromLocal8Bit(argv[1]));
        db.open();
        // Only the change is counted: opening reads, and N must walk through the transaction.
        g_counting = true;
        storeChange(db);
        g_counting = false;
        db.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "crash_writer: %s\n", e.what());
        return 1;
    }
    std::printf("%ld\n", g_count);
    return 0;
}
