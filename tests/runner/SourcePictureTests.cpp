// What the extraction makes of a source's pictures: woven fields deinterlaced,
// HDR tone-mapped, and the output tagged with the colours its pixels have;
// read from ffprobe's description and on real extractions and combinations.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "PictureChecks.h"
#include "runner/CorvaneKit.h"
#include "runner/ProjectFiles.h"
#include "runner/SourcePicture.h"
#include "store/LogMan.h"
#include "support/TestSupport.h"

using namespace corvane;
using corvane::test::combing;

namespace {

// Text that does not parse gives an empty object instead of an error, so a slip in a literal shows
// up as a stream with no fields.
QJsonObject stream(const char* json) { return QJsonDocument::fromJson(json).object(); }

// Builds the one idet summary line that describe() is given as its field report. Counts are
// right-aligned to five columns, as in ffmpeg's padded output, so a BFF of 80 reads "BFF:    80"
// and the parsing has to cope with runs of spaces.
QString report(int tff, int bff, int progressive, int undetermined) {
    return QStringLiteral(
               "[Parsed_idet_0 @ 0x1] Multi frame detection: TFF: %1 BFF: %2 Progressive: %3 "
               "Undetermined: %4\n")
        .arg(tff, 5)
        .arg(bff, 5)
        .arg(progressive, 5)
        .arg(undetermined, 5);
}

// Where a job's completion callback leaves its result for the waiting helper.
struct Run {
    // Kept apart from the outcome, because a failed job finishes too: this says that the callback
    // ran, not that the job succeeded.
    bool finished = false;
    JobOutcome outcome;
};

// Turns the callback-style extraction into a blocking call. The folder must exist already; calling
// again on the same folder is how the tests exercise a resumed extraction.
JobOutcome extractNow(const MediaJobProject& p, const QString& video, const QString& folder) {
    Run run;
    // The callback stores the outcome first and sets the flag second, so whoever sees the flag
    // finds the outcome in place.
    CorvaneKit::extractFrame(p, video, folder, std::make_shared<LogMan>("picture-test"), {},
                             [&](const JobOutcome& o) { run.outcome = o, run.finished = true; });
    // An EXPECT, since the ASSERT macros cannot be used in a function that returns a value. After
    // a timeout the default outcome is returned and the caller's own checks go on from there.
    EXPECT_TRUE(test::waitUntil([&] { return run.finished; }, std::chrono::seconds(120)));
    return run.outcome;
}

// The source frames taken as converted (what an identity model writes), combined.
JobOutcome combineNow(const MediaJobProject& p, const QString& folder) {
    // The frame format follows the project's quality, the same choice projectOf() makes from its
    // png flag, so the names looked up here match the frames extracted.
    const bool png = p.quality == JobQuality::ultra;
    const ProjectFiles files(folder, p.totalFrames, png);
    // Frames are numbered from 1. The caller has to set realFrames from the extraction's outcome
    // first, as projectOf() leaves it alone. QFile::copy does not overwrite, so a second
    // combination in the same folder would fail here.
    for (qint64 n = 1; n <= p.realFrames; ++n)
        EXPECT_TRUE(QFile::copy(files.framePath(n), files.convertedPath(n)));
    Run run;
    CorvaneKit::combineFrame(p, files.extension(), folder, std::make_shared<LogMan>("picture-test"), 1.0f, {},
                             [&](const JobOutcome& o) { run.outcome = o, run.finished = true; });
    EXPECT_TRUE(test::waitUntil([&] { return run.finished; }, std::chrono::seconds(120)));
    return run.outcome;
}

// Fills a project from what the media reader finds in the clip. The png flag is expressed as the
// ultra quality, and realFrames is left for the test to set once the extraction has told how many
// frames it wrote.
MediaJobProject projectOf(const QString& video, bool png = false) {
    const VInfo info = CorvaneKit::readMediaInfo(video);
    MediaJobProject p;
    p.pid = "20260101-picturetest";
    p.audio = info.audio;
    p.totalFrames = info.frames;
    p.quality = png ? JobQuality::ultra : JobQuality::normal;
    p.width = info.width;
    p.height = info.height;
    p.rate = info.avg_frame_rate;
    // The project holds a URL, while extractNow() is handed the plain path beside it.
    p.videoUrl = QUrl::fromLocalFile(video).toString();
    return p;
}

// Takes the first stream without looking at its type, so the video has to come first in the file.
// With no streams it gives an empty object, and the string comparisons then fail without a crash.
QJsonObject videoStream(const QString& path) {
    return QJsonDocument::fromJson(test::probeJson(path)).object()["streams"].toArray().at(0).toObject();
}

}  // namespace

