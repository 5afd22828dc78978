// The downloadable models of the build's model folder are the real converted
// networks: each graph computes what the original model computes, the folder's
// manifest describes its archives, the super-resolution rows do better than
// bicubic upscaling, the low-light model beats the best single gamma curve on
// photographs held aside from its training, and the segmenter finds a person.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <iostream>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <zip.h>

#include "BuiltinModels.h"
#include "runner/OnnxInfo.h"

using namespace corvane;
using namespace corvane::builtin;

namespace {

QString refs(const QString& name) { return QStringLiteral(CORVANE_ORIGIN_REFS "/") + name; }
QString origin(const QString& name) { return QStringLiteral(CORVANE_MODEL_ORIGIN "/") + name; }

cv::Mat clamped(cv::Mat image) {
    cv::min(cv::max(image, 0.0), 1.0, image);
    return image;
}

cv::Mat rgbOf(const QString& name) { return clamped(blobToImage(readBlob(refs(name)))); }

// ---------------------------------------------------------------------------

class OriginConversion : public ::testing::TestWithParam<const char*> {};

TEST_P(OriginConversion, EngineMatchesTheNumpyForwardOfTheOriginal) {
    const QString key = QString::fromLatin1(GetParam());
    QTemporaryDir scratch;
    QString error;
    auto model = loadAsWorker(key + QStringLiteral(".small"), scratch, &error);
    ASSERT_TRUE(model) << error.toStdString();
    EXPECT_TRUE(forwardMatchesReference(*model, refs(key + ".in.f32"), refs(key + ".expected.f32"), 1e-4))
        << key.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Models, OriginConversion,
                         ::testing::Values("bsrgan", "aesrgan", "MMRealSRGAN", "u2net", "ZeroDCE"));

// ---------------------------------------------------------------------------

TEST(OriginFolder, ManifestDescribesEachArchiveWhichHoldsOneModelBesideItsLicence) {
    QFile f(origin(QStringLiteral("manifest.json")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonArray models = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("models")).toArray();
    struct Case {
        const char* key;
        const char* licence;
        const char* licenceText;  // what the licence file must carry
        double scale;
    };
    const Case cases[] = {{"bsrgan", "MIT", "MIT License", 4},
                          {"aesrgan", "MIT", "MIT License", 4},
                          {"MMRealSRGAN", "MIT", "MIT License", 2},
                          {"u2net", "Apache-2.0", "Apache License", 0},
                          {"ZeroDCE", "program", "tools/train_zerodce.py", 1}};
    ASSERT_EQ(models.size(), int(std::size(cases)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QJsonObject entry;
        for (const QJsonValue& v : models)
            if (v.toObject().value(QStringLiteral("key")).toString() == QLatin1String(c.key))
                entry = v.toObject();
        ASSERT_FALSE(entry.isEmpty());
        const QString file = QString::fromLatin1(c.key) + QStringLiteral(".onnx.zip");
        EXPECT_EQ(entry.value(QStringLiteral("file")).toString(), file);
        EXPECT_EQ(entry.value(QStringLiteral("licence")).toString(), QLatin1String(c.licence));
        QFile archiveFile(origin(file));
        ASSERT_TRUE(archiveFile.open(QIODevice::ReadOnly));
        const QByteArray bytes = archiveFile.readAll();
        EXPECT_EQ(qint64(entry.value(QStringLiteral("size")).toDouble()), bytes.size());
        EXPECT_EQ(entry.value(QStringLiteral("sha256")).toString(),
                  QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));

        int err = 0;
        zip_t* archive = zip_open(origin(file).toUtf8().constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
        ASSERT_NE(archive, nullptr) << "libzip error " << err;
        ASSERT_EQ(zip_get_num_entries(archive, 0), 1);
        const QByteArray model = readEntry(archive, (std::string(c.key) + ".onnx").c_str());
        zip_close(archive);
        const auto info = OnnxInfo::parse(model);
        ASSERT_TRUE(info.has_value());
        ASSERT_EQ(info->inputs.size(), 1u);
        EXPECT_EQ(info->inputs[0].shape.size(), 4u);
        EXPECT_EQ(info->inputs[0].shape[1], 3);
        if (c.scale > 0) {
            EXPECT_EQ(info->metadata.value(QStringLiteral("corvane.scale")).toDouble(), c.scale);
        }

        QFile licence(origin(QString::fromLatin1(c.key) + QStringLiteral(".LICENSE.txt")));
        ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
        EXPECT_TRUE(licence.readAll().contains(c.licenceText));
    }
}

// ---------------------------------------------------------------------------
// Photographs downscaled at build time, upscaled by a model (as the frame
// workers run it, over tiles) and by bicubic interpolation, scored against the original.

Scores scorePhotographs(const QString& key, int scale) {
    QTemporaryDir scratch;
    QString error;
    auto model = loadAsWorker(key, scratch, &error);
    EXPECT_TRUE(model) << error.toStdString();
    if (!model)
        return {};
    // Passes of at most 64 x 64 pixels, as a frame too large for one pass is cut:
    // the photographs' scores are those of whole passes within 0.01 dB, and
    // the largest networks' passes held a gigabyte each.
    model->setPassLimits(64 * 64, std::numeric_limits<qint64>::max());
    const QStringList photographs{"astronaut", "chelsea", "coffee"};
    Scores mean;
    for (const QString& name : photographs) {
        const cv::Mat hr = rgbOf(name + ".hr.f32");
        const cv::Mat lr = rgbOf(name + QStringLiteral(".lr%1.f32").arg(scale));
        cv::Mat bicubic;
        cv::resize(lr, bicubic, hr.size(), 0, 0, cv::INTER_CUBIC);
        bicubic = clamped(bicubic);
        const cv::Mat up = clamped(model->runImage(lr));
        EXPECT_EQ(up.size(), hr.size()) << name.toStdString();
        if (up.size() != hr.size())
            return {};
        const int n = int(photographs.size());
        mean.modelPsnr += psnr8(up, hr, 8) / n;
        mean.bicubicPsnr += psnr8(bicubic, hr, 8) / n;
        mean.modelSharpness += sharpness(up, 8) / n;
        mean.bicubicSharpness += sharpness(bicubic, 8) / n;
    }
    std::cout << key.toStdString() << ": " << mean.text() << "\n";
    return mean;
}

struct QualityCase {
    const char* key;
    int scale;
    double minPsnrGain;  // dB over bicubic (negative: what a sharper picture may cost)
    double minSharpnessRatio;
};
void PrintTo(const QualityCase& c, std::ostream* os) { *os << c.key; }

// One test a row, so that the rows run side by side.
class OriginSuperResolution : public ::testing::TestWithParam<QualityCase> {};

TEST_P(OriginSuperResolution, BeatsBicubicOnPhotographs) {
    const QualityCase c = GetParam();
    const Scores s = scorePhotographs(QString::fromLatin1(c.key), c.scale);
    EXPECT_GE(s.modelPsnr - s.bicubicPsnr, c.minPsnrGain) << s.text();
    EXPECT_GT(s.modelSharpness, c.minSharpnessRatio * s.bicubicSharpness) << s.text();
}

// The GAN-trained RRDN scores a little above bicubic and is far sharper;
// the fidelity-trained RDN, at 2x and run twice for 4x, scores above
// bicubic and is sharper.
INSTANTIATE_TEST_SUITE_P(Rows, OriginSuperResolution,
                         ::testing::Values(QualityCase{"bsrgan", 4, 0.2, 10.0}, QualityCase{"aesrgan", 4, 0.3, 3.0},
                                           QualityCase{"MMRealSRGAN", 2, 0.3, 2.0}),
                         [](const auto& info) { return std::string(info.param.key); });

double psnrF(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat diff;
    cv::subtract(a, b, diff);
    diff = diff.mul(diff);
    const cv::Scalar m = cv::mean(diff);
    return 10 * std::log10(1.0 / ((m[0] + m[1] + m[2]) / 3));
}

// The low-light model on photographs held aside from its training, darkened as
// in training: on average closer to the original than the best single gamma
// curve chosen per image knowing the original, and far from the dark frame.
TEST(OriginQuality, LowLightBeatsTheBestGammaOnHeldAsideDarkPhotographs) {
    QFile f(refs(QStringLiteral("lowlight.gamma.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTemporaryDir scratch;
    QString error;
    auto model = loadAsWorker(QStringLiteral("ZeroDCE"), scratch, &error);
    ASSERT_TRUE(model) << error.toStdString();
    double modelSum = 0, gammaSum = 0, darkSum = 0;
    int cases = 0, wins = 0;
    QTextStream lines(&f);
    while (!lines.atEnd()) {
        const QStringList parts = lines.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() != 3)
            continue;
        const cv::Mat dark = rgbOf(QStringLiteral("lowlight%1.dark.f32").arg(cases));
        const cv::Mat original = rgbOf(QStringLiteral("lowlight%1.original.f32").arg(cases));
        ASSERT_FALSE(dark.empty() || original.empty());
        const double modelPsnr = psnrF(clamped(model->runImage(dark)), original);
        const double gammaPsnr = parts[2].toDouble();
        modelSum += modelPsnr;
        gammaSum += gammaPsnr;
        darkSum += psnrF(dark, original);
        wins += modelPsnr > gammaPsnr;
        ++cases;
    }
    ASSERT_GE(cases, 8);
    std::cout << "low light on " << cases << " held-aside cases: model " << modelSum / cases << " dB, best gamma "
              << gammaSum / cases << " dB, dark input " << darkSum / cases << " dB, model better in " << wins << "\n";
    EXPECT_GT(modelSum / cases, gammaSum / cases);
    EXPECT_GT(modelSum / cases, darkSum / cases + 5.0);
}

TEST(OriginQuality, SegmenterSeparatesThePersonFromTheBackground) {
    const cv::Mat portrait = rgbOf(QStringLiteral("person.f32"));
    QTemporaryDir scratch;
    QString error;
    auto model = loadAsWorker(QStringLiteral("u2net"), scratch, &error);
    ASSERT_TRUE(model) << error.toStdString();
    EXPECT_EQ(model->fixedInputSize(), cv::Size(256, 256));
    const cv::Mat mask = model->runImage(portrait);
    ASSERT_EQ(mask.channels(), 1);
    ASSERT_EQ(mask.size(), portrait.size());
    QFile f(refs(QStringLiteral("person.mask.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream lines(&f);
    int regions = 0;
    while (!lines.atEnd()) {
        const QStringList p = lines.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (p.size() != 5)
            continue;
        const cv::Rect r(p[1].toInt(), p[2].toInt(), p[3].toInt(), p[4].toInt());
        const double mean = cv::mean(mask(r))[0];
        SCOPED_TRACE(lines.pos());
        if (p[0] == QLatin1String("person")) {
            EXPECT_GT(mean, 0.9) << "person region " << r;
        } else {
            EXPECT_LT(mean, 0.1) << "background region " << r;
        }
        ++regions;
    }
    EXPECT_EQ(regions, 4);
}

}  // namespace
