#pragma once

#include <QString>
#include <exception>
#include <string>

// The one base of the program's own errors: each carries the Italian text shown to the user.
// Command handlers catch this type (through CommandGuard) rather than each kind on its own, so a
// new kind of failure can never slip past a handler that did not know it.
class Error : public std::exception
{
public:
    explicit Error(QString message) : m_message(std::move(message)), m_what(m_message.toStdString())
    {
    }

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

// The text to show for any exception: the program's own message, or what the library said.
inline QString errorText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}
