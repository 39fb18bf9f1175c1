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

// A table file the user must hear about before anything is written to it: missing or emptied
// while the other tables are there, lacking a column of its table, or a link to a file that does
// not exist. The table stays closed until the user decides; nothing is created in its place.
class TableFileError : public DbError
{
public:
    enum class Kind { Missing, MissingColumn, DanglingLink };

    TableFileError(Kind kind, QString tableFile, QString message)
        : DbError(kind == Kind::MissingColumn ? 17 /* SQLITE_SCHEMA */ : 14 /* SQLITE_CANTOPEN */,
                  kind == Kind::MissingColumn ? 17 : 14, std::move(message)),
          m_kind(kind),
          m_tableFile(std::move(tableFile))
    {
    }

    Kind kind() const { return m_kind; }
    QString tableFile() const { return m_tableFile; }

private:
    Kind m_kind;
    QString m_tableFile;
};
