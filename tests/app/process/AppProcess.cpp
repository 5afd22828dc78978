/*
 * Sets up a throwaway home folder for each AppHome and runs the program, or the test driver, as a
 * child process in it. Both ways of starting build an environment first and end in launch(), which
 * also applies the wrapper if one is set. What the processes did is read back from files under the
 * home: the log, the recorded process ids, the lock file, the captured output and the database.
 * Changes made through setEnv(), useDataHome() or runUnder() reach a process only when they come
 * before its start.
 */
#include "AppProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSettings>
#include <csignal>
#include <gtest/gtest.h>

#include "KeptModels.h"
#include "store/Database.h"
#include "support/TestSupport.h"

namespace corvane::test {

// dir_ has to stay declared before dataHome_, whose initializer reads its path.
AppHome::AppHome() : dir_(testHome() + QStringLiteral("/app-XXXXXX")) {
    QDir().mkpath(path() + QStringLiteral("/bin"));
    QDir().mkpath(QFileInfo(settingsFile()).path());
    // The program's memory budget as a user sets it (see kRunnerMemoryMB).
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("runner_memory_mb"), kRunnerMemoryMB);
    // New projects take the lightest built-in model, as a user may pick it: these
    // tests are about the program around the conversion, and the default model
    // spent most of their time converting.
    settings.setValue(QStringLiteral("newproj_model_key"), QStringLiteral("ResrNDN"));
    // The stand-in for ffmpeg: records its pid and waits, as a long job does.
    const QString fake = path() + QStringLiteral("/bin/ffmpeg");
    QFile f(fake);
    f.open(QIODevice::WriteOnly);
    // Both exec lines replace the shell but keep its process id, so the recorded number is that of
    // the sleep or the real ffmpeg itself.
    f.write(
        "#!/bin/sh\n"
        "echo $$ >> \"$CORVANE_TEST_CHILD_PIDS\"\n"
        "if [ -n \"$CORVANE_TEST_REAL_FFMPEG\" ]; then exec \"$CORVANE_TEST_REAL_FFMPEG\" -re \"$@\"; fi\n"
        "exec sleep 600\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

QString AppHome::log() const { return fileText(dataRoot() + QStringLiteral("/logs/app.log")); }

std::vector<qint64> AppHome::childPids() const {
    std::vector<qint64> pids;
    QFile f(path() + QStringLiteral("/child-pids"));
    if (!f.open(QIODevice::ReadOnly))
        return pids;
    // "12\n15\n" splits into "12", "15" and an empty piece, which fails to parse and is skipped.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (bool ok = false; line.toLongLong(&ok), ok)
            pids.push_back(line.toLongLong());
    return pids;
}

std::vector<VProject> AppHome::projects() const {
    return Database::open(dataRoot() + QStringLiteral("/default.sqlite"))->projects();
}

std::unique_ptr<QProcess> AppHome::start(const QStringList& args, bool slowFfmpeg, const QString& workingDir) const {
    return launch(QStringLiteral(CORVANE_APP_BINARY), args, environment(slowFfmpeg), workingDir);
}

std::unique_ptr<QProcess> AppHome::startPressingStart(const QStringList& args, const QString& cacheFolder,
                                                      const QString& quit) const {
    QProcessEnvironment env = environment(true);
    if (!quit.isEmpty())
        env.insert(QStringLiteral("CORVANE_DRIVER_QUIT"), quit);
    env.insert(QStringLiteral("CORVANE_TEST_REAL_FFMPEG"), QStringLiteral(CORVANE_FFMPEG));
    env.insert(QStringLiteral("CORVANE_DRIVER_CACHE"), cacheFolder);
    KeptModels::seed(dataRoot() + QStringLiteral("/models"));
    return launch(QStringLiteral(CORVANE_TEST_DRIVER), args, env, {});
}

qint64 AppHome::ownerPid() const {
    QFile lock(dataRoot() + QStringLiteral("/instance.lock"));
    // A first line that is no number gives 0 as well.
    return lock.open(QIODevice::ReadOnly) ? lock.readLine().trimmed().toLongLong() : 0;
}

QString AppHome::stdoutText() const {
    QString all;
    // Joined in name order, which says nothing about which process started first.
    for (const QString& name : QDir(path()).entryList({QStringLiteral("stdout-*.txt")})) {
        QFile f(path() + QLatin1Char('/') + name);
        if (f.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(f.readAll());
    }
    return all;
}

QProcessEnvironment AppHome::environment(bool slowFfmpeg) const {
    QProcessEnvironment env = privateHomeEnvironment(path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome_);
    env.insert(QStringLiteral("CORVANE_TEST_CHILD_PIDS"), path() + QStringLiteral("/child-pids"));
    if (slowFfmpeg)
        env.insert(QStringLiteral("PATH"), path() + QStringLiteral("/bin:") + env.value(QStringLiteral("PATH")));
    // Applied last, so a test's own value wins over those above, PATH included.
    for (const auto& [name, value] : extraEnv_) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
    return env;
}

std::unique_ptr<QProcess> AppHome::launch(const QString& program, const QStringList& args,
                                          const QProcessEnvironment& env, const QString& workingDir) const {
    auto proc = std::make_unique<QProcess>();
    proc->setProcessEnvironment(env);
    proc->setWorkingDirectory(workingDir.isEmpty() ? path() : workingDir);
    proc->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The object's address keeps the names of processes held at the same time apart.
    proc->setStandardOutputFile(path() + QStringLiteral("/stdout-%1.txt").arg(reinterpret_cast<quintptr>(proc.get())));
    // With the wrapper {"strace", "-f"}, strace gets "-f", the program and its arguments, in that
    // order; processId() is then the wrapper's.
    if (wrapper_.isEmpty())
        proc->start(program, args);
    else
        proc->start(wrapper_.first(), wrapper_.mid(1) + QStringList{program} + args);
    // An ASSERT can't be used in a function that returns a value, so the caller gets the QProcess
    // even when the start failed.
    EXPECT_TRUE(proc->waitForStarted(scaled(10000)));
    return proc;
}

QString AppHome::video(const QString& name, double seconds) const {
    const QString file = path() + QStringLiteral("/Videos/") + name;
    makeVideo(file, {.width = 64, .height = 48, .rate = QStringLiteral("8"), .seconds = seconds});
    return file;
}

bool isAlive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The name in parentheses may itself hold spaces or ")", so the last ")" counts. In "4711
    // (sleep) S 1" it is at 11 and the state letter at 13.
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

bool waitForOwner(const AppHome& home) {
    return waitUntil([&] { return QFileInfo(home.dataRoot() + QStringLiteral("/instance.socket")).exists(); });
}

}  // namespace corvane::test
