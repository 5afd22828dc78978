/*
 * Answers HTTP requests on the loopback address from a table of routes and remembers what was
 * asked. Bytes gather per connection until the blank line that ends the headers; serve() then
 * parses them, records the request, looks up its path and writes the answer. Everything runs in
 * socket signals, so a test must keep its event loop turning while it waits. A route is looked up
 * when its request arrives, so it has to be set before then.
 */
#include "support/LocalHttpServer.h"

#include <QLocale>
#include <QTcpSocket>
#include <QTimeZone>

namespace corvane::test {

namespace {
QByteArray httpDate(const QDateTime& t) {
    return QLocale(QLocale::English, QLocale::UnitedStates)
               .toString(t.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"))
               .toLatin1() +
           " GMT";
}
// Expects the form httpDate() writes: the last four characters, " GMT", are cut off before
// parsing.
QDateTime parseDate(const QByteArray& s) {
    QByteArray t = s.trimmed();
    t.chop(4);
    QDateTime d = QLocale(QLocale::English, QLocale::UnitedStates)
                      .toDateTime(QString::fromLatin1(t), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"));
    // The text left has no zone and is read as local time; this relabels it as UTC without
    // shifting the clock reading.
    d.setTimeZone(QTimeZone::utc());
    return d;
}
}  // namespace

LocalHttpServer::LocalHttpServer() {
    // Port 0 lets the system choose a free port, so servers running side by side do not collide;
    // url() reads the chosen one back.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
                buffer->append(s->readAll());
                // Headers may arrive in several pieces; until the blank line is there, the bytes
                // just wait in the buffer.
                if (!buffer->contains("\r\n\r\n"))
                    return;
                s->setProperty("request", *buffer);
                buffer->clear();
                serve(s);
            });
            // A pending socket belongs to the server and would otherwise stay until the server is
            // destroyed.
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

QUrl LocalHttpServer::url(const QByteArray& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QString::fromLatin1(path)));
}

int LocalHttpServer::count(const QByteArray& method, const QByteArray& path) const {
    int n = 0;
    for (const auto& r : requests_)
        n += r.method == method && r.path == path;
    return n;
}

void LocalHttpServer::serve(QTcpSocket* s) {
    const QList<QByteArray> lines = s->property("request").toByteArray().split('\n');
    HttpRequestSeen seen;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    seen.method = first.value(0);
    seen.path = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            seen.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // Recorded before the route is looked at, so stalled and 404 requests count too.
    requests_ << seen;
    const auto it = routes_.constFind(seen.path);
    HttpRoute r = it == routes_.constEnd() ? HttpRoute{404, "not found", {}, {}, false, false, false, false} : *it;
    if (r.stall)
        return;
    // The header carries whole seconds while the route's time may have milliseconds. A time of
    // 12:00:00.750 goes out as 12:00:00; when it comes back it is compared with 11:59:59.751 and
    // still gives 304.
    if (r.lastModified.isValid() && seen.headers.contains("if-modified-since") &&
        parseDate(seen.headers.value("if-modified-since")) >= r.lastModified.toUTC().addMSecs(-999))
        r.status = 304;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + (r.status == 200 ? " OK" : " Status") + "\r\n";
    const bool hasBody = r.status != 304;
    if (!r.omitLength)
        head += "Content-Length: " + QByteArray::number(hasBody ? r.body.size() : 0) + "\r\n";
    else
        head += "Connection: close\r\n";
    if (r.lastModified.isValid())
        head += "Last-Modified: " + httpDate(r.lastModified) + "\r\n";
    for (auto h = r.headers.begin(); h != r.headers.end(); ++h)
        head += h.key() + ": " + h.value() + "\r\n";
    head += "\r\n";
    s->write(head);
    if (seen.method != "HEAD" && hasBody) {
        // The length announced above, unless omitted, is that of the full body, so the client can
        // tell that the rest is lost.
        if (r.dropHalfway) {
            s->write(r.body.left(r.body.size() / 2));
            s->flush();
            s->disconnectFromHost();
            return;
        }
        s->write(r.body);
    }
    // Without a length, closing the connection is what tells the client that the body has ended.
    if (r.omitLength && !r.holdOpen)
        s->disconnectFromHost();
}

}  // namespace corvane::test
