#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

#include "TesselKit/foundation/PrivateFolder.h"
#include "TesselKit/services/TesselApp.h"
#include "store/LogMan.h"

namespace corvane {

namespace {

constexpr qint64 maxMessage = 1 << 20;
constexpr int handOverMs = 10000;
// A launch writes its message at once: a connection still open after this is dropped.
constexpr int connectionMs = 5000;
// The files one hand-over may add; a longer list is cut (and logged).
constexpr qsizetype maxHandOverFiles = 500;
// Desktop tokens are far shorter; a longer one is no token of theirs.
constexpr qsizetype maxTokenBytes = 512;

// Only a process of the same user may hand files over.
bool sameUser(const QLocalSocket* socket) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

QStringList filesOf(const QJsonObject& message) {
    QStringList files;
    const QJsonArray list = message.value(QLatin1String("files")).toArray();
    for (const QJsonValue& v : list) {
        if (files.size() == maxHandOverFiles) {
            LogMan::shared().warn(QStringLiteral("A later launch named %1 files: only the first %2 are added")
                                      .arg(list.size())
                                      .arg(maxHandOverFiles));
            break;
        }
        if (v.isString() && QFileInfo(v.toString()).isAbsolute())
            files << v.toString();
    }
    return files;
}

// The private folder a long data folder's socket lies in, named in this file
// of the data folder: made by the owner (mkdtemp, mode 0700), so no other user
// can take the name first or put a socket of theirs there.
QString socketFolderRecord(const QString& dataRoot) { return dataRoot + QStringLiteral("/instance.socket-folder"); }

QString recordedSocketFolder(const QString& dataRoot) {
    QFile f(socketFolderRecord(dataRoot));
    const QString folder = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.read(4096)).trimmed() : QString();
    return !folder.isEmpty() && tessel::PrivateFolder::problem(folder).isEmpty() ? folder : QString();
}

// The message's keys of the two tokens, as the desktop's own activation requests name them.
const QLatin1String xdgTokenKey("activation-token");
const QLatin1String startupIdKey("desktop-startup-id");

// A launch sends each token it was started with; the owner takes the one its
// own platform uses. A launcher older than the tokens, or one started without, sends none.
QByteArray activationTokenOf(const QJsonObject& message) {
    SingleInstance::ActivationTokens tokens;
    for (const auto& [key, token] :
         {std::pair{xdgTokenKey, &tokens.xdgActivationToken}, std::pair{startupIdKey, &tokens.desktopStartupId}}) {
        const QByteArray sent = message.value(key).toString().toUtf8();
        if (SingleInstance::isUsableActivationToken(sent))
            *token = sent;
        else if (!sent.isEmpty())
            LogMan::shared().warn(QStringLiteral("A later launch sent an activation token that is none: ignored"));
    }
    return tokens.forPlatform(QGuiApplication::platformName());
}

}  // namespace

bool SingleInstance::isUsableActivationToken(const QByteArray& token) {
    return !token.isEmpty() && token.size() <= maxTokenBytes &&
           std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c <= '~' && c != '"' && c != '\\'; });
}

namespace {

// Read as the program loads: the X11 platform plugin takes DESKTOP_STARTUP_ID
// out of the environment while the application object is made.
const SingleInstance::ActivationTokens startedWithTokens = [] {
    const auto usable = [](const char* name) {
        const QByteArray token = qgetenv(name);
        return SingleInstance::isUsableActivationToken(token) ? token : QByteArray();
    };
    return SingleInstance::ActivationTokens{usable("XDG_ACTIVATION_TOKEN"), usable("DESKTOP_STARTUP_ID")};
}();

}  // namespace

QByteArray SingleInstance::ActivationTokens::forPlatform(const QString& platformName) const {
    if (platformName.startsWith(QLatin1String("wayland")))
        return xdgActivationToken;
    if (platformName == QLatin1String("xcb"))
        return desktopStartupId;
    return {};
}

SingleInstance::ActivationTokens SingleInstance::launchActivationTokens() { return startedWithTokens; }

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), dataRoot_(tessel::TesselApp::dataRoot()) {}

