// The runner's frame hand-out and per-frame bookkeeping over frame files on disk.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "RunnerTestSupport.h"
#include "runner/ProjectRunner.h"
#include "store/LogMan.h"

using namespace corvane;
using namespace corvane::test;

namespace {

class HandOut : public RunnerFixture {
protected:
    // A stored project of `frames` extracted frames, `finished` of them counted.
    std::shared_ptr<ProjectRunner> runnerFor(qint64 frames, qint64 finished) {
        VProject p;
        p.pid = newPid();
        p.total_frames = frames;
        p.real_frames = frames;
        p.finish_frames = finished;
        p.state = ProjectState::running;
        {
            WriteTransaction txn;
            txn.add(p);
        }
        folder_ = cache_.path() + "/" + p.pid;
        QDir().mkpath(folder_);
        files_ = std::make_unique<ProjectFiles>(folder_, frames, false);
        for (qint64 n = 1; n <= frames; ++n)
            touch(files_->framePath(n));
        return std::make_shared<ProjectRunner>(p, std::make_shared<LogMan>("runner-handout"), cache_.path(), folder_,
                                               std::make_shared<RunGroup>(), &host_);
    }
    static void touch(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    qint64 nextFrame(ProjectRunner& r) {
        const auto t = r.getNextTask();
        return t ? t->frame : 0;
    }

    QString folder_;
    std::unique_ptr<ProjectFiles> files_;
    RecordingHost host_;
};

}  // namespace

TEST_F(HandOut, AFreshPassTakesTheDatabaseThenTheLoop) {
    auto r = runnerFor(250, 0);
    EXPECT_EQ(nextFrame(*r), 1);
    EXPECT_EQ(nextFrame(*r), 2);
    EXPECT_EQ(nextFrame(*r), 3);
    for (int i = 4; i <= 250; ++i)
        nextFrame(*r);
    EXPECT_EQ(nextFrame(*r), 0);
}

TEST_F(HandOut, AResumedPassSkipsConvertedFrames) {
    auto r = runnerFor(250, 40);
    touch(files_->convertedPath(41));
    touch(files_->convertedPath(42));
    EXPECT_EQ(nextFrame(*r), 43);
    EXPECT_EQ(nextFrame(*r), 44);

    QFile::remove(files_->framePath(17));
    EXPECT_FALSE(r->getNewTaskByIdx(17));
}

TEST_F(HandOut, TheValidationPassTakesMissingFramesABoundedNumberOfTimes) {
    auto r = runnerFor(12, 12);
    for (qint64 n = 1; n <= 12; ++n)
        if (n != 9)
            touch(files_->convertedPath(n));
    for (int attempt = 0; attempt < ProjectRunner::scanAttemptsPerFrame; ++attempt)
        EXPECT_EQ(r->getScanTask(1)->frame, 9);
    EXPECT_FALSE(r->getScanTask(1));   // given up: the project fails instead of looping
    touch(files_->convertedPath(9));
    EXPECT_FALSE(r->getScanTask(1));
}

TEST_F(HandOut, AFinishedFrameIsCountedWithItsSizeAndProgress) {
    auto r = runnerFor(250, 99);
    const auto job = r->getNextTask();
    ASSERT_EQ(job->frame, 100);
    touch(files_->convertedPath(100));
    r->onFrameFinished(*job);
    const VProject p = *db().projectByPid(r->project().pid);
    EXPECT_EQ(p.finish_frames, 100);
    EXPECT_EQ(p.cache_size, 1);
    EXPECT_DOUBLE_EQ(p.avg_conv_time, p.used_time / 100);
    EXPECT_EQ(host_.percent, std::optional<QString>("40.0%"));
    EXPECT_EQ(nextFrame(*r), 101);   // the finished job left the list: the database rule again
}
