// Sound and picture of a finished video stay together: the output's audio,
// placed against its first picture, is cross-correlated with the source's, for
// a plain clip and for a stream-copied chunk cut off a keyframe.
#include <QFile>
#include <cmath>
#include <vector>

#include "RunnerTestSupport.h"
#include "runner/CorvaneKit.h"

using namespace corvane;
using namespace corvane::test;

namespace {

constexpr int envelopeRate = 1000;  // bins per second

// Presentation time of the first decoded frame of a stream ("v" or "a").
double firstFrameTime(const QString& path, const char* stream) {
    const auto r =
        runProgram(CORVANE_FFPROBE, {"-v", "error", "-select_streams", QString(stream) + ":0", "-show_entries",
                                     "frame=pts_time", "-read_intervals", "%+#1", "-of", "csv=p=0", path});
    return r.out.trimmed().split('\n').value(0).toDouble();
}

// The sound's loudness per millisecond, on the picture's timeline (0: the first
// frame shown): what a player lines up.
std::vector<float> envelope(const QString& path, int& startBin) {
    const auto r = runProgram(
        CORVANE_FFMPEG, {"-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1", "-ar", "8000", "-f", "f32le", "-"});
    const auto* samples = reinterpret_cast<const float*>(r.out.constData());
    const qsizetype n = r.out.size() / qsizetype(sizeof(float));
    std::vector<float> env(static_cast<size_t>(n / 8), 0.0f);
    for (qsizetype i = 0; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k)
            env[static_cast<size_t>(i / 8)] += std::fabs(samples[i + k]);
    startBin = int(std::lround((firstFrameTime(path, "a") - firstFrameTime(path, "v")) * envelopeRate));
    return env;
}

// Milliseconds by which `output`'s sound comes after `source`'s.
int offsetMs(const QString& source, const QString& output) {
    int s0 = 0, o0 = 0;
    const auto s = envelope(source, s0), o = envelope(output, o0);
    int best = 0;
    double bestScore = -1;
    for (int lag = -1500; lag <= 1500; ++lag) {
        double score = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const long j = long(i) + s0 + lag - o0;  // the output bin shown at the source bin's time + lag
            if (j >= 0 && j < long(o.size()))
                score += double(s[i]) * o[size_t(j)];
        }
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

// Frames a player shows (a chunk's hidden leading frames not counted).
int shownFrames(const QString& path) {
    const auto r = runProgram(CORVANE_FFPROBE, {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                                "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path});
    return r.out.trimmed().toInt();
}

// Short beeps at uneven times over a 25 fps picture with a keyframe every 2 s.
void makeEventClip(const QString& path) {
    QString beeps = "between(mod(t,1.7),0.20,0.24)+between(mod(t,1.3),0.61,0.63)+between(t,2.93,2.99)";
    beeps.replace(",", "\\,");  // inside a filter graph
    const auto r = runProgram(CORVANE_FFMPEG, {"-v",
                                               "error",
                                               "-y",
                                               "-f",
                                               "lavfi",
                                               "-i",
                                               "testsrc2=size=160x120:rate=25:duration=4",
                                               "-f",
                                               "lavfi",
                                               "-i",
                                               "aevalsrc=0.8*sin(2*PI*880*t)*(" + beeps + "):s=22050:d=4",
                                               "-c:v",
                                               "libx264",
                                               "-preset",
                                               "ultrafast",
                                               "-g",
                                               "50",
                                               "-keyint_min",
                                               "50",
                                               "-pix_fmt",
                                               "yuv420p",
                                               "-c:a",
                                               "aac",
                                               "-b:a",
                                               "96k",
                                               path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
}

}  // namespace

TEST_F(RunnerFixture, TheOutputsSoundStaysWithItsPicture) {
    const QString plain = mediaPath("events.mp4");
    makeEventClip(plain);
    ASSERT_FALSE(HasFatalFailure());
    // Cut at 2.5 s by stream copy: the chunk starts at the keyframe of 2 s, its
    // edit list hides the first half second.
    const QString chunk = mediaPath("chunk.mp4");
    const auto cut = runProgram(CORVANE_FFMPEG, {"-v", "error", "-y", "-ss", "2.5", "-i", plain, "-c", "copy", chunk});
    ASSERT_EQ(cut.exitCode, 0) << cut.err.toStdString();
    ASSERT_LT(std::abs(offsetMs(plain, plain)), 2);  // the measure itself

    const RModel model = ensureModel("E2EIdentity", "TestIdentity", ModelProcessType::freeInOut);
    struct Case {
        QString source;
        VProject project;
    };
    std::vector<Case> cases;
    for (const QString& source : {plain, chunk})
        cases.push_back({source, addProject(source, model)});
    RecordingHost host;
    ASSERT_TRUE(runQueue(host));
    for (const Case& c : cases) {
        const VProject done = reload(c.project);
        ASSERT_EQ(done.state, ProjectState::finish) << host.alerts.join("\n").toStdString();
        // A chunk's edit list may begin inside a frame, which is then shown (or not) in part.
        EXPECT_NEAR(shownFrames(done.out_file), shownFrames(c.source), 1);
        // Within one frame duration (40 ms).
        EXPECT_LT(std::abs(offsetMs(c.source, done.out_file)), 40)
            << c.source.toStdString() << ": " << offsetMs(c.source, done.out_file) << " ms";
    }
}
