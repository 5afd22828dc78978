// The program's end, driven from outside: Ctrl+Q and a quit signal run the
// ordinary quit (log and settings written, jobs ended) at once, whatever the
// queue does, and a kill takes the jobs with it.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>

#include "AppProcess.h"
#include "support/TestSupport.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Starts the program with a file whose cover job runs until it is ended.
std::unique_ptr<QProcess> startWithRunningJob(const AppHome& home, std::vector<qint64>* children) {
    const QString clip = home.video(QStringLiteral("cover me.mp4"));
    auto app = home.start({clip}, true);
    // A failed EXPECT doesn't leave this function, so callers check themselves that the list isn't
    // empty.
    EXPECT_TRUE(waitUntil([&] { return !home.childPids().empty(); })) << "a cover job started";
    *children = home.childPids();
    // Checked before the program is ended: a job already gone by now would make the later
    // allEnded() prove nothing.
    for (qint64 pid : *children)
        EXPECT_TRUE(isAlive(pid));
    return app;
}

// True for an empty list too, so a test that means to prove jobs were ended has to make sure first
// that there were some.
bool allEnded(const std::vector<qint64>& pids) {
    return std::none_of(pids.begin(), pids.end(), [](qint64 pid) { return isAlive(pid); });
}

// The frames extracted so far into the project folders of `cache`.
int extractedFrames(const QString& cache) {
    int n = 0;
    // Searches the subfolders as well, as the frames lie in a folder per project; a cache without
    // frames gives 0.
    QDirIterator it(cache, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

}  // namespace

TEST(Ending, SigtermDuringExtractionEndsFfmpegAndKeepsTheProjectResumable) {
    AppHome home;
    const QString cache = home.path() + QStringLiteral("/cache");
    QDir().mkpath(cache);
    // 30 seconds at the 8 frames a second of video() make 240 frames. Read at the media's own
    // pace, they leave ample time to send the signal midway.
    const QString clip = home.video(QStringLiteral("long walk.mp4"), 30.0);
    auto app = home.startPressingStart({clip}, cache);
    // Eight frames are about one second of the clip: extraction is surely under way and far from
    // its end.
    ASSERT_TRUE(waitUntil([&] { return extractedFrames(cache) >= 8; }, std::chrono::seconds(90)))
        << home.stdoutText().right(3000).toStdString();
    const std::vector<qint64> children = home.childPids();
    ASSERT_FALSE(children.empty());

    ::kill(pid_t(app->processId()), SIGTERM);
    ASSERT_TRUE(app->waitForFinished(scaled(30000)));
    // A process that dies of the signal itself is reported as CrashExit, so this shows that the
    // program caught it and quit.
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0);
    EXPECT_TRUE(allEnded(children)) << "ffmpeg ended with the program";
    // Counted once the program has ended and again at the end of the test; an ffmpeg left behind
    // would have added frames in between.
    const int atExit = extractedFrames(cache);
    EXPECT_LT(atExit, 240) << "the extraction stopped with the program";
    EXPECT_TRUE(home.log().contains(QStringLiteral("applicationWillTerminate")));

    const auto projects = home.projects();
    ASSERT_EQ(projects.size(), 1u);
    const ProjectState s = projects.front().state;
    EXPECT_TRUE(s == ProjectState::extract || s == ProjectState::pause || s == ProjectState::running)
        << "resumable, not failed: " << int(rawValue(s));
    EXPECT_EQ(extractedFrames(cache), atExit) << "nothing wrote frames after the end";
}

