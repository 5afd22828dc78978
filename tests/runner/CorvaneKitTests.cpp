// The ffmpeg and ffprobe jobs of projects: their argument lists, the probe's
// reading of ffprobe's JSON, and real runs on small generated videos.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "TesselKit/foundation/TextError.h"
#include "runner/CorvaneKit.h"
#include "runner/ProjectFiles.h"
#include "runner/RunnerTexts.h"
#include "store/LogMan.h"
#include "support/TestSupport.h"

using namespace corvane;

namespace {

// Builds a 320x240 job at 25 fps, with one sound stream unless told otherwise. The URL holds an
// encoded space and two dots on purpose: an output name has to be decoded and lose its last
// suffix, giving "My Clip.final". Fields not set here, such as realFrames, aspect and mov, keep
// their defaults, so a test that depends on them sets them afterwards.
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

// An absent argument gives -1, which is less than every real position.
qsizetype indexOf(const QStringList& args, const QString& a) { return args.indexOf(a); }

// Gives the value behind the first use of an option, or an empty string when the option is absent
// or stands last. An empty string equals none of the expected values, so a lost option fails the
// comparison instead of reading past the list. With two inputs it sees just the first "-i".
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
    // The padding is as wide as the total's digits: 9 gives one, 10 gives two, 1500 turns frame 42
    // into "0042". A total of 0 still gives one digit, and frame 1000 of 999 grows to four digits
    // rather than being cut.
    for (const Case c : {Case{9, 3, "3.jpg"}, Case{10, 3, "03.jpg"}, Case{0, 1, "1.jpg"}, Case{1500, 42, "0042.jpg"},
                         Case{999, 1000, "1000.jpg"}}) {
        ProjectFiles files("/p", c.total, false);
        EXPECT_EQ(files.frameName(c.frame), c.name) << c.total;
    }
    // The flag selects png, and 120 has three digits, hence "007". The underscore before the dot
    // tells a converted picture from its source, as both lie in one folder.
    ProjectFiles ultra("/p", 120, true);
    EXPECT_EQ(ultra.convertedPath(7), "/p/007_.png");
    // The underscore goes before each dot, not just the last. Frame names have a single dot, so
    // for them it's the same thing.
    EXPECT_EQ(ProjectFiles::convertedName("a.b.jpg"), "a_.b_.jpg");
    // Source frames share their folder with converted ones and a cover, so the name alone must
    // tell them apart: digits and the extension, nothing more.
    EXPECT_TRUE(ultra.isSourceFrameName("007.png"));
    EXPECT_FALSE(ultra.isSourceFrameName("007_.png"));
    EXPECT_FALSE(ultra.isSourceFrameName("cover.png"));
}

// The name is decoded first and then loses its last suffix. Decoding can bring out slashes or a
// name made of dots alone, as the last two cases do. Those give an empty name, not one that would
// lead out of the project's folder.
TEST(ProjectFiles, OutputNameIsTheDecodedSourceNameAndStaysInTheFolder) {
    EXPECT_EQ(ProjectFiles::outputBaseName("file:///v/Clip%201.final.mov"), "Clip 1.final");
    EXPECT_EQ(ProjectFiles::outputBaseName("file:///v/My%20Clip.mov"), "My Clip");
    EXPECT_EQ(ProjectFiles::outputBaseName("file:///v/a%2F..%2F..%2Fetc.mov"), "");
    EXPECT_EQ(ProjectFiles::outputBaseName("file:///v/..%2E"), "");
}

