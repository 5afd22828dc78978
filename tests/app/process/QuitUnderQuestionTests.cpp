// The program's end while the queue asks about a large run: the question is
// modal inside the queue's hand-over to the window, and Ctrl+Q typed into it or
// a quit signal from outside still runs the ordinary quit at once.
#include <QDir>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>

#include "AppProcess.h"
#include "support/TestSupport.h"

using namespace corvane;
using namespace corvane::test;

TEST(QuitUnderQuestion, CtrlQOrSigtermWhileTheQueueAsksEndsTheProgram) {
    for (const char* how : {"ctrlq", "sigterm"}) {
        SCOPED_TRACE(how);
        AppHome home;
        const QString cache = home.path() + QStringLiteral("/cache");
        QDir().mkpath(cache);
        const QString clip = home.video(QStringLiteral("morning run.mp4"), 4.0);
        // Above 4K: dropped on the running queue, it is asked about as the queue reaches it.
        const QString wide = home.path() + QStringLiteral("/Videos/wide view.mp4");
        makeVideo(wide, {.width = 4096, .height = 2304, .rate = QStringLiteral("8"), .seconds = 0.5});
        home.setEnv(QStringLiteral("CORVANE_DRIVER_DROP_LATER"), wide);
        if (QLatin1String(how) == QLatin1String("ctrlq"))
            home.setEnv(QStringLiteral("CORVANE_DRIVER_ANSWER"), QStringLiteral("ctrlq"));
        auto app = home.startPressingStart({clip}, cache);
        ASSERT_TRUE(waitUntil([&] { return home.stdoutText().contains(QStringLiteral("driver: question up: ")); },
                              std::chrono::seconds(300)))
            << home.stdoutText().right(3000).toStdString();
        EXPECT_TRUE(home.stdoutText().contains(QStringLiteral("4096"))) << "the large run's question";
        if (QLatin1String(how) == QLatin1String("sigterm"))
            ::kill(pid_t(app->processId()), SIGTERM);
        ASSERT_TRUE(app->waitForFinished(scaled(15000))) << home.stdoutText().right(3000).toStdString();
        EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app->exitCode(), 0);
        EXPECT_TRUE(waitUntil([&] {
            const std::vector<qint64> pids = home.childPids();
            return std::none_of(pids.begin(), pids.end(), [](qint64 pid) { return isAlive(pid); });
        })) << "no job outlives the program";
        EXPECT_TRUE(home.log().contains(QStringLiteral("applicationWillTerminate")));
        QFile ini(home.settingsFile());
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_TRUE(ini.readAll().contains("Main%20Window")) << "the window's frame was saved";
        const auto projects = home.projects();
        ASSERT_EQ(projects.size(), 2u);
        for (const VProject& p : projects)
            EXPECT_TRUE(p.state == ProjectState::finish || p.state == ProjectState::created)
                << p.displayName().toStdString() << " " << int(rawValue(p.state));
    }
}
