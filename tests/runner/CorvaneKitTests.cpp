// The ffmpeg and ffprobe jobs of projects: their argument lists, the probe's
// reading of ffprobe's JSON, and real runs on small generated videos.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TesselKit/foundation/TextError.h"
#include "runner/CorvaneKit.h"
#include "runner/ProjectFiles.h"
#include "runner/RunnerTexts.h"
#include "store/LogMan.h"
#include "support/TestSupport.h"

using namespace corvane;

namespace {

MediaJobProject project(qint64 frames, JobQuality q = JobQuality::normal, qint64 audio = 1, QString codec = "aac") {
    MediaJobProject p;
    p.pid = "20260101-abcdefghij";
    p.audio = audio;
    p.audioCodecName = codec;
    p.totalFrames = frames;
    p.quality = q;
    p.width = 320;
    p.height = 240;
    p.rate = "25";
    p.videoUrl = "file:///videos/My%20Clip.final.mov";
    return p;
}

qsizetype indexOf(const QStringList& args, const QString& a) { return args.indexOf(a); }

QString after(const QStringList& args, const QString& option) {
    const auto i = args.indexOf(option);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

}  // namespace

TEST(ProjectFiles, NamesFramesByTheDigitsOfTheTotal) {
    struct Case {
        qint64 total;
        qint64 frame;
        const char* name;
    };
    for (const Case c : {Case{9, 3, "3.jpg"}, Case{10, 3, "03.jpg"}, Case{0, 1, "1.jpg"}, Case{1500, 42, "0042.jpg"},
                         Case{999, 1000, "1000.jpg"}}) {
        ProjectFiles files("/p", c.total, false);
        EXPECT_EQ(files.frameName(c.frame), c.name) << c.total;
    }
    ProjectFiles ultra("/p", 120, true);
    EXPECT_EQ(ultra.convertedPath(7), "/p/007_.png");
    EXPECT_EQ(ProjectFiles::convertedName("a.b.jpg"), "a_.b_.jpg");
    EXPECT_TRUE(ultra.isSourceFrameName("007.png"));
    EXPECT_FALSE(ultra.isSourceFrameName("007_.png"));
    EXPECT_FALSE(ultra.isSourceFrameName("cover.png"));
}

TEST(ProjectFiles, OutputNameIsTheDecodedSourceNameAndStaysInTheFolder) {
    EXPECT_EQ(ProjectFiles::outputBaseName("file:///v/Clip%201.final.mov"), "Clip 1.final");
    EXPECT_EQ(ProjectFiles::outputBaseName("file:///v/My%20Clip.mov"), "My Clip");
    EXPECT_EQ(ProjectFiles::outputBaseName("file:///v/a%2F..%2F..%2Fetc.mov"), "");
    EXPECT_EQ(ProjectFiles::outputBaseName("file:///v/..%2E"), "");
}

TEST(CorvaneKit, ExtractionArgumentsKeepTheOrderAndQuoteNothing) {
    const QString folder = "/cache/100% \"odd\"/-p";
    auto args = CorvaneKit::extractArguments(project(1500), "/v/-x \"clip\".mp4", folder);
    EXPECT_EQ(after(args, "-i"), "file:/v/-x \"clip\".mp4");
    EXPECT_TRUE(args.contains("/cache/100%% \"odd\"/-p/%04d.jpg"));
    EXPECT_LT(indexOf(args, "-q:v"), indexOf(args, "/cache/100%% \"odd\"/-p/%04d.jpg"));
    EXPECT_EQ(args.last(), folder + "/audio.flac");
    EXPECT_EQ(after(args, "-c:a"), "flac");
    args = CorvaneKit::extractArguments(project(10, JobQuality::ultra, 0), "/v.mp4", "/f");
    EXPECT_EQ(args.last(), "/f/%02d.png");
    EXPECT_FALSE(args.join(' ').contains("audio."));
}

TEST(CorvaneKit, CombinationFollowsTheQualityTableAndContainer) {
    struct Case {
        JobQuality q;
        const char* crf;
        const char* preset;
        const char* ext;
    };
    for (const Case c :
         {Case{JobQuality::normal, "30", "medium", "jpg"}, Case{JobQuality::hight, "30", "medium", "jpg"},
          Case{JobQuality::max, "21", "slow", "jpg"}, Case{JobQuality::ultra, "18", "veryslow", "png"}}) {
        const auto p = project(1500, c.q);
        const auto args =
            CorvaneKit::combineArguments(p, ProjectFiles::frameExtension(c.q == JobQuality::ultra), "/f", 1.0f);
        EXPECT_EQ(after(args, "-crf"), c.crf);
        EXPECT_EQ(after(args, "-preset"), c.preset);
        EXPECT_EQ(args[args.indexOf("-i") + 1], QString("/f/%04d_.") + c.ext);
        EXPECT_EQ(after(args, "-r"), "25");
        EXPECT_LT(indexOf(args, "-r"), indexOf(args, "-i"));
        EXPECT_FALSE(args.contains("-vf"));
        EXPECT_EQ(args.last(), "/f/My Clip.final.mp4");
    }
    auto mov = project(10);
    mov.mov = true;
    mov.audio = 0;
    const auto args = CorvaneKit::combineArguments(mov, "jpg", "/f", 1.0f);
    EXPECT_EQ(args.last(), "/f/My Clip.final.mov");
    EXPECT_EQ(args.mid(args.size() - 7, 6), QStringList({"-c:v", "prores_ks", "-c:a", "pcm_s24le", "-f", "mov"}));
    EXPECT_EQ(args.count("-i"), 1);
    EXPECT_EQ(CorvaneKit::combineOutputPath(mov, "/f"), "/f/My Clip.final.mov");
}

TEST(CorvaneKit, ProbeReadsTheFirstVideoAndAudioStreams) {
    const QByteArray json = R"({"streams":[
        {"codec_type":"subtitle","codec_name":"mov_text"},
        {"codec_type":"video","codec_name":"h264","codec_tag_string":"avc1","width":1920,"height":1080,
         "nb_frames":"250","avg_frame_rate":"30000/1001","pix_fmt":"yuv420p","display_aspect_ratio":"16:9","duration":"8.341"},
        {"codec_type":"video","codec_name":"mjpeg","width":10,"height":10},
        {"codec_type":"audio","codec_name":"aac","sample_fmt":"fltp","sample_rate":"48000","duration":"9.0"}]})";
    const VInfo info = CorvaneKit::parseMediaInfo(json);
    EXPECT_EQ(info.width, 1920);
    EXPECT_EQ(info.height, 1080);
    EXPECT_EQ(info.frames, 250);
    EXPECT_EQ(info.avg_frame_rate, "30000/1001");
    EXPECT_EQ(info.codec_tag, "avc1");
    EXPECT_DOUBLE_EQ(info.duration, 8.341);
    EXPECT_EQ(info.audio, 1);
    EXPECT_EQ(info.audio_rate, "48000");
    EXPECT_EQ(info.video_aspect_ratio, "16:9");
}