// Arguments go to ffmpeg as a list with no shell between, so quotes and spaces must arrive
// unchanged. The "file:" prefix makes ffmpeg read the input as a local path, whatever characters
// follow.
TEST(CorvaneKit, ExtractionArgumentsKeepTheOrderAndQuoteNothing) {
    const QString folder = "/cache/100% \"odd\"/-p";
    auto args = CorvaneKit::extractArguments(project(1500), "/v/-x \"clip\".mp4", folder);
    EXPECT_EQ(after(args, "-i"), "file:/v/-x \"clip\".mp4");
    // ffmpeg reads the picture output as a pattern, so a percent sign of the folder has to be
    // doubled or it would start a placeholder. "%04d" comes from the four digits of 1500. The
    // sound file's path further down is no pattern and keeps its single percent sign.
    EXPECT_TRUE(args.contains("/cache/100%% \"odd\"/-p/%04d.jpg"));
    // ffmpeg applies an option to the next file named after it. Behind the picture pattern, the
    // quality would go to the sound output instead.
    EXPECT_LT(indexOf(args, "-q:v"), indexOf(args, "/cache/100%% \"odd\"/-p/%04d.jpg"));
    EXPECT_EQ(args.last(), folder + "/audio.flac");
    EXPECT_EQ(after(args, "-c:a"), "flac");
    // With no sound stream the picture pattern becomes the last output, and no sound file may be
    // named at all. Ten frames give "%02d", and ultra gives png.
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
    // A lower crf means less loss and a slower preset means more work for the same quality. Normal
    // and hight share one row; max and ultra go further on both scales, and ultra alone reads png
    // frames.
    for (const Case c :
         {Case{JobQuality::normal, "30", "medium", "jpg"}, Case{JobQuality::hight, "30", "medium", "jpg"},
          Case{JobQuality::max, "21", "slow", "jpg"}, Case{JobQuality::ultra, "18", "veryslow", "png"}}) {
        const auto p = project(1500, c.q);
        const auto args =
            CorvaneKit::combineArguments(p, ProjectFiles::frameExtension(c.q == JobQuality::ultra), "/f", 1.0f);
        EXPECT_EQ(after(args, "-crf"), c.crf);
        EXPECT_EQ(after(args, "-preset"), c.preset);
        // The input is the converted pictures, so the pattern carries the underscore. Without it,
        // the untouched source frames would be combined.
        EXPECT_EQ(args[args.indexOf("-i") + 1], QString("/f/%04d_.") + c.ext);
        EXPECT_EQ(after(args, "-r"), "25");
        // Before "-i" the rate says how fast the pictures are to be read. Behind it, ffmpeg would
        // read them at its default rate and then drop or repeat frames to reach 25.
        EXPECT_LT(indexOf(args, "-r"), indexOf(args, "-i"));
        EXPECT_FALSE(args.contains("-vf"));
        EXPECT_EQ(args.last(), "/f/My Clip.final.mp4");
    }
    auto mov = project(10);
    mov.mov = true;
    mov.audio = 0;
    const auto args = CorvaneKit::combineArguments(mov, "jpg", "/f", 1.0f);
    EXPECT_EQ(args.last(), "/f/My Clip.final.mov");
    // These are the six arguments just before the output path. The sound codec is named even
    // though this project has no sound; what shows that no sound file is read is the single "-i"
    // counted below.
    EXPECT_EQ(args.mid(args.size() - 7, 6), QStringList({"-c:v", "prores_ks", "-c:a", "pcm_s24le", "-f", "mov"}));
    EXPECT_EQ(args.count("-i"), 1);
    // Callers find the result through this function, so it has to agree with the last argument
    // given to ffmpeg.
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

// The video's own duration comes first, then its DURATION tag, then the sound's duration, then 0.
// "N/A" and zero both count as unknown. The tag "00:01:23.456" gives 60 + 23.456 = 83.456 seconds.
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
        // The video fragment goes inside an object left open after "width", and the sound fragment
        // brings its own leading comma, so an empty one still leaves valid JSON.
        const QByteArray json =
            QByteArray(R"({"streams":[{"codec_type":"video","width":8,)") + c.video + "}" + c.audio + "]}";
        const VInfo info = CorvaneKit::parseMediaInfo(json);
        EXPECT_DOUBLE_EQ(info.duration, c.duration) << c.video;
        // None of the three cases has a readable frame count: two leave it out and one says "x".
        // All must give 0.
        EXPECT_EQ(info.frames, 0);
    }
    // ffprobe writes "0/0" when it has no average rate. Taking that over would leave the project
    // without a usable rate, so r_frame_rate steps in.
    const VInfo noAudio = CorvaneKit::parseMediaInfo(
        R"({"streams":[{"codec_type":"video","avg_frame_rate":"0/0","r_frame_rate":"25/1"}]})");
    EXPECT_EQ(noAudio.audio, 0);
    EXPECT_EQ(noAudio.audio_codec_name, "");
    EXPECT_EQ(noAudio.avg_frame_rate, "25/1");
}

