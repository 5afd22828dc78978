// The start-up order, its log lines and settings, the demo media and projects,
// and the analytics the launch sends.
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/TesselApp.h"
#include "app/AppDelegate.h"
#include "app/CorvaneApplication.h"
#include "app/GlobalViewModel.h"
#include "app/MTrack.h"
#include "app/MainWin.h"
#include "store/ProjectDBHelper.h"
#include "app/ProjectKit.h"
#include "store/AppSettings.h"
#include "store/LogMan.h"
#include "store/MDBHelper.h"
#include "support/TestSupport.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// The launch happens once, before any test, on a first start.
class Launch : public ::testing::Environment {
public:
    void SetUp() override { ensureLaunched(); }
};
// Registered during static initialisation, so the environment is already known when the test run
// begins; SetUp, and with it the launch, waits until then. GoogleTest takes ownership of the
// object, which must not be deleted here.
const auto* launchEnv = ::testing::AddGlobalTestEnvironment(new Launch);

// The flush comes before the read so that log lines still pending are in the file when its text is
// taken.
QString globalLog() {
    LogMan::shared().flush();
    return fileText(tessel::TesselApp::logsFolder() + QStringLiteral("/app.log"));
}

}  // namespace

// The build sets the number (the source tree's commit count unless configured):
// the application shows exactly that one, and a clone's count is never the 0
// of a missing one.
TEST(Startup, TheBuildNumberComesFromTheBuild) {
    const QString text = corvane::CorvaneApplication::bundleInfo().value(QStringLiteral("CFBundleVersion")).toString();
    EXPECT_EQ(text, QStringLiteral(CORVANE_EXPECTED_BUILD_NUMBER));
    // Compared twice, as text and as a parsed number, so a number that is displayed correctly but
    // parsed wrongly still fails.
    EXPECT_EQ(tessel::TesselApp::parseBuildNumber(text), QStringLiteral(CORVANE_EXPECTED_BUILD_NUMBER).toInt());
    EXPECT_GT(tessel::TesselApp::parseBuildNumber(text), 0) << text.toStdString();
}

TEST(Startup, LogsInOrderAndSetsTheFirstStart) {
    const QString log = globalLog();
    const QStringList order{QStringLiteral("V") + tessel::TesselApp::appVersion() + QStringLiteral(" Started"),
                            QStringLiteral("db warmup"), QStringLiteral("Init on startup task finished")};
    // Starting at -1 lets the first line sit at offset 0. Each search begins at the top of the log
    // and finds the first occurrence, so offsets such as 0, 95 and 210 pass while 95 followed by
    // 40 fails. A line that is absent gives -1 and ends the test.
    qsizetype at = -1;
    for (const QString& line : order) {
        const qsizetype next = log.indexOf(line);
        ASSERT_GE(next, 0) << line.toStdString();
        EXPECT_GT(next, at) << line.toStdString();
        at = next;
    }
    EXPECT_FALSE(AppSettings::firstTimeStart().get());
    EXPECT_EQ(tessel::TesselApp::launchCount(), 1);
    EXPECT_NE(launchedDelegate()->window(), nullptr);
    EXPECT_EQ(GlobalViewModel::shared().mainWindow(), static_cast<QWidget*>(launchedDelegate()->window()));
}

TEST(Startup, LaterStartsLeaveTheThemeAndRecopyOnlyMissingAssets) {
    for (const auto& a : AppDelegate::bundleAssets())
        EXPECT_TRUE(QFileInfo::exists(tessel::TesselApp::assetFileURL(a.name, a.ext))) << a.name.toStdString();
    const QString mask = tessel::TesselApp::assetFileURL(QStringLiteral("maskBG"), QStringLiteral("webp"));
    const QString water = tessel::TesselApp::assetFileURL(QStringLiteral("water_mark"), QStringLiteral("png"));
    ASSERT_TRUE(QFile::remove(mask));
    // An existing copy is never overwritten.
    {
        // The inner scope closes the file, so its ten bytes are on disk before the second delegate
        // is built. The size check of 10 below then proves that this content survived.
        QFile f(water);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("user's own");
    }
    // Set before the second delegate exists, so the last check shows that constructing it left a
    // stored choice alone.
    tessel::KitKeys::colorSchemeLight().set(false);
    AppDelegate second;
    EXPECT_TRUE(QFileInfo::exists(mask));
    EXPECT_EQ(QFileInfo(water).size(), 10);
    EXPECT_FALSE(tessel::KitKeys::colorSchemeLight().get());
}

TEST(Startup, PlayerDefaultsAreFallbacksOnly) {
    // Registered, not stored: the user's value wins.
    EXPECT_FALSE(tessel::Defaults::shared().contains(QStringLiteral("videoThreads")));
    // A valid value for a key that the store does not contain can only come from the registered
    // fallback.
    EXPECT_TRUE(tessel::Defaults::shared().value(QStringLiteral("videoThreads")).isValid());
}

