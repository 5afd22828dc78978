// Whole projects from sources whose pictures need more than decoding
// (interlaced, HDR), and combinations that can't write their video.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>

#include "PictureChecks.h"
#include "RunnerTestSupport.h"
#include "runner/CorvaneKit.h"
#include "runner/ProjectFiles.h"
#include "runner/RunnerTexts.h"

using namespace corvane;
using namespace corvane::test;

namespace {

QJsonObject videoStreamOf(const QString& path) {
    return QJsonDocument::fromJson(probeJson(path)).object()["streams"].toArray().at(0).toObject();
}

}  // namespace

// A 1080i-like H.264 clip (50 pictures a second woven into 25 frames, marked
// top field first) and a 10-bit HEVC clip in BT.2020 with the PQ transfer,
// converted by a model: the output is progressive, one frame per source frame,
// SDR and tagged BT.709.
TEST_F(RunnerFixture, InterlacedAndHdrSourcesComeOutProgressiveInBt709) {
    struct Case {
        const char* name;
        const char* graph;
        QStringList encoding;
        int frames;
    };
    const Case cases[] = {
        {"interlaced.mp4",
         "testsrc2=size=640x360:rate=50:duration=1.2,tinterlace=mode=interleave_top,setfield=tff",
         {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1.2", "-c:v", "libx264", "-flags",
          "+ildct+ilme", "-x264-params", "tff=1", "-bf", "2", "-pix_fmt", "yuv420p", "-c:a", "aac"},
         30},
        {"pq.mkv",
         "testsrc2=size=320x240:rate=25:duration=0.8,zscale=tin=bt709:min=bt709:pin=bt709:t=smpte2084:m=bt2020nc:"
         "p=bt2020:npl=100,format=yuv420p10le",
         {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=0.8", "-c:v", "libx265", "-x265-params",
          "log-level=error", "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc", "-c:a",
          "aac"},
         20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString video = mediaPath(c.name);
        ASSERT_TRUE(writeFromLavfi(video, c.graph, c.encoding));
        const VProject p = addProject(video, ensureModel("E2EIdentity", "TestIdentity", ModelProcessType::freeInOut));
        RecordingHost host;
        ASSERT_TRUE(runQueue(host));
        thread_.reset();
        EXPECT_TRUE(host.alerts.isEmpty()) << host.alerts.join("\n").toStdString();
        const VProject done = reload(p);
        ASSERT_EQ(done.state, ProjectState::finish);
        EXPECT_EQ(done.real_frames, c.frames);
        EXPECT_EQ(CorvaneKit::countVideoFrames(done.out_file), c.frames);
        const QJsonObject v = videoStreamOf(done.out_file);
        EXPECT_EQ(v["field_order"].toString(), "progressive");
        EXPECT_EQ(v["pix_fmt"].toString(), "yuv420p");
        const int w = v["width"].toInt(), h = v["height"].toInt();
        const cv::Mat out = decodedFrame(done.out_file, 10, "format=gray", w, h, 1);
        ASSERT_FALSE(out.empty());
        if (QString(c.name).startsWith("interlaced")) {
            EXPECT_GT(combing(decodedFrame(video, 10, "format=gray", w, h, 1)), 1.1) << "the source is woven";
            EXPECT_LT(combing(out), 0.8);
        } else {
            EXPECT_EQ(v["color_primaries"].toString(), "bt709");
            EXPECT_EQ(v["color_transfer"].toString(), "bt709");
            EXPECT_EQ(v["color_space"].toString(), "bt709");
            const double want = cv::mean(decodedFrame(video, 10, referenceToneMapping(), w, h, 1))[0];
            EXPECT_NEAR(cv::mean(out)[0] / want, 1.0, 0.03) << cv::mean(out)[0] << " against " << want;
        }
    }
}

// The combination's ffmpeg fills the cache disk as it starts (all but a few
// kilobytes, so its video is cut short), or says it succeeded over a video no
// one can read. Either way the project fails with a sentence that says why,
// no unfinished video is left, the converted frames are kept, and once the
// cause is gone the project finishes from them.
TEST_F(RunnerFixture, ACombinationThatCantWriteItsVideoSaysWhyAndLeavesNone) {
    struct Case {
        const char* name;
        const char* onCombination;  // shell, before the real ffmpeg would run
    };
    const Case cases[] = {
        {"full disk", "dd if=/dev/zero of=\"$DISK/filler\" bs=4096 2>/dev/null; truncate -s -16K \"$DISK/filler\"\n"},
        {"unreadable video", "for last; do :; done; printf 'not a video' > \"$last\"; exit 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir mountPoint;
        const auto mounted = runProgram("mount", {"-t", "tmpfs", "-o", "size=4m", "tmpfs", mountPoint.path()});
        // A real full disk: the test command runs as root (as CI does), which may mount one.
        ASSERT_EQ(mounted.exitCode, 0) << "a small tmpfs must be mountable: " << mounted.err.toStdString();
        const auto unmount = qScopeGuard([&] { runProgram("umount", {mountPoint.path()}); });
        AppSettings::cacheFolder().set(QUrl::fromLocalFile(mountPoint.path()));

        const QString standIn = media_.filePath("ffmpeg-on-combination");
        QFile script(standIn);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nDISK='" + mountPoint.path().toLocal8Bit() +
                     "'\ncase \" $* \" in *\" -filter_complex \"*)\n" + c.onCombination + ";;\nesac\nexec " +
                     CORVANE_FFMPEG " \"$@\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        const QString realFfmpeg = CorvaneKit::ffmpegProgram();
        CorvaneKit::setPrograms(standIn, CorvaneKit::ffprobeProgram());
        const auto restore = qScopeGuard([&] { CorvaneKit::setPrograms(realFfmpeg, CorvaneKit::ffprobeProgram()); });

        const QString video = mediaPath(QString("%1.mp4").arg(c.name));
        makeVideo(video, {.width = 160, .height = 120, .rate = "25", .seconds = 2.0});
        const VProject p = addProject(video, ensureModel("E2EIdentity", "TestIdentity", ModelProcessType::freeInOut));
        RecordingHost host;
        ASSERT_TRUE(runQueue(host));
        thread_.reset();
        const VProject failed = reload(p);
        ASSERT_EQ(failed.state, ProjectState::error);
        ASSERT_EQ(host.alerts.size(), 1) << host.alerts.join("\n").toStdString();
        const QString alert = host.alerts[0];
        if (QString(c.name) == "full disk") {
            const QString expected = tr_("textCacheDiskFullForOutput");
            EXPECT_TRUE(alert.startsWith(expected.left(expected.indexOf("%1")) + mountPoint.path()))
                << alert.toStdString();
        } else {
            EXPECT_EQ(alert, tr_("textCombinedVideoUnreadable"));
        }
        EXPECT_FALSE(alert.contains(QRegularExpression("-?\\d+ frames"))) << alert.toStdString();
        const QString folder = mountPoint.path() + "/" + p.pid;
        MediaJobProject job;
        job.pid = p.pid;
        job.videoUrl = p.video_url;
        const QString output = CorvaneKit::combineOutputPath(job, folder);
        ASSERT_TRUE(QFileInfo(folder).isDir());
        EXPECT_FALSE(QFile::exists(output)) << "the unfinished video is removed";
        EXPECT_TRUE(failed.out_file.isEmpty());
        const FrameInventory kept = ProjectFiles(folder, p.total_frames, false).inventory(failed.real_frames);
        EXPECT_EQ(kept.convertedCount, 50);

        // Space freed, the project resumed: it finishes from the frames it kept.
        QFile::remove(mountPoint.path() + "/filler");
        CorvaneKit::setPrograms(realFfmpeg, CorvaneKit::ffprobeProgram());
        {
            WriteTransaction txn;
            auto live = txn.db().thaw(p);
            ProjectDBHelper::setState(txn, *live, ProjectState::created);
        }
        RecordingHost again;
        ASSERT_TRUE(runQueue(again));
        thread_.reset();
        const VProject done = reload(p);
        ASSERT_EQ(done.state, ProjectState::finish) << again.alerts.join("\n").toStdString();
        EXPECT_EQ(CorvaneKit::countVideoFrames(done.out_file), 50);
    }
}
