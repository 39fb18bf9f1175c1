#pragma once

#include <QString>

class QApplication;

// Qt's own buttons and dialogs in Italian ("Sì", "No", "Annulla"); false when the translations
// are not installed.
bool installItalianTranslations(QApplication &app);

// The executable's folder with its trailing separator: every file of the program is found
// relative to it.
QString applicationDirectory();

// The program from launch to end.
int runProgram(QApplication &app);