TEST(SourcePicture, ReadsFieldsAndColoursFromTheStream) {
    using F = SourcePicture::Fields;
    // One row: a stream description and a detection report going in, then the field order, HDR
    // transfer and three output colour tags expected back.
    struct Case {
        const char* name;
        const char* stream;
        QString fieldReport;
        F fields;
        // Empty for a source that is not HDR; the check on the tone-mapping filter below relies on
        // that.
        const char* hdr;
        const char* primaries;
        const char* transfer;
        const char* matrix;
    };
    // Report counts run top first, bottom first, progressive, undetermined. In "woven, unmarked"
    // 80 of 86 frames are bottom first, which outweighs a field_order of "progressive"; in
    // "progressive detail" 30 against 40 is not enough. Untagged sizes choose the colours: 576
    // lines give bt470bg primaries, 480 lines smpte170m, and 720 or more bt709.
    const Case cases[] = {
        // Marked interlaced: no detection needed, whatever a sample would say.
        {"1080i marked", R"({"width":1920,"height":1080,"field_order":"tt","color_space":"bt709"})",
         report(0, 0, 90, 0), F::flagged, "", "bt709", "bt709", "bt709"},
        {"woven, unmarked", R"({"width":720,"height":576,"field_order":"progressive"})", report(1, 80, 3, 2),
         F::bottomFirst, "", "bt470bg", "smpte170m", "smpte170m"},
        {"woven top first", R"({"width":640,"height":480})", report(70, 2, 5, 3), F::topFirst, "", "smpte170m",
         "smpte170m", "smpte170m"},
        // Fine detail a lenient bar takes for woven lines, or too few frames to tell.
        {"progressive detail", R"({"width":1280,"height":720})", report(30, 0, 40, 50), F::progressive, "", "bt709",
         "bt709", "bt709"},
        {"undecided", R"({"width":1280,"height":720})", report(3, 0, 0, 117), F::progressive, "", "bt709", "bt709",
         "bt709"},
        {"no report", R"({"width":1920,"height":1080})", QString(), F::progressive, "", "bt709", "bt709", "bt709"},
        {"PQ", R"({"width":3840,"height":2160,"color_space":"bt2020nc","color_transfer":"smpte2084",
                   "color_primaries":"bt2020","pix_fmt":"yuv420p10le"})",
         report(0, 0, 50, 0), F::progressive, "smpte2084", "bt709", "bt709", "bt709"},
        {"HLG, primaries unsaid", R"({"width":1920,"height":1080,"color_transfer":"arib-std-b67"})",
         report(0, 0, 50, 0), F::progressive, "arib-std-b67", "bt709", "bt709", "bt709"},
        {"BT.2020 SDR", R"({"width":3840,"height":2160,"color_space":"bt2020nc","color_transfer":"bt2020-10",
                            "color_primaries":"bt2020"})",
         report(0, 0, 50, 0), F::progressive, "", "bt2020", "bt2020-10", "bt2020nc"},
        // Values no encoder takes are not passed on; the size decides.
        {"odd tags", R"({"width":1920,"height":1080,"color_space":"reserved","color_transfer":"bt709,x",
                         "color_primaries":"unknown"})",
         report(0, 0, 50, 0), F::progressive, "", "bt709", "bt709", "bt709"},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message; the checks below are EXPECTs, so the remaining rows
        // still run.
        SCOPED_TRACE(c.name);
        const SourcePicture p = SourcePicture::describe(stream(c.stream), c.fieldReport);
        EXPECT_EQ(p.fields, c.fields);
        EXPECT_EQ(p.hdrTransfer, c.hdr);
        // The list is compared in order, since ffmpeg needs each value right after its option. The
        // range is "tv" in every row, HDR sources included.
        EXPECT_EQ(p.outputTags(), QStringList({"-color_primaries", c.primaries, "-color_trc", c.transfer, "-colorspace",
                                               c.matrix, "-color_range", "tv"}));
        const QString filter = p.extractionFilter(false);
        // Checked both ways: woven rows must have the deinterlacer and progressive ones must not.
        // The send_frame mode gives one picture per frame, where one per field would double the
        // frame count.
        EXPECT_EQ(filter.contains("bwdif=mode=send_frame"), c.fields != F::progressive) << filter.toStdString();
        EXPECT_EQ(filter.contains("tonemap="), *c.hdr != 0) << filter.toStdString();
        // The leading comma shows that the format step follows at least one other filter. These
        // are the full-range YUV formats JPEG frames use; passing true below asks for RGB instead.
        EXPECT_TRUE(filter.endsWith(",format=yuvj444p|yuvj422p|yuvj420p")) << filter.toStdString();
        EXPECT_TRUE(p.extractionFilter(true).endsWith("format=rgb24"));
        // A description that cannot be read back is unequal to p, so this also catches a refusal
        // of the class's own output.
        EXPECT_EQ(SourcePicture::fromJson(p.toJson()), p);
    }
    // Only the transfer is given here, so the filter has to name the input's primaries, matrix and
    // range itself. Without BT.2020 filled in, the size rule for 1080 lines would have the pixels
    // read as BT.709.
    const SourcePicture hlg =
        SourcePicture::describe(stream(R"({"width":1920,"height":1080,"color_transfer":"arib-std-b67"})"), {});
    EXPECT_TRUE(hlg.extractionFilter(false).contains("zscale=tin=arib-std-b67:pin=bt2020:min=bt2020nc:rin=tv"));
}

