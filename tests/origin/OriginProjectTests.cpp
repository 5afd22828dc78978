// The downloadable super-resolution rows as a user runs them: a project of a
// clip made from the middle of a downscaled photograph, the row's catalogue
// entry as the project's model, a chosen scale, through the queue thread,
// ffmpeg and the frame workers. The result is at the chosen scale, is what the
// network makes of the decoded frame, and compares with bicubic enlargement of
// that frame as the network does.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <iostream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "BuiltinModels.h"
#include "RunnerTestSupport.h"
#include "runner/OnnxModel.h"
#include "store/ModelDBHelper.h"

using namespace corvane;
using namespace corvane::builtin;
using namespace corvane::test;

namespace {

QString refs(const QString& name) { return QStringLiteral(CORVANE_ORIGIN_REFS "/") + name; }

cv::Mat clamped(cv::Mat image) {
    cv::min(cv::max(image, 0.0), 1.0, image);
    return image;
}

cv::Mat rgbOf(const QString& name) { return clamped(blobToImage(readBlob(refs(name)))); }

bool ffmpeg(const QStringList& args) {
    const auto r = runProgram(QStringLiteral(CORVANE_FFMPEG), QStringList{"-nostdin", "-y", "-v", "error"} + args);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.exitCode == 0;
}

// An H.264 clip of a still picture, with B-frames and AAC 48 kHz stereo.
bool writeClip(const cv::Mat& rgb, const QString& folder, const QString& video) {
    cv::Mat bgr;
    rgb.convertTo(bgr, CV_8UC3, 255.0);
    cv::cvtColor(bgr, bgr, cv::COLOR_RGB2BGR);
    const QString still = folder + QStringLiteral("/still.png");
    if (!cv::imwrite(still.toStdString(), bgr))
        return false;
    return ffmpeg({"-loop",     "1",       "-framerate", "24",   "-i",
                   still,       "-f",      "lavfi",      "-i",   "sine=frequency=330:sample_rate=48000",
                   "-frames:v", "4",       "-t",         "0.17", "-c:v",
                   "libx264",   "-preset", "medium",     "-crf", "10",
                   "-bf",       "2",       "-g",         "240",  "-pix_fmt",
                   "yuv420p",   "-c:a",    "aac",        "-ac",  "2",
                   "-ar",       "48000",   "-shortest",  video});
}

// The video's frame `index` as RGB float.
cv::Mat decodedFrame(const QString& video, int index, const QString& png) {
    if (!ffmpeg({"-i", video, "-vf", QStringLiteral("select=eq(n\\,%1)").arg(index), "-frames:v", "1", png}))
        return {};
    cv::Mat bgr = cv::imread(png.toStdString(), cv::IMREAD_COLOR), rgb;
    if (bgr.empty())
        return {};
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    rgb.convertTo(rgb, CV_32FC3, 1.0 / 255.0);
    return rgb;
}

// The catalogue's row of `key`, downloaded: its graph compiled into the models folder.
RModel downloadedRow(const QString& key) {
    EXPECT_EQ(installModel(key, key), QString());
    if (auto stored = db().modelByKey(key))
        return *stored;
    for (RModel row : ModelDBHelper::catalogue())
        if (row.modelKey == key) {
            row.state = ModelState::downloaded;
            WriteTransaction txn;
            txn.add(row);
            return row;
        }
    ADD_FAILURE() << "no catalogue row " << key.toStdString();
    return {};
}

struct SrCase {
    const char* key;
    int scale;           // the project's Scale
    const char* input;   // the clip's picture: the photograph downscaled
    const char* target;  // the photograph at the chosen scale of the input
    double minPsnrGain;  // dB over bicubic (negative: what invented texture costs)
    double minSharpnessRatio;
};
void PrintTo(const SrCase& c, std::ostream* os) { *os << c.key << " " << c.scale << "X"; }

class OriginProject : public RunnerFixture, public ::testing::WithParamInterface<SrCase> {};

TEST_P(OriginProject, EnlargesToTheChosenScaleAsTheNetworkDoes) {
    const SrCase c = GetParam();
    const QString key = QString::fromLatin1(c.key);
    const cv::Mat photo = rgbOf(QString::fromLatin1(c.input));
    const cv::Mat photoTarget = rgbOf(QString::fromLatin1(c.target));
    ASSERT_FALSE(photo.empty() || photoTarget.empty());
    ASSERT_EQ(photoTarget.cols, photo.cols * c.scale);
    // The middle of the photograph, 96 x 64: two-fifths of its pixels, and of
    // the networks' work on each frame.
    const cv::Rect middle((photo.cols - 96) / 4 * 2, (photo.rows - 64) / 4 * 2, 96, 64);
    const cv::Mat input = photo(middle).clone();
    const cv::Mat target =
        photoTarget(cv::Rect(middle.x * c.scale, middle.y * c.scale, middle.width * c.scale, middle.height * c.scale))
            .clone();
    const QString video = mediaPath(key + QStringLiteral(".mp4"));
    ASSERT_TRUE(writeClip(input, media_.path(), video));

    const RModel model = downloadedRow(key);
    EXPECT_EQ(model.processType, ModelProcessType::freeInOut);
    const VProject created =
        addProject(video, model, {.quality = ImageQuality::ultra, .type = OutputFileType::mov, .scale = c.scale});
    RecordingHost host;
    ASSERT_TRUE(runQueue(host, std::chrono::seconds(420)));
    EXPECT_TRUE(host.alerts.isEmpty()) << host.alerts.join("\n").toStdString();
    const VProject done = reload(created);
    ASSERT_EQ(done.state, ProjectState::finish);

    // A frame between the first and the last, which the encoder predicted.
    const cv::Mat result = decodedFrame(done.out_file, 2, media_.filePath(key + QStringLiteral("-out.png")));
    const cv::Mat source = decodedFrame(video, 2, media_.filePath(key + QStringLiteral("-in.png")));
    ASSERT_FALSE(result.empty() || source.empty());
    ASSERT_EQ(result.size(), target.size());

    // The project keeps what the network makes of the decoded frame (brought
    // to the chosen scale as the runner writes it), up to the result's encoding.
    const ModelLoad network =
        OnnxModel::load(AIKit::modelsFolderPath() + QLatin1Char('/') + key + QStringLiteral(".onnxc"));
    ASSERT_TRUE(network) << network.error.toStdString();
    cv::Mat bare = clamped(network.model->runImage(source));
    cv::resize(bare, bare, target.size(), 0, 0, bare.cols > target.cols ? cv::INTER_AREA : cv::INTER_LANCZOS4);
    EXPECT_GT(psnr8(result, clamped(bare), 8), 36.0);

    cv::Mat bicubic;
    cv::resize(source, bicubic, target.size(), 0, 0, cv::INTER_CUBIC);
    bicubic = clamped(bicubic);
    const double gain = psnr8(result, target, 8) - psnr8(bicubic, target, 8);
    const double sharper = sharpness(result, 8) / sharpness(bicubic, 8);
    std::cout << c.key << " at " << c.scale << "X: " << gain << " dB over bicubic, " << sharper << " times as sharp\n";
    EXPECT_GE(gain, c.minPsnrGain);
    EXPECT_GE(sharper, c.minSharpnessRatio);
}

// The 4x networks at 4X and (brought down) at 2X, the 2x network at 2X. The
// fidelity-trained RDN rows score above bicubic; the GAN-trained RRDN invents
// texture, which on 4:2:0 frames of a lossy clip costs it PSNR (it sharpens the
// chroma steps and the coding noise too) while it is many times as sharp.
INSTANTIATE_TEST_SUITE_P(Rows, OriginProject,
                         ::testing::Values(SrCase{"bsrgan", 4, "coffee.lr4.f32", "coffee.hr.f32", -2.0, 10.0},
                                           SrCase{"aesrgan", 2, "coffee.lr4.f32", "coffee.lr2.f32", 0.3, 2.0},
                                           SrCase{"MMRealSRGAN", 2, "coffee.lr4.f32", "coffee.lr2.f32", 0.3, 2.0}),
                         [](const auto& info) { return std::string(info.param.key); });

}  // namespace
