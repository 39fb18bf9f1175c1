/*
 * Maps Ente.ini's ENTE, CONFIG, LOGIN and SETUP sections onto Configuration through IniFile.
 * LoadConfiguration marks the configuration unreadable and returns at once when the file cannot be
 * loaded. A file without the SETUP marker is first seeded with login values and saved immediately,
 * then read like any other. SaveConfiguration reloads the current file before writing, so keys
 * this code does not handle keep their values. It refuses to write when either the load at start
 * or the load now fails.
 */
#include "shell/Configuration.h"

#include "core/IniFile.h"
#include "core/Password.h"

namespace {
const QString kEnte = QStringLiteral("ENTE");
const QString kConfig = QStringLiteral("CONFIG");
const QString kLogin = QStringLiteral("LOGIN");
// The section of the first-run marker.
const QString kSetup = QStringLiteral("SETUP");
const QString kInternalVersion = QStringLiteral("INTERNALVERSION");
// The key's name carries the program version, so each version reads its own key; a version that
// finds none counts its history as pending.
const QString kHistoryKey = QStringLiteral("HISTORY") + QLatin1String(kVersion);

QString dateText(Date date)
{
    return date.toText();
}

// A date that cannot be read gives `fallback` and never stops the load.
Date readDate(const IniFile &ini, const QString &section, const QString &key, Date fallback)
{
    // A missing key defaults to today's text, so it yields today, not `fallback`. Only text that
    // does not parse reaches `fallback`.
    const QString text = ini.readString(section, key, dateText(Date::today())).trimmed();
    const Date date = Date::fromText(text);
    // The text an unset Date writes is read back as unset rather than replaced by `fallback`.
    if (date.isSet() || text == Date().toText())
        return date;
    return fallback;
}
} // namespace

// The path comes from IniFile::resolvePath, the same lookup DataPlace::holdsData uses to find
// Ente.ini.
QString configurationPath(const QString &applicationDir)
{
    return IniFile::resolvePath(applicationDir, QStringLiteral("Ente.ini"));
}

void LoadConfiguration(AppState &state)
{
    IniFile ini(configurationPath(state.applicationDir));
    Configuration &c = state.config;
    // On failure no field is touched, so they keep whatever values `state` already held.
    c.unreadable = !ini.load();
    if (c.unreadable)
        return;

    // The "KO" default stands for a missing marker, that is a first run; a file holding the
    // literal text KO takes this branch too.
    if (ini.readString(kSetup, kInternalVersion, QStringLiteral("KO")) == QLatin1String("KO")) {
        const Date today = Date::today();
        ini.writeString(kSetup, kInternalVersion, QStringLiteral("2004567"));
        ini.writeString(kLogin, QStringLiteral("PASSWORD"), EncodePassword(kDefaultPassword));
        // The seeded change date is 90 days before today, not today.
        ini.writeString(kLogin, QStringLiteral("LAST_PASSWORD_CHANGE"),
                        dateText(today.addDays(-90)));
        ini.writeString(kLogin, QStringLiteral("LAST_LOGIN"), dateText(today));
        ini.writeString(kLogin, QStringLiteral("CONSERVA_PASSWORD"), QStringLiteral("1"));
        // Written at once, as the first-run values must survive a run that never ends cleanly.
        ini.save();
    }

    c.password = ini.readString(kLogin, QStringLiteral("PASSWORD"));
    // An unreadable change date counts as long ago: the password must then be changed.
    c.lastPasswordChange = readDate(ini, kLogin, QStringLiteral("LAST_PASSWORD_CHANGE"), Date());
    c.lastLogin = readDate(ini, kLogin, QStringLiteral("LAST_LOGIN"), Date::today());
    c.keepPassword = ini.readString(kLogin, QStringLiteral("CONSERVA_PASSWORD"));
    c.entityName = ini.readString(kEnte, QStringLiteral("DENOMINAZIONE"));
    c.telephone = ini.readString(kEnte, QStringLiteral("TELEFONO"));
    c.fax = ini.readString(kEnte, QStringLiteral("FAX"));
    c.responsible = ini.readString(kEnte, QStringLiteral("RESPONSABILE"));
    c.manager = ini.readString(kEnte, QStringLiteral("DIRIGENTE"));
    bool ok = false;
    // A missing or non-numeric value gives 0. Surrounding spaces are trimmed first, so " 12 "
    // reads as 12 and "abc" as 0.
    c.openYearId = ini.readString(kConfig, QStringLiteral("ESCORRENTE")).trimmed().toLongLong(&ok);
    if (!ok)
        c.openYearId = 0;

    // Unlike the login dates, this date gets no fallback: it is whatever Date::fromText makes of
    // the text.
    c.reminderDate = Date::fromText(ini.readString(kEnte, QStringLiteral("SPOT_DATE")));

    // Pending unless the key parses to 0: missing gives true, "0" gives false, "2" gives true.
    const int history = ini.readString(kEnte, kHistoryKey).trimmed().toInt(&ok);
    c.historyPending = !ok || history != 0;
}

bool SaveConfiguration(const AppState &state, QString *error)
{
    IniFile ini(configurationPath(state.applicationDir));
    // Keys we do not know stay as they are: start from what the file holds now. A file that
    // cannot be read is never replaced by what little this run knows.
    if (state.config.unreadable || !ini.load()) {
        if (error)
            *error = QStringLiteral("il file non si può leggere");
        return false;
    }
    const Configuration &c = state.config;
    ini.writeString(kLogin, QStringLiteral("PASSWORD"), c.password);
    ini.writeString(kLogin, QStringLiteral("LAST_PASSWORD_CHANGE"), dateText(c.lastPasswordChange));
    // The last login saved is always today, not c.lastLogin.
    ini.writeString(kLogin, QStringLiteral("LAST_LOGIN"), dateText(Date::today()));
    ini.writeString(kLogin, QStringLiteral("CONSERVA_PASSWORD"), c.keepPassword);
    ini.writeString(kEnte, QStringLiteral("DENOMINAZIONE"), c.entityName);
    ini.writeString(kEnte, QStringLiteral("TELEFONO"), c.telephone);
    ini.writeString(kEnte, QStringLiteral("FAX"), c.fax);
    ini.writeString(kEnte, QStringLiteral("RESPONSABILE"), c.responsible);
    ini.writeString(kEnte, QStringLiteral("DIRIGENTE"), c.manager);
    ini.writeString(kConfig, QStringLiteral("ESCORRENTE"), QString::number(c.openYearId));
    ini.writeString(kEnte, QStringLiteral("SPOT_DATE"), dateText(c.reminderDate));
    ini.writeString(kEnte, kHistoryKey,
                    c.historyPending ? QStringLiteral("1") : QStringLiteral("0"));
    // The result and `error` come straight from IniFile::save.
    return ini.save(error);
}
