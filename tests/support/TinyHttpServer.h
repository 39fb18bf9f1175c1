#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

// A web server for tests on 127.0.0.1 and a free port: it serves fixed answers by path and can
// misbehave on purpose (answer late, break off in the middle of a file). Paths it does not know
// get a 404.
class TinyHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        int delayMs = 0; // wait this long before answering
        bool cutShort = false; // announce the whole body, send half of it, hang up
        int endlessEveryMs = 0; // > 0: no length, and the body again and again for ever
    };

    TinyHttpServer();
    QUrl url() const; // http://127.0.0.1:<port>
    void serve(const QString &path, const Answer &answer) { m_answers.insert(path, answer); }
    void serve(const QString &path, const QByteArray &body) { serve(path, Answer {200, body}); }
    QStringList requests; // the paths asked for, in order

    // An address on which nobody listens: the connection is refused.
    static QUrl refusingUrl();

private:
    void accept();
    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
};
