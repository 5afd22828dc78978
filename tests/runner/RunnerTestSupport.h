#pragma once
// A project store, a cache folder and a recording shell for the runner's
// end-to-end tests: projects are made from generated videos and run through the
// real queue thread, ffmpeg and OpenCV.

#include <QDate>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

#include "ModelTestSupport.h"
#include "runner/GlobalRunnerThread.h"
#include "runner/OnnxModel.h"
#include "runner/RunnerHost.h"
#include "runner/RunnerServices.h"
#include "store/AppSettings.h"
#include "store/Database.h"
#include "store/MDBHelper.h"
#include "store/ProjectDBHelper.h"
#include "support/TestSupport.h"

namespace corvane::test {

class RecordingHost : public RunnerHost {
public:
    void setGlobalRunning(bool running) override { globalRunning = running; }
    void setCurrentProjectCompletePercent(const std::optional<QString>& p) override { percent = p; }
    void projectFinishedInRun() override { ++finishedInRun; }
    void runFinished() override {
        finished = true;
        globalRunning = false;
    }
    void showAlertAsync(const QString& text) override { alerts << text; }
    void sendNotification(const QString& title, const QString& body) override { notifications << title + ": " + body; }
    void track(const QString& event, const QVariantMap& props) override {
        events << event + "/" + props.value("MAIModel").toString();
    }
    void beginActivity(const QString&) override { ++activities; }
    void endActivity() override { --activities; }

    bool globalRunning = false;
    bool finished = false;
    std::optional<QString> percent;
    int finishedInRun = 0;
    int activities = 0;
    QStringList alerts, notifications, events;
};

inline Database& db() { return MDBHelper::shared().database(); }

inline QString newPid() {
    QString pid = QDate::currentDate().toString("yyyyMMdd") + "-";
    for (int i = 0; i < 10; ++i)
        pid += QChar("abcdefghijklmnopqrstuvwxyz0123456789"[QRandomGenerator::global()->bounded(36)]);
    return pid;
}

// A model record (downloaded) whose compiled files come from a test model.
inline RModel ensureModel(const QString& key, const QString& source, ModelProcessType type, double fixedWidth = 512) {
    EXPECT_EQ(installModel(source, key), "");
    if (auto m = db().modelByKey(key))
        return *m;
    RModel model(key, ModelState::downloaded, key + ".onnx", "1 MB", type, fixedWidth);
    WriteTransaction txn;
    txn.add(model);
    return model;
}

struct ProjectOptions {
    ImageQuality quality = ImageQuality::normal;
    OutputFileType type = OutputFileType::mp4;
    qint64 scale = 1;
};

inline VProject addProject(const QString& video, const RModel& model, const ProjectOptions& o = {}) {
    VProject p = ProjectDBHelper::createProject(newPid(), QUrl::fromLocalFile(video));
    WriteTransaction txn;
    auto live = txn.db().thaw(p);
    live->aiModel = model;
    live->ui_quality = o.quality;
    live->output_filetype = o.type;
    live->ui_scale = o.scale;
    ProjectDBHelper::refreshQualityText(*live);
    txn.update(*live);
    return *live;
}

inline VProject reload(const VProject& p) { return db().thaw(p).value_or(VProject{}); }

class RunnerFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { installRunnerServices(); }

    void SetUp() override {
        ASSERT_TRUE(cache_.isValid());
        AppSettings::cacheFolder().set(QUrl::fromLocalFile(cache_.path()));
        AppSettings::runnerThreads().set(2);
        // Every test starts with an empty queue.
        WriteTransaction txn;
        std::vector<VProject> marked;
        ProjectDBHelper::markAllAsDeleted(txn, marked);
    }

    void TearDown() override {
        if (thread_ && thread_->isRunning()) {
            bool stopped = false;
            thread_->stopTask([&] { stopped = true; });
            waitUntil([&] { return stopped; }, std::chrono::seconds(120));
        }
        thread_.reset();
        // A pass a stop left goes on in the engine: it ends within the test,
        // so that no later test shares its cores and the program's end does
        // not take the engine from under it.
        EXPECT_TRUE(waitUntil([] { return OnnxModel::abandonedPasses() == 0; }, std::chrono::seconds(600)));
    }

    // Starts a queue run; `host` must outlive it.
    void startQueue(RecordingHost& host) {
        thread_ = std::make_unique<GlobalRunnerThread>(&host);
        thread_->start();
    }

    // Runs the queue until it ends by itself.
    bool runQueue(RecordingHost& host, std::chrono::seconds timeout = std::chrono::seconds(240)) {
        startQueue(host);
        const bool ended = waitUntil([&] { return host.finished; }, timeout);
        thread_->wait();
        // The writes the run queued for the main thread before it ended.
        return waitForPostedWork() && ended;
    }

    QString folderOf(const VProject& p) const { return cache_.path() + "/" + p.pid; }
    QString mediaPath(const QString& name) const { return media_.filePath(name); }

    QTemporaryDir cache_;
    QTemporaryDir media_;
    std::unique_ptr<GlobalRunnerThread> thread_;
};

}  // namespace corvane::test
