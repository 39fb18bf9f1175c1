#pragma once

#include <QString>

// What the data module needs from the user interface, without depending on widgets: messages,
// the database-wait pointer during numbering, and the progress window of a table repaired while
// the tables open. The shell gives the real one; tests give one that records.
class DataModuleHost
{
public:
    virtual ~DataModuleHost() = default;
    // An error of the table engine that no one else handles, in the engine's words.
    virtual void showEngineError(const QString &message) = 0;
    // A plain message with an OK button.
    virtual void showMessage(const QString &text) = 0;
    // A table is missing from a data directory that holds the others (`message` says which):
    // true to go on with it empty, false to leave it closed (for a restore of a backup).
    virtual bool acceptEmptyTable(const QString & /*message*/) { return false; }
    virtual void beginWait() { }
    virtual void endWait() { }
    // A damaged table is being repaired: show the progress window at 0, move it, close it.
    virtual void beginRepair(const QString & /*tableFile*/) { }
    virtual void repairProgress(const QString & /*tableFile*/, int /*percent*/) { }
    virtual void endRepair() { }
};