TEST(Ending, CtrlQDuringARunOrItsStopEndsTheProgramAtOnce) {
    for (const char* quit : {"running", "stopping"}) {
        SCOPED_TRACE(quit);
        // A new home for each case keeps the log, output and database of the first out of the
        // second.
        AppHome home;
        const QString cache = home.path() + QStringLiteral("/cache");
        QDir().mkpath(cache);
        const QString clip = home.video(QStringLiteral("evening swim.mp4"), 4.0);
        auto app = home.startPressingStart({clip}, cache, QString::fromLatin1(quit));
        // Waiting for the driver's line first makes the shorter limit below count from the key
        // press, without start-up and extraction.
        ASSERT_TRUE(waitUntil([&] { return home.stdoutText().contains(QStringLiteral("driver: pressing Ctrl+Q")); },
                              std::chrono::seconds(120)))
            << home.stdoutText().right(3000).toStdString();
        // The queue is not waited for: the program ends with the key.
        ASSERT_TRUE(app->waitForFinished(scaled(15000))) << home.stdoutText().right(3000).toStdString();
        EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app->exitCode(), 0);
        EXPECT_TRUE(allEnded(home.childPids())) << "no job outlives the program";
        EXPECT_TRUE(home.log().contains(QStringLiteral("applicationWillTerminate")));
        const auto projects = home.projects();
        ASSERT_EQ(projects.size(), 1u);
        const ProjectState s = projects.front().state;
        // The extract state isn't accepted here, unlike after the SIGTERM above: the key is
        // pressed once frames convert.
        EXPECT_TRUE(s == ProjectState::running || s == ProjectState::pause)
            << "resumable, not failed: " << int(rawValue(s));
    }
}

TEST(Ending, CtrlQAsARunFinishesLeavesOnlyItsOutput) {
    // The quit comes while the finished run removes its frames: the program
    // ends once they are gone, not halfway through them.
    AppHome home;
    const QString cache = home.path() + QStringLiteral("/cache");
    QDir().mkpath(cache);
    // 12 seconds make 96 frames, so there is a fair number to remove when the key comes.
    const QString clip = home.video(QStringLiteral("harbour lights.mp4"), 12.0);
    auto app = home.startPressingStart({clip}, cache, QStringLiteral("finished"));
    ASSERT_TRUE(waitUntil([&] { return home.stdoutText().contains(QStringLiteral("driver: pressing Ctrl+Q")); },
                          std::chrono::seconds(300)))
        << home.stdoutText().right(3000).toStdString();
    ASSERT_TRUE(app->waitForFinished(scaled(30000))) << home.stdoutText().right(3000).toStdString();
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0);
    const auto projects = home.projects();
    ASSERT_EQ(projects.size(), 1u);
    const VProject& p = projects.front();
    ASSERT_EQ(p.state, ProjectState::finish);
    // The project's pid is the name of its folder in the cache, not a process id.
    const QDir folder(cache + QLatin1Char('/') + p.pid);
    // Hidden files are listed too, so a leftover under a dotted name fails the test, as does a
    // missing output file.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(p.out_file).fileName()});
}

TEST(Ending, QuitSignalsRunTheOrdinaryQuit) {
    // Each of these signals ends a process by default, so a normal exit needs a handler for each.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        AppHome home;
        std::vector<qint64> children;
        auto app = startWithRunningJob(home, &children);
        ASSERT_FALSE(children.empty());
        ::kill(pid_t(app->processId()), sig);
        ASSERT_TRUE(app->waitForFinished(scaled(30000)));
        EXPECT_EQ(app->exitStatus(), QProcess::NormalExit) << "the signal did not end the program by itself";
        EXPECT_EQ(app->exitCode(), 0);
        EXPECT_TRUE(allEnded(children)) << "no job outlives the program";
        const QString log = home.log();
        // The log names the signal by its number, "Signal 15: quitting" for SIGTERM.
        EXPECT_TRUE(log.contains(QStringLiteral("Signal %1: quitting").arg(sig)));
        EXPECT_TRUE(log.contains(QStringLiteral("applicationWillTerminate")));
        EXPECT_TRUE(log.contains(QStringLiteral("child processes")));
        QFile ini(home.settingsFile());
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        // QSettings writes the space in a key as %20 in an INI file.
        EXPECT_TRUE(ini.readAll().contains("Main%20Window")) << "the window's frame was saved";
    }
}

// SIGKILL can't be caught, so no quit code of the program runs here and the jobs must end without
// its help.
TEST(Ending, AKilledProgramTakesItsJobsWithIt) {
    AppHome home;
    std::vector<qint64> children;
    auto app = startWithRunningJob(home, &children);
    ASSERT_FALSE(children.empty());
    ::kill(pid_t(app->processId()), SIGKILL);
    ASSERT_TRUE(app->waitForFinished(scaled(10000)));
    // Polled, because waitForFinished() covers the program alone and its jobs may end a moment
    // later.
    EXPECT_TRUE(waitUntil([&] { return allEnded(children); }));
}
