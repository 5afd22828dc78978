// The built-in models are the real converted networks: each graph computes what
// the original layers compute, the archive carries them with the runner's tiling
// convention, and they beat bicubic upscaling on photographs and drawings.

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <iostream>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <zip.h>

#include "BuiltinModels.h"
#include "runner/OnnxInfo.h"

using namespace corvane;
using namespace corvane::builtin;

namespace {

QString refs(const QString& name) { return QStringLiteral(CORVANE_BUILTIN_REFS "/") + name; }

cv::Mat blobToRgb(const cv::Mat& blob) {
    cv::Mat rgb = blobToImage(blob);
    cv::min(cv::max(rgb, 0.0), 1.0, rgb);
    return rgb;
}

// ---------------------------------------------------------------------------

class BuiltinConversion : public ::testing::TestWithParam<const char*> {};

TEST_P(BuiltinConversion, TheEngineMatchesTheNumpyForwardOfTheOriginalLayers) {
    const QString key = QString::fromLatin1(GetParam());
    QString error;
    auto model = loadAsWorker(key, &error);
    ASSERT_TRUE(model) << error.toStdString();
    // The compiled (optimised) graph, run on the engine as the workers run it.
    EXPECT_TRUE(forwardMatchesReference(*model, refs(key + ".in.f32"), refs(key + ".expected.f32"), 1e-4))
        << key.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Models, BuiltinConversion, ::testing::Values("Resr", "ResrNDN", "ResrAni"));

// A frame cut into tiles (as a small memory budget makes the runner do) must
// give the picture that one pass over the whole frame gives, without visible
// seams: the overlap the model carries is wide enough.
class BuiltinTiling : public ::testing::TestWithParam<const char*> {};

TEST_P(BuiltinTiling, TiledRunMatchesOnePassOverTheWholeFrame) {
    const QString key = QString::fromLatin1(GetParam());
    const cv::Mat input = blobToImage(readBlob(refs("frame.in.f32")));
    ASSERT_FALSE(input.empty());
    QString error;
    auto model = loadAsWorker(key, &error, 3);
    ASSERT_TRUE(model) << error.toStdString();
    ASSERT_TRUE(model->runsInOnePass(input.size()));
    cv::Mat whole = model->runImage(input);
    model->setPassLimits(64 * 64, std::numeric_limits<qint64>::max());
    EXPECT_LE(model->passSize(input.size()).area() * 4, input.size().area());  // four tiles or more
    cv::Mat tiled = model->runImage(input);
    model->setPassLimits(1920 * 1088, std::numeric_limits<qint64>::max());
    ASSERT_EQ(tiled.size(), whole.size());
    cv::min(cv::max(tiled, 0.0), 1.0, tiled);
    cv::min(cv::max(whole, 0.0), 1.0, whole);
    cv::Mat diff;
    cv::absdiff(tiled, whole, diff);
    double worst = 0;
    cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
    EXPECT_LE(worst * 255, 4.0) << key.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Models, BuiltinTiling, ::testing::Values("Resr", "ResrNDN", "ResrAni"));

// ---------------------------------------------------------------------------

TEST(BuiltinArchive, HoldsTheThreeModelsWithTheRunnersTilingAndTheirLicences) {
    int err = 0;
    zip_t* archive =
        zip_open((modelsDir() + "/embed.models.zip").toUtf8().constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    ASSERT_NE(archive, nullptr) << "libzip error " << err;
    QSet<QString> names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.insert(QString::fromUtf8(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0)));
    EXPECT_EQ(names, (QSet<QString>{"Resr.onnx", "ResrNDN.onnx", "ResrAni.onnx"}));

    for (const auto& [key, package] :
         {std::pair{"Resr", "@upscalerjs/esrgan-thick@1.0.0"}, std::pair{"ResrNDN", "@upscalerjs/esrgan-medium@1.0.0"},
          std::pair{"ResrAni", "@websr/websr@0.0.15"}}) {
        SCOPED_TRACE(key);
        const QByteArray bytes = readEntry(archive, (std::string(key) + ".onnx").c_str());
        ASSERT_FALSE(bytes.isEmpty());
        // The 8-bit graph where the build chose it, else the float one.
        const QString int8 = modelsDir() + "/int8/" + key + ".int8.onnx";
        QFile chosen(QFile::exists(int8) ? int8 : modelsDir() + "/" + key + ".onnx");
        ASSERT_TRUE(chosen.open(QIODevice::ReadOnly));
        EXPECT_TRUE(bytes == chosen.readAll()) << chosen.fileName().toStdString();
        const auto info = OnnxInfo::parse(bytes);
        ASSERT_TRUE(info.has_value());
        ASSERT_EQ(info->inputs.size(), 1u);
        ASSERT_EQ(info->outputs.size(), 1u);
        EXPECT_EQ(info->metadata.value("corvane.scale"), "4");
        const auto& in = info->inputs[0].shape;
        const auto& out = info->outputs[0].shape;
        ASSERT_EQ(in.size(), 4u);
        ASSERT_EQ(out.size(), 4u);
        EXPECT_EQ(in[1], 3);
        EXPECT_EQ(out[1], 3);
        // Free height and width: frames run whole, or in tiles sharing the overlap.
        EXPECT_EQ(in[2], -1);
        EXPECT_EQ(in[3], -1);
        EXPECT_FALSE(info->metadata.contains("corvane.tile"));
        EXPECT_GT(info->metadata.value("corvane.overlap").toInt(), 0);
        QFile licence(modelsDir() + "/" + key + ".LICENSE.txt");
        ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
        const QByteArray text = licence.readAll();
        EXPECT_TRUE(text.contains("MIT License"));
        EXPECT_TRUE(text.contains(package));
    }
    zip_close(archive);
}

// ---------------------------------------------------------------------------
// Images downscaled 4x at build time, upscaled by a model (tiled as the frame
// workers run it) and by bicubic interpolation, scored against the original.

Scores score(OnnxModel& model, const QString& image) {
    const cv::Mat hr = blobToRgb(readBlob(refs(image + ".hr.f32")));
    const cv::Mat lr = blobToRgb(readBlob(refs(image + ".lr.f32")));
    EXPECT_FALSE(hr.empty() || lr.empty()) << image.toStdString();
    if (hr.empty() || lr.empty())
        return {};
    cv::Mat bicubic;
    cv::resize(lr, bicubic, hr.size(), 0, 0, cv::INTER_CUBIC);
    cv::min(cv::max(bicubic, 0.0), 1.0, bicubic);
    cv::Mat up = model.runImage(lr);
    cv::min(cv::max(up, 0.0), 1.0, up);
    EXPECT_EQ(up.size(), hr.size()) << image.toStdString();
    if (up.size() != hr.size())
        return {};
    return {psnr8(up, hr, 8), psnr8(bicubic, hr, 8), sharpness(up, 8), sharpness(bicubic, 8)};
}

// The mean of the scores over `images`, of the graph the archive ships
// (`shipped`) or of the float one.
Scores scoreImages(const QString& key, const QStringList& images, bool shipped = true) {
    QString error;
    auto model = shipped ? loadShippedAsWorker(key, &error) : loadAsWorker(key, &error);
    EXPECT_TRUE(model) << error.toStdString();
    if (!model)
        return {};
    Scores mean;
    for (const QString& image : images) {
        const Scores s = score(*model, image);
        mean.modelPsnr += s.modelPsnr / images.size();
        mean.bicubicPsnr += s.bicubicPsnr / images.size();
        mean.modelSharpness += s.modelSharpness / images.size();
        mean.bicubicSharpness += s.bicubicSharpness / images.size();
    }
    std::cout << key.toStdString() << (shipped ? " (shipped)" : " (float)") << " on " << images.join(", ").toStdString()
              << ": " << mean.text() << "\n";
    return mean;
}

const QStringList photographs{"astronaut", "chelsea", "coffee"};

TEST(BuiltinQuality, ResrScoresAboveBicubicOnPhotographs) {
    const Scores s = scoreImages("Resr", photographs);
    EXPECT_GE(s.modelPsnr - s.bicubicPsnr, 0.3) << s.text();
}

TEST(BuiltinQuality, ResrNDNKeepsBicubicsPsnrOnPhotographsAndIsMuchSharper) {
    const Scores s = scoreImages("ResrNDN", photographs);
    EXPECT_GE(s.modelPsnr - s.bicubicPsnr, -0.3) << s.text();
    EXPECT_GT(s.modelSharpness, 3 * s.bicubicSharpness) << s.text();
}

// The pictures no calibration saw: photographs, and the clean pictures where a
// network is most accurate and an 8-bit graph's rounding costs most.
const QStringList heldAside{"astronaut", "chelsea", "coffee", "clean_photograph", "gradient", "screen", "flat_drawing"};

// The models the build names for 8 bits ("" when none).
QStringList namedForEightBits() { return QStringLiteral(CORVANE_BUILTIN_INT8).split(',', Qt::SkipEmptyParts); }

bool shipsInEightBits(const QString& key) { return QFile::exists(modelsDir() + "/int8/" + key + ".int8.onnx"); }

// A model the build names for 8 bits did ship in 8 bits, and no other did: a
// graph that fell back to float is a broken promise, not a quiet pass.
TEST(BuiltinQuality, TheModelsNamedForEightBitsShipInEightBits) {
    const QStringList named = namedForEightBits();
    for (const char* key : {"Resr", "ResrNDN", "ResrAni"})
        EXPECT_EQ(shipsInEightBits(key), named.contains(key)) << key;
}

// An 8-bit graph loses at most a tenth of a decibel to its float graph
// against ground truth in the mean over the held-aside pictures, no picture
// more than two tenths, and none falls below bicubic where the float graph is
// above it.
TEST(BuiltinQuality, AnEightBitGraphKeepsItsPromiseOnEveryHeldAsidePicture) {
    for (const QString& key : namedForEightBits()) {
        SCOPED_TRACE(key.toStdString());
        if (!shipsInEightBits(key))
            continue;  // the test above fails for it
        QString error;
        auto int8 = loadShippedAsWorker(key, &error);
        ASSERT_TRUE(int8) << error.toStdString();
        auto full = loadAsWorker(key, &error);
        ASSERT_TRUE(full) << error.toStdString();
        double meanLoss = 0;
        for (const QString& image : heldAside) {
            const Scores q = score(*int8, image), f = score(*full, image);
            const double loss = f.modelPsnr - q.modelPsnr;
            std::cout << key.toStdString() << " on " << image.toStdString() << ": float " << f.modelPsnr
                      << " dB, 8-bit " << q.modelPsnr << " dB, bicubic " << f.bicubicPsnr << " dB\n";
            EXPECT_LE(loss, 0.2) << image.toStdString();
            if (f.modelPsnr >= f.bicubicPsnr) {
                EXPECT_GE(q.modelPsnr, q.bicubicPsnr) << image.toStdString() << " falls below bicubic";
            }
            meanLoss += loss / heldAside.size();
        }
        EXPECT_LE(meanLoss, 0.1);
    }
}

TEST(BuiltinQuality, ResrAniIsSharperThanBicubicOnADrawing) {
    const Scores s = scoreImages("ResrAni", {"drawing"});
    EXPECT_GT(s.modelSharpness, 2 * s.bicubicSharpness) << s.text();
    // Sharper, not noisier: the drawing stays at least as close to the original.
    EXPECT_GE(s.modelPsnr, s.bicubicPsnr) << s.text();
}

}  // namespace
