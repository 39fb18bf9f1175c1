#pragma once

#include "core/Error.h"

// A failure of the table engine: SQLite's result code (primary and extended) and its message.
// Engine errors travel as exceptions up to the handler of the command that started the work,
// which shows the message; the RAII guards on the way (Transaction, statement resets) undo what
// was half done.
class DbError : public Error
{
public:
    DbError(int code, int extendedCode, QString message)
        : Error(std::move(message)), m_code(code), m_extendedCode(extendedCode)
    {
    }

    int code() const { return m_code; }
    int extendedCode() const { return m_extendedCode; }

private:
    int m_code;
    int m_extendedCode;
};

// A misuse of a data set by the program itself (a field name that does not exist, editing a
// closed table). Not an engine error: the table check lets it pass to the caller unchanged.
class DataSetError : public Error
{
public:
    using Error::Error;
};
