#pragma once
// Shared by the quick-cut tests: a player that records seeks, a workspace and
// an alert presenter that record instead of opening anything, and a cache folder.

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TesselKit/foundation/Workspace.h"
#include "TesselKit/services/MacOSKit.h"
#include "quickcut/MediaKit.h"
#include "quickcut/QuickCutPlayer.h"
#include "quickcut/QuickCutViewModel.h"
#include "app/GlobalViewModel.h"
#include "runner/CorvaneKit.h"
#include "runner/RunnerServices.h"
#include "store/AppSettings.h"
#include "store/MDBHelper.h"
#include "store/ModelDBHelper.h"
#include "support/TestSupport.h"
#include "support/RecordingAlerts.h"

namespace corvane::test {

class FakePlayer : public QCPlayerControl {
public:
    double current = 0;
    bool loading = false;
    bool paused = true;
    QList<double> seeks;         // absolute seconds
    QList<double> percentSeeks;  // percent of the media
    QList<double> speedsSet;
    QList<QUrl> opened;

    double currentSecond() const override { return current; }
    bool isLoading() const override { return loading; }
    bool isPaused() const override { return paused; }
    void seekAbsolute(double s) override {
        seeks << s;
        current = s;
    }
    void seekPercent(double p, bool) override { percentSeeks << p; }
    void setSpeed(double s) override { speedsSet << s; }
    void togglePause() override {
        paused = !paused;
        ++toggles;
    }
    int toggles = 0;
    void openFile(const QUrl& url) override { opened << url; }
    void stop() override { ++stops; }
    int stops = 0;
};

class RecordingWorkspace : public tessel::Workspace {
public:
    RecordingWorkspace() { tessel::Workspace::setShared(this); }
    ~RecordingWorkspace() override { tessel::Workspace::setShared(nullptr); }
    bool showItems(const QList<QUrl>& items) override {
        shown << items;
        return showWorks;
    }
    bool showFolder(const QString&) override { return showWorks; }
    bool showWorks = true;  // false: a desktop without a file manager
    bool openUrl(const QUrl& url) override {
        openedUrls << url;
        return true;
    }
    QList<QUrl> shown;
    QList<QUrl> openedUrls;
};

// The application's model over a database in `folder`, as the application has
// it; it also installs the application's key monitor.
inline GlobalViewModel& useApplicationModel(const QTemporaryDir& folder) {
    MDBHelper::shared().useFile(folder.filePath("default.sqlite"));
    CorvaneKit::setPrograms(QStringLiteral(CORVANE_FFMPEG), QStringLiteral(CORVANE_FFPROBE));
    installRunnerServices();
    ModelDBHelper::initAIModels();
    return GlobalViewModel::shared();
}

// A fresh cache folder per test, and a model with a recording player.
class QuickCutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cache_.isValid());
        AppSettings::cacheFolder().set(QUrl::fromLocalFile(cache_.path()));
        MediaKit::setPrograms(QStringLiteral(CORVANE_FFMPEG), QStringLiteral(CORVANE_FFPROBE));
        model = std::make_unique<QuickCutViewModel>();
        auto p = std::make_unique<FakePlayer>();
        player = p.get();
        model->setPlayerControl(std::move(p));
    }
    QString cachePath(const QString& name = {}) const { return name.isEmpty() ? cache_.path() : cache_.filePath(name); }

    QTemporaryDir cache_;
    std::unique_ptr<QuickCutViewModel> model;
    FakePlayer* player = nullptr;
    RecordingAlerts alerts;
    RecordingWorkspace workspace;
};

}  // namespace corvane::test
