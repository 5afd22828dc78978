// Whole projects through the queue thread: extraction, conversion by the
// workers, validation and combination, with stops, resumes and bad input.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <set>

#include <opencv2/imgcodecs.hpp>
#include <grp.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "RunnerTestSupport.h"
#include "support/FfmpegStandIn.h"
#include "runner/AIKit.h"
#include "runner/CorvaneKit.h"
#include "runner/OnnxModel.h"
#include "runner/PassLayout.h"

#include "runner/FrameConverter.h"
#include "runner/ProjectRunner.h"
#include "runner/RunnerTexts.h"
#include "store/LogMan.h"

using namespace corvane;
using namespace corvane::test;

namespace {

QJsonArray streamsOf(const QString& path) {
    return QJsonDocument::fromJson(probeJson(path)).object()["streams"].toArray();
}

QStringList frameFiles(const QString& folder) {
    return QDir(folder).entryList({"*.jpg", "*.png", "*.aac", "*.flac", "*.part"}, QDir::Files);
}

}  // namespace

struct EndToEnd {
    const char* name;
    VideoSpec video;
    const char* modelKey;
    const char* modelSource;
    ModelProcessType type;
    ProjectOptions options;
    int outScale;
};
inline void PrintTo(const EndToEnd& c, std::ostream* os) { *os << c.name << " (" << c.modelKey << ")"; }

class RunnerEndToEnd : public RunnerFixture, public ::testing::WithParamInterface<EndToEnd> {};

