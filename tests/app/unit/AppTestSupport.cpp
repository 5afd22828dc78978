/*
 * Starts one real AppDelegate for the whole test program and gives the tests a direct way to
 * write, clear and read projects in its database. ensureLaunched prepares the media folder, the
 * environment and the models before it builds the delegate, then keeps the delegate and the first
 * project list in file-level variables that the accessors hand out. The project helpers go
 * straight to the shared database and leave the app-wide model alone, so a test that looks at the
 * model reloads it after using them.
 */
#include "AppTestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "KeptModels.h"
#include "TesselKit/services/Identifiers.h"
#include "app/AppDelegate.h"
#include "runner/RunnerServices.h"
#include "store/ProjectDBHelper.h"
#include "store/Database.h"
#include "store/MDBHelper.h"
#include "store/RModel.h"
#include "support/TestSupport.h"
#include "texts/AppText.h"

namespace corvane::test {

namespace {
AppDelegate* gDelegate = nullptr;
std::vector<VProject> gAfterLaunch;
}  // namespace

AppDelegate* launchedDelegate() { return gDelegate; }
const std::vector<VProject>& projectsAfterLaunch() { return gAfterLaunch; }

QString demoMediaFolder() { return testHome() + QStringLiteral("/resources"); }

// A failed copy returns before gDelegate is set, so the next call goes through the whole setup
// again.
void ensureLaunched() {
    if (gDelegate)
        return;
    // A copy of the demo media the build made (each test may change its own):
    // encoding them again took seconds in every test program.
    const QString res = demoMediaFolder();
    QDir().mkpath(res);
    const QDir built(QStringLiteral(CORVANE_BUILD_DIR "/resources"));
    for (const char* name :
         {"Demo-Anime-854x480.mp4", "Demo-Colorizer-426x240.mp4", "Demo-Movie-600x600.mp4", "Demo-Sketch-1280x720.mp4",
          "Demo-RemoveBg.mp4", "Demo-AnimeStyle.mp4", "maskBG.webp", "water_mark.png"}) {
        const QString file = QString::fromLatin1(name);
        // QFile::copy refuses to overwrite, so the file of an earlier run has to go first.
        QFile::remove(res + QLatin1Char('/') + file);
        ASSERT_TRUE(QFile::copy(built.filePath(file), res + QLatin1Char('/') + file))
            << built.filePath(file).toStdString();
    }
    // Set before the delegate is built, so that the launch already sees this folder.
    qputenv("CORVANE_RESOURCE_DIR", res.toUtf8());
    // A later start, with the built-in models compiled (compiling them took most
    // of a shell test's work).
    KeptModels::seed(modelsFolder());
    installRunnerServices();
    gDelegate = new AppDelegate();
    gDelegate->applicationDidFinishLaunching();
    gAfterLaunch = MDBHelper::shared().database().projects();
}

void clearProjects() {
    Database& db = MDBHelper::shared().database();
    WriteTransaction txn(db);
    for (const VProject& p : db.projects())
        txn.remove(p);
}

VProject addProject(ProjectState state, const QString& name) {
    const QString video = testHome() + QStringLiteral("/media/") + name + QStringLiteral(".mp4");
    // Projects of the same name share one video, which is encoded once and then reused.
    if (!QFileInfo::exists(video)) {
        QDir().mkpath(testHome() + QStringLiteral("/media"));
        VideoSpec spec;
        spec.width = 64;
        spec.height = 48;
        makeVideo(video, spec);
    }
    Database& db = MDBHelper::shared().database();
    VProject p;
    p.pid = tessel::UIDKit::dateId();
    p.video_url = QUrl::fromLocalFile(video).toString();
    p.state = state;
    p.order_group = orderGroup(state);
    p.total_frames = 25;
    p.aiModel = db.modelByKey(QStringLiteral("Resr"));
    WriteTransaction txn(db);
    txn.add(p);
    return p;
}

ProjectState stateOf(const VProject& p) {
    // A record that is gone from the database reads as deleted, the same as one stored in that
    // state.
    auto live = MDBHelper::shared().database().thaw(p);
    return live ? live->state : ProjectState::deleted;
}

}  // namespace corvane::test
