// The runner's frame hand-out and per-frame bookkeeping over frame files on disk.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "RunnerTestSupport.h"
#include "runner/ProjectRunner.h"
#include "runner/RunnerTexts.h"
#include "store/LogMan.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Builds projects out of one-byte files and checks which frame numbers the runner gives out, what
// it counts and when it stops. Each test gets a runner from runnerFor, fakes conversion by
// touching the converted path, and reports results back through the runner's callbacks. The stored
// count and the files in the folder are set separately, so a test can make them disagree. The
// project row must be stored and the source frames written before the runner is asked for work.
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
            // The braces end the transaction before the folder is filled and the runner is made.
            WriteTransaction txn;
            txn.add(p);
        }
        folder_ = cache_.path() + "/" + p.pid;
        QDir().mkpath(folder_);
        files_ = std::make_unique<ProjectFiles>(folder_, frames, false);
        for (qint64 n = 1; n <= frames; ++n)
            touch(files_->framePath(n));
        // The runner gets a bare pointer to host_, so it must not outlive the fixture; the tests
        // hold it in a local variable.
        return std::make_shared<ProjectRunner>(p, std::make_shared<LogMan>("runner-handout"), cache_.path(), folder_,
                                               std::make_shared<RunGroup>(), &host_);
    }
    // Returns void because ASSERT_TRUE needs that; a failed open leaves this helper but does not
    // end the calling test.
    static void touch(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Frames are numbered from 1, so 0 can stand for "no task".
    qint64 nextFrame(ProjectRunner& r) {
        const auto t = r.getNextTask();
        return t ? t->frame : 0;
    }

    QString folder_;
    // Replaced by each runnerFor call, so paths always belong to the latest project.
    std::unique_ptr<ProjectFiles> files_;
    RecordingHost host_;
};

}  // namespace

TEST_F(HandOut, AFreshPassHandsOutEveryFrameOnceInOrder) {
    auto r = runnerFor(250, 0);
    for (qint64 n = 1; n <= 250; ++n)
        ASSERT_EQ(nextFrame(*r), n);
    EXPECT_EQ(nextFrame(*r), 0);
}

TEST_F(HandOut, AResumedPassCountsTheConvertedFilesNotTheStoredCount) {
    // The stored count says 40; the folder holds 1...38, 41 and 42 (a kill lost
    // two counts, a clean-up removed 39 and 40).
    auto r = runnerFor(250, 40);
    for (qint64 n : {41, 42})
        touch(files_->convertedPath(n));
    for (qint64 n = 1; n <= 38; ++n)
        touch(files_->convertedPath(n));
    // Both the stored count and the number of files are 40, yet the next frame is 39: going by the
    // count alone would start at 41 and leave the gap.
    EXPECT_EQ(nextFrame(*r), 39);
    EXPECT_EQ(r->convertedCount(), 40);
    EXPECT_EQ(nextFrame(*r), 40);
    EXPECT_EQ(nextFrame(*r), 43);

    QFile::remove(files_->framePath(44));
    EXPECT_EQ(nextFrame(*r), 0);  // a lost source frame ends the asking worker's pass
}

TEST_F(HandOut, TheValidationPassWalksOnceAndRetriesAMissingFrameABoundedNumberOfTimes) {
    auto r = runnerFor(12, 12);
    for (qint64 n = 1; n <= 12; ++n)
        if (n != 9 && n != 11)
            touch(files_->convertedPath(n));
    // Frame 11 is missing too, but the scan stays on 9 until its attempts are used up.
    for (int attempt = 0; attempt < ProjectRunner::scanAttemptsPerFrame; ++attempt)
        EXPECT_EQ(r->getScanTask()->frame, 9);
    touch(files_->convertedPath(11));  // converted meanwhile: not handed out
    EXPECT_FALSE(r->getScanTask());    // 9 given up: the project fails instead of looping
    // Twelve frames less the abandoned 9.
    EXPECT_EQ(r->convertedCount(), 11);
}

TEST_F(HandOut, AFinishedFrameIsCountedOnceWithItsSizeAndProgress) {
    auto r = runnerFor(250, 99);
    for (qint64 n = 1; n <= 99; ++n)
        touch(files_->convertedPath(n));
    const auto job = r->getNextTask();
    ASSERT_EQ(job->frame, 100);
    touch(files_->convertedPath(100));
    r->onFrameFinished(*job);
    r->onFrameFinished(*job);  // converted again: still one frame
    const VProject p = *db().projectByPid(r->project().pid);
    EXPECT_EQ(p.finish_frames, 100);
    // The single byte touch wrote for frame 100; counting the repeat would give 2.
    EXPECT_EQ(p.cache_size, 1);
    EXPECT_DOUBLE_EQ(p.avg_conv_time, p.used_time / 100);
    // 100 of 250 frames.
    EXPECT_EQ(host_.percent, std::optional<QString>("40.0%"));
    EXPECT_EQ(nextFrame(*r), 101);
}

TEST_F(HandOut, TheFirstFramesFailingAlikeStopTheRunWithTheirReason) {
    struct Case {
        const char* name;
        std::vector<QString> reasons;
        qint64 diskBytes;
        bool stops;
    };
    const QString model = "The AI model couldn't be loaded. bad file";
    // Three equal failures at the start stop the run, one differing reason or an earlier success
    // prevents that, and a single failure with a non-zero disk figure is enough by itself.
    for (const Case& c : {Case{"same reason", {model, model, model}, 0, true},
                          Case{"different reasons", {model, "frame 2 unreadable", model}, 0, false},
                          Case{"a success first", {}, 0, false}, Case{"disk full", {"can't write"}, 5000, true}}) {
        auto r = runnerFor(20, 0);
        // An empty list marks the success-first case: one frame converts, then three fail alike.
        if (c.reasons.empty()) {
            const auto job = r->getNextTask();
            touch(files_->convertedPath(job->frame));
            r->onFrameFinished(*job);
            for (int i = 0; i < 3; ++i)
                r->onFrameFailed(*r->getNextTask(), model, 0);
        }
        for (const QString& reason : c.reasons)
            r->onFrameFailed(*r->getNextTask(), reason, c.diskBytes);
        EXPECT_EQ(r->pendingFailure().has_value(), c.stops) << c.name;
        EXPECT_EQ(r->runningState.load(), c.stops ? ProjectRunState::error : ProjectRunState::normal) << c.name;
        // For a full disk the message must name the cache folder; otherwise the shared reason is
        // passed on unchanged.
        if (c.diskBytes) {
            EXPECT_TRUE(r->pendingFailure()->contains(cache_.path())) << r->pendingFailure()->toStdString();
        } else if (c.stops) {
            EXPECT_EQ(*r->pendingFailure(), model);
        }
    }
}
