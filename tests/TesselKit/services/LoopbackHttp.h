/*
 * Gives a fixed status and body to requests and keeps their first lines, so a test can point a
 * client at base() and later check what was asked. The system picks a free port at construction.
 * Answers are sent from signal handlers, so the test has to run an event loop.
 */
#pragma once
// A one-answer-per-request HTTP server on 127.0.0.1 for the kit's network tests.

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

namespace corvane::test {

class LoopbackHttp : public QObject {
public:
    LoopbackHttp(int status, QByteArray body) : status_(status), body_(std::move(body)) {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [this, s] { answer(s); });
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    const QList<QByteArray>& requestLines() const { return requests_; }

private:
    void answer(QTcpSocket* s) {
        buffer_ += s->readAll();
        // A request may arrive in pieces; the blank line marks the end of its headers.
        if (!buffer_.contains("\r\n\r\n"))
            return;
        requests_ << buffer_.left(buffer_.indexOf("\r\n"));
        buffer_.clear();
        s->write("HTTP/1.1 " + QByteArray::number(status_) + " X\r\nContent-Type: text/plain\r\nContent-Length: " +
                 QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
        s->disconnectFromHost();
    }

    QTcpServer server_;
    int status_;
    QByteArray body_;
    QByteArray buffer_;
    QList<QByteArray> requests_;
};

}  // namespace corvane::test