TEST(CorvaneKit, ProbeRefusesFilesThatCantBecomeProjects) {
    // Turns a refusal into its text so that it can be compared. The fixed sentence at the end
    // makes a call that throws nothing fail the comparison, and an exception of another type goes
    // on to fail the test. Both returns must have the same type, as the lambda's result type is
    // deduced.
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
    // Valid JSON without a stream list counts as a file without video. Bytes that are no JSON at
    // all mean the probe gave no information, which has a message of its own.
    EXPECT_EQ(thrown([] { CorvaneKit::parseMediaInfo(R"({"format":{}})"); }), tr_("textVideoStreamNotExist"));
    EXPECT_EQ(thrown([] { CorvaneKit::parseMediaInfo("garbage"); }), tr_("textMediaInfoNotExist"));

    QTemporaryDir dir;
    const QString text = dir.filePath("notes.mp4");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a video at all");
    f.close();
    // A readable file that is no media is said to be what it is, whatever its
    // name: an animated GIF (frames of their own lengths), a text.
    const QString gif = dir.filePath("loop.gif"), renamed = dir.filePath("loop.mp4");
    // The times are in hundredths of a second: frames at 0, 8, 16, 21 and so on, so the gaps
    // differ. Passthrough keeps them; otherwise ffmpeg could even them out.
    ASSERT_TRUE(test::writeFromLavfi(gif, "testsrc2=size=64x48:rate=10:duration=0.5,settb=1/100,setpts='N*7+mod(N,3)'",
                                     {"-fps_mode", "passthrough", "-loop", "0"}));
    ASSERT_TRUE(QFile::copy(gif, renamed));
    for (const QString& path : {gif, renamed}) {
        const QString refusal = thrown([&] { CorvaneKit::readMediaInfo(path); });
        // Both paths must be called a GIF image, so the kind is taken from the content, while the
        // name in the sentence is the file's own.
        EXPECT_EQ(refusal, tr_("textNotAVideoCorvaneConverts").arg(QFileInfo(path).fileName(), "GIF image"));
    }
    EXPECT_EQ(thrown([&] { CorvaneKit::readMediaInfo(text); }),
              tr_("textNotAVideoCorvaneConverts").arg("notes.mp4", "plain text document"));
    // Media that can't be read, and no file at all, are unreadable.
    const QString cut = dir.filePath("cut.mp4");
    test::makeVideo(cut, {.width = 64, .height = 48, .seconds = 0.5});
    // 2000 bytes keep the beginning of an MP4 but not the rest. The file still counts as media, so
    // the message is that it can't be read, not that it's something other than a video.
    QFile::resize(cut, 2000);
    EXPECT_EQ(thrown([&] { CorvaneKit::readMediaInfo(cut); }), tr_("textCantGetProbeMediaInfo"));
    EXPECT_EQ(thrown([&] { CorvaneKit::readMediaInfo(dir.filePath("missing.mp4")); }),
              tr_("textCantGetProbeMediaInfo"));

    // A video written without any frame, and an audio-only file.
    const QString empty = dir.filePath("empty.mp4"), audio = dir.filePath("tone.m4a");
    // Zero frames leave a file that can be opened but has no picture to extract, so it's refused
    // in the same words as a file with sound alone.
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
    // At 30000/1001 fps, frame 30 (counted from 1) starts at 29 x 1001 / 30000 = 0.968 s and the
    // next would start at 1.001 s, so one second holds exactly 30.
    EXPECT_EQ(info.frames, 30);
    EXPECT_EQ(info.audio, 1);
    EXPECT_EQ(info.audio_codec_name, "aac");
}

namespace {

// Where a job's callback leaves its result for the waiting test. The callback stores the outcome
// before it sets finished, so a test that sees finished can read the outcome. The jobs hold it by
// reference, so it has to stay in place until they have reported.
struct JobRun {
    bool finished = false;
    JobOutcome outcome;
    qint64 lastProgress = 0;
};

}  // namespace