TEST(SourcePicture, AKeptDescriptionIsReadBackAndAStrangeOneIgnored) {
    QTemporaryDir dir;
    const QString path = dir.filePath("picture.json");
    // Carries both a PQ transfer and a field order, so that losing either on the way through the
    // file would show.
    const SourcePicture pq = SourcePicture::describe(
        stream(R"({"width":1920,"height":1080,"color_transfer":"smpte2084","field_order":"bb"})"), {});
    QString error;
    ASSERT_TRUE(pq.write(path, &error)) << error.toStdString();
    EXPECT_EQ(SourcePicture::read(path), pq);
    // The project folder is outside data: a name that could change the filter is refused.
    for (const char* key : {"sourceMatrix", "transfer", "fields", "sourceRange"}) {
        // A fresh copy each time round, so exactly one entry is bad and a refusal can be pinned on
        // that key.
        QJsonObject o = pq.toJson();
        // Starts with a valid name on purpose: a check of the beginning alone would let it
        // through, and the comma would then start another filter in ffmpeg's graph.
        o[key] = "bt709,drawtext=text=x";
        EXPECT_FALSE(SourcePicture::fromJson(o)) << key;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("not json");
    // Closing flushes the text to disk before read() opens the same path.
    f.close();
    EXPECT_FALSE(SourcePicture::read(path));
    EXPECT_FALSE(SourcePicture::read(dir.filePath("missing.json")));
}

// A 1080i-like clip: 50 pictures a second woven in pairs into 25 frames, marked
// top field first as interlaced H.264 is, and the same woven frames marked
// progressive (found by the detection). The frames come out progressive, one per source frame at
// its time, and an extraction resumed after frames were lost writes the same.
TEST(CorvaneKit, InterlacedSourcesAreDeinterlacedOneFramePerFrame) {
    // The weave text is put in after "mode=", so it holds the tinterlace mode and also the
    // setfield filter that marks the frames.
    struct Case {
        const char* name;
        const char* weave;
        QStringList encoding;
    };
    for (const Case& c :
         {Case{"marked", "interleave_top,setfield=tff", {"-flags", "+ildct+ilme", "-x264-params", "tff=1"}},
          Case{"unmarked", "interleave_top,setfield=prog", {}}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString video = dir.filePath("interlaced.mp4");
        // 50 pictures a second for 1.2 seconds are 60 pictures, woven in pairs into 30 frames at
        // 25 a second. The sine input stands ahead of the codec options because ffmpeg applies
        // options to the next file named, and those belong to the output.
        ASSERT_TRUE(test::writeFromLavfi(
            video, QStringLiteral("testsrc2=size=640x360:rate=50:duration=1.2,tinterlace=mode=%1").arg(c.weave),
            QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1.2", "-c:v", "libx264",
                        "-bf", "2", "-g", "100", "-pix_fmt", "yuv420p"} +
                c.encoding + QStringList{"-c:a", "aac"}));
        const cv::Mat woven = test::decodedFrame(video, 10, "format=gray", 640, 360, 1);
        // Proves the combing is there before its absence is tested. The gap between 1.1 here and
        // 0.8 below keeps a borderline picture from passing as both.
        ASSERT_GT(combing(woven), 1.1) << "the fixture is woven";
        MediaJobProject p = projectOf(video);
        ASSERT_EQ(p.totalFrames, 30);
        const QString folder = dir.filePath("p");
        ASSERT_TRUE(QDir().mkpath(folder));
        const JobOutcome ex = extractNow(p, video, folder);
        ASSERT_TRUE(ex.ok) << ex.error.toStdString();
        EXPECT_EQ(ex.frames, 30);
        const ProjectFiles files(folder, p.totalFrames, false);
        // Frames near the start, in the middle and near the end, numbered from 1.
        for (int n : {2, 11, 29}) {
            const cv::Mat frame = cv::imread(files.framePath(n).toStdString(), cv::IMREAD_GRAYSCALE);
            EXPECT_LT(combing(frame), 0.8) << "frame " << n;
        }
        const std::vector<qint64> times = CorvaneKit::readFrameTimes(files.timesPath());
        // One time for each frame; the count has to be right before the spacing is compared with
        // the project's rate.
        ASSERT_EQ(times.size(), 30u);
        EXPECT_TRUE(CorvaneKit::fitsConstantRate(times, p.rate));

        // Frames and the sound lost between runs: extracted again as they were.
        const QByteArray frame11 = test::fileBytes(files.framePath(11)), sound = test::fileBytes(files.audioPath());
        // All three files are read into memory before anything is removed, as the second run may
        // rewrite them.
        const QByteArray timeList = test::fileBytes(files.timesPath());
        // A gap in the middle, with the neighbouring frames still there. Deinterlacing a frame
        // draws on the frames around it, so frame 11 comes out byte for byte the same only if it
        // is made again with those neighbours in view.
        ASSERT_TRUE(QFile::remove(files.framePath(11)));
        ASSERT_TRUE(QFile::remove(files.audioPath()));
        ASSERT_TRUE(extractNow(p, video, folder).ok);
        EXPECT_EQ(test::fileBytes(files.framePath(11)), frame11);
        EXPECT_EQ(test::fileBytes(files.audioPath()), sound);
        EXPECT_EQ(test::fileBytes(files.timesPath()), timeList);

        // combineNow() copies frames 1 to realFrames, so this has to be set before the call.
        p.realFrames = ex.frames;
        const JobOutcome co = combineNow(p, folder);
        ASSERT_TRUE(co.ok) << co.error.toStdString();
        EXPECT_EQ(CorvaneKit::countVideoFrames(co.outputPath), 30);
        const QJsonObject v = videoStream(co.outputPath);
        // Holds for the marked clip as well: the source's interlaced flag must not carry over to
        // pixels that are no longer woven.
        EXPECT_EQ(v["field_order"].toString(), "progressive");
        EXPECT_LT(combing(test::decodedFrame(co.outputPath, 10, "format=gray", 640, 360, 1)), 0.8);
    }
}

// The output's pixels, read as its tags say, are the source's colours, read
// as the source's tags say (or, untagged, as players take it by its size),
// through JPEG and PNG frames alike; a PQ source is tone-mapped to BT.709.
TEST(CorvaneKit, EveryOutputIsTaggedWithTheColoursItsPixelsHave) {
    struct Case {
        const char* name;
        const char* size;
        QStringList tags;    // the source's
        const char* readAs;  // the scaler's matrix the source is read with
        bool png;
        const char* matrix;  // the output's
        const char* primaries;
    };
    const QStringList bt709{"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709"};
    // Matrix and primaries are listed apart because they can differ: untagged 576-line video has
    // the smpte170m matrix with bt470bg primaries.
    const Case cases[] = {
        {"HD, BT.709", "1280x720", bt709, "bt709", false, "bt709", "bt709"},
        {"HD, BT.709, PNG", "1280x720", bt709, "bt709", true, "bt709", "bt709"},
        {"HD, untagged", "1280x720", {}, "bt709", false, "bt709", "bt709"},
        {"SD, untagged, PNG", "720x576", {}, "smpte170m", true, "smpte170m", "bt470bg"},
        {"SD, BT.601",
         "640x480",
         {"-colorspace", "smpte170m", "-color_primaries", "smpte170m"},
         "smpte170m",
         false,
         "smpte170m",
         "smpte170m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString video = dir.filePath("bars.mp4");
        // Five frames, of which a middle one is compared. The low crf keeps coding loss small,
        // leaving the tolerance below for colour errors.
        ASSERT_TRUE(test::writeFromLavfi(
            video, QStringLiteral("smptehdbars=size=%1:rate=25:duration=0.2,format=yuv420p").arg(c.size),
            QStringList{"-c:v", "libx264", "-crf", "12", "-an"} + c.tags));
        MediaJobProject p = projectOf(video, c.png);
        const QString folder = dir.filePath("p");
        ASSERT_TRUE(QDir().mkpath(folder));
        const JobOutcome ex = extractNow(p, video, folder);
        ASSERT_TRUE(ex.ok) << ex.error.toStdString();
        p.realFrames = ex.frames;
        const JobOutcome co = combineNow(p, folder);
        ASSERT_TRUE(co.ok) << co.error.toStdString();
        const QJsonObject v = videoStream(co.outputPath);
        EXPECT_EQ(v["color_space"].toString(), c.matrix);
        EXPECT_EQ(v["color_primaries"].toString(), c.primaries);
        EXPECT_EQ(v["color_range"].toString(), "tv");
        const int w = v["width"].toInt(), h = v["height"].toInt();
        // Source and output are each turned into RGB with their own matrix and then compared. A
        // tag that disagrees with the pixels shifts the colours, which comparing the stored YUV
        // values would not reveal.
        const cv::Mat source = test::decodedFrame(
            video, 2, QStringLiteral("scale=in_color_matrix=%1:in_range=tv,format=rgb24").arg(c.readAs), w, h, 3);
        const cv::Mat out = test::decodedFrame(
            co.outputPath, 2, QStringLiteral("scale=in_color_matrix=%1:in_range=tv,format=rgb24").arg(c.matrix), w, h,
            3);
        // With nothing decoded there would be no difference to measure, so the test stops before
        // the mean is taken.
        ASSERT_FALSE(source.empty());
        ASSERT_FALSE(out.empty());
        cv::Mat diff;
        // Absolute differences, so that errors up and down cannot cancel out in the mean.
        cv::absdiff(source, out, diff);
        const cv::Scalar mean = cv::mean(diff);
        // Averaged over the three channels on a scale of 0 to 255: channel means of 2, 4 and 1
        // give about 2.3 and pass.
        EXPECT_LT((mean[0] + mean[1] + mean[2]) / 3, 3.0) << mean;
    }
}

// A 10-bit HEVC clip in BT.2020 with the PQ transfer: its output is tagged
// BT.709 and as bright as a reference tone mapping of the same frame; shown as
// it was before, its light levels read as SDR ones, it was washed out.
TEST(CorvaneKit, APqSourceIsToneMappedToBt709) {
    QTemporaryDir dir;
    const QString video = dir.filePath("pq.mp4");
    // The SDR test pattern is converted to PQ light levels in BT.2020, with npl=100 setting
    // nominal white at 100 nits, and stored in 10 bits: 10 frames in all.
    ASSERT_TRUE(test::writeFromLavfi(
        video,
        "testsrc2=size=320x240:rate=25:duration=0.4,zscale=tin=bt709:min=bt709:pin=bt709:t=smpte2084:m=bt2020nc:"
        "p=bt2020:npl=100,format=yuv420p10le",
        {"-c:v", "libx265", "-x265-params", "log-level=error", "-color_primaries", "bt2020", "-color_trc", "smpte2084",
         "-colorspace", "bt2020nc", "-tag:v", "hvc1", "-an"}));
    // Confirms that the 10-bit format survived encoding, as the rest of the test assumes.
    ASSERT_EQ(videoStream(video)["pix_fmt"].toString(), "yuv420p10le");
    for (bool png : {false, true}) {
        SCOPED_TRACE(png ? "PNG frames" : "JPEG frames");
        // A folder for each format, so the second extraction does not start among the first one's
        // files.
        const QString folder = dir.filePath(png ? "png" : "jpg");
        ASSERT_TRUE(QDir().mkpath(folder));
        MediaJobProject p = projectOf(video, png);
        const JobOutcome ex = extractNow(p, video, folder);
        ASSERT_TRUE(ex.ok) << ex.error.toStdString();
        p.realFrames = ex.frames;
        const JobOutcome co = combineNow(p, folder);
        ASSERT_TRUE(co.ok) << co.error.toStdString();
        const QJsonObject v = videoStream(co.outputPath);
        EXPECT_EQ(v["color_primaries"].toString(), "bt709");
        EXPECT_EQ(v["color_transfer"].toString(), "bt709");
        EXPECT_EQ(v["color_space"].toString(), "bt709");
        // The 10-bit source has to end up as ordinary 8-bit 4:2:0.
        EXPECT_EQ(v["pix_fmt"].toString(), "yuv420p");

        // The same frame three ways, each as one grey channel: the source through the reference
        // tone mapping, the source with no tone mapping, and the combined output.
        const cv::Mat reference = test::decodedFrame(video, 3, test::referenceToneMapping(), 320, 240, 1);
        const cv::Mat untouched = test::decodedFrame(video, 3, "format=gray", 320, 240, 1);
        const cv::Mat out = test::decodedFrame(co.outputPath, 3, "format=gray", 320, 240, 1);
        ASSERT_FALSE(reference.empty());
        ASSERT_FALSE(out.empty());
        const double want = cv::mean(reference)[0], got = cv::mean(out)[0];
        // If the reference mean were 100, the untouched frame would have to lie outside 90 to 110,
        // while the output below must fall within 97 to 103. An output that skipped tone mapping
        // therefore cannot pass by chance.
        ASSERT_GT(std::abs(cv::mean(untouched)[0] - want) / want, 0.1) << "the fixture tells the two apart";
        EXPECT_NEAR(got / want, 1.0, 0.03) << got << " against " << want;
    }
}