TEST_P(RunnerEndToEnd, ARunCreatesTheVideoAndCleansUp) {
    const EndToEnd c = GetParam();
    const QString video = mediaPath(c.name);
    makeVideo(video, c.video);
    const RModel model = ensureModel(c.modelKey, c.modelSource, c.type);
    const VProject created = addProject(video, model, c.options);
    const qint64 frames = CorvaneKit::countVideoFrames(video);

    RecordingHost host;
    ASSERT_TRUE(runQueue(host));
    EXPECT_TRUE(host.alerts.isEmpty()) << host.alerts.join("\n").toStdString();
    const VProject done = reload(created);
    ASSERT_EQ(done.state, ProjectState::finish);
    EXPECT_EQ(done.real_frames, frames);
    EXPECT_EQ(done.finish_frames, frames);
    EXPECT_EQ(host.finishedInRun, 1);
    EXPECT_EQ(host.events, QStringList{QString("Task Finished/") + c.modelKey});
    EXPECT_EQ(host.activities, 0);

    const bool mov = c.options.type == OutputFileType::mov;
    const QString baseName = QFileInfo(video).completeBaseName();
    EXPECT_EQ(done.out_file, folderOf(done) + "/" + baseName + (mov ? ".mov" : ".mp4"));
    EXPECT_EQ(CorvaneKit::countVideoFrames(done.out_file), frames);
    const QJsonArray streams = streamsOf(done.out_file);
    ASSERT_EQ(streams.size(), c.video.audio ? 2 : 1);
    const QJsonObject v = streams[0].toObject();
    EXPECT_EQ(v["codec_name"].toString(), mov ? "prores" : "h264");
    const int w = int(done.width) * c.outScale, h = int(done.height) * c.outScale;
    EXPECT_EQ(v["width"].toInt(), w + w % 2);
    EXPECT_EQ(v["height"].toInt(), h + h % 2);
    if (c.video.audio) {
        EXPECT_EQ(streams[1].toObject()["codec_name"].toString(), mov ? "pcm_s24le" : "aac");
    }
    EXPECT_TRUE(frameFiles(folderOf(done)).isEmpty()) << frameFiles(folderOf(done)).join(",").toStdString();
    EXPECT_GT(done.cache_size, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Projects, RunnerEndToEnd,
    ::testing::Values(EndToEnd{"plain.mp4",
                               {.width = 64, .height = 48, .rate = "25", .seconds = 0.6},
                               "E2EFree4x",
                               "TestFree4x",
                               ModelProcessType::freeInOut,
                               {.quality = ImageQuality::max},
                               4},
                      EndToEnd{"my \"odd\" 100% clip.mp4",
                               {.width = 80, .height = 60, .rate = "30000/1001", .seconds = 0.5},
                               "E2EIdentity",
                               "TestIdentity",
                               ModelProcessType::freeInOut,
                               {.quality = ImageQuality::ultra, .type = OutputFileType::mov},
                               1},
                      EndToEnd{
                          "silent odd.mov",
                          {.width = 75, .height = 49, .rate = "24", .seconds = 0.5, .audio = false, .container = "mov"},
                          "E2ETile2x",
                          "TestTile2x",
                          ModelProcessType::freeInOut,
                          {},
                          2},
                      EndToEnd{"sized.mp4",
                               {.width = 96, .height = 54, .rate = "25", .seconds = 0.4},
                               "E2EInvert",
                               "TestInvert32",
                               ModelProcessType::fixedSizeInOut,
                               {.type = OutputFileType::mov},
                               1}),
    [](const auto& info) { return std::string("case") + std::to_string(info.index); });

TEST_F(RunnerFixture, TheSuperResolutionRescaleFollowsTheProjectScale) {
    struct Case {
        const char* key;
        qint64 scale;
        float rescale;
    };
    // The network's factor brought to the chosen 1X, 2X or 4X: a 2x network is
    // enlarged further for 4X.
    for (const Case c : {Case{"Resr", 1, 0.25f}, Case{"ResrAni", 2, 0.5f}, Case{"ResrNDN", 4, 1.0f},
                         Case{"bsrgan", 2, 0.5f}, Case{"aesrgan", 4, 1.0f}, Case{"MMRealSRGAN", 1, 0.5f},
                         Case{"MMRealSRGAN", 4, 2.0f}, Case{"ZeroDCE", 1, 1.0f}}) {
        VProject p;
        p.aiModel = RModel(c.key, ModelState::embed, "x.onnx", "Embed", ModelProcessType::freeInOut, 0);
        p.ui_scale = c.scale;
        ProjectRunner runner(p, std::make_shared<LogMan>("runner-rescale"), "/c", "/c/p", std::make_shared<RunGroup>(),
                             nullptr);
        EXPECT_FLOAT_EQ(runner.aiImageRescale(), c.rescale) << c.key;
    }
}

TEST_F(RunnerFixture, NoRunnableProjectEndsTheRunAtOnce) {
    RecordingHost host;
    ASSERT_TRUE(runQueue(host, std::chrono::seconds(30)));
    EXPECT_EQ(host.alerts, QStringList{tr_("textNoConvertProjectToRunOrProj")});
    EXPECT_EQ(host.activities, 0);
    EXPECT_EQ(thread_->state(), GlobalRunnerState::finish);
    bool stopped = false;
    thread_->stopTask([&] { stopped = true; });
    EXPECT_TRUE(stopped);  // a stop after the end returns at once
}

TEST_F(RunnerFixture, AStopAskedBeforeAnEmptyQueueIsSeenStillReturns) {
    RecordingHost host;
    thread_ = std::make_unique<GlobalRunnerThread>(&host);
    bool stopped = false;
    thread_->stopTask([&] { stopped = true; });
    EXPECT_FALSE(stopped);
    thread_->start();
    EXPECT_TRUE(waitUntil([&] { return stopped; }, std::chrono::seconds(30)));
    thread_->wait();
}

TEST_F(RunnerFixture, StopPausesDuringConversionAndAStartFinishesIt) {
    AppSettings::runnerThreads().set(1);
    const QString video = mediaPath("stop.mp4");
    makeVideo(video, {.width = 160, .height = 120, .rate = "25", .seconds = 2.0});
    const VProject p = addProject(video, ensureModel("E2ESlow", "BenchEsrFree", ModelProcessType::freeInOut));

    RecordingHost host;
    startQueue(host);
    ASSERT_TRUE(waitUntil([&] { return reload(p).finish_frames >= 2; }, std::chrono::seconds(120)));
    bool stopped = false;
    thread_->stopTask([&] { stopped = true; });
    ASSERT_TRUE(waitUntil([&] { return stopped; }, std::chrono::seconds(120)));
    ASSERT_TRUE(waitForPostedWork());
    EXPECT_EQ(thread_->state(), GlobalRunnerState::interruptFinish);
    EXPECT_FALSE(host.finished);
    VProject paused = reload(p);
    ASSERT_EQ(paused.state, ProjectState::pause);
    EXPECT_LT(paused.finish_frames, paused.real_frames);
    thread_.reset();

    RecordingHost again;
    ASSERT_TRUE(runQueue(again));
    const VProject done = reload(p);
    ASSERT_EQ(done.state, ProjectState::finish) << again.alerts.join("\n").toStdString();
    EXPECT_EQ(CorvaneKit::countVideoFrames(done.out_file), done.real_frames);
    EXPECT_EQ(done.real_frames, 50);
}

TEST_F(RunnerFixture, FramesRemovedBetweenRunsAreMadeAgainAndCountedOnce) {
    AppSettings::runnerThreads().set(1);
    // A constant rate, and a joined clip: 1.5 s at 24 fps, then 1.5 s at 30 fps.
    struct Case {
        const char* name;
        int frames;
        double seconds;
    };
    for (const Case c : {Case{"cleaned.mp4", 50, 2.0}, Case{"joined.mp4", 81, 3.0}}) {
        SCOPED_TRACE(c.name);
        const QString video = mediaPath(c.name);
        if (c.frames == 50)
            makeVideo(video, {.width = 160, .height = 120, .rate = "25", .seconds = 2.0});
        else
            ASSERT_TRUE(writeFromLavfi(
                video,
                "testsrc2=size=160x120:rate=30,trim=end_frame=81,settb=1/1000,"
                "setpts='if(lt(N,36),N*125/3,1500+(N-36)*100/3)'",
                {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-fps_mode", "passthrough",
                 "-enc_time_base", "1/1000", "-c:v", "libx264", "-bf", "2", "-pix_fmt", "yuv420p", "-c:a", "aac"}));
        const VProject p = addProject(video, ensureModel("E2ESlow", "BenchEsrFree", ModelProcessType::freeInOut));
        RecordingHost host;
        startQueue(host);
        ASSERT_TRUE(waitUntil([&] { return reload(p).finish_frames >= 3; }, std::chrono::seconds(120)));
        bool stopped = false;
        thread_->stopTask([&] { stopped = true; });
        ASSERT_TRUE(waitUntil([&] { return stopped; }, std::chrono::seconds(120)));
        thread_.reset();
        ASSERT_EQ(reload(p).state, ProjectState::pause);

        // A clean-up between the runs: a converted frame, an unconverted source frame and the audio.
        // The Stop ended the frames in flight, so the converted ones need not be the first.
        const ProjectFiles files(folderOf(p), p.total_frames, false);
        int converted = 1;
        while (converted <= c.frames && !QFileInfo::exists(files.convertedPath(converted)))
            ++converted;
        ASSERT_LE(converted, c.frames) << "no converted frame after the stop";
        ASSERT_TRUE(QFile::remove(files.convertedPath(converted)));
        ASSERT_TRUE(QFile::remove(files.framePath(c.frames)));
        ASSERT_TRUE(QFile::remove(files.audioPath()));
        RecordingHost again;
        ASSERT_TRUE(runQueue(again));
        const VProject done = reload(p);
        ASSERT_EQ(done.state, ProjectState::finish) << again.alerts.join("\n").toStdString();
        EXPECT_TRUE(again.alerts.isEmpty());
        EXPECT_EQ(done.real_frames, c.frames);
        EXPECT_EQ(done.finish_frames, c.frames);
        EXPECT_EQ(CorvaneKit::countVideoFrames(done.out_file), c.frames);
        const QJsonArray streams = streamsOf(done.out_file);
        ASSERT_EQ(streams.size(), 2);
        for (const QJsonValue& s : streams)
            EXPECT_NEAR(s.toObject()["duration"].toString().toDouble(), c.seconds, 0.045)
                << s.toObject()["codec_type"].toString().toStdString();
    }
}

TEST_F(RunnerFixture, AStopDuringTheExtractionPausesWithEveryFrameExtracted) {
    const QString video = mediaPath("extract.mp4");
    makeVideo(video, {.width = 640, .height = 360, .rate = "25", .seconds = 4.0});
    const VProject p = addProject(video, ensureModel("E2EIdentity", "TestIdentity", ModelProcessType::freeInOut),
                                  {.quality = ImageQuality::ultra});
    // The extraction waits until the stop is asked for.
    const QString realFfmpeg = CorvaneKit::ffmpegProgram();
    const auto restore = qScopeGuard([&] { CorvaneKit::setPrograms(realFfmpeg, CorvaneKit::ffprobeProgram()); });
    FfmpegStandIn ffmpeg(media_.path(), FfmpegStandIn::Pace::asFastAsItCan);
    ffmpeg.hold();
    CorvaneKit::setPrograms(ffmpeg.program(), CorvaneKit::ffprobeProgram());
    RecordingHost host;
    startQueue(host);
    ASSERT_TRUE(waitUntil([&] { return reload(p).state == ProjectState::extract; }, std::chrono::seconds(60)));
    bool stopped = false;
    thread_->stopTask([&] { stopped = true; });
    ffmpeg.release();
    ASSERT_TRUE(waitUntil([&] { return stopped; }, std::chrono::seconds(120)));
    // The pause is written by a call posted to this thread.
    ASSERT_TRUE(waitUntil([&] { return reload(p).state == ProjectState::pause; })) << "state " << int(reload(p).state);
    const VProject paused = reload(p);
    EXPECT_EQ(paused.real_frames, 100);
    thread_.reset();

    RecordingHost again;
    ASSERT_TRUE(runQueue(again));
    const VProject done = reload(p);
    ASSERT_EQ(done.state, ProjectState::finish);
    EXPECT_EQ(CorvaneKit::countVideoFrames(done.out_file), 100);
}

// A slide show as a camera or a slide-show maker writes it: a few frames of
// motion, then stills held for several frames each at the stream's constant
// rate (B-frames, AAC 48 kHz stereo, non-square pixels). Encoded losslessly,
// as screen recorders often do, each held frame decodes to exactly the picture
// before it; since extraction keeps each source frame once, only such frames
// repeat.
TEST_F(RunnerFixture, AFrameRepeatingTheOneBeforeIsConvertedOnceToTheSameFile) {
    const QString video = mediaPath("slides.mp4");
    ASSERT_TRUE(writeFromLavfi(
        video, "testsrc2=size=96x72:rate=25:duration=2.4,select='lt(t\\,0.4)+not(mod(n\\,6))',setsar=4/3",
        {"-f",        "lavfi",   "-i",       "sine=frequency=440:sample_rate=48000:duration=2.4",
         "-fps_mode", "cfr",     "-r",       "25",
         "-c:v",      "libx264", "-qp",      "0",
         "-pix_fmt",  "yuv420p", "-g",       "250",
         "-bf",       "3",       "-c:a",     "aac",
         "-ac",       "2",       "-shortest"}));
    VProject p = addProject(video, ensureModel("E2EFree4x", "TestFree4x", ModelProcessType::freeInOut));
    // Extracted before the run, so that the run's one ffmpeg is the combination.
    MediaJobProject job;
    job.pid = p.pid;
    job.audio = p.audio;
    job.totalFrames = p.total_frames;
    job.videoUrl = p.video_url;
    const QString folder = folderOf(p);
    QDir().mkpath(folder);
    ASSERT_EQ(runProgram(CORVANE_FFMPEG, CorvaneKit::extractArguments(job, video, folder)).exitCode, 0);
    const ProjectFiles files(folder, p.total_frames, false);
    const qint64 frames = files.countSourceFrames();
    // What the run should find, told by the frames' own bytes.
    std::vector<qint64> repeats;
    for (qint64 n = 2; n <= frames; ++n)
        if (fileBytes(files.framePath(n)) == fileBytes(files.framePath(n - 1)))
            repeats.push_back(n);
    ASSERT_GT(qint64(repeats.size()), frames / 2) << "the clip holds too few stills";
    {
        WriteTransaction txn;
        auto live = txn.db().thaw(p);
        live->real_frames = frames;
        live->extract_frames = frames;
        live->state = ProjectState::pause;
        txn.update(*live);
        p = *live;
    }

    const QString realFfmpeg = CorvaneKit::ffmpegProgram();
    const auto restore = qScopeGuard([&] { CorvaneKit::setPrograms(realFfmpeg, CorvaneKit::ffprobeProgram()); });
    FfmpegStandIn ffmpeg(media_.path(), FfmpegStandIn::Pace::asFastAsItCan);
    ffmpeg.hold();
    CorvaneKit::setPrograms(ffmpeg.program(), CorvaneKit::ffprobeProgram());
    RecordingHost host;
    startQueue(host);
    ASSERT_TRUE(waitUntil([&] { return reload(p).state == ProjectState::framed; }, std::chrono::seconds(120)));
    EXPECT_EQ(reload(p).finish_frames, frames);

    // A repeat's converted file is the one of the frame before, not a second
    // conversion; every converted file is what converting its frame gives.
    auto inode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    for (qint64 n : repeats) {
        EXPECT_NE(inode(files.convertedPath(n)), ino_t(0)) << n;
        EXPECT_EQ(inode(files.convertedPath(n)), inode(files.convertedPath(n - 1))) << n;
    }
    EXPECT_NE(inode(files.convertedPath(2)), inode(files.convertedPath(1)));  // moving frames: converted each
    QTemporaryDir direct;
    FrameConverter converter(reload(p), 1.0f, std::make_shared<LogMan>("runner-repeats"));
    for (qint64 n = 1; n <= frames; ++n) {
        const QString copy = direct.filePath(files.frameName(n));
        ASSERT_TRUE(QFile::copy(files.framePath(n), copy));
        converter.processFrame(VTask{n, QUrl::fromLocalFile(copy)});
        ASSERT_EQ(fileBytes(FrameConverter::convertedPath(copy)), fileBytes(files.convertedPath(n))) << n;
    }

    ffmpeg.release();
    ASSERT_TRUE(waitUntil([&] { return host.finished; }, std::chrono::seconds(120)));
    const VProject done = reload(p);
    ASSERT_EQ(done.state, ProjectState::finish);
    EXPECT_EQ(CorvaneKit::countVideoFrames(done.out_file), frames);
}

TEST_F(RunnerFixture, AStopDuringTheCombinationKeepsTheFinishedVideo) {
    const QString video = mediaPath("combine.mp4");
    makeVideo(video, {.width = 320, .height = 240, .rate = "25", .seconds = 2.0});
    const VProject p = addProject(video, ensureModel("E2EIdentity", "TestIdentity", ModelProcessType::freeInOut),
                                  {.quality = ImageQuality::ultra});
    RecordingHost host;
    startQueue(host);
    ASSERT_TRUE(waitUntil([&] { return reload(p).state == ProjectState::framed; }, std::chrono::seconds(120)));
    bool stopped = false;
    thread_->stopTask([&] { stopped = true; });
    ASSERT_TRUE(waitUntil([&] { return stopped; }, std::chrono::seconds(120)));
    ASSERT_TRUE(waitForPostedWork());
    const VProject done = reload(p);
    EXPECT_EQ(done.state, ProjectState::finish);
    EXPECT_FALSE(done.out_file.isEmpty());
}

TEST_F(RunnerFixture, BadInputFailsTheProjectWithAClearErrorAndTheQueueGoesOn) {
    AppSettings::runnerThreads().set(2);
    // A source that vanished after the project was made.
    const QString gone = mediaPath("gone.mp4");
    makeVideo(gone, {.width = 64, .height = 48, .seconds = 0.3});
    const VProject missing = addProject(gone, ensureModel("E2EIdentity", "TestIdentity", ModelProcessType::freeInOut));
    QFile::remove(gone);
    // A model that loads nowhere: every frame fails, a bounded number of times.
    const QString video = mediaPath("fine.mp4");
    makeVideo(video, {.width = 64, .height = 48, .seconds = 0.3});
    RModel broken("E2EBroken", ModelState::downloaded, "E2EBroken.onnx", "1 MB", ModelProcessType::freeInOut, 0);
    if (!db().modelByKey("E2EBroken")) {
        WriteTransaction txn;
        txn.add(broken);
    }
    broken = *db().modelByKey("E2EBroken");
    QDir().mkpath(AIKit::modelsFolderPath() + "/E2EBroken.onnxc");
    QFile::copy(CORVANE_TEST_MODELS "/TestBroken.onnx", AIKit::modelsFolderPath() + "/E2EBroken.onnxc/model.onnx");
    QFile::copy(AIKit::modelsFolderPath() + "/E2EIdentity.onnxc/meta.json",
                AIKit::modelsFolderPath() + "/E2EBroken.onnxc/meta.json");
    const VProject unusable = addProject(video, broken);

    RecordingHost host;
    ASSERT_TRUE(runQueue(host));
    EXPECT_EQ(reload(missing).state, ProjectState::error);
    EXPECT_EQ(reload(unusable).state, ProjectState::error);
    ASSERT_EQ(host.alerts.size(), 2);
    EXPECT_TRUE(host.alerts.join("\n").contains(tr_("textCantAccessSelectedVideo")));
    // The model's own failure, not a count of frames that each tried it.
    const QString modelAlert = host.alerts.filter(tr_("textCantInitAIModel")).value(0);
    // The table's sentence with the model's folder; the engine's own words stay in the log.
    EXPECT_EQ(modelAlert, tr_("textCantInitAIModel") + " " + AIKit::modelsFolderPath() + "/E2EBroken.onnxc")
        << host.alerts.join("\n").toStdString();
    // The frames stay for a later attempt; nothing was combined.
    EXPECT_EQ(ProjectFiles(folderOf(unusable), unusable.total_frames, false).countSourceFrames(),
              reload(unusable).real_frames);
    EXPECT_TRUE(reload(unusable).out_file.isEmpty());
}

TEST_F(RunnerFixture, AProjectFolderPlantedAsALinkIsRefusedAndItsTargetUntouched) {
    const RModel model = ensureModel("E2EIdentity", "TestIdentity", ModelProcessType::freeInOut);
    const QString video = mediaPath("planted.mp4");
    makeVideo(video, {.width = 64, .height = 48, .seconds = 0.3});
    const VProject planted = addProject(video, model);
    const VProject fresh = addProject(video, model);
    // Another user's files, and a link at the (public) project key leading to them.
    QTemporaryDir victim;
    for (const char* name : {"0001.jpg", "audio.flac", "planted.mp4"}) {
        QFile f(victim.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("theirs");
    }
    ASSERT_TRUE(QFile::link(victim.path(), folderOf(planted)));

    RecordingHost host;
    ASSERT_TRUE(runQueue(host));
    EXPECT_EQ(reload(planted).state, ProjectState::error);
    EXPECT_EQ(host.alerts.filter(tr_("textProjectFolderNotOwn").arg(folderOf(planted))).size(), 1)
        << host.alerts.join("\n").toStdString();
    const QStringList left = QDir(victim.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, (QStringList{"0001.jpg", "audio.flac", "planted.mp4"}));
    for (const QString& name : left)
        EXPECT_EQ(fileText(victim.filePath(name)), "theirs") << name.toStdString();
    // The queue goes on; a folder made for a project is closed to other users.
    EXPECT_EQ(reload(fresh).state, ProjectState::finish);
    EXPECT_EQ(QFileInfo(folderOf(fresh)).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

TEST_F(RunnerFixture, AProjectFolderOfAnotherUserIsRefusedAndLeftAsItIs) {
    const RModel model = ensureModel("E2EIdentity", "TestIdentity", ModelProcessType::freeInOut);
    const QString video = mediaPath("theirs.mp4");
    makeVideo(video, {.width = 64, .height = 48, .seconds = 0.3});
    const VProject planted = addProject(video, model);
    // A real folder at the (public) project key, made by another user: nobody's.
    const QString folder = folderOf(planted);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList names{"0001.jpg", "audio.flac", "frames.txt"};
    for (const QString& name : names) {
        QFile f(folder + '/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("theirs");
    }
    constexpr uid_t nobody = 65534;
    // Handing files to another user needs root, as CI runs the tests.
    for (const QString& path :
         QStringList{folder} + QStringList(names).replaceInStrings(QRegularExpression("^"), folder + '/'))
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobody, nobody), 0) << path.toStdString();
    auto statOf = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
        return st;
    };
    const auto before = statOf();

    RecordingHost host;
    ASSERT_TRUE(runQueue(host));
    EXPECT_EQ(reload(planted).state, ProjectState::error);
    EXPECT_EQ(host.alerts.filter(tr_("textProjectFolderNotOwn").arg(folder)).size(), 1)
        << host.alerts.join("\n").toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
    for (const QString& name : names)
        EXPECT_EQ(fileText(folder + '/' + name), "theirs") << name.toStdString();
    const auto after = statOf();
    EXPECT_EQ(after.st_uid, nobody);
    EXPECT_EQ(after.st_mode, before.st_mode) << "its mode is theirs to set";
}

namespace {

// Another user's side of a swap: as soon as `folder` appears, it is renamed
// away and a link to `target` put in its place. Runs in a forked child with
// the rights of "nobody" until killed.
pid_t swapWhenMade(const QString& folder, const QString& target) {
    const QByteArray path = QFile::encodeName(folder), aside = path + ".aside", to = QFile::encodeName(target);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
        ::_exit(3);
    for (;;) {
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
            ::rename(path.constData(), aside.constData()) == 0)
            ::_exit(::symlink(to.constData(), path.constData()) == 0 ? 0 : 4);
        ::usleep(200);
    }
}

}  // namespace

// A project folder is checked when the run starts and then used by its path:
// in a folder others can write to without the sticky bit, another user could
// swap it for a link at any moment after. No project runs there.
TEST_F(RunnerFixture, ACacheFolderOthersMayRenameInIsRefusedBeforeTheRun) {
    const RModel model = ensureModel("E2EIdentity", "TestIdentity", ModelProcessType::freeInOut);
    const QString video = mediaPath("shared.mp4");
    makeVideo(video, {.width = 64, .height = 48, .seconds = 0.5});
    struct Case {
        const char* name;
        mode_t mode;
        bool runs;
    };
    for (const Case c : {Case{"open", 0777, false}, Case{"sticky", 01777, true}}) {
        SCOPED_TRACE(c.name);
        // Outside the test's private temporary folder, so that the other user reaches it.
        QTemporaryDir shared("/tmp/corvane-shared-XXXXXX");
        ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), c.mode), 0);
        AppSettings::cacheFolder().set(QUrl::fromLocalFile(shared.path()));
        // The user's own files elsewhere, named as the run's would be.
        QTemporaryDir victim;
        {
            QFile f(victim.filePath("shared.mp4"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("mine");
        }
        const VProject p = addProject(video, model);
        const QString folder = shared.path() + "/" + p.pid;
        const pid_t attacker = swapWhenMade(folder, victim.path());
        ASSERT_GT(attacker, 0);
        const auto stopAttacker = qScopeGuard([&] {
            ::kill(attacker, SIGKILL);
            ::waitpid(attacker, nullptr, 0);
        });
        RecordingHost host;
        ASSERT_TRUE(runQueue(host));
        EXPECT_EQ(QDir(victim.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"shared.mp4"});
        EXPECT_EQ(fileText(victim.filePath("shared.mp4")), "mine");
        if (c.runs) {
            EXPECT_EQ(reload(p).state, ProjectState::finish) << host.alerts.join("\n").toStdString();
            EXPECT_TRUE(QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink());
        } else {
            EXPECT_EQ(reload(p).state, ProjectState::error);
            EXPECT_EQ(host.alerts, QStringList{tr_("textCacheFolderOpenToOthers").arg(shared.path(), shared.path())});
            EXPECT_FALSE(QFileInfo::exists(folder) || QFileInfo(folder).isSymLink());
        }
        ProjectDBHelper::updateState(p, ProjectState::deleted);
        thread_.reset();
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        QDir(folder + ".aside").removeRecursively();
    }
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(cache_.path()));
}

