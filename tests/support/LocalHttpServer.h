#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: routes answer with a body,
// a status and headers; GET and HEAD; If-Modified-Since against a route's
// Last-Modified gives 304; routes can stall (for time-outs) or drop the
// connection half-way. Runs on the test's event loop.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QUrl>

namespace corvane::test {

struct HttpRoute {
    int status = 200;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers;
    QDateTime lastModified;    // sent as Last-Modified; 304 when If-Modified-Since is not older
    bool stall = false;        // never answers
    bool dropHalfway = false;  // sends the headers and half the body, then closes
    bool omitLength = false;   // no Content-Length
    bool holdOpen = false;     // keeps the connection open after the body
};

struct HttpRequestSeen {
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers;  // lower-case names
};

class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    LocalHttpServer();
    void route(const QByteArray& path, const HttpRoute& r) { routes_.insert(path, r); }
    QUrl url(const QByteArray& path) const;
    const QList<HttpRequestSeen>& requests() const { return requests_; }
    int count(const QByteArray& method, const QByteArray& path) const;

private:
    void serve(class QTcpSocket* socket);
    QTcpServer server_;
    QHash<QByteArray, HttpRoute> routes_;
    QList<HttpRequestSeen> requests_;
};

}  // namespace corvane::test
