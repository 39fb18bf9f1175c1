#include "support/TestSupport.h"

#include "core/Clock.h"

#include <QLocale>

void pinTestEnvironment(QDate today)
{
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    Clock::setInstance(std::make_unique<FixedClock>(today));
}

TempAppDir::TempAppDir()
{
    m_dir.setAutoRemove(true);
}

QString TempAppDir::path() const
{
    return m_dir.path() + QLatin1Char('/');
}