TEST_F(RunnerFixture, AFullDiskFailsTheProjectSayingWhyAndLosesNothing) {
    // The disk fills during the conversion (4x JPEG frames) or already during
    // the extraction (PNG frames).
    struct Case {
        const char* name;
        ImageQuality quality;
    };
    for (const Case c : {Case{"conversion", ImageQuality::normal}, Case{"extraction", ImageQuality::ultra}}) {
        QTemporaryDir mountPoint;
        const auto mounted = runProgram("mount", {"-t", "tmpfs", "-o", "size=600k", "tmpfs", mountPoint.path()});
        // A real full disk: the test command runs as root (as CI does), which may mount one.
        ASSERT_EQ(mounted.exitCode, 0) << "a small tmpfs must be mountable: " << mounted.err.toStdString();
        const auto unmount = qScopeGuard([&] { runProgram("umount", {mountPoint.path()}); });
        AppSettings::cacheFolder().set(QUrl::fromLocalFile(mountPoint.path()));
        const QString video = mediaPath(QString("big %1.mp4").arg(c.name));
        makeVideo(video, {.width = 320, .height = 240, .seconds = 1.0});
        const VProject p = addProject(video, ensureModel("E2EFree4x", "TestFree4x", ModelProcessType::freeInOut),
                                      {.quality = c.quality});
        RecordingHost host;
        const bool ended = runQueue(host);
        thread_.reset();
        ASSERT_TRUE(ended) << c.name;
        EXPECT_EQ(reload(p).state, ProjectState::error) << c.name;
        // The warning of too little space before the run, then the failure.
        ASSERT_EQ(host.alerts.size(), 2) << c.name;
        EXPECT_TRUE(host.alerts[0].contains(mountPoint.path())) << c.name;
        // Says which disk is full and what the run needs.
        const QString expected = tr_("textCacheDiskFull");
        EXPECT_TRUE(host.alerts[1].startsWith(expected.left(expected.indexOf("%1")) + mountPoint.path()))
            << c.name << ": " << host.alerts[1].toStdString();
        EXPECT_FALSE(host.alerts[1].contains("%2"));
        EXPECT_TRUE(reload(p).out_file.isEmpty());
        EXPECT_TRUE(QFile::exists(video));
    }
}

