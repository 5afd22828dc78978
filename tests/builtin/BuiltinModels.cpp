/*
 * Loads converted networks as OnnxModel objects and measures what they compute. Two of the loaders
 * put an .onnx file into AIKit's models folder, let AIKit compile it and open the resulting .onnxc
 * path, which later calls find and reuse. The overload with a scratch folder builds such a
 * compiled folder by itself, metadata included, and leaves the models folder alone. Loaders report
 * failure as a null pointer, with a message when the caller passes `error`; the blob and archive
 * readers report it as an empty value.
 */
#include "BuiltinModels.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <iostream>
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
    // The header alone takes 16 bytes, four int32 values, so a shorter file is refused before
    // memcpy reads from it.
    if (bytes.size() < 16)
        return {};
    int dims[4];
    memcpy(dims, bytes.constData(), sizeof dims);
    cv::Mat blob(4, dims, CV_32F);
    // The length must match exactly: dimensions 1, 3, 64, 64 make 12288 floats, so the file must
    // hold 16 + 49152 = 49168 bytes. A truncated file, or one with extra bytes, gives an empty
    // Mat.
    if (static_cast<qsizetype>(16 + blob.total() * sizeof(float)) != bytes.size())
        return {};
    memcpy(blob.ptr<float>(), bytes.constData() + 16, blob.total() * sizeof(float));
    return blob;
}

namespace {

// `error` is written only on failure, so text left there by an earlier call survives a successful
// load.
std::shared_ptr<OnnxModel> loaded(const ModelLoad& load, QString* error) {
    if (!load && error)
        *error = load.error;
    return load.model;
}

}  // namespace

std::shared_ptr<OnnxModel> loadAsWorker(const QString& key, QString* error, int sessions) {
    const QString folder = AIKit::modelsFolderPath();
    const QString compiled = folder + QLatin1Char('/') + key + QStringLiteral(".onnxc");
    // The existence of the compiled path is the whole cache test; the source isn't compared with
    // it. After a model changes, its .onnxc has to go before the new graph is compiled.
    if (!QFileInfo::exists(compiled)) {
        QDir().mkpath(folder);
        QFile::copy(modelsDir() + QLatin1Char('/') + key + QStringLiteral(".onnx"),
                    folder + QLatin1Char('/') + key + QStringLiteral(".onnx"));
        // compileModel gets just the key, so the .onnx must already be in the models folder under
        // that name. An empty string means success.
        const QString failure = AIKit::compileModel(key);
        if (!failure.isEmpty()) {
            if (error)
                *error = failure;
            return nullptr;
        }
    }
    return loaded(OnnxModel::load(compiled, sessions), error);
}

std::shared_ptr<OnnxModel> loadShippedAsWorker(const QString& key, QString* error) {
    const QString folder = AIKit::modelsFolderPath();
    // The suffix keeps the two graphs of a key apart: "Resr" becomes ResrShipped.onnx and
    // ResrShipped.onnxc beside Resr.onnxc, so a test can hold the shipped and the float graph at
    // once.
    const QString name = key + QStringLiteral("Shipped");
    const QString compiled = folder + QLatin1Char('/') + name + QStringLiteral(".onnxc");
    if (!QFileInfo::exists(compiled)) {
        int err = 0;
        zip_t* archive =
            zip_open((modelsDir() + QStringLiteral("/embed.models.zip")).toUtf8().constData(), ZIP_RDONLY, &err);
        const QByteArray bytes =
            archive ? readEntry(archive, (key + QStringLiteral(".onnx")).toUtf8().constData()) : QByteArray();
        if (archive)
            zip_close(archive);
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".onnx"));
        // An archive that didn't open has already become empty `bytes`, so it ends here too. The
        // order matters: without an entry the file is never opened, and no empty .onnx is created.
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            if (error)
                *error = QStringLiteral("no entry ") + key + QStringLiteral(".onnx in the built-in archive");
            return nullptr;
        }
        // Closing flushes QFile's buffer, so the compiler reads the complete graph.
        file.close();
        if (const QString failure = AIKit::compileModel(name); !failure.isEmpty()) {
            if (error)
                *error = failure;
            return nullptr;
        }
    }
    return loaded(OnnxModel::load(compiled), error);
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
    // A key absent from the metadata converts to 0, as happens with corvane.tile for graphs that
    // accept any height and width.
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
    return loaded(OnnxModel::load(folder), error);
}