namespace {

// Makes the asynchronous job a blocking call by waiting for its callback, for up to two minutes.
// EXPECT is used because a fatal ASSERT can't stand in a function that returns a value. After a
// timeout the default outcome is returned, so callers still check ok.
JobOutcome extractNow(const MediaJobProject& p, const QString& video, const QString& folder) {
    JobRun run;
    CorvaneKit::extractFrame(p, video, folder, std::make_shared<LogMan>("runner-kit-test"), {},
                             [&](const JobOutcome& o) { run.outcome = o, run.finished = true; });
    EXPECT_TRUE(test::waitUntil([&] { return run.finished; }, std::chrono::seconds(120)));
    return run.outcome;
}

// The extension follows the project's quality and has to match the converted pictures already in
// the folder: png for ultra, jpg for the others.
JobOutcome combineNow(const MediaJobProject& p, const QString& folder) {
    JobRun run;
    CorvaneKit::combineFrame(p, ProjectFiles::frameExtension(p.quality == JobQuality::ultra), folder,
                             std::make_shared<LogMan>("runner-kit-test"), 1.0f, {},
                             [&](const JobOutcome& o) { run.outcome = o, run.finished = true; });
    EXPECT_TRUE(test::waitUntil([&] { return run.finished; }, std::chrono::seconds(120)));
    return run.outcome;
}

// The project a probed source becomes, as the store makes it.
MediaJobProject probedProject(const QString& video) {
    const VInfo info = CorvaneKit::readMediaInfo(video);
    // The rest comes from project()'s defaults, among them one aac sound stream. A test whose
    // source is silent must set audio to 0 itself.
    MediaJobProject p = project(info.frames);
    p.width = info.width;
    p.height = info.height;
    p.rate = info.avg_frame_rate;
    p.aspect = info.video_aspect_ratio;
    p.videoUrl = QUrl::fromLocalFile(video).toString();
    return p;
}

// Seconds at which the file's first video stream shows its frames, in order.
std::vector<double> frameTimes(const QString& path) {
    // The times are read from the packets, so nothing is decoded. "p=0" drops the section name and
    // leaves one bare number on a line.
    const auto r = test::runProgram(CORVANE_FFPROBE, {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                      "packet=pts_time", "-of", "csv=p=0", path});
    std::vector<double> times;
    for (const QByteArray& line : r.out.split('\n'))
        if (!line.trimmed().isEmpty())
            times.push_back(line.trimmed().toDouble());
    // Packets come in decoding order. With B-frames that isn't the order of display, so the times
    // would jump back and forth unsorted.
    std::sort(times.begin(), times.end());
    return times;
}

// Gives the first stream of that type, or an empty object when there is none, whose values then
// read as 0 or empty.
QJsonObject streamOf(const QString& path, const QString& type) {
    for (const QJsonValue& s : QJsonDocument::fromJson(test::probeJson(path)).object()["streams"].toArray())
        if (s.toObject()["codec_type"].toString() == type)
            return s.toObject();
    return {};
}

// ffprobe writes times as JSON strings. Asking the value for a double directly would give 0, hence
// the way through the string; a missing key gives 0 too.
double number(const QJsonObject& o, const char* key) { return o[key].toString().toDouble(); }

}  // namespace

TEST(CorvaneKit, ExtractsAndCombinesInAFolderWithAwkwardCharacters) {
    QTemporaryDir dir;
    // Unescaped, the "%d" in the folder's name would be taken for the frame number, and the
    // pictures would go to another path.
    const QString folder = dir.filePath("cache 100%d \"x\"/p1");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString video = dir.filePath("src clip.mp4");
    // Both sides are odd on purpose, and 0.8 s at 25 fps makes the 20 frames that the project
    // declares.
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
    // Plain copies take the place of a model's output: combining reads the converted names, not
    // the extracted ones.
    for (qint64 n = 1; n <= 20; ++n)
        ASSERT_TRUE(QFile::copy(files.framePath(n), files.convertedPath(n)));

    // A second extraction over the leftovers (a resumed project) still succeeds.
    JobRun again;
    CorvaneKit::extractFrame(p, video, folder, log, {},
                             [&](const JobOutcome& o) { again.outcome = o, again.finished = true; });
    ASSERT_TRUE(test::waitUntil([&] { return again.finished; }));
    EXPECT_TRUE(again.outcome.ok) << again.outcome.error.toStdString();
    // The folder now holds 40 pictures, 20 extracted and 20 converted, so the converted ones must
    // not enter the count. The old frames and sound must also be overwritten without ffmpeg
    // stopping to ask.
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
        // The source is 97 pixels wide, but video with halved colour resolution needs even sides,
        // so combining has to adjust the width.
        EXPECT_EQ(streams[0].toObject()["width"].toInt() % 2, 0);
        EXPECT_EQ(streams[1].toObject()["codec_name"].toString(), mov ? "pcm_s24le" : "aac");
    }
}

namespace {

// The packets of the file's first video stream, hashed.
std::string videoPackets(const QString& path) {
    // Copying hashes the encoded packets themselves, so a difference shows even where two videos
    // would look the same. The sound is left out. If ffmpeg fails, the result is an empty string,
    // which the caller has to rule out.
    return test::runProgram(CORVANE_FFMPEG,
                            {"-v", "error", "-i", path, "-map", "0:v:0", "-c", "copy", "-f", "md5", "-"})
        .out.trimmed()
        .toStdString();
}

}  // namespace

