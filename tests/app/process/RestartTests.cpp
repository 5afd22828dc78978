// The restart after a change of the interface language, asked for in the
// preferences and confirmed, ten times in a row, every other one while the run
// converts frames: each time a new instance comes up and owns the data folder,
// and the one before it has ended. The ending instance takes its time, as one
// does during a run, so the next start comes up before it has gone.
#include <QDir>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>

#include "AppProcess.h"
#include "support/TestSupport.h"

using namespace corvane;
using namespace corvane::test;

namespace {

std::vector<qint64> ownersIn(const QString& file) {
    std::vector<qint64> pids;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return pids;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (const qint64 pid = line.trimmed().toLongLong(); pid > 0)
            pids.push_back(pid);
    return pids;
}

}  // namespace

TEST(LanguageRestart, ComesBackEveryTimeAlsoWhileARunGoes) {
    constexpr int restarts = 10;
    AppHome home;
    const QString cache = home.path() + QStringLiteral("/cache");
    QDir().mkpath(cache);
    const QString owners = home.path() + QStringLiteral("/owners");
    home.setEnv(QStringLiteral("CORVANE_DRIVER_RESTARTS"), QString::number(restarts));
    home.setEnv(QStringLiteral("CORVANE_DRIVER_RESTART_LOG"), owners);
    // Long enough that the run goes on through every round.
    const QString clip = home.path() + QStringLiteral("/Videos/long walk.mp4");
    makeVideo(clip, {.width = 320, .height = 240, .rate = QStringLiteral("25"), .seconds = 20});
    auto first = home.startPressingStart({clip}, cache);

    // Every restart comes back: eleven owners one after the other, the last one running.
    const bool allCame = waitUntil(
        [&] {
            const auto pids = ownersIn(owners);
            return pids.size() == restarts + 1 && isAlive(pids.back()) && home.ownerPid() == pids.back();
        },
        std::chrono::seconds(400));
    const auto pids = ownersIn(owners);
    ASSERT_TRUE(allCame) << pids.size() << " of " << restarts + 1 << " instances came up\n"
                         << home.stdoutText().right(4000).toStdString() << "\nlog:\n"
                         << home.log().right(4000).toStdString();
    EXPECT_EQ(home.stdoutText().count(QStringLiteral("driver: confirming the restart")), restarts);
    // Each ending instance stayed until the next start waited for it.
    EXPECT_EQ(home.stdoutText().count(QStringLiteral("driver: the next start waits for this one")), restarts);
    for (size_t i = 0; i + 1 < pids.size(); ++i)
        EXPECT_TRUE(waitUntil([&] { return !isAlive(pids[i]); })) << "instance " << i << " still runs";

    ::kill(pid_t(pids.back()), SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return !isAlive(pids.back()); }, std::chrono::seconds(30)));
    first->waitForFinished(5000);
    // The clip named on the first command line is one project, not one per restart.
    int projectsOfTheClip = 0;
    for (const VProject& p : home.projects())
        if (QUrl(p.video_url).toLocalFile() == clip && p.state != ProjectState::deleted)
            ++projectsOfTheClip;
    EXPECT_EQ(projectsOfTheClip, 1);
}
