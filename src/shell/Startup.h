#pragma once

#include <QString>

class QApplication;

// Qt's own buttons and dialogs in Italian ("Sì", "No", "Annulla"); false when the translations
// are not installed.
bool installItalianTranslations(QApplication &app);

// The program from launch to end.
int runProgram(QApplication &app);
