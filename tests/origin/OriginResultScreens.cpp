// The demo clips converted by the downloaded models, as the frame workers
// convert them: the person kept over a blurred or replaced background, and the
// dark clip brightened. Each result is saved beside its frame for review and
// checked for what it must show.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "runner/AIKit.h"
#include "runner/FrameConverter.h"
#include "store/LogMan.h"
#include "store/RModel.h"
#include "store/VProject.h"
#include "support/TestSupport.h"

using namespace corvane;

namespace {

QString resources(const QString& name) { return QStringLiteral(CORVANE_BUILD_DIR "/resources/") + name; }

// The converted graph of a downloadable model, compiled into the models folder as a download does.
void install(const QString& key) {
    const QString folder = AIKit::modelsFolderPath();
    ASSERT_TRUE(QDir().mkpath(folder));
    if (QFileInfo::exists(folder + QLatin1Char('/') + key + QStringLiteral(".onnxc")))
        return;
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_ORIGIN_REFS "/") + key + QStringLiteral(".onnx"),
                            folder + QLatin1Char('/') + key + QStringLiteral(".onnx")));
    ASSERT_EQ(AIKit::compileModel(key), QString());
}

// One frame of a demo clip, a second in (between its keyframes), as the runner extracts it.
cv::Mat frameOf(const QString& clip, const QTemporaryDir& dir) {
    const QString png = dir.filePath(clip + QStringLiteral(".png"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral(CORVANE_FFMPEG), {"-nostdin", "-v", "error", "-y", "-ss", "1.04", "-i",
                                                  resources(clip + QStringLiteral(".mp4")), "-frames:v", "1", png});
    EXPECT_TRUE(ffmpeg.waitForFinished(corvane::test::scaled(60000)));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    return cv::imread(png.toStdString(), cv::IMREAD_COLOR);
}

VProject projectWith(const QString& key, ModelProcessType type, double fixedWidth) {
    VProject p;
    p.aiModel =
        RModel(key, ModelState::downloaded, key + QStringLiteral(".onnx"), QStringLiteral("1 MB"), type, fixedWidth);
    p.quality = QStringLiteral("0.9");
    return p;
}

cv::Mat convert(const VProject& p, const cv::Mat& frame) {
    FrameConverter conv(p, 1.0f, std::make_shared<LogMan>("origin-screens"));
    return conv.convertImage(frame, QStringLiteral("file:///frame.png"));
}

cv::Mat bgr(const cv::Mat& image) {
    if (image.channels() == 3)
        return image;
    cv::Mat out;
    cv::cvtColor(image, out, cv::COLOR_BGRA2BGR);
    return out;
}

// The frame and its result side by side, saved under build/screenshots.
void save(const QString& name, const cv::Mat& frame, const cv::Mat& result) {
    const QString folder = QStringLiteral(CORVANE_BUILD_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    cv::Mat pair;
    cv::hconcat(frame, bgr(result), pair);
    ASSERT_TRUE(cv::imwrite((folder + QLatin1Char('/') + name + QStringLiteral(".png")).toStdString(), pair));
}

// Variance of the Laplacian of the grey picture inside a mask: the fine detail there.
double detail(const cv::Mat& image, const cv::Mat& where) {
    cv::Mat grey, lap;
    cv::cvtColor(bgr(image), grey, cv::COLOR_BGR2GRAY);
    cv::Laplacian(grey, lap, CV_32F);
    cv::Scalar mean, dev;
    cv::meanStdDev(lap, mean, dev, where);
    return dev[0] * dev[0];
}

double meanAbsDiff(const cv::Mat& a, const cv::Mat& b, const cv::Mat& where) {
    cv::Mat d;
    cv::absdiff(bgr(a), bgr(b), d);
    const cv::Scalar m = cv::mean(d, where);
    return (m[0] + m[1] + m[2]) / 3;
}

class ResultScreens : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

TEST_F(ResultScreens, BackgroundRemovalKeepsThePersonAndBlursOrReplacesTheRest) {
    install(QStringLiteral("u2net"));
    const cv::Mat frame = frameOf(QStringLiteral("Demo-RemoveBg"), dir);
    ASSERT_FALSE(frame.empty());
    VProject p = projectWith(QStringLiteral("u2net"), ModelProcessType::code, 0);

    // Plain removal: the person stays opaque, the background goes transparent.
    const cv::Mat removed = convert(p, frame);
    ASSERT_EQ(removed.type(), CV_8UC4);
    cv::Mat alpha;
    cv::extractChannel(removed, alpha, 3);
    const cv::Mat person = alpha > 250, background = alpha < 5;
    const double personShare = cv::countNonZero(person) / double(frame.total());
    const double backgroundShare = cv::countNonZero(background) / double(frame.total());
    EXPECT_GT(personShare, 0.15);
    EXPECT_GT(backgroundShare, 0.15);
    EXPECT_GT(personShare + backgroundShare, 0.85);  // a clean cut, little in between
    // The astronaut fills the middle of the clip; its left and right edges are flag and wall.
    EXPECT_GT(cv::mean(alpha(cv::Rect(frame.cols / 2 - 40, frame.rows / 4, 80, frame.rows / 2)))[0], 200);
    EXPECT_LT(cv::mean(alpha(cv::Rect(0, 0, 40, frame.rows / 3)))[0], 50);
    save(QStringLiteral("removebg-transparent"), frame, removed);

    // Blur: the person as it was, the background softened.
    p.bg_blur_radius = 15.0f;
    const cv::Mat blurred = convert(p, frame);
    EXPECT_LT(meanAbsDiff(blurred, frame, person), 3.0);
    EXPECT_LT(detail(blurred, background), 0.2 * detail(frame, background));
    save(QStringLiteral("removebg-blur"), frame, blurred);

    // Replace (the demo's own settings): the picture, blurred, behind the person.
    p.bg_replace = QUrl::fromLocalFile(resources(QStringLiteral("maskBG.webp"))).toString();
    const cv::Mat replaced = convert(p, frame);
    cv::extractChannel(replaced, alpha, 3);
    EXPECT_GT(cv::mean(alpha)[0], 254);  // opaque everywhere
    EXPECT_LT(meanAbsDiff(replaced, frame, person), 3.0);
    EXPECT_GT(meanAbsDiff(replaced, frame, background), 25.0);
    // Where the background was, the picture's own tones (a grey grass texture) show.
    const cv::Mat picture = cv::imread(resources(QStringLiteral("maskBG.webp")).toStdString(), cv::IMREAD_COLOR);
    ASSERT_EQ(picture.size(), frame.size());
    const cv::Scalar behind = cv::mean(bgr(replaced), background), expected = cv::mean(picture, background);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(behind[c], expected[c], 12.0) << "channel " << c;
    save(QStringLiteral("removebg-replace"), frame, replaced);
}

TEST_F(ResultScreens, LowLightBrightensTheDarkClipWithoutWashingItOut) {
    install(QStringLiteral("ZeroDCE"));
    const cv::Mat frame = frameOf(QStringLiteral("Demo-Movie-600x600"), dir);
    ASSERT_FALSE(frame.empty());
    const cv::Mat result =
        convert(projectWith(QStringLiteral("ZeroDCE"), ModelProcessType::fixedSizeInOut, 512), frame);
    ASSERT_EQ(result.size(), frame.size());
    cv::Mat greyIn, greyOut;
    cv::cvtColor(frame, greyIn, cv::COLOR_BGR2GRAY);
    cv::cvtColor(bgr(result), greyOut, cv::COLOR_BGR2GRAY);
    cv::Scalar meanIn, devIn, meanOut, devOut;
    cv::meanStdDev(greyIn, meanIn, devIn);
    cv::meanStdDev(greyOut, meanOut, devOut);
    EXPECT_GT(meanOut[0], meanIn[0] + 25);                                        // brighter
    EXPECT_GT(devOut[0], devIn[0]);                                               // more contrast, not a grey veil
    EXPECT_LT(cv::countNonZero(greyOut >= 250) / double(greyOut.total()), 0.03);  // highlights not blown
    // Shadows lifted: the clip's crushed blacks shrink to under half (pure black stays black).
    EXPECT_LT(cv::countNonZero(greyOut <= 5), cv::countNonZero(greyIn <= 5) / 2);
    save(QStringLiteral("lowlight-movie"), frame, result);
}

}  // namespace