TEST(CorvaneKit, ProbeDurationFallsBackToTheTagThenTheAudio) {
    struct Case {
        const char* video;
        const char* audio;
        double duration;
    };
    for (const Case c : {
             Case{R"("duration":"N/A","tags":{"DURATION":"00:01:23.456000000"})", "", 83.456},
             Case{R"("duration":"0.000000")", R"(,{"codec_type":"audio","duration":"4.5"})", 4.5},
             Case{R"("nb_frames":"x")", "", 0},
         }) {
        const QByteArray json =
            QByteArray(R"({"streams":[{"codec_type":"video","width":8,)") + c.video + "}" + c.audio + "]}";
        const VInfo info = CorvaneKit::parseMediaInfo(json);
        EXPECT_DOUBLE_EQ(info.duration, c.duration) << c.video;
        EXPECT_EQ(info.frames, 0);
    }
    const VInfo noAudio = CorvaneKit::parseMediaInfo(
        R"({"streams":[{"codec_type":"video","avg_frame_rate":"0/0","r_frame_rate":"25/1"}]})");
    EXPECT_EQ(noAudio.audio, 0);
    EXPECT_EQ(noAudio.audio_codec_name, "");
    EXPECT_EQ(noAudio.avg_frame_rate, "25/1");
}

TEST(CorvaneKit, ProbeRefusesFilesThatCantBecomeProjects) {
    auto thrown = [](auto&& fn) {
        try {
            fn();
        } catch (const tessel::TextError& e) {
            return e.text();
        }
        return QString("nothing thrown");
    };
    EXPECT_EQ(thrown([] { CorvaneKit::parseMediaInfo(R"({"streams":[{"codec_type":"audio"}]})"); }),
              tr_("textVideoStreamNotExist"));
    EXPECT_EQ(thrown([] { CorvaneKit::parseMediaInfo(R"({"format":{}})"); }), tr_("textVideoStreamNotExist"));
    EXPECT_EQ(thrown([] { CorvaneKit::parseMediaInfo("garbage"); }), tr_("textMediaInfoNotExist"));

    QTemporaryDir dir;
    const QString text = dir.filePath("notes.mp4");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a video at all");
    f.close();
    EXPECT_EQ(thrown([&] { CorvaneKit::readMediaInfo(text); }), tr_("textCantGetProbeMediaInfo"));
    EXPECT_EQ(thrown([&] { CorvaneKit::readMediaInfo(dir.filePath("missing.mp4")); }),
              tr_("textCantGetProbeMediaInfo"));

    // A video written without any frame, and an audio-only file.
    const QString empty = dir.filePath("empty.mp4"), audio = dir.filePath("tone.m4a");
    ASSERT_TRUE(test::writeFromLavfi(empty, "testsrc2=size=64x48", {"-frames:v", "0", "-c:v", "libx264"}));
    ASSERT_TRUE(test::writeFromLavfi(audio, "sine=duration=0.5", {"-c:a", "aac"}));
    EXPECT_EQ(thrown([&] { CorvaneKit::readMediaInfo(empty); }), tr_("textVideoStreamNotExist"));
    EXPECT_EQ(thrown([&] { CorvaneKit::readMediaInfo(audio); }), tr_("textVideoStreamNotExist"));
}