SingleInstance::~SingleInstance() { removeSocketFolder(); }

void SingleInstance::removeSocketFolder() {
    if (server_)
        server_->close();
    if (socketFolder_.isEmpty())
        return;
    QFile::remove(socketFolderRecord(dataRoot_));
    QFile::remove(socketFolder_ + QStringLiteral("/instance.socket"));
    QDir().rmdir(socketFolder_);
    socketFolder_.clear();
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

bool SingleInstance::socketBesideData() const {
    // A socket path holds at most 107 bytes.
    return (dataRoot_ + QStringLiteral("/instance.socket")).toLocal8Bit().size() < 100;
}

QString SingleInstance::serverName() const {
    // A longer data folder gets its socket in a private folder of its own.
    const QString folder = socketBesideData() ? dataRoot_ : recordedSocketFolder(dataRoot_);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/instance.socket");
}

bool SingleInstance::makeSocketFolder(QString* error) {
    if (socketBesideData())
        return true;
    // The last owner's folder, when it was killed: ours to remove, we hold the lock.
    if (const QString old = recordedSocketFolder(dataRoot_); !old.isEmpty()) {
        QFile::remove(old + QStringLiteral("/instance.socket"));
        QDir().rmdir(old);
    }
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    QByteArray pattern = QFile::encodeName(base + QStringLiteral("/corvane-XXXXXX"));
    if (!::mkdtemp(pattern.data())) {
        *error = QStringLiteral("can't create a folder for the instance socket in %1").arg(base);
        return false;
    }
    socketFolder_ = QFile::decodeName(pattern);
    // The program ends without unwinding (see main): the folder goes at the quit.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SingleInstance::removeSocketFolder);
    QSaveFile record(socketFolderRecord(dataRoot_));
    if (!record.open(QIODevice::WriteOnly) || record.write(pattern + '\n') < 0 || !record.commit()) {
        *error = QStringLiteral("can't write %1").arg(socketFolderRecord(dataRoot_));
        return false;
    }
    return true;
}

void SingleInstance::release() {
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    removeSocketFolder();
    if (lock_)
        lock_->unlock();
    lock_.reset();
}

SingleInstance::Claim SingleInstance::claim(const QStringList& files, QString* error) {
    QString why;
    // The database, the covers and the logs are for this user's eyes only.
    if (!QDir().mkpath(dataRoot_) ||
        !QFile::setPermissions(dataRoot_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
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
    if (!makeSocketFolder(error))
        return false;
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
        // Held open without a message, a connection is dropped: a few
        // thousand idle ones would otherwise stay for good.
        auto buffer = std::make_shared<QByteArray>();
        auto done = std::make_shared<bool>(false);
        QTimer::singleShot(connectionMs, socket, [socket, done] {
            if (!*done)
                LogMan::shared().warn(QStringLiteral("Dropped a launch request that sent no files in time"));
            socket->abort();
        });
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
            const QJsonObject message = QJsonDocument::fromJson(buffer->left(nl < 0 ? buffer->size() : nl)).object();
            const QStringList files = filesOf(message);
            const QByteArray token = activationTokenOf(message);
            socket->write("ok\n");
            socket->flush();
            LogMan::shared().info(QStringLiteral("A later launch handed over %1 file(s)%2")
                                      .arg(files.size())
                                      .arg(token.isEmpty() ? QString() : QStringLiteral(" and an activation token")));
            emit filesReceived(files, token);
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
    // Both tokens: which one counts is the owner's platform's choice, not this
    // launch's. An older owner reads only "files" and ignores the tokens.
    const ActivationTokens tokens = launchActivationTokens();
    if (!tokens.xdgActivationToken.isEmpty())
        message.insert(xdgTokenKey, QString::fromLatin1(tokens.xdgActivationToken));
    if (!tokens.desktopStartupId.isEmpty())
        message.insert(startupIdKey, QString::fromLatin1(tokens.desktopStartupId));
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
