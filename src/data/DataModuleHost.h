#pragma once

#include <QString>

// What the data module needs from the user interface, without depending on widgets: the
// engine's message shown to the user, and the database-wait pointer during numbering. The
// shell gives the real one; tests give one that records.
class DataModuleHost
{
public:
    virtual ~DataModuleHost() = default;
    virtual void showEngineError(const QString &message) = 0;
    virtual void beginWait() { }
    virtual void endWait() { }
};
