// The toolbar's Stop while the real queue converts frames with a model whose
// passes take minutes: the run stops within seconds, the window is answerable
// again and the project waits to be resumed.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "TesselKit/ui/HUDManager.h"
#include "app/AppDelegate.h"
#include "app/GlobalViewModel.h"
#include "app/MainWin.h"
#include "runner/AIKit.h"
#include "runner/OnnxModel.h"
#include "store/AppSettings.h"
#include "store/Database.h"
#include "store/MDBHelper.h"
#include "store/RModel.h"
#include "support/TestSupport.h"
#include "texts/AppText.h"

using namespace corvane;
using namespace corvane::test;

namespace {

QToolButton* startStopButton() {
    MainWin* win = launchedDelegate()->window();
    auto* toolbar = win->findChild<QToolBar*>(QStringLiteral("mainToolbar"));
    return toolbar
               ? qobject_cast<QToolButton*>(toolbar->widgetForAction(win->toolbarAction(QStringLiteral("startStop"))))
               : nullptr;
}

}  // namespace

TEST(StopButton, EndsTheRunOfASlowModelWithinSeconds) {
    ensureLaunched();
    clearProjects();
    QTemporaryDir cache;
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(cache.path()));
    AppSettings::runnerThreads().set(1);
    AppSettings::runnerMemoryMB().set(3000);

    // A downloaded model whose every pass takes minutes.
    const QString models = AIKit::modelsFolderPath();
    QDir().mkpath(models);
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_TEST_MODELS "/TestSlow.onnx"), models + "/AppSlow.onnx"));
    ASSERT_EQ(AIKit::compileModel(QStringLiteral("AppSlow")), QString());
    RModel slow(QStringLiteral("AppSlow"), ModelState::downloaded, QStringLiteral("AppSlow.onnx"),
                QStringLiteral("1 MB"), ModelProcessType::freeInOut, 512);
    Database& db = MDBHelper::shared().database();
    {
        WriteTransaction txn(db);
        txn.add(slow);
    }
    QTemporaryDir media;
    const QString video = media.filePath(QStringLiteral("slow-source.mp4"));
    makeVideo(video, {.width = 960, .height = 720, .rate = QStringLiteral("25"), .seconds = 1.0});
    VProject p = addProject(ProjectState::created, QStringLiteral("slow"));
    {
        WriteTransaction txn(db);
        auto live = db.thaw(p);
        live->video_url = QUrl::fromLocalFile(video).toString();
        live->aiModel = *db.modelByKey(QStringLiteral("AppSlow"));
        txn.update(*live);
    }
    GlobalViewModel& model = GlobalViewModel::shared();
    model.reloadProjects();

    MainWin* win = launchedDelegate()->window();
    win->show();
    win->activateWindow();
    QToolButton* button = startStopButton();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    const QString folder = models + QStringLiteral("/AppSlow.onnxc");
    ASSERT_TRUE(waitUntil(
        [&] {
            auto loaded = OnnxModel::loaded(folder);
            return loaded && loaded->passesUnderWay() > 0;
        },
        std::chrono::seconds(120)));

    QTest::mouseClick(button, Qt::LeftButton);  // now the Stop button
    // One pass alone takes far longer than this.
    EXPECT_TRUE(
        waitUntil([&] { return !model.isGlobalRunning() && !model.hasBatchThread(); }, std::chrono::seconds(20)))
        << "the window stays greyed while the passes go on";
    // The stopping notice goes as the run's end reaches the window (a posted hide).
    EXPECT_TRUE(waitUntil([&] { return !model.hudManager()->isPresented(); }, std::chrono::seconds(5)))
        << "the stopping notice stays";
    EXPECT_EQ(stateOf(p), ProjectState::pause);
    EXPECT_EQ(button->text(), AppText::textStart());
    AppSettings::runnerMemoryMB().reset();
    AppSettings::cacheFolder().set(std::nullopt);
}
