/*
 * Builds a model's paths and download address from its file name, and tells which special group a
 * catalogue key belongs to. Paths are put together as text, with no look at the disk. Keys are
 * compared exactly, case included, so an unknown or renamed key falls outside every group.
 */
#include "store/RModel.h"

#include <QHash>

#include "TesselKit/services/TesselApp.h"
#include "store/StoreTexts.h"

namespace corvane {

QString modelsFolder() { return tessel::TesselApp::dataFolderURL(QStringLiteral("models")); }

RModel::RModel(QString key_, ModelState state_, QString fileName_, QString fileSize_, ModelProcessType processType_,
               double fixedWidth_)
    : modelKey(std::move(key_)),
      fileSize(std::move(fileSize_)),
      fileName(std::move(fileName_)),
      state(state_),
      fixedWidth(fixedWidth_),
      processType(processType_) {}

QString RModel::fileSizeText() const {
    // Looked up once, at the first call, and kept for the rest of the process.
    static const QString embed = storeText("textEmbed");
    return fileSize == QLatin1String("Embed") ? embed : fileSize;
}

QString RModel::compiledModelPath() const { return modelsFolder() + QLatin1Char('/') + fileName + QLatin1Char('c'); }

QString RModel::archivePath() const { return modelsFolder() + QLatin1Char('/') + fileName + QStringLiteral(".zip"); }

QUrl RModel::downloadURL(const QString& base) const {
    QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return {};
    QString path = url.path();
    // Base paths "/m" and "/m/" both give "/m/Resr.onnx.zip". Only the path is replaced, so a
    // query in the base survives.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + fileName + QStringLiteral(".zip"));
    return url;
}

int superResolutionFactor(const QString& modelKey) {
    static const QHash<QString, int> factors{{QStringLiteral("Resr"), 4},    {QStringLiteral("ResrNDN"), 4},
                                             {QStringLiteral("ResrAni"), 4}, {QStringLiteral("bsrgan"), 4},
                                             {QStringLiteral("aesrgan"), 4}, {QStringLiteral("MMRealSRGAN"), 2}};
    // The 0 for unknown keys is what isSuperResolutionModel reads as no, so this table alone
    // decides both answers.
    return factors.value(modelKey, 0);
}

bool isSuperResolutionModel(const QString& modelKey) { return superResolutionFactor(modelKey) > 0; }

bool namesScaleInOutput(const QString& modelKey) {
    return modelKey == QLatin1String("Resr") || modelKey == QLatin1String("ResrAni");
}

bool isColorizerModel(const QString& modelKey) { return modelKey == QLatin1String("colorizerA"); }

bool isBackgroundModel(const QString& modelKey) { return modelKey == QLatin1String("u2net"); }

bool isSketchModel(const QString& modelKey) { return modelKey == QLatin1String("pen1"); }

bool isAnimeModel(const QString& modelKey) { return modelKey == QLatin1String("animegan"); }

}  // namespace corvane
