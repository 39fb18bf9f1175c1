#pragma once

#include <QString>

#include <exception>
#include <string>

// A failure of the table engine: SQLite's result code (primary and extended) and its message.
// Engine errors travel as exceptions up to the handler of the command that started the work,
// which shows the message; the RAII guards on the way (Transaction, statement resets) undo what
// was half done.
class DbError : public std::exception
{
public:
    DbError(int code, int extendedCode, QString message)
        : m_code(code), m_extendedCode(extendedCode), m_message(std::move(message)),
          m_what(m_message.toStdString())
    {
    }

    int code() const { return m_code; }
    int extendedCode() const { return m_extendedCode; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    int m_code;
    int m_extendedCode;
    QString m_message;
    std::string m_what;
};

// A misuse of a data set by the program itself (a field name that does not exist, editing a
// closed table). Not an engine error: the table check lets it pass to the caller unchanged.
class DataSetError : public std::exception
{
public:
    explicit DataSetError(QString message) : m_message(std::move(message)), m_what(m_message.toStdString()) { }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};