TEST(DemoProjects, FirstLaunchMadeTheSixDemosWithTheirModels) {
    const auto& made = projectsAfterLaunch();
    ASSERT_EQ(made.size(), 6u);
    // Newest first in queue order; the last one made is the Resr demo.
    struct Expect {
        QString video;
        QString model;
        qint64 scale;
    };
    const std::vector<Expect> table{
        {QStringLiteral("Demo-AnimeStyle"), QStringLiteral("animegan"), 1},
        {QStringLiteral("Demo-RemoveBg"), QStringLiteral("u2net"), 1},
        {QStringLiteral("Demo-Sketch-1280x720"), QStringLiteral("pen1"), 1},
        {QStringLiteral("Demo-Colorizer-426x240"), QStringLiteral("colorizerA"), 1},
        {QStringLiteral("Demo-Anime-854x480"), QStringLiteral("ResrAni"), 4},
        {QStringLiteral("Demo-Movie-600x600"), QStringLiteral("Resr"), 4},
    };
    // Rows are looked up by name, so the order of the list is not checked. Six projects in total
    // and six distinct names found mean there are no extras.
    for (const Expect& e : table) {
        auto it = std::find_if(made.begin(), made.end(),
                               [&](const VProject& p) { return p.displayName() == e.video + QStringLiteral(".mp4"); });
        // This has to be an ASSERT, as the lines below dereference the iterator; the same goes for
        // the optional model and background.
        ASSERT_NE(it, made.end()) << e.video.toStdString();
        EXPECT_TRUE(it->demo);
        ASSERT_TRUE(it->aiModel);
        EXPECT_EQ(it->aiModel->modelKey, e.model);
        EXPECT_EQ(it->ui_scale, e.scale);
        // Only the background removal demo carries a replacement picture, kept as a file URL and
        // not as a plain path.
        if (e.model == QLatin1String("u2net")) {
            ASSERT_TRUE(it->bg_replace);
            EXPECT_TRUE(it->bg_replace->startsWith(QLatin1String("file:///")));
            EXPECT_FLOAT_EQ(it->bg_blur_radius, 15.0f);
        }
    }
}

TEST(DemoProjects, AMissingClipStopsTheRestWithOneAlert) {
    RecordingAlerts alerts;
    // Emptying the store and reloading the view model makes the later count cover only what this
    // test creates.
    clearProjects();
    GlobalViewModel::shared().reloadProjects();
    const QString sketch =
        tessel::TesselApp::assetFileURL(QStringLiteral("Demo-Sketch-1280x720"), QStringLiteral("mp4"));
    const QString aside = sketch + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(sketch, aside));
    ProjectKit::createDemoProjects();
    // The clip is put back before any assertion can end the test, so later tests still find it.
    QFile::rename(aside, sketch);
    // The alert may be shown after the call has returned, hence the wait before counting.
    ASSERT_TRUE(waitUntil([&] { return !alerts.shown.empty(); }));
    EXPECT_EQ(alerts.shown.size(), 1u);
    // The demos are made in the order of the table in the test above: Demo-AnimeStyle and
    // Demo-RemoveBg come before the missing sketch clip, which gives 2, and the three after it are
    // not made.
    EXPECT_EQ(ProjectDBHelper::allProjects().size(), 2u);
    // The covers come from second 1 of each clip.
    EXPECT_TRUE(waitUntil([] {
        // The projects are read afresh on each poll, since a cover is filled in after its project
        // has been stored.
        const auto all = ProjectDBHelper::allProjects();
        return std::all_of(all.begin(), all.end(),
                           [](const VProject& p) { return p.cover && QFileInfo::exists(*p.cover); });
    }));
}

TEST(Analytics, LaunchEventsCarryTheSuperPropertiesAndNoHomePath) {
    std::vector<std::pair<QString, QJsonObject>> sent;
    // The sender captures a local by reference, so it is removed before the first ASSERT, which
    // could otherwise leave the test with the sender still pointing at a dead vector.
    MTrack::setSender([&](const QString& endpoint, const QJsonObject& body) { sent.emplace_back(endpoint, body); });
    MTrack::flush();  // what the launch queued
    MTrack::track(MTrack::TrackEvent::taskFinished,
                  {{QStringLiteral("MAIModel"), QDir::homePath() + QStringLiteral("/x")}});
    // A second flush puts this event in a batch of its own, giving three sends: the launch batch,
    // the task event and the error report, which goes out without a flush.
    MTrack::flush();
    MErr::report(QStringLiteral("failed"), QStringLiteral("at step 2"));
    MTrack::setSender({});

    ASSERT_EQ(sent.size(), 3u);
    EXPECT_TRUE(sent[0].first.isEmpty());  // no endpoint configured: nothing leaves the machine
    const QJsonArray launch = sent[0].second.value(QStringLiteral("events")).toArray();
    QStringList names;
    for (const auto& e : launch)
        names << e.toObject().value(QStringLiteral("event")).toString();
    // Only the first two names are compared, so the launch may queue further events after them.
    EXPECT_EQ(names.mid(0, 2), (QStringList{QStringLiteral("First Start"), QStringLiteral("Session Start")}));
    const QJsonObject props = launch.first().toObject().value(QStringLiteral("properties")).toObject();
    EXPECT_EQ(props.value(QStringLiteral("MApp Pack")).toString(), QStringLiteral("UNI"));
    EXPECT_EQ(props.value(QStringLiteral("MDevice UUID")).toString(), AppSettings::deviceUuid());

    const QJsonObject task = sent[1].second.value(QStringLiteral("events")).toArray().first().toObject();
    EXPECT_EQ(task.value(QStringLiteral("event")).toString(), QStringLiteral("Task Finished"));
    // The home folder at the start of a value is replaced by a tilde: with a home of /home/u,
    // /home/u/x is sent as ~/x.
    EXPECT_EQ(task.value(QStringLiteral("properties")).toObject().value(QStringLiteral("MAIModel")).toString(),
              QStringLiteral("~/x"));
    // The report's two arguments arrive as one message, joined by a space.
    EXPECT_EQ(sent[2].second.value(QStringLiteral("message")).toString(), QStringLiteral("failed at step 2"));
}
