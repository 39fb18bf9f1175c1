#pragma once

#include "shell/AppState.h"

// Ente.ini beside the program: read once at start into the configuration values, written back
// whole at the end of the run and after a password change.
void LoadConfiguration(AppState &state);
// false when the file cannot be written; `error` then says why.
bool SaveConfiguration(const AppState &state, QString *error = nullptr);

QString configurationPath(const QString &applicationDir);
