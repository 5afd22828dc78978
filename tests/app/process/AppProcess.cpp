#include "AppProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <csignal>
#include <gtest/gtest.h>

#include "store/Database.h"
#include "support/TestSupport.h"

namespace corvane::test {

AppHome::AppHome() : dir_(testHome() + QStringLiteral("/app-XXXXXX")) {
    QDir().mkpath(path() + QStringLiteral("/bin"));
    QDir().mkpath(QFileInfo(settingsFile()).path());
    // The stand-in for ffmpeg: records its pid and waits, as a long job does.
    const QString fake = path() + QStringLiteral("/bin/ffmpeg");
    QFile f(fake);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\necho $$ >> \"$CORVANE_TEST_CHILD_PIDS\"\nexec sleep 600\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

QString AppHome::log() const {
    QFile f(dataRoot() + QStringLiteral("/logs/app.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

std::vector<qint64> AppHome::childPids() const {
    std::vector<qint64> pids;
    QFile f(path() + QStringLiteral("/child-pids"));
    if (!f.open(QIODevice::ReadOnly))
        return pids;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (bool ok = false; line.toLongLong(&ok), ok)
            pids.push_back(line.toLongLong());
    return pids;
}

std::vector<VProject> AppHome::projects() const {
    return Database::open(dataRoot() + QStringLiteral("/default.sqlite"))->projects();
}

std::unique_ptr<QProcess> AppHome::start(const QStringList& args, bool slowFfmpeg, const QString& workingDir) const {
    auto proc = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), path() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CORVANE_TEST_CHILD_PIDS"), path() + QStringLiteral("/child-pids"));
    if (slowFfmpeg)
        env.insert(QStringLiteral("PATH"), path() + QStringLiteral("/bin:") + env.value(QStringLiteral("PATH")));
    proc->setProcessEnvironment(env);
    proc->setWorkingDirectory(workingDir.isEmpty() ? path() : workingDir);
    proc->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc->setStandardOutputFile(path() + QStringLiteral("/stdout-%1.txt").arg(reinterpret_cast<quintptr>(proc.get())));
    proc->start(QStringLiteral(CORVANE_APP_BINARY), args);
    EXPECT_TRUE(proc->waitForStarted(10000));
    return proc;
}

QString AppHome::video(const QString& name) const {
    const QString file = path() + QStringLiteral("/Videos/") + name;
    QDir().mkpath(QFileInfo(file).path());
    VideoSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.rate = QStringLiteral("8");
    makeVideo(file, spec);
    return file;
}

bool isAlive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

bool waitForOwner(const AppHome& home) {
    return waitUntil([&] { return QFileInfo(home.dataRoot() + QStringLiteral("/instance.socket")).exists(); });
}

}  // namespace corvane::test