TEST_F(RunnerFixture, ACacheFolderTooSmallForTheFramesIsWarnedOfBeforeTheRun) {
    QTemporaryDir mountPoint;
    const auto mounted = runProgram("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", mountPoint.path()});
    ASSERT_EQ(mounted.exitCode, 0) << "a small tmpfs must be mountable: " << mounted.err.toStdString();
    const auto unmount = qScopeGuard([&] { runProgram("umount", {mountPoint.path()}); });
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(mountPoint.path()));
    const QString video = mediaPath("ultra.mp4");
    makeVideo(video, {.width = 320, .height = 240, .seconds = 1.0});
    // 24 PNG frames of 320 x 240, each converted at the same size: about 8 MB.
    addProject(video, ensureModel("E2EFree4x", "TestFree4x", ModelProcessType::freeInOut),
               {.quality = ImageQuality::ultra});
    RecordingHost host;
    const bool ended = runQueue(host);
    ASSERT_TRUE(ended);
    ASSERT_GE(host.alerts.size(), 1u);
    const QString warning = host.alerts.front();
    EXPECT_TRUE(warning.contains(mountPoint.path())) << warning.toStdString();
    static const QRegularExpression needed(QStringLiteral("need about (\\d+\\.\\d) MB"));
    const auto m = needed.match(warning);
    ASSERT_TRUE(m.hasMatch()) << warning.toStdString();
    EXPECT_GT(m.captured(1).toDouble(), 4.0);
    EXPECT_LT(m.captured(1).toDouble(), 20.0);
}