TEST(CorvaneKit, ProbesARealVideoWithAnAwkwardName) {
    QTemporaryDir dir;
    const QString path = dir.filePath("-my \"odd\" 100% clip.mp4");
    test::makeVideo(path, {.width = 174, .height = 98, .rate = "30000/1001", .seconds = 1.0});
    const VInfo info = CorvaneKit::readMediaInfo(path);
    EXPECT_EQ(info.width, 174);
    EXPECT_EQ(info.height, 98);
    EXPECT_EQ(info.avg_frame_rate, "30000/1001");
    EXPECT_EQ(info.frames, 30);
    EXPECT_EQ(info.audio, 1);
    EXPECT_EQ(info.audio_codec_name, "aac");
}

namespace {

struct JobRun {
    bool finished = false;
    JobOutcome outcome;
    qint64 lastProgress = 0;
};

}  // namespace

TEST(CorvaneKit, ExtractsAndCombinesInAFolderWithAwkwardCharacters) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("cache 100%d \"x\"/p1");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString video = dir.filePath("src clip.mp4");
    test::makeVideo(video, {.width = 97, .height = 61, .rate = "25", .seconds = 0.8});
    auto p = project(20);
    p.width = 97;
    p.height = 61;
    p.videoUrl = QUrl::fromLocalFile(video).toString();
    auto log = std::make_shared<LogMan>("runner-kit-test");

    JobRun ex;
    CorvaneKit::extractFrame(
        p, video, folder, log, [&](qint64 f) { ex.lastProgress = f; },
        [&](const JobOutcome& o) { ex.outcome = o, ex.finished = true; });
    ASSERT_TRUE(test::waitUntil([&] { return ex.finished; }));
    ASSERT_TRUE(ex.outcome.ok) << ex.outcome.error.toStdString();
    EXPECT_EQ(ex.outcome.frames, 20);
    EXPECT_TRUE(QFile::exists(folder + "/audio.flac"));
    ProjectFiles files(folder, 20, false);
    for (qint64 n = 1; n <= 20; ++n)
        ASSERT_TRUE(QFile::copy(files.framePath(n), files.convertedPath(n)));

    // A second extraction over the leftovers (a resumed project) still succeeds.
    JobRun again;
    CorvaneKit::extractFrame(p, video, folder, log, {},
                             [&](const JobOutcome& o) { again.outcome = o, again.finished = true; });
    ASSERT_TRUE(test::waitUntil([&] { return again.finished; }));
    EXPECT_TRUE(again.outcome.ok) << again.outcome.error.toStdString();
    EXPECT_EQ(again.outcome.frames, 20);

    for (bool mov : {false, true}) {
        p.mov = mov;
        JobRun co;
        CorvaneKit::combineFrame(
            p, "jpg", folder, log, 1.0f, [&](qint64 f) { co.lastProgress = f; },
            [&](const JobOutcome& o) { co.outcome = o, co.finished = true; });
        ASSERT_TRUE(test::waitUntil([&] { return co.finished; }, std::chrono::seconds(120)));
        ASSERT_TRUE(co.outcome.ok) << co.outcome.error.toStdString();
        EXPECT_EQ(co.outcome.outputPath, folder + (mov ? "/src clip.mov" : "/src clip.mp4"));
        EXPECT_EQ(CorvaneKit::countVideoFrames(co.outcome.outputPath), 20);
        const auto streams =
            QJsonDocument::fromJson(test::probeJson(co.outcome.outputPath)).object()["streams"].toArray();
        ASSERT_EQ(streams.size(), 2);
        EXPECT_EQ(streams[0].toObject()["codec_name"].toString(), mov ? "prores" : "h264");
        EXPECT_EQ(streams[0].toObject()["width"].toInt() % 2, 0);
        EXPECT_EQ(streams[1].toObject()["codec_name"].toString(), mov ? "pcm_s24le" : "aac");
    }
}

