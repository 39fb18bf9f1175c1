#include "maintenance/RestoreInstall.h"

#include "core/IniFile.h"
#include "data/TableDefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace RestoreInstall {

namespace {
const QString kConfigurationName = QStringLiteral("Ente.ini");

const TableDef *tableOfFile(const QString &name)
{
    for (const TableDef *def : TableDefs::all())
        if (def->fileName.compare(name, Qt::CaseInsensitive) == 0)
            return def;
    return nullptr;
}

// Opens the file read-only and asks the engine whether it is whole and holds `def`'s table.
bool tableReadable(const QString &path, const TableDef &def, QString *why)
{
    sqlite3 *db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    bool ok = rc == SQLITE_OK;
    auto single = [&](const QString &sql, QString *value) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray text = sql.toUtf8();
        rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW && value)
                *value = QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    };
    QString check;
    if (ok)
        ok = single(QStringLiteral("PRAGMA quick_check(1)"), &check)
            && check == QLatin1String("ok");
    if (ok)
        ok = single(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(def.tableName), nullptr);
    if (!ok && why)
        *why = db && !check.isEmpty() && check != QLatin1String("ok")
            ? check
            : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    return ok;
}

bool isConfiguration(const QString &name)
{
    return name.compare(kConfigurationName, Qt::CaseInsensitive) == 0;
}

// The files of `dir` that are `name` in any letter case, with the engine's journals of each:
// a journal left beside a replaced table must never be played back into the restored one.
QStringList occupants(const QDir &dir, const QString &name, bool withJournals)
{
    QStringList found;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
            if (!withJournals && *suffix)
                continue;
            if (entry.compare(name + QLatin1String(suffix), Qt::CaseInsensitive) == 0)
                found << entry;
        }
    }
    return found;
}

// The restored configuration brings back the entity and the year in use, but not the
// credentials: a password changed since the backup (it must change every three months) is the
// one the user knows now, and the old one may be long forgotten.
bool keepCurrentCredentials(const QString &current, const QString &restored)
{
    IniFile now(current);
    IniFile incoming(restored);
    if (!now.load() || !incoming.load())
        return false;
    const QString login = QStringLiteral("LOGIN");
    for (const char *key :
         {"PASSWORD", "LAST_PASSWORD_CHANGE", "LAST_LOGIN", "CONSERVA_PASSWORD"}) {
        const QString name = QString::fromLatin1(key);
        if (now.hasKey(login, name))
            incoming.writeString(login, name, now.readString(login, name));
    }
    // Without the first-run marker the next start would reset the password to the initial one.
    const QString setup = QStringLiteral("SETUP");
    const QString marker = QStringLiteral("INTERNALVERSION");
    if (now.hasKey(setup, marker))
        incoming.writeString(setup, marker, now.readString(setup, marker));
    return incoming.save();
}

struct Move
{
    QString from;
    QString to;
};

void undo(QList<Move> &moves)
{
    for (qsizetype i = moves.size() - 1; i >= 0; --i)
        QFile::rename(moves.at(i).to, moves.at(i).from);
    moves.clear();
}
} // namespace

QString stagingTemplate(const QString &applicationDir)
{
    return QDir(applicationDir).filePath(QStringLiteral("DATI-ripristino-XXXXXX"));
}

bool verify(const QString &staging, const QStringList &files, QString *error)
{
    const QDir dir(staging);
    int tables = 0;
    for (const QString &name : files) {
        const TableDef *def = tableOfFile(name);
        if (!def)
            continue;
        ++tables;
        QString why;
        if (!tableReadable(dir.filePath(name), *def, &why)) {
            if (error)
                *error
                    = QStringLiteral("La tabella \"%1\" contenuta nell'archivio è danneggiata:\n%2")
                          .arg(name, why);
            return false;
        }
    }
    if (tables == 0) {
        if (error)
            *error = QStringLiteral("Il file selezionato non contiene archivi del programma: "
                                    "non è una copia di sicurezza valida.");
        return false;
    }
    return true;
}

Outcome install(const QString &staging, const QStringList &files, const QString &dataDir,
                const QString &applicationDir)
{
    Outcome outcome;
    QTemporaryDir keep(QDir(applicationDir).filePath(QStringLiteral("DATI-precedenti-XXXXXX")));
    if (!keep.isValid()) {
        outcome.error
            = QStringLiteral("Impossibile creare la cartella di appoggio accanto a DATI:\n")
            + keep.errorString();
        return outcome;
    }
    // Kept until the last file is in place, so the previous data can always be put back.
    keep.setAutoRemove(false);
    const QDir data(dataDir);
    const QDir app(applicationDir);
    QDir().mkpath(dataDir);

    QList<Move> moves;
    auto move = [&](const QString &from, const QString &to) {
        if (!QFile::rename(from, to)) {
            outcome.error = QStringLiteral("Impossibile spostare il file %1 in %2.")
                                .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to));
            return false;
        }
        moves << Move {from, to};
        return true;
    };

    int kept = 0;
    for (const QString &name : files) {
        const bool configuration = isConfiguration(name);
        const QDir &target = configuration ? app : data;
        const QStringList old
            = occupants(target, configuration ? kConfigurationName : name, !configuration);
        // The configuration file keeps the spelling the program already reads it under.
        const QString finalName
            = configuration ? (old.isEmpty() ? kConfigurationName : old.first()) : name;
        if (configuration && !old.isEmpty()
            && !keepCurrentCredentials(target.filePath(old.first()),
                                       QDir(staging).filePath(name))) {
            outcome.error
                = QStringLiteral("Impossibile aggiornare il file %1 ripristinato.").arg(name);
            undo(moves);
            return outcome;
        }
        for (const QString &entry : old) {
            const QString aside
                = QDir(keep.path()).filePath(QString::number(++kept) + QLatin1Char('-') + entry);
            if (!move(target.filePath(entry), aside)) {
                undo(moves);
                return outcome;
            }
        }
        if (!move(QDir(staging).filePath(name), target.filePath(finalName))) {
            undo(moves);
            return outcome;
        }
        outcome.configurationReplaced = outcome.configurationReplaced || configuration;
    }
    QDir(keep.path()).removeRecursively();
    outcome.ok = true;
    return outcome;
}

} // namespace RestoreInstall