// A source of many tiny frames: each file takes a whole block and an inode of
// the disk, however few bytes it holds.
TEST_F(RunnerFixture, ManyTinyFramesAreMeasuredInBlocksAndFilesBeforeTheRun) {
    struct Case {
        const char* name;
        const char* options;
        const char* warning;
    };
    // 300 frames of 16 x 16: about 70 kB of pictures, 600 files of a block each.
    for (const Case c : {Case{"few files", "size=64m,nr_inodes=400", "textCacheFolderTooFewFiles"},
                         Case{"small blocks", "size=1m", "textCacheFolderTooSmall"}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir mountPoint;
        const auto mounted = runProgram("mount", {"-t", "tmpfs", "-o", c.options, "tmpfs", mountPoint.path()});
        ASSERT_EQ(mounted.exitCode, 0) << "a small tmpfs must be mountable: " << mounted.err.toStdString();
        const auto unmount = qScopeGuard([&] { runProgram("umount", {mountPoint.path()}); });
        AppSettings::cacheFolder().set(QUrl::fromLocalFile(mountPoint.path()));
        const QString video = mediaPath(QString("tiny %1.mp4").arg(c.name));
        makeVideo(video, {.width = 16, .height = 16, .rate = "25", .seconds = 12.0, .audio = false});
        const VProject p = addProject(video, ensureModel("E2EIdentity", "TestIdentity", ModelProcessType::freeInOut));
        ASSERT_GE(p.total_frames, 290);
        RecordingHost host;
        const bool ended = runQueue(host);
        thread_.reset();
        ASSERT_TRUE(ended);
        ASSERT_GE(host.alerts.size(), 1u);
        const QString warning = host.alerts.front();
        const QString expected = tr_(c.warning);
        EXPECT_TRUE(warning.startsWith(expected.left(expected.indexOf("%1")))) << warning.toStdString();
        EXPECT_TRUE(warning.contains(mountPoint.path())) << warning.toStdString();
        if (QString(c.warning) == "textCacheFolderTooFewFiles") {
            // The figures: the files the disk can still take and the run's 600.
            EXPECT_TRUE(warning.contains(QLocale::c().toString(ProjectRunner::cacheFilesNeeded(p))))
                << warning.toStdString();
        } else {
            static const QRegularExpression needed(QStringLiteral("need about (\\d+\\.\\d) MB"));
            const auto m = needed.match(warning);
            ASSERT_TRUE(m.hasMatch()) << warning.toStdString();
            EXPECT_GT(m.captured(1).toDouble(), 2.0);
        }
        ProjectDBHelper::updateState(p, ProjectState::deleted);
    }
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(cache_.path()));
}

