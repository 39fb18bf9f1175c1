/*
 * Pins the locale and the clock, gives each test a temporary folder that removes itself, and dumps
 * query results one string per row.
 */
#include "support/TestSupport.h"

#include "core/Clock.h"
#include "data/Database.h"

#include <QLocale>

void pinTestEnvironment(QDate today)
{
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    Clock::setInstance(std::make_unique<FixedClock>(today));
}

TempAppDir::TempAppDir()
{
    // The folder is deleted when the TempAppDir is destroyed.
    m_dir.setAutoRemove(true);
}

QString TempAppDir::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QStringList queryRows(Database &db, const QString &sql)
{
    QStringList out;
    Statement select = db.prepare(sql);
    while (select.step()) {
        QStringList values;
        for (int c = 0; c < select.columnCount(); ++c)
            values << select.column(c).toString();
        // For example, a row (3, NULL, 'x') becomes "3||x".
        out << values.join(QLatin1Char('|'));
    }
    return out;
}