TEST(CorvaneKit, AFailedExtractionThrowsItsLog) {
    QTemporaryDir dir;
    auto log = std::make_shared<LogMan>("runner-kit-test");
    JobRun ex;
    CorvaneKit::extractFrame(project(5), dir.filePath("missing.mp4"), dir.path(), log, {},
                             [&](const JobOutcome& o) { ex.outcome = o, ex.finished = true; });
    ASSERT_TRUE(test::waitUntil([&] { return ex.finished; }));
    EXPECT_FALSE(ex.outcome.ok);
    EXPECT_TRUE(ex.outcome.error.contains("missing.mp4")) << ex.outcome.error.toStdString();

    CorvaneKit::setPrograms("/nonexistent/ffmpeg", CorvaneKit::ffprobeProgram());
    JobRun none;
    CorvaneKit::extractFrame(project(5), dir.filePath("missing.mp4"), dir.path(), log, {},
                             [&](const JobOutcome& o) { none.outcome = o, none.finished = true; });
    ASSERT_TRUE(test::waitUntil([&] { return none.finished; }));
    CorvaneKit::setPrograms(CORVANE_FFMPEG, CORVANE_FFPROBE);
    EXPECT_EQ(none.outcome.error, tr_("textExtractVideoFramesFail"));
}

// A playlist saved under a video's name: ffmpeg would follow it to other files of the machine.
TEST(CorvaneKit, APlaylistUnderAVideosNameReachesNoOtherFile) {
    QTemporaryDir dir;
    const QString other = dir.filePath("private.mp4");
    test::makeVideo(other, {.width = 64, .height = 48, .seconds = 1.5});
    const QString hls = dir.filePath("holiday.mp4"), concat = dir.filePath("party.mkv");
    for (const auto& [path, text] :
         {std::pair{hls, "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:1.5,\n" + other.toUtf8() + "\n#EXT-X-ENDLIST\n"},
          std::pair{concat, "ffconcat version 1.0\nfile '" + other.toUtf8() + "'\n"}}) {
        SCOPED_TRACE(path.toStdString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        EXPECT_THROW(CorvaneKit::readMediaInfo(path), tessel::TextError);
        EXPECT_EQ(CorvaneKit::countVideoFrames(path), -1);
        JobRun cover;
        CorvaneKit::extractCover(path, dir.filePath("cover.jpg"), 1, 15,
                                 [&](const JobOutcome& o) { cover.outcome = o, cover.finished = true; });
        ASSERT_TRUE(test::waitUntil([&] { return cover.finished; }));
        EXPECT_FALSE(cover.outcome.ok);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("cover.jpg")));
    }
}

TEST(CorvaneKit, WritesACoverFrameAndReportsAFailure) {
    QTemporaryDir dir;
    const QString video = dir.filePath("cover source.mp4");
    test::makeVideo(video, {.width = 64, .height = 48, .seconds = 1.5});
    JobRun ok, bad;
    CorvaneKit::extractCover(video, dir.filePath("cover 1.jpg"), 1, 15,
                             [&](const JobOutcome& o) { ok.outcome = o, ok.finished = true; });
    CorvaneKit::extractCover(dir.filePath("none.mp4"), dir.filePath("cover 2.jpg"), 1, 15,
                             [&](const JobOutcome& o) { bad.outcome = o, bad.finished = true; });
    ASSERT_TRUE(test::waitUntil([&] { return ok.finished && bad.finished; }));
    EXPECT_TRUE(ok.outcome.ok);
    EXPECT_TRUE(QFileInfo(dir.filePath("cover 1.jpg")).size() > 0);
    EXPECT_EQ(bad.outcome.error, tr_("textExtractVideoCoverFail"));
}
