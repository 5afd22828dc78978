#include "BuiltinModels.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <opencv2/imgproc.hpp>

#include "runner/AIKit.h"
#include "runner/OnnxInfo.h"

namespace corvane::builtin {

QString modelsDir() { return QStringLiteral(CORVANE_BUILTIN_MODELS); }

cv::Mat readBlob(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    if (bytes.size() < 16)
        return {};
    int dims[4];
    memcpy(dims, bytes.constData(), sizeof dims);
    cv::Mat blob(4, dims, CV_32F);
    if (static_cast<qsizetype>(16 + blob.total() * sizeof(float)) != bytes.size())
        return {};
    memcpy(blob.ptr<float>(), bytes.constData() + 16, blob.total() * sizeof(float));
    return blob;
}

std::shared_ptr<OnnxModel> loadAsWorker(const QString& key, QString* error, int sessions) {
    const QString folder = AIKit::modelsFolderPath();
    const QString compiled = folder + QLatin1Char('/') + key + QStringLiteral(".onnxc");
    if (!QFileInfo::exists(compiled)) {
        QDir().mkpath(folder);
        QFile::copy(modelsDir() + QLatin1Char('/') + key + QStringLiteral(".onnx"), folder + QLatin1Char('/') + key + QStringLiteral(".onnx"));
        const QString failure = AIKit::compileModel(key);
        if (!failure.isEmpty()) {
            if (error)
                *error = failure;
            return nullptr;
        }
    }
    return OnnxModel::load(compiled, error, sessions);
}

// A model of the origin folder loaded as the frame workers load it, compiled
// into `scratch` without the models folder.
std::shared_ptr<OnnxModel> loadAsWorker(const QString& key, const QTemporaryDir& scratch, QString* error) {
    const QString folder = scratch.filePath(key + QStringLiteral(".onnxc"));
    QFile source(modelsDir() + QLatin1Char('/') + key + QStringLiteral(".onnx"));
    if (!QDir().mkpath(folder) || !source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("can't read ") + source.fileName();
        return nullptr;
    }
    const QByteArray bytes = source.readAll();
    const auto info = OnnxInfo::parse(bytes);
    if (!info) {
        if (error)
            *error = QStringLiteral("not an ONNX model: ") + source.fileName();
        return nullptr;
    }
    ModelMeta meta;
    meta.inputs = info->inputs;
    meta.outputs = info->outputs;
    meta.size = bytes.size();
    meta.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    meta.tile = info->metadata.value(QStringLiteral("corvane.tile")).toInt();
    meta.overlap = info->metadata.value(QStringLiteral("corvane.overlap")).toInt();
    meta.scale = info->metadata.value(QStringLiteral("corvane.scale")).toDouble();
    QFile copy(folder + QStringLiteral("/model.onnx"));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !meta.write(folder)) {
        if (error)
            *error = QStringLiteral("can't write ") + folder;
        return nullptr;
    }
    copy.close();
    return OnnxModel::load(folder, error);
}

double psnr8(const cv::Mat& a, const cv::Mat& b, int shave) {
    const cv::Rect inner(shave, shave, a.cols - 2 * shave, a.rows - 2 * shave);
    cv::Mat a8, b8;
    a(inner).convertTo(a8, CV_8U, 255.0);
    b(inner).convertTo(b8, CV_8U, 255.0);
    return cv::PSNR(a8, b8);
}

double sharpness(const cv::Mat& rgb, int shave) {
    cv::Mat gray, laplacian;
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
    cv::Laplacian(gray, laplacian, CV_32F);
    cv::Scalar mean, deviation;
    cv::meanStdDev(laplacian(cv::Rect(shave, shave, gray.cols - 2 * shave, gray.rows - 2 * shave)), mean, deviation);
    return deviation[0] * deviation[0];
}

}  // namespace corvane::builtin
