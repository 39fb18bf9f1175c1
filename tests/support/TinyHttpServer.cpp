/*
 * Serves one fixed HTTP answer per request on a loopback port. Each socket collects bytes until
 * its header ends, records the path and looks up the answer set by serve(); the reply goes out at
 * once or after delayMs, either whole, cut in half or repeated forever.
 */
#include "support/TinyHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

TinyHttpServer::TinyHttpServer()
{
    // Port 0 lets the system choose a free port, which url() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &TinyHttpServer::accept);
}

QUrl TinyHttpServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

QUrl TinyHttpServer::refusingUrl()
{
    // Binding a probe and then closing it yields a port on which nothing is listening right
    // afterwards.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

void TinyHttpServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto *buffer = new QByteArray;
        // The buffer lives as long as its socket, and the socket deletes itself once the peer
        // disconnects.
        connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n"))
                return;
            // Only the request line is read: in "GET /f.zip HTTP/1.1" the second word, "/f.zip",
            // is the path. The headers and any body are dropped.
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            buffer->clear();
            const QString path = QString::fromLatin1(requestLine.value(1));
            requests << path;
            const Answer answer = m_answers.value(path, Answer {404, "not found"});
            // A delayed reply may fire after the socket is gone, and the guard turns that case
            // into no answer at all.
            QPointer<QTcpSocket> guarded(socket);
            auto send = [guarded, answer] {
                if (!guarded)
                    return;
                const QByteArray reason = answer.status == 200 ? "OK" : "Error";
                QByteArray head
                    = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason + "\r\n";
                head += "Content-Type: application/octet-stream\r\n";
                if (answer.endlessEveryMs > 0) {
                    guarded->write(head + "Connection: close\r\n\r\n" + answer.body);
                    // The timer is parented to the socket, so it dies with the socket.
                    auto *again = new QTimer(guarded);
                    QObject::connect(again, &QTimer::timeout, guarded, [guarded, answer] {
                        if (guarded)
                            guarded->write(answer.body);
                    });
                    again->start(answer.endlessEveryMs);
                    return;
                }
                head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
                head += "Connection: close\r\n\r\n";
                if (answer.cutShort) {
                    // Content-Length still counts the whole body, so a 10-byte body announces 10
                    // bytes and sends 5.
                    guarded->write(head + answer.body.left(answer.body.size() / 2));
                    guarded->flush();
                    guarded->disconnectFromHost();
                    return;
                }
                guarded->write(head + answer.body);
                guarded->disconnectFromHost();
            };
            if (answer.delayMs > 0)
                QTimer::singleShot(answer.delayMs, socket, send);
            else
                send();
        });
    }
}
