#pragma once
// The model catalogue's record and the remembered output folder. Records are
// plain values: a value read from the database is a frozen snapshot that any
// thread may read; writes go through a WriteTransaction on the main thread.

#include <QDateTime>
#include <QString>
#include <QUrl>

#include "store/StoredEnums.h"

namespace corvane {

// The folder "models" in the data root, where model files, compiled models and
// download archives live. Not created here.
QString modelsFolder();

struct RModel {
    // The database's object key: never reused, 0 while the record is not stored.
    qint64 key = 0;

    QString modelKey;  // primary key, e.g. "Resr"
    QString fileSize;  // shown size, "165 MB", or "Embed" for a built-in model
    QString fileName;  // e.g. "Resr.onnx"
    ModelState state = ModelState::notDownload;
    qint64 mOrder = 0;
    float progress = 0;
    QString errorMsg;
    double fixedWidth = 512;
    ModelProcessType processType = ModelProcessType::code;

    RModel() = default;
    // The seeding constructor: defaults, then these fields.
    RModel(QString modelKey, ModelState state, QString fileName, QString fileSize, ModelProcessType processType,
           double fixedWidth);

    qint64 id() const { return key; }
    // "Embed" shows as the localized built-in text.
    QString fileSizeText() const;
    // models/<fileName>c: the compiled model folder ("Resr.onnx" -> "Resr.onnxc").
    QString compiledModelPath() const;
    // models/<fileName>.zip: the downloaded archive.
    QString archivePath() const;
    // `base` with the path component "<fileName>.zip" appended; an invalid URL
    // when `base` reads as no absolute URL.
    QUrl downloadURL(const QString& base) const;
    bool isAvailable() const { return state == ModelState::downloaded || state == ModelState::embed; }

    bool operator==(const RModel&) const = default;
};

struct ROutputFolder {
    qint64 key = 0;
    QString folderPath;  // primary key
    QDateTime createTime = QDateTime::currentDateTimeUtc();

    qint64 id() const { return key; }
    bool operator==(const ROutputFolder&) const = default;
};

// The model families the code treats apart, by catalogue key.
// The super-resolution models: the built-in "Resr", "ResrNDN", "ResrAni" and
// the downloadable "bsrgan", "aesrgan", "MMRealSRGAN". Their projects pick the
// output's scale (1X, 2X, 4X of the frame), whatever the network's own factor.
bool isSuperResolutionModel(const QString& modelKey);
// How many times a super-resolution model enlarges a frame (4 or 2); 0 for
// every other model. The catalogue's names and descriptions say the same.
int superResolutionFactor(const QString& modelKey);
// The super-resolution models whose output name carries the scale ("@2X"):
// "Resr" and "ResrAni".
bool namesScaleInOutput(const QString& modelKey);
// The colorizer ("colorizerA"): run by its own code, no compiled model file.
bool isColorizerModel(const QString& modelKey);
// The background remover ("u2net"): its projects pick a replacement background.
bool isBackgroundModel(const QString& modelKey);
// The sketch model ("pen1"): run at the square side its projects pick.
bool isSketchModel(const QString& modelKey);
// The anime-style model ("animegan"): one compiled model per style and size.
bool isAnimeModel(const QString& modelKey);

}  // namespace corvane
