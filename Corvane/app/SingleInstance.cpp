#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <sys/socket.h>
#include <unistd.h>

#include "TesselKit/services/TesselApp.h"
#include "store/LogMan.h"

namespace corvane {

namespace {

constexpr qint64 maxMessage = 1 << 20;
constexpr int handOverMs = 10000;

// Only a process of the same user may hand files over.
bool sameUser(const QLocalSocket* socket) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

QStringList filesOf(const QByteArray& message) {
    QStringList files;
    const QJsonValue list = QJsonDocument::fromJson(message).object().value(QLatin1String("files"));
    for (const QJsonValue& v : list.toArray())
        if (v.isString() && QFileInfo(v.toString()).isAbsolute())
            files << v.toString();
    return files;
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), dataRoot_(tessel::TesselApp::dataRoot()) {}

SingleInstance::~SingleInstance() {
    if (server_)
        server_->close();
}

QStringList SingleInstance::commandLineFiles(const QStringList& arguments, QStringList* unusable) {
    QStringList files;
    bool options = true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (options && a == QLatin1String("--")) {
            options = false;
            continue;
        }
        // "corvane *.mp4" may well name "-rf clip.mp4": an existing file is never an option.
        if (a.isEmpty() || (options && a.startsWith(QLatin1Char('-')) && !QFileInfo::exists(a))) {
            if (unusable)
                *unusable << a;
            continue;
        }
        files << QFileInfo(a).absoluteFilePath();
    }
    return files;
}

QString SingleInstance::lockPath() const { return dataRoot_ + QStringLiteral("/instance.lock"); }

QString SingleInstance::serverName() const {
    // A socket path holds at most 107 bytes; a longer data folder gets its
    // socket in the user's runtime folder, named after the data folder.
    const QString beside = dataRoot_ + QStringLiteral("/instance.socket");
    if (beside.toLocal8Bit().size() < 100)
        return beside;
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    const QByteArray hash = QCryptographicHash::hash(dataRoot_.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return runtime + QStringLiteral("/corvane-") + QString::fromLatin1(hash);
}

SingleInstance::Claim SingleInstance::claim(const QStringList& files, QString* error) {
    QString why;
    if (!QDir().mkpath(dataRoot_)) {
        if (error)
            *error = QStringLiteral("can't create the data folder %1").arg(dataRoot_);
        return Claim::failed;
    }
    lock_ = std::make_unique<QLockFile>(lockPath());
    // The owner's age never makes its lock stale: only a dead owner does.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        if (!listen(&why)) {
            if (error)
                *error = why;
            return Claim::failed;
        }
        return Claim::owner;
    }
    const QLockFile::LockError lockError = lock_->error();
    lock_.reset();
    if (lockError != QLockFile::LockFailedError) {
        if (error)
            *error = QStringLiteral("can't lock %1").arg(lockPath());
        return Claim::failed;
    }
    if (handOver(files, &why))
        return Claim::handedOver;
    if (error)
        *error = why;
    return Claim::failed;
}

bool SingleInstance::listen(QString* error) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, a socket file left behind is ours to replace.
    QLocalServer::removeServer(serverName());
    if (!server_->listen(serverName())) {
        *error = QStringLiteral("can't listen on %1: %2").arg(serverName(), server_->errorString());
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

void SingleInstance::acceptConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(socket)) {
            LogMan::shared().warn(QStringLiteral("Refused a launch request of another user"));
            socket->abort();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        auto done = std::make_shared<bool>(false);
        auto take = [this, socket, buffer, done] {
            if (*done)
                return;
            *buffer += socket->readAll();
            if (buffer->size() > maxMessage) {
                *done = true;
                socket->abort();
                return;
            }
            const qsizetype nl = buffer->indexOf('\n');
            if (nl < 0 && socket->state() == QLocalSocket::ConnectedState)
                return;
            *done = true;
            const QStringList files = filesOf(buffer->left(nl < 0 ? buffer->size() : nl));
            socket->write("ok\n");
            socket->flush();
            LogMan::shared().info(QStringLiteral("A later launch handed over %1 file(s)").arg(files.size()));
            emit filesReceived(files);
        };
        connect(socket, &QLocalSocket::readyRead, this, take);
        connect(socket, &QLocalSocket::disconnected, this, take);
        if (socket->bytesAvailable() > 0)
            take();
    }
}

bool SingleInstance::handOver(const QStringList& files, QString* error) const {
    QJsonObject message;
    message.insert(QStringLiteral("files"), QJsonArray::fromStringList(files));
    const QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    // The owner may be starting: its socket appears right after its lock.
    const QDeadlineTimer deadline(handOverMs);
    QLocalSocket socket;
    while (!deadline.hasExpired()) {
        socket.connectToServer(serverName());
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            socket.write(bytes);
            if (!socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 1))))
                break;
            // The owner answers once it has read the message; it may be busy
            // starting, which is no failure: the message waits in the socket.
            socket.waitForReadyRead(2000);
            socket.disconnectFromServer();
            return true;
        }
        socket.abort();
        QThread::msleep(100);
    }
    *error = QStringLiteral("Corvane runs already for %1 but does not answer").arg(dataRoot_);
    return false;
}

}  // namespace corvane
