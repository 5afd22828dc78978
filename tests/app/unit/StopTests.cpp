// The toolbar's Stop while the real queue converts frames with a model whose
// passes take minutes: the run stops within seconds, the window is answerable
// again and the project waits to be resumed.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "TesselKit/ui/HUDManager.h"
#include "app/AppDelegate.h"
#include "app/GlobalViewModel.h"
#include "app/ContentView.h"
#include "app/MainWin.h"
#include "runner/AIKit.h"
#include "runner/OnnxModel.h"
#include "store/AppSettings.h"
#include "store/Database.h"
#include "store/MDBHelper.h"
#include "store/ProjectDBHelper.h"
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

// A downloaded model made of a test model, installed once for the program.
RModel installTestModel(const QString& key, const QString& file) {
    Database& db = MDBHelper::shared().database();
    if (auto m = db.modelByKey(key))
        return *m;
    const QString models = AIKit::modelsFolderPath();
    QDir().mkpath(models);
    EXPECT_TRUE(QFile::copy(QStringLiteral(CORVANE_TEST_MODELS "/") + file, models + "/" + key + ".onnx"));
    EXPECT_EQ(AIKit::compileModel(key), QString());
    RModel m(key, ModelState::downloaded, key + QStringLiteral(".onnx"), QStringLiteral("1 MB"),
             ModelProcessType::freeInOut, 512);
    WriteTransaction txn(db);
    txn.add(m);
    return m;
}

// A created project of the clip, to be converted by the model.
VProject addClipProject(const QString& name, const QString& video, const RModel& model) {
    Database& db = MDBHelper::shared().database();
    VProject p = addProject(ProjectState::created, name);
    WriteTransaction txn(db);
    auto live = db.thaw(p);
    live->video_url = QUrl::fromLocalFile(video).toString();
    live->aiModel = model;
    txn.update(*live);
    return p;
}

// The window shown and its Start pressed, as a user does; the button, now Stop.
QToolButton* pressStart() {
    GlobalViewModel::shared().reloadProjects();
    MainWin* win = launchedDelegate()->window();
    win->show();
    win->activateWindow();
    QToolButton* button = startStopButton();
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
    return button;
}

// Drops the file on the window as a file manager does.
void dropOnWindow(const QString& file) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    QWidget* target = launchedDelegate()->window()->contentView();
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

std::optional<VProject> projectNamed(const QString& name) {
    for (const VProject& p : ProjectDBHelper::allProjects())
        if (p.displayName() == name)
            return p;
    return std::nullopt;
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
    const RModel slow = installTestModel(QStringLiteral("AppSlow"), QStringLiteral("TestSlow.onnx"));
    QTemporaryDir media;
    const QString video = media.filePath(QStringLiteral("slow-source.mp4"));
    makeVideo(video, {.width = 960, .height = 720, .rate = QStringLiteral("25"), .seconds = 1.0});
    const VProject p = addClipProject(QStringLiteral("slow"), video, slow);
    GlobalViewModel& model = GlobalViewModel::shared();
    QToolButton* button = pressStart();
    ASSERT_NE(button, nullptr);
    const QString folder = AIKit::modelsFolderPath() + QStringLiteral("/AppSlow.onnxc");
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

// Projects dropped on the window while the queue runs are asked about as the
// queue reaches them, like those there at Start: the one above 4K gets the
// question, Cancel leaves it out of the run, and the queue goes on to the next.
TEST(LargeRunQuestion, IsAskedWhenTheQueueReachesAProjectDroppedOnIt) {
    ensureLaunched();
    clearProjects();
    QTemporaryDir cache;
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(cache.path()));
    AppSettings::runnerThreads().set(1);
    const RModel slow = installTestModel(QStringLiteral("QueueSlow"), QStringLiteral("TestSlow.onnx"));
    installTestModel(QStringLiteral("QueueIdentity"), QStringLiteral("TestIdentity.onnx"));
    AppSettings::newprojModelKey().set(QStringLiteral("QueueIdentity"));

    // The running project: seconds a frame, long enough for the drops.
    QTemporaryDir media;
    const QString first = media.filePath(QStringLiteral("first.mp4"));
    makeVideo(first, {.width = 160, .height = 120, .rate = QStringLiteral("10"), .seconds = 1.0});
    const QString small = media.filePath(QStringLiteral("small.mp4"));
    makeVideo(small, {.width = 320, .height = 240, .rate = QStringLiteral("10"), .seconds = 0.5});
    const QString wide = media.filePath(QStringLiteral("wide.mp4"));
    makeVideo(wide, {.width = 4096, .height = 2304, .rate = QStringLiteral("10"), .seconds = 0.2});
    const VProject running = addClipProject(QStringLiteral("first"), first, slow);
    GlobalViewModel& model = GlobalViewModel::shared();
    QToolButton* button = pressStart();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(waitUntil([&] { return stateOf(running) == ProjectState::running; }, std::chrono::seconds(60)));

    // The newest project runs first: the small one is dropped before the wide one.
    dropOnWindow(small);
    ASSERT_TRUE(waitUntil([&] { return projectNamed(QStringLiteral("small.mp4")).has_value(); }));
    dropOnWindow(wide);
    ASSERT_TRUE(waitUntil([&] { return projectNamed(QStringLiteral("wide.mp4")).has_value(); }));
    ASSERT_EQ(stateOf(running), ProjectState::running) << "the drops came after the run";

    // The question runs modally inside the queue's hand-over, so a timer
    // answers it, with a click on its Cancel.
    QString asked;
    ProjectState firstWhenAsked = ProjectState::created;
    ProjectState smallWhenAsked = ProjectState::finish;
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        answer.stop();
        asked = box->text();
        firstWhenAsked = stateOf(running);
        smallWhenAsked = stateOf(*projectNamed(QStringLiteral("small.mp4")));
        for (QAbstractButton* b : box->buttons())
            if (b->text() == AppText::textCancel())
                QTest::mouseClick(b, Qt::LeftButton);
    });
    answer.start();
    ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); }, std::chrono::seconds(300)))
        << "no question for the project dropped on the running queue";
    const VProject big = *projectNamed(QStringLiteral("wide.mp4"));
    EXPECT_EQ(asked, AppText::get("textLargeRunMakes").arg(big.displayName()).arg(4096).arg(2304));
    EXPECT_EQ(firstWhenAsked, ProjectState::finish) << "asked as the queue reaches it";
    EXPECT_EQ(smallWhenAsked, ProjectState::created);
    EXPECT_TRUE(
        waitUntil([&] { return !model.isGlobalRunning() && !model.hasBatchThread(); }, std::chrono::seconds(120)));
    EXPECT_EQ(stateOf(big), ProjectState::stop) << "left out of the run, waiting to be resumed";
    EXPECT_EQ(stateOf(*projectNamed(QStringLiteral("small.mp4"))), ProjectState::finish) << "the queue went on";
    AppSettings::newprojModelKey().reset();
    AppSettings::cacheFolder().set(std::nullopt);
}