TEST_F(RunnerFixture, AProjectDeletedDuringItsRunStaysDeleted) {
    AppSettings::runnerThreads().set(1);
    const QString video = mediaPath("deleted.mp4");
    makeVideo(video, {.width = 160, .height = 120, .seconds = 2.0});
    const VProject p = addProject(video, ensureModel("E2ESlow", "BenchEsrFree", ModelProcessType::freeInOut));
    const QString other = mediaPath("other.mp4");
    makeVideo(other, {.width = 64, .height = 48, .seconds = 0.3});
    const VProject next = addProject(other, ensureModel("E2EIdentity", "TestIdentity", ModelProcessType::freeInOut));

    RecordingHost host;
    startQueue(host);
    ASSERT_TRUE(waitUntil([&] { return reload(p).finish_frames >= 2; }, std::chrono::seconds(120)));
    ProjectDBHelper::updateState(p, ProjectState::deleted);
    ASSERT_TRUE(waitUntil([&] { return host.finished; }, std::chrono::seconds(240)));
    thread_->wait();
    ASSERT_TRUE(waitForPostedWork());
    EXPECT_EQ(reload(p).state, ProjectState::deleted);
    EXPECT_EQ(reload(next).state, ProjectState::finish);
}

TEST_F(RunnerFixture, AProjectResetDuringItsRunStartsAgainFromScratch) {
    AppSettings::runnerThreads().set(1);
    const QString video = mediaPath("reset.mp4");
    makeVideo(video, {.width = 160, .height = 120, .seconds = 2.0});
    const VProject p = addProject(video, ensureModel("E2ESlow", "BenchEsrFree", ModelProcessType::freeInOut));

    RecordingHost host;
    startQueue(host);
    ASSERT_TRUE(waitUntil([&] { return reload(p).finish_frames >= 2; }, std::chrono::seconds(120)));
    {
        // What the shell's reset does: state created, the folder removed.
        WriteTransaction txn;
        auto live = txn.db().thaw(p);
        ProjectDBHelper::setState(txn, *live, ProjectState::created);
    }
    QDir(folderOf(p)).removeRecursively();
    ASSERT_TRUE(waitUntil([&] { return host.finished; }, std::chrono::seconds(240)));
    thread_->wait();
    ASSERT_TRUE(waitForPostedWork());
    const VProject done = reload(p);
    ASSERT_EQ(done.state, ProjectState::finish) << host.alerts.join("\n").toStdString();
    EXPECT_TRUE(host.alerts.isEmpty());
    EXPECT_EQ(CorvaneKit::countVideoFrames(done.out_file), done.real_frames);
}

// A stop or a delete while the model's passes run ends them at once: the run
// is over within seconds although one pass takes minutes, and the frames in
// flight are neither failed nor written.
TEST_F(RunnerFixture, AStopOrADeleteEndsThePassesUnderWayAtOnce) {
    AppSettings::runnerThreads().set(1);
    // Passes of a good part of a frame each, on a budget the machine can spare.
    const qint64 testBudget = AppSettings::runnerMemoryMB().get();
    AppSettings::runnerMemoryMB().set(3000);
    const auto budget = qScopeGuard([testBudget] { AppSettings::runnerMemoryMB().set(testBudget); });
    const RModel model = ensureModel("E2EVerySlow", "TestSlow", ModelProcessType::freeInOut);
    const QString folder = AIKit::modelsFolderPath() + "/E2EVerySlow.onnxc";
    for (const char* how : {"stop", "delete"}) {
        SCOPED_TRACE(how);
        const QString video = mediaPath(QString("slow %1.mp4").arg(how));
        makeVideo(video, {.width = 960, .height = 720, .rate = "25", .seconds = 1.0});
        const VProject p = addProject(video, model);
        RecordingHost host;
        startQueue(host);
        ASSERT_TRUE(waitUntil(
            [&] {
                auto loaded = OnnxModel::loaded(folder);
                return loaded && loaded->passesUnderWay() > 0;
            },
            std::chrono::seconds(120)));
        // The shell's percentage is this project's from its start.
        EXPECT_EQ(host.percent, percentString(0, 1, 1));

        bool stopped = false;
        if (QString(how) == "stop")
            thread_->stopTask([&] { stopped = true; });
        else
            ProjectDBHelper::updateState(p, ProjectState::deleted);
        ASSERT_TRUE(
            waitUntil([&] { return QString(how) == "stop" ? stopped : host.finished; }, std::chrono::seconds(20)))
            << "the passes under way went on";
        thread_->wait();
        ASSERT_TRUE(waitForPostedWork());
        thread_.reset();
        EXPECT_TRUE(host.alerts.isEmpty()) << host.alerts.join("\n").toStdString();
        const VProject after = reload(p);
        EXPECT_EQ(after.state, QString(how) == "stop" ? ProjectState::pause : ProjectState::deleted);
        EXPECT_EQ(after.finish_frames, 0);
        EXPECT_TRUE(QDir(folderOf(p)).entryList({"*_.*"}, QDir::Files).isEmpty());
        ProjectDBHelper::updateState(p, ProjectState::deleted);
    }
}

namespace {

// The CPU time of this process, in seconds (every thread's).
double processCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Threads of this process at the lowest priority (SCHED_IDLE, or nice 19
// where that was refused).
std::set<pid_t> idleThreads() {
    std::set<pid_t> idle;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const pid_t tid = task.toInt();
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        if (::sched_getscheduler(tid) == SCHED_IDLE || (errno == 0 && nice == 19))
            idle.insert(tid);
    }
    return idle;
}

}  // namespace