::testing::AssertionResult forwardMatchesReference(OnnxModel& model, const QString& inputPath,
                                                   const QString& expectedPath, double tolerance) {
    const cv::Mat input = readBlob(inputPath);
    const cv::Mat expected = readBlob(expectedPath);
    if (input.empty() || expected.empty())
        return ::testing::AssertionFailure()
               << "can't read " << inputPath.toStdString() << " or " << expectedPath.toStdString();
    const cv::Mat out = model.forward(input, QStringLiteral("input"), QStringLiteral("output"));
    if (out.dims != 4)
        return ::testing::AssertionFailure() << "the output has " << out.dims << " dimensions";
    // The comparison below flattens both blobs, so shapes must be checked first: 1x3x8x4 and
    // 1x3x4x8 both flatten to 96 values and would be compared out of place.
    for (int i = 0; i < 4; ++i)
        if (out.size[i] != expected.size[i])
            return ::testing::AssertionFailure()
                   << "dimension " << i << " is " << out.size[i] << ", expected " << expected.size[i];
    cv::Mat diff;
    cv::absdiff(out.reshape(1, 1), expected.reshape(1, 1), diff);
    double worst = 0;
    cv::minMaxLoc(diff, nullptr, &worst);
    std::cout << QFileInfo(expectedPath).fileName().toStdString() << ": largest difference " << worst << "\n";
    if (worst >= tolerance)
        return ::testing::AssertionFailure() << "largest difference " << worst << ", tolerance " << tolerance;
    return ::testing::AssertionSuccess();
}

QByteArray readEntry(zip_t* archive, const char* name) {
    zip_stat_t st;
    if (zip_stat(archive, name, 0, &st) != 0)
        return {};
    QByteArray bytes(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    zip_file_t* file = zip_fopen(archive, name, 0);
    if (!file)
        return {};
    const zip_int64_t got = zip_fread(file, bytes.data(), st.size);
    const bool crcOk = zip_fclose(file) == 0;
    // A short read or a failed close drops the whole buffer, which was allocated uninitialised, so
    // callers don't get a partly filled entry.
    return got == static_cast<zip_int64_t>(st.size) && crcOk ? bytes : QByteArray();
}

std::string Scores::text() const {
    return QStringLiteral("PSNR %1 dB (bicubic %2), sharpness %3 (bicubic %4)")
        .arg(modelPsnr)
        .arg(bicubicPsnr)
        .arg(modelSharpness)
        .arg(bicubicSharpness)
        .toStdString();
}

double psnr8(const cv::Mat& a, const cv::Mat& b, int shave) {
    // With a shave of 8, a 512x512 picture is scored on its inner 496x496. Both pictures need the
    // same size, larger than twice the shave.
    const cv::Rect inner(shave, shave, a.cols - 2 * shave, a.rows - 2 * shave);
    cv::Mat a8, b8;
    // convertTo rounds and clips to 0..255, so differences below a rounding step vanish: 0.5 and
    // 0.501 both become 128.
    a(inner).convertTo(a8, CV_8U, 255.0);
    b(inner).convertTo(b8, CV_8U, 255.0);
    return cv::PSNR(a8, b8);
}

double sharpness(const cv::Mat& rgb, int shave) {
    cv::Mat gray, laplacian;
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
    cv::Laplacian(gray, laplacian, CV_32F);
    cv::Scalar mean, deviation;
    // The Laplacian runs on the full picture and is cropped afterwards, so pixels made up beyond
    // the border affect just the part cut away. Float output keeps its negative responses.
    cv::meanStdDev(laplacian(cv::Rect(shave, shave, gray.cols - 2 * shave, gray.rows - 2 * shave)), mean, deviation);
    return deviation[0] * deviation[0];
}

}  // namespace corvane::builtin
