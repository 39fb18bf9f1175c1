#pragma once

#include "data/DataModuleHost.h"

#include <QStringList>

class Database;
#include <QTemporaryDir>

// Pins what a test must not inherit from the machine: the Italian locale (amounts as
// "1.234,50") and a fixed "today".
void pinTestEnvironment(QDate today = QDate(2017, 3, 15));

// An application folder of its own for each test, removed afterwards.
class TempAppDir
{
public:
    TempAppDir();
    // With the trailing separator, as the program records its own folder.
    QString path() const;
    QString dataDir() const { return path() + QStringLiteral("DATI"); }
    QString filePath(const QString &name) const { return path() + name; }

private:
    QTemporaryDir m_dir;
};

// Records what the data module would show the user.
class RecordingHost : public DataModuleHost
{
public:
    void showEngineError(const QString &message) override { errors << message; }
    void showMessage(const QString &text) override { messages << text; }
    bool acceptEmptyTable(const QString &message) override
    {
        emptyTableQuestions << message;
        return acceptEmpty;
    }
    void beginWait() override { ++waits; }
    void beginRepair(const QString &tableFile) override { repairs << tableFile; }
    void repairProgress(const QString &, int percent) override { progress << percent; }
    void endRepair() override { ++repairsEnded; }
    QStringList errors;
    QStringList messages;
    QStringList repairs;
    QStringList emptyTableQuestions;
    bool acceptEmpty = false;
    QList<int> progress;
    int repairsEnded = 0;
    int waits = 0;
};

// The rows of a query on a connection, fields joined by "|", NULL as an empty field.
QStringList queryRows(Database &db, const QString &sql);
