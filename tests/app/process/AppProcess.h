#pragma once
// The real program started with a data folder of its own (a private HOME and
// XDG folders), the offscreen platform and, optionally, an "ffmpeg" stand-in
// that records its process id and then waits: a job that runs until it is ended.

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <vector>

#include "store/VProject.h"

namespace corvane::test {

class AppHome {
public:
    AppHome();
    QString path() const { return dir_.path(); }
    QString dataRoot() const { return dataHome_ + QStringLiteral("/Corvane"); }
    // Later starts have `name` set to `value`, or unset when `value` is empty.
    void setEnv(const QString& name, const QString& value) { extraEnv_[name] = value; }
    // Later starts use this XDG data folder instead of the home's own.
    void useDataHome(const QString& folder) { dataHome_ = folder; }
    QString settingsFile() const { return path() + QStringLiteral("/.config/Corvane/Corvane.conf"); }
    QString log() const;
    // How often the log holds `line`.
    int logCount(const QString& line) const { return int(log().count(line)); }
    // The process ids the ffmpeg stand-in recorded so far.
    std::vector<qint64> childPids() const;
    // Projects stored in the data folder's database (read once the app has ended).
    std::vector<VProject> projects() const;
    // Starts the program; `slowFfmpeg` puts the stand-in first on the PATH.
    std::unique_ptr<QProcess> start(const QStringList& args, bool slowFfmpeg = false,
                                    const QString& workingDir = {}) const;
    // Starts the program with the scripted user who presses Start, as a later
    // start (the built-in models compiled); ffmpeg runs for real, at the media's
    // own pace (so extraction takes its time).
    // `quit` ("running", "stopping"): the user then quits with Ctrl+Q once the
    // frames convert, at once or right after clicking Stop; "finished": the
    // moment the project is finished.
    std::unique_ptr<QProcess> startPressingStart(const QStringList& args, const QString& cacheFolder,
                                                 const QString& quit = {}) const;
    QString stdoutText() const;
    // Later starts run under this program (e.g. strace and its options), the
    // program and its arguments appended.
    void runUnder(const QStringList& wrapper) { wrapper_ = wrapper; }
    // The process id the running owner wrote into its lock file; 0 when none.
    qint64 ownerPid() const;
    // A small video in the home folder.
    QString video(const QString& name, double seconds = 1.0) const;

private:
    std::unique_ptr<QProcess> launch(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                                     const QString& workingDir) const;
    QProcessEnvironment environment(bool slowFfmpeg) const;
    QTemporaryDir dir_;
    QString dataHome_ = dir_.path() + QStringLiteral("/.local/share");
    QStringList wrapper_;
    std::map<QString, QString> extraEnv_;
};

// Whether a process still runs (a zombie no longer does).
bool isAlive(qint64 pid);
// Waits for the owner's socket: the instance answers from then on.
bool waitForOwner(const AppHome& home);

}  // namespace corvane::test