// A model of one long node: the engine checks its stop flag only between
// nodes. A stop shows at once all the same; a pass still going ends on its own
// at the lowest priority, and a restarted run's passes never run beside it.
TEST_F(RunnerFixture, AStopDoesNotWaitForAPassInsideOneLongNode) {
    const RModel model = ensureModel("E2ESlowNode", "TestSlowNode", ModelProcessType::freeInOut);
    const QString folder = AIKit::modelsFolderPath() + "/E2ESlowNode.onnxc";
    // A small frame keeps the node to a fifth of a CPU-second: what a stop
    // leaves runs at nice 19, and on cores other work keeps full that gets
    // about one two-hundredth of a core (a frame of 960x720 left 25 s, which
    // took a quarter of an hour there; one of 160x120 left 0.3 s, which took
    // two minutes). The node's window spans the whole frame, so its work
    // grows as the square of the frame's pixels.
    const cv::Size size(136, 102);
    // One session, the most this budget holds: one pass under way at a time.
    const auto meta = ModelMeta::read(folder);
    ASSERT_TRUE(meta);
    const qint64 budgetMB =
        PassLayout::plan(*meta, size, 1, std::numeric_limits<qint64>::max()).plannedBytes / (1 << 20) + 1;
    ASSERT_EQ(PassLayout::plan(*meta, size, QThread::idealThreadCount(), budgetMB << 20).sessions, 1);
    AppSettings::runnerThreads().set(1);
    AppSettings::runnerMemoryMB().set(budgetMB);
    const auto budget = qScopeGuard([] { AppSettings::runnerMemoryMB().reset(); });
    const QString video = mediaPath("one long node.mp4");
    makeVideo(video, {.width = size.width, .height = size.height, .rate = "25", .seconds = 0.5});
    const VProject p = addProject(video, model);
    // Whatever the test's end, no pass outlives it.
    const auto drained = qScopeGuard(
        [] { EXPECT_TRUE(waitUntil([] { return OnnxModel::abandonedPasses() == 0; }, std::chrono::seconds(600))); });
    auto passUnderWay = [&] {
        auto loaded = OnnxModel::loaded(folder);
        return loaded && loaded->passesUnderWay() > 0;
    };
    for (const char* round : {"first run", "restarted run"}) {
        SCOPED_TRACE(round);
        RecordingHost host;
        startQueue(host);
        bool overlapped = false;
        // The engine looks at the stop flag before each node, so a stop that
        // comes as the pass begins ends it there: the user's comes when the
        // node is well under way. A tenth of a CPU-second after the pass began can
        // only have gone into the node (the rest of a pass takes a millisecond);
        // the node takes about 0.2 of one.
        std::optional<double> began;
        ASSERT_TRUE(waitUntil(
            [&] {
                const bool running = passUnderWay();
                overlapped = overlapped || (running && OnnxModel::abandonedPasses() > 0);
                if (running && !began)
                    began = processCpuSeconds();
                return running && processCpuSeconds() - *began >= 0.1;
            },
            std::chrono::seconds(600)));
        EXPECT_FALSE(overlapped) << "a pass of the new run ran beside the one a stop left";
        // By thread: the thread of the pass the first run's stop left may
        // still be on its way out, at its low priority.
        const std::set<pid_t> idleBefore = idleThreads();
        // Seen as the stop ends: the pass's rest is short, and may be over by
        // the time the test looks again.
        std::atomic<int> abandonedAtStop{-1}, newlyIdle{-1};
        std::atomic<bool> stopped{false};
        thread_->stopTask([&] {
            abandonedAtStop = OnnxModel::abandonedPasses();
            const std::set<pid_t> idle = idleThreads();
            newlyIdle = static_cast<int>(
                std::count_if(idle.begin(), idle.end(), [&](pid_t tid) { return !idleBefore.count(tid); }));
            stopped = true;
        });
        ASSERT_TRUE(
            waitUntil([&] { return stopped && reload(p).state == ProjectState::pause; }, std::chrono::seconds(10)))
            << "the stop waited for the pass";
        // The pass goes on meanwhile, on a thread at the lowest priority.
        EXPECT_EQ(abandonedAtStop, 1);
        EXPECT_EQ(newlyIdle, 1);
        EXPECT_TRUE(host.alerts.isEmpty()) << host.alerts.join("\n").toStdString();
        thread_->wait();
        ASSERT_TRUE(waitForPostedWork());
        thread_.reset();
        EXPECT_EQ(reload(p).finish_frames, 0);
    }
    EXPECT_TRUE(waitUntil([] { return OnnxModel::abandonedPasses() == 0; }, std::chrono::seconds(600)));
    EXPECT_TRUE(QDir(folderOf(p)).entryList({"*_.*"}, QDir::Files).isEmpty());
    ProjectDBHelper::updateState(p, ProjectState::deleted);
}

// The child half of the kill tests: runs the queue on the parent's database
// until the parent kills it.
TEST_F(RunnerFixture, DISABLED_ChildRunsTheQueueUntilKilled) {
    MDBHelper::shared().useFile(qEnvironmentVariable("CORVANE_E2E_DB"));
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(qEnvironmentVariable("CORVANE_E2E_CACHE")));
    AppSettings::runnerThreads().set(1);
    ASSERT_EQ(installModel(qEnvironmentVariable("CORVANE_E2E_SOURCE"), qEnvironmentVariable("CORVANE_E2E_MODEL")), "");
    RecordingHost host;
    startQueue(host);
    // The parent kills it at the moment it waits for; a run that ends first just ends.
    waitUntil([&] { return host.finished; }, std::chrono::seconds(300));
}

namespace {

// The decoded pictures of a video, one hash per frame.
QByteArray decodedFrames(const QString& path) {
    const auto r = runProgram(CORVANE_FFMPEG, {"-v", "error", "-i", path, "-map", "0:v:0", "-f", "framemd5", "-"});
    QByteArrayList lines;
    for (const QByteArray& line : r.out.split('\n'))
        if (!line.startsWith('#') && !line.isEmpty())
            lines << line.split(',').last().trimmed();
    return lines.join('\n');
}

struct KillMoment {
    const char* name;
    const char* modelKey;
    const char* modelSource;
    bool tiled;  // the conversion cuts the frames into tiles (else it takes them whole)
    // The clip's length: long enough for the moment to be seen from outside,
    // and no longer (its frames are converted twice, and the tiled model's
    // are the costliest of the program).
    double seconds;
    // Polled in the parent: true once the child's run has reached the moment.
    std::function<bool(const VProject&)> reached;
};

// A failure names the moment, not the bytes of the parameter.
void PrintTo(const KillMoment& m, std::ostream* os) { *os << m.name << " (" << m.modelKey << ")"; }

}  // namespace