// A resumed project combines its frames again, in another process with its
// memory laid out otherwise: the video must not depend on that. The same frames
// in folders whose names differ in length gave the encoder differently laid out
// memory, and some gave another video.
TEST(CorvaneKit, TheSameFramesCombineToTheSameVideoInEveryFolder) {
    QTemporaryDir dir;
    const QString video = dir.filePath("clip.mp4");
    test::makeVideo(video, {.width = 480, .height = 270, .rate = "25", .seconds = 3.0});
    MediaJobProject p = probedProject(video);
    p.quality = JobQuality::ultra;  // the slowest preset, which the fault was seen with
    const QString first = dir.filePath("f");
    ASSERT_TRUE(QDir().mkpath(first));
    const JobOutcome ex = extractNow(p, video, first);
    ASSERT_TRUE(ex.ok) << ex.error.toStdString();
    p.realFrames = ex.frames;
    // The flag must agree with the ultra quality set above, or the names would end in jpg and the
    // copies below would find no file.
    const ProjectFiles files(first, p.totalFrames, true);
    for (qint64 n = 1; n <= ex.frames; ++n)
        ASSERT_TRUE(QFile::copy(files.framePath(n), files.convertedPath(n)));

    QStringList folders{first};
    // With "f" itself this makes six folders with names of 1 to 29 letters. Each gets the same
    // files, so the path is all that differs.
    for (int length : {5, 9, 15, 21, 29}) {
        folders << dir.filePath(QString(length, QLatin1Char('f')));
        ASSERT_TRUE(QDir().mkpath(folders.last()));
        for (const QString& name : QDir(first).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(first + "/" + name, folders.last() + "/" + name));
    }
    // Side by side, as on a machine that other work keeps busy.
    std::vector<JobRun> runs(static_cast<size_t>(folders.size()));
    for (qsizetype i = 0; i < folders.size(); ++i)
        CorvaneKit::combineFrame(p, "png", folders[i], std::make_shared<LogMan>("runner-kit-test"), 1.0f, {},
                                 [&runs, i](const JobOutcome& o) {
                                     runs[static_cast<size_t>(i)].outcome = o;
                                     runs[static_cast<size_t>(i)].finished = true;
                                 });
    ASSERT_TRUE(test::waitUntil(
        [&] { return std::all_of(runs.begin(), runs.end(), [](const JobRun& r) { return r.finished; }); },
        std::chrono::seconds(300)));
    const std::string expected = videoPackets(runs[0].outcome.outputPath);
    // Without this, six failed hashes would all be empty and count as equal.
    ASSERT_FALSE(expected.empty());
    for (qsizetype i = 0; i < folders.size(); ++i) {
        ASSERT_TRUE(runs[static_cast<size_t>(i)].outcome.ok)
            << runs[static_cast<size_t>(i)].outcome.error.toStdString();
        EXPECT_EQ(videoPackets(runs[static_cast<size_t>(i)].outcome.outputPath), expected) << folders[i].toStdString();
    }
}

