#pragma once
// One instance per data folder owns the database. The first launch takes the
// lock file in the data folder and listens on a local socket beside it; a later
// launch finds the lock taken, hands its command-line files to the owner over
// the socket and ends. A lock left by an instance that was killed is taken over.
// The data folder is closed to other users (0700); a data folder too long for a
// socket path puts the socket in a private folder the owner makes and names in
// the data folder. Only the same user may hand files over, at most 500 at a
// time, and a connection that sends nothing within seconds is dropped.
// A later launch also hands over the desktop's activation tokens it was started
// with (Wayland's and X11's): a desktop lets the running window take the focus
// only with the token of its own platform, which the owner picks.

#include <QObject>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLockFile;

namespace corvane {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim { owner, handedOver, failed };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The files named on a command line (the program's name first), made
    // absolute against the current folder; "--" ends the options. An argument
    // that starts with "-" is a file when one of that name exists; otherwise it
    // goes to `unusable` (the program takes no options of its own).
    static QStringList commandLineFiles(const QStringList& arguments, QStringList* unusable = nullptr);

    // Becomes the owner, or hands `files` and this launch's activation tokens to
    // the owner. `error` says why a claim failed (the owner does not answer,
    // the folder can't be locked).
    Claim claim(const QStringList& files, QString* error = nullptr);

    // The activation tokens the desktop started this process with, each empty
    // unless usable: Wayland's XDG_ACTIVATION_TOKEN and X11's DESKTOP_STARTUP_ID.
    struct ActivationTokens {
        QByteArray xdgActivationToken;
        QByteArray desktopStartupId;
        // The one a window of this platform ("wayland...", "xcb") is raised with; none on another.
        QByteArray forPlatform(const QString& platformName) const;
    };
    static ActivationTokens launchActivationTokens();
    // A token is short printable ASCII without spaces, quotes or backslashes.
    static bool isUsableActivationToken(const QByteArray& token);

    // The owner lets go of its socket and lock (a relaunch, just before the
    // new process starts); nothing is owned afterwards.
    void release();

    QString lockPath() const;
    QString serverName() const;

signals:
    // The owner received the files of a later launch (maybe none) and its
    // activation token for the owner's platform (maybe empty): the application
    // adds the files as projects and raises its window with the token.
    void filesReceived(const QStringList& files, const QByteArray& activationToken);

private:
    [[nodiscard]] bool listen(QString* error);
    bool socketBesideData() const;
    [[nodiscard]] bool makeSocketFolder(QString* error);
    void removeSocketFolder();
    void acceptConnection();
    bool handOver(const QStringList& files, QString* error) const;

    QString dataRoot_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    QString socketFolder_;  // made by this owner for a long data folder's socket
};

}  // namespace corvane
