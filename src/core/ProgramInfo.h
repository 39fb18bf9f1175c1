#pragma once

#include <QString>

// What this edition of the program says about itself. The about box, the version history, the
// support mail and the update check all read it from here, so a new edition changes one file.
namespace ProgramInfo {

// Compared with the update information file and part of the key HISTORY13.00 of Ente.ini.
inline constexpr char kVersion[] = "13.00";
// The fiscal year this edition is made for; it does not follow the open fiscal year.
inline constexpr int kEditionYear = 2017;
inline constexpr char kName[] = "ORDAVO";
inline constexpr char kTitle[] = "Gestione Servizio Economato";

// "Versione 13.00"
inline QString versionText()
{
    return QStringLiteral("Versione ") + QLatin1String(kVersion);
}

// The program's name on two lines, as the about box shows it.
inline QString nameOnTwoLines()
{
    return QLatin1String(kName) + QLatin1Char('\n') + QLatin1String(kTitle);
}

} // namespace ProgramInfo