TEST(CorvaneKit, AFailedStepSaysWhichAndWhyAndLogsFfmpegsReport) {
    QTemporaryDir dir;
    auto log = std::make_shared<LogMan>("runner-kit-test");
    JobRun ex;
    CorvaneKit::extractFrame(project(5), dir.filePath("missing.mp4"), dir.path(), log, {},
                             [&](const JobOutcome& o) { ex.outcome = o, ex.finished = true; });
    ASSERT_TRUE(test::waitUntil([&] { return ex.finished; }));
    EXPECT_FALSE(ex.outcome.ok);
    // The sentence names the step and has the cause put into it. ffmpeg's own words, with the
    // file's name, go to the outcome's log instead.
    EXPECT_EQ(ex.outcome.error, tr_("textFfmpegExtractFailed").arg(tr_("textFfmpegCauseMissing")));
    EXPECT_TRUE(ex.outcome.log.contains("missing.mp4")) << ex.outcome.log.toStdString();

    // Frames wider than the encoder takes (the runner refuses such projects
    // before they start; this is the sentence should one get this far).
    const QString folder = dir.filePath("wide");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The project still says 320x240, so nothing in its numbers gives the width away, and ffmpeg
    // itself has to fail on the picture.
    auto wide = project(1, JobQuality::normal, 0);
    wide.realFrames = 1;
    // OpenCV takes rows before columns, so this is 16400 wide and 16 high, just over the 16384
    // pixels the encoder takes.
    ASSERT_TRUE(cv::imwrite(ProjectFiles(folder, 1, false).convertedPath(1).toStdString(),
                            cv::Mat(16, 16400, CV_8UC3, cv::Scalar(40, 90, 200))));
    const JobOutcome co = combineNow(wide, folder);
    EXPECT_FALSE(co.ok);
    EXPECT_EQ(co.error, tr_("textFfmpegCombineFailed").arg(tr_("textFfmpegCauseSize")));
    EXPECT_TRUE(co.log.contains("16400x16")) << co.log.toStdString();
    EXPECT_FALSE(co.error.contains("libx264"));

    // The program paths are shared by the whole process. They're put back after the job has ended,
    // so that this job meets the missing program and later tests get the real one.
    CorvaneKit::setPrograms("/nonexistent/ffmpeg", CorvaneKit::ffprobeProgram());
    JobRun none;
    CorvaneKit::extractFrame(project(5), dir.filePath("missing.mp4"), dir.path(), log, {},
                             [&](const JobOutcome& o) { none.outcome = o, none.finished = true; });
    ASSERT_TRUE(test::waitUntil([&] { return none.finished; }));
    CorvaneKit::setPrograms(CORVANE_FFMPEG, CORVANE_FFPROBE);
    // A program that never started has reported nothing, so the sentence comes without a cause.
    EXPECT_EQ(none.outcome.error, tr_("textExtractVideoFramesFail"));
}

// A playlist saved under a video's name: ffmpeg would follow it to other files of the machine.
TEST(CorvaneKit, APlaylistUnderAVideosNameReachesNoOtherFile) {
    QTemporaryDir dir;
    const QString other = dir.filePath("private.mp4");
    // The target is a real, playable video. If ffmpeg followed the playlist, the calls below would
    // succeed, and that is how the test would notice.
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
        // Probing, counting and taking a cover each open the file on their own, so each has to
        // refuse it: by an exception, by -1, and by a failed outcome that leaves no picture
        // behind.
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
    // Both jobs run at the same time, and the failure of one must not touch the other's result.
    ASSERT_TRUE(test::waitUntil([&] { return ok.finished && bad.finished; }));
    EXPECT_TRUE(ok.outcome.ok);
    EXPECT_TRUE(QFileInfo(dir.filePath("cover 1.jpg")).size() > 0);
    EXPECT_EQ(bad.outcome.error, tr_("textExtractVideoCoverFail"));
}