class RunnerKilled : public RunnerFixture, public ::testing::WithParamInterface<KillMoment> {
protected:
    // The child runs the queue; it and its ffmpeg are killed at the moment.
    // Returns what the child printed; `reached` tells whether the moment came.
    QString runChildUntil(const VProject& p, const KillMoment& m, bool& reached) {
        QProcess child;
        // Its own temporary files (its home among them) go with this folder: a
        // killed program removes nothing.
        const QTemporaryDir childTemp;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", childTemp.path());
        env.insert("CORVANE_E2E_DB", MDBHelper::shared().fileURL());
        env.insert("CORVANE_E2E_CACHE", cache_.path());
        env.insert("CORVANE_E2E_MODEL", m.modelKey);
        env.insert("CORVANE_E2E_SOURCE", m.modelSource);
        child.setProcessEnvironment(env);
        child.setChildProcessModifier([] { ::setpgid(0, 0); });
        child.start(
            QCoreApplication::applicationFilePath(),
            {"--gtest_also_run_disabled_tests", "--gtest_filter=RunnerFixture.DISABLED_ChildRunsTheQueueUntilKilled"});
        EXPECT_TRUE(child.waitForStarted());
        reached = waitUntil([&] { return m.reached(reload(p)); }, std::chrono::seconds(120));
        ::kill(-static_cast<pid_t>(child.processId()), SIGKILL);
        child.waitForFinished();
        return QString::fromUtf8(child.readAllStandardOutput());
    }
};

namespace {

// The cut of the conversion layouts a run's log names ("passes of whole
// frames" or "passes of N pixels (tiles of WxH)").
QStringList loggedCuts(const QString& log) {
    static const QRegularExpression layout(
        QStringLiteral(R"(conversion layout: .*passes of (?:\d+ pixels \()?(whole frames|tiles of))"));
    QStringList cuts;
    for (auto it = layout.globalMatch(log); it.hasNext();)
        cuts << it.next().captured(1);
    return cuts;
}

}  // namespace

TEST_P(RunnerKilled, AKilledRunResumesToTheSameVideoAndLeavesOnlyIt) {
    const KillMoment m = GetParam();
    const QString video = mediaPath("killed clip.mp4");
    makeVideo(video, {.width = 480, .height = 270, .rate = "25", .seconds = m.seconds});
    const RModel model = ensureModel(m.modelKey, m.modelSource, ModelProcessType::freeInOut);
    const VProject reference = addProject(video, model, {.quality = ImageQuality::ultra});
    {
        RecordingHost host;
        ASSERT_TRUE(runQueue(host));
        ASSERT_EQ(reload(reference).state, ProjectState::finish) << host.alerts.join("\n").toStdString();
    }
    thread_.reset();
    // The moments cover a tiled conversion and one of whole frames, on the
    // test program's fixed memory budget.
    const QString cut = m.tiled ? QStringLiteral("tiles of") : QStringLiteral("whole frames");
    EXPECT_EQ(ProjectRunner::planPass(reload(reference), 1, 1.0).tile.empty(), !m.tiled);
    const VProject p = addProject(video, model, {.quality = ImageQuality::ultra});
    bool reached = false;
    const QString childOut = runChildUntil(p, m, reached);
    ASSERT_TRUE(reached) << childOut.right(3000).toStdString();
    // Killed past its extraction, the child had planned its conversion.
    const QStringList childCuts = loggedCuts(childOut);
    EXPECT_TRUE(QString(m.name) == "extraction" || !childCuts.isEmpty()) << childOut.right(3000).toStdString();
    for (const QString& logged : childCuts)
        EXPECT_EQ(logged, cut) << "the killed run's conversion";

    MDBHelper::shared().fixProjects();  // what the next start does
    const VProject repaired = reload(p);
    // Nothing runs after a start until the user starts the queue: paused, or
    // finished when the output was written.
    ASSERT_TRUE(repaired.state == ProjectState::pause || repaired.state == ProjectState::finish) << int(repaired.state);
    if (repaired.state == ProjectState::pause) {
        RecordingHost host;
        ASSERT_TRUE(runQueue(host));
        EXPECT_TRUE(host.alerts.isEmpty()) << host.alerts.join("\n").toStdString();
    }
    const VProject done = reload(p);
    ASSERT_EQ(done.state, ProjectState::finish);
    EXPECT_EQ(done.real_frames, reload(reference).real_frames);
    EXPECT_EQ(done.finish_frames, done.real_frames);
    // Frame by frame, so that a difference names the first frame and the counts.
    const QByteArrayList resumed = decodedFrames(done.out_file).split('\n');
    const QByteArrayList whole = decodedFrames(reload(reference).out_file).split('\n');
    EXPECT_EQ(resumed.size(), whole.size());
    for (qsizetype i = 0; i < std::min(resumed.size(), whole.size()); ++i)
        if (resumed[i] != whole[i]) {
            ADD_FAILURE() << "frame " << i << " of " << whole.size() << " differs from the uninterrupted run's";
            break;
        }
    const QString outName = QFileInfo(done.out_file).fileName();
    EXPECT_TRUE(waitUntil([&] {
        return QDir(folderOf(done)).entryList(QDir::Files | QDir::Hidden) == QStringList{outName};
    })) << QDir(folderOf(done)).entryList(QDir::Files | QDir::Hidden).join(",").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Moments, RunnerKilled,
    ::testing::Values(
        KillMoment{"extraction", "E2EIdentity", "TestIdentity", false, 3.0,
                   [](const VProject& p) { return p.state == ProjectState::extract && p.extract_frames > 5; }},
        // A model whose pass holds so much a pixel that even this small frame
        // goes in tiles, while a tile is only copies of memory.
        KillMoment{"conversion", "E2EWide", "TestWide", true, 1.0,
                   [](const VProject& p) { return p.state == ProjectState::running && p.finish_frames >= 3; }},
        KillMoment{"combination", "E2EIdentity", "TestIdentity", false, 3.0,
                   [](const VProject& p) { return p.state == ProjectState::framed && p.combine_frames > 5; }},
        // As soon as the output is recorded: the frames are still being removed.
        KillMoment{"output", "E2EIdentity", "TestIdentity", false, 3.0,
                   [](const VProject& p) { return !p.out_file.isEmpty(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunnerFixture, ASizeTheEncoderCantWriteIsRefusedBeforeAnyFrameIsExtracted) {
    // 16400 pixels wide: more than H.264 or a video of any kind should hold.
    const QString video = mediaPath("banner.mkv");
    ASSERT_TRUE(writeFromLavfi(video, "testsrc2=size=16400x16:rate=25:duration=0.4", {"-c:v", "mjpeg", "-an"}));
    const VProject p = addProject(video, ensureModel("E2EFree4x", "TestFree4x", ModelProcessType::freeInOut));
    const auto refusal = ProjectRunner::outputRefusal(reload(p));
    ASSERT_TRUE(refusal);
    RecordingHost host;
    ASSERT_TRUE(runQueue(host));
    EXPECT_EQ(reload(p).state, ProjectState::error);
    ASSERT_EQ(host.alerts.size(), 1u) << host.alerts.join("\n").toStdString();
    EXPECT_EQ(host.alerts[0], *refusal);
    EXPECT_TRUE(host.alerts[0].contains("16400")) << host.alerts[0].toStdString();
    EXPECT_EQ(ProjectFiles(folderOf(p), p.total_frames, false).countSourceFrames(), 0);
}