TEST(CorvaneKit, EveryFrameKeepsItsOwnTimeAndTheSoundStaysUnderIt) {
    struct Case {
        const char* name;
        const char* timing;  // setpts in milliseconds
        int frames;
        // Also the tolerance of the checks: a frame may move by no more than the length of one
        // frame.
        double longestFrame;  // seconds
    };
    // 1.5 s at 24 fps, then 1.5 s at 30 fps (a joined clip; r_frame_rate 120);
    // 30 fps with up to 10 ms of jitter (r_frame_rate 1000); a picture that
    // starts 0.4 s after the sound.
    for (const Case c : {Case{"joined", "if(lt(N,36),N*125/3,1500+(N-36)*100/3)", 81, 1.0 / 24},
                         Case{"jittered", "N*1000/30+mod(N*N*13,11)", 90, 0.045},
                         Case{"late picture", "400+N*1000/25", 50, 1.0 / 25}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString video = dir.filePath("source.mp4");
        test::writeFromLavfi(
            video,
            QStringLiteral("testsrc2=size=160x120:rate=30,trim=end_frame=%1,settb=1/1000,setpts='%2'")
                .arg(c.frames)
                .arg(c.timing),
            {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3,aformat=channel_layouts=stereo",
             "-fps_mode", "passthrough", "-enc_time_base", "1/1000", "-c:v", "libx264", "-bf", "2", "-g", "240",
             "-pix_fmt", "yuv420p", "-c:a", "aac"});
        const std::vector<double> source = frameTimes(video);
        // Makes sure the source is as uneven as intended: had ffmpeg dropped or repeated frames to
        // even out the rate, the comparison below would prove little.
        ASSERT_EQ(static_cast<int>(source.size()), c.frames);
        MediaJobProject p = probedProject(video);
        const QString folder = dir.filePath("p");
        ASSERT_TRUE(QDir().mkpath(folder));
        const JobOutcome ex = extractNow(p, video, folder);
        ASSERT_TRUE(ex.ok) << ex.error.toStdString();
        EXPECT_EQ(ex.frames, c.frames);
        p.realFrames = ex.frames;
        const ProjectFiles files(folder, p.totalFrames, false);
        for (qint64 n = 1; n <= ex.frames; ++n)
            ASSERT_TRUE(QFile::copy(files.framePath(n), files.convertedPath(n)));

        const JobOutcome co = combineNow(p, folder);
        ASSERT_TRUE(co.ok) << co.error.toStdString();
        EXPECT_EQ(CorvaneKit::countVideoFrames(co.outputPath), c.frames);
        const std::vector<double> out = frameTimes(co.outputPath);
        ASSERT_EQ(out.size(), source.size());
        // The first frame may be shown from the start; every other one at its own time.
        for (size_t i = 1; i < out.size(); ++i)
            ASSERT_NEAR(out[i], source[i], c.longestFrame) << "frame " << i + 1;
        const QJsonObject v = streamOf(co.outputPath, "video"), a = streamOf(co.outputPath, "audio");
        // The last frame has to stay for its own length too, so the picture ends at the last
        // source time plus one frame. The sound must start at 0 and run its full 3 s even when the
        // picture starts late.
        EXPECT_NEAR(number(v, "start_time") + number(v, "duration"), source.back() + c.longestFrame, c.longestFrame);
        EXPECT_NEAR(number(a, "start_time"), 0, c.longestFrame);
        EXPECT_NEAR(number(a, "duration"), 3.0, c.longestFrame);
    }
}

// The frame list the program writes combines; a list that names a video or
// an address in place of a frame opens neither.
TEST(CorvaneKit, TheFrameListOpensNothingButLocalPictures) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("p");
    ASSERT_TRUE(QDir().mkpath(folder));
    MediaJobProject p = project(3, JobQuality::normal, 0);
    p.realFrames = 3;
    // Uneven on purpose. The same times go into the frame list and into the arguments, as both
    // describe one combination.
    const std::vector<qint64> times{0, 40, 200};
    const ProjectFiles files(folder, p.totalFrames, false);
    for (qint64 n = 1; n <= 3; ++n)
        ASSERT_TRUE(
            cv::imwrite(files.convertedPath(n).toStdString(), cv::Mat(240, 320, CV_8UC3, cv::Scalar(10, 200, 30))));
    const QString video = dir.filePath("private.mp4");
    // It has the size of the frames and no sound, so if ffmpeg opened it, nothing else would stand
    // in the way of using it.
    test::makeVideo(video, {.width = 320, .height = 240, .seconds = 1.0, .audio = false});
    auto combine = [&](const QString& list) {
        QFile f(files.frameListPath());
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(list.toUtf8());
        f.close();
        // A video from the combination before would otherwise be counted again and hide that this
        // one failed.
        QFile::remove(CorvaneKit::combineOutputPath(p, folder));
        return test::runProgram(CORVANE_FFMPEG, CorvaneKit::combineArguments(p, "jpg", folder, 1.0f, times));
    };
    const QString own = CorvaneKit::frameList(folder, "jpg", p.totalFrames, times);
    const auto written = combine(own);
    EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_EQ(CorvaneKit::countVideoFrames(CorvaneKit::combineOutputPath(p, folder)), 3);
    for (const QString& planted : {"'" + video + "'", QStringLiteral("'http://127.0.0.1:9/x.jpg'")}) {
        SCOPED_TRACE(planted.toStdString());
        QString list = own;
        list.replace(ProjectFiles::convertedName(files.frameName(2)), planted);
        // Proves that the second frame's entry was really replaced. An unchanged list would
        // combine well and test nothing.
        ASSERT_NE(list, own);
        const auto refused = combine(list);
        EXPECT_TRUE(refused.err.contains("not on whitelist")) << refused.err.toStdString();
        // Passes when no video was written and when one was written without the refused entry;
        // what must not appear is a full set of three frames.
        EXPECT_LT(CorvaneKit::countVideoFrames(CorvaneKit::combineOutputPath(p, folder)), 3);
    }
}

TEST(CorvaneKit, NonSquarePixelsKeepTheirShapeOnScreen) {
    struct Case {
        const char* sar;
        int rotation;
        double displayAspect;
        int upscale;
    };
    // PAL 4:3 and anamorphic 16:9, at 1X and as a 2X model writes them, and
    // a 4:3 recording turned upright (shown 3:4).
    for (const Case c : {Case{"16/15", 0, 4.0 / 3, 2}, Case{"64/45", 0, 16.0 / 9, 1}, Case{"16/15", 90, 3.0 / 4, 1}}) {
        SCOPED_TRACE(testing::Message() << c.sar << " turned " << c.rotation);
        QTemporaryDir dir;
        QString video = dir.filePath("pal.mp4");
        test::writeFromLavfi(video, QStringLiteral("testsrc2=size=180x144:rate=25:duration=0.4,setsar=%1").arg(c.sar),
                             {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-an"});
        if (c.rotation != 0) {
            const QString turned = dir.filePath("turned.mp4");
            // Copying leaves the pictures lying on their side and adds just a rotation note, as a
            // phone does. Extraction has to turn the frames itself.
            ASSERT_EQ(test::runProgram(CORVANE_FFMPEG, {"-v", "error", "-i", video, "-c", "copy", "-metadata:s:v:0",
                                                        QStringLiteral("rotate=%1").arg(c.rotation), turned})
                          .exitCode,
                      0);
            video = turned;
        }
        MediaJobProject p = probedProject(video);
        // The source was written without sound, while the helper declares one stream.
        p.audio = 0;
        const QString folder = dir.filePath("p");
        ASSERT_TRUE(QDir().mkpath(folder));
        const JobOutcome ex = extractNow(p, video, folder);
        ASSERT_TRUE(ex.ok) << ex.error.toStdString();
        p.realFrames = ex.frames;
        const ProjectFiles files(folder, p.totalFrames, false);
        for (qint64 n = 1; n <= ex.frames; ++n) {
            cv::Mat frame = cv::imread(files.framePath(n).toStdString()), big;
            // Takes the part of a model that doubles both sides. The pixels' shape must not change
            // with it: 360x288 still needs 16:15 to show as 4:3.
            cv::resize(frame, big, {}, c.upscale, c.upscale, cv::INTER_LINEAR);
            ASSERT_TRUE(cv::imwrite(files.convertedPath(n).toStdString(), big));
        }
        const JobOutcome co = combineNow(p, folder);
        ASSERT_TRUE(co.ok) << co.error.toStdString();
        const QJsonObject v = streamOf(co.outputPath, "video");
        EXPECT_EQ(v["width"].toInt(), (c.rotation ? 144 : 180) * c.upscale);
        const QStringList sar = v["sample_aspect_ratio"].toString().split(':');
        // Stops here when the stream has no aspect of this form, before the second part is read.
        ASSERT_EQ(sar.size(), 2);
        const double shown = v["width"].toDouble() * sar[0].toDouble() / (v["height"].toDouble() * sar[1].toDouble());
        EXPECT_NEAR(shown / c.displayAspect, 1.0, 0.01) << v["sample_aspect_ratio"].toString().toStdString();
    }
}

TEST(CorvaneKit, SizesTheEncoderCantWriteAreRefused) {
    struct Case {
        qint64 width, height;
        bool mov;
        const char* refusal;  // none: written
    };
    // A side of 16384 is the last one written, and mov has a limit on sides too. With both sides
    // below it the area decides for mp4: 8192 x 4320 = 35,389,440 pixels are written and 8192 x
    // 4608 = 37,748,736 are refused, while mov takes the latter.
    for (const Case c : {Case{16384, 16, false, nullptr}, Case{16385, 16, false, "textOutputSideTooLarge"},
                         Case{32000, 32, true, "textOutputSideTooLarge"}, Case{8192, 4320, false, nullptr},
                         Case{8192, 4608, false, "textOutputTooLargeForH264"}, Case{8192, 4608, true, nullptr}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.mov ? " mov" : " mp4"));
        const auto refusal = CorvaneKit::outputSizeRefusal(c.width, c.height, c.mov);
        // Fatal, because the text is looked up below by c.refusal, which is null for the sizes
        // that are written.
        ASSERT_EQ(refusal.has_value(), c.refusal != nullptr);
        if (refusal) {
            const QString text = tr_(c.refusal);
            // The refusal has its numbers filled in, so it's compared up to the first placeholder.
            // A text without one is compared whole, since left() with -1 gives the entire string.
            EXPECT_TRUE(refusal->startsWith(text.left(text.indexOf("%1")))) << refusal->toStdString();
        }
    }
}
