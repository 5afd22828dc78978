#include "runner/AIKit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QThreadPool>
#include <opencv2/dnn.hpp>

#include "TesselKit/foundation/TextError.h"
#include "TesselKit/services/TesselApp.h"
#include "store/LogMan.h"

namespace corvane {

namespace {

QJsonArray tensorsToJson(const std::vector<OnnxTensorInfo>& tensors) {
    QJsonArray list;
    for (const auto& t : tensors) {
        QJsonArray shape;
        for (qint64 d : t.shape)
            shape.append(static_cast<double>(d));
        list.append(QJsonObject{{"name", t.name}, {"shape", shape}});
    }
    return list;
}

std::vector<OnnxTensorInfo> tensorsFromJson(const QJsonArray& list) {
    std::vector<OnnxTensorInfo> tensors;
    for (const QJsonValue& v : list) {
        OnnxTensorInfo t;
        t.name = v.toObject().value("name").toString();
        for (const QJsonValue& d : v.toObject().value("shape").toArray())
            t.shape.push_back(static_cast<qint64>(d.toDouble()));
        tensors.push_back(t);
    }
    return tensors;
}

// Tile edge of a model whose input had to be fixed.
constexpr qint64 defaultTile = 256;

int metaInt(const OnnxInfo& info, const char* key) { return info.metadata.value(QLatin1String(key)).toInt(); }

// Loads the model with OpenCV and runs it once; returns the error text, empty
// when it ran. `scale` gets the measured output/input size of image models.
QString tryRun(const QByteArray& bytes, const OnnxInfo& info, int tile, double& scale) {
    // The count is the process's: the trial run must not leave it changed.
    struct ThreadsKept {
        int threads = cv::getNumThreads();
        ~ThreadsKept() { cv::setNumThreads(threads); }
    } kept;
    try {
        cv::dnn::Net net = cv::dnn::readNetFromONNX(bytes.constData(), static_cast<size_t>(bytes.size()));
        if (net.empty())
            return QStringLiteral("OpenCV loaded an empty network");
        cv::setNumThreads(1);
        int probeH = 0;
        for (const auto& in : info.inputs) {
            std::vector<int> dims;
            for (size_t i = 0; i < in.shape.size(); ++i) {
                const qint64 d = in.shape[i];
                // Free batch and channel dimensions get 1 and 3; free spatial ones a small edge.
                dims.push_back(d > 0 ? static_cast<int>(d) : (i == 0 ? 1 : i == 1 ? 3 : (tile > 0 ? tile : 16)));
            }
            if (dims.size() == 4)
                probeH = dims[2];
            net.setInput(cv::Mat(dims, CV_32F, cv::Scalar(0.5)), in.name.toStdString());
        }
        std::vector<std::string> names;
        for (const auto& out : info.outputs)
            names.push_back(out.name.toStdString());
        std::vector<cv::Mat> outs;
        net.forward(outs, names);
        if (outs.empty() || outs[0].empty())
            return QStringLiteral("the model gave no output");
        if (probeH > 0 && outs[0].dims >= 3)
            scale = static_cast<double>(outs[0].size[outs[0].dims - 2]) / probeH;
        return {};
    } catch (const cv::Exception& e) {
        return QString::fromStdString(e.msg);
    }
}

}  // namespace

std::optional<ModelMeta> ModelMeta::read(const QString& compiledFolder) {
    QFile f(compiledFolder + QStringLiteral("/meta.json"));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    if (o.isEmpty())
        return std::nullopt;
    ModelMeta m;
    m.inputs = tensorsFromJson(o.value("inputs").toArray());
    m.outputs = tensorsFromJson(o.value("outputs").toArray());
    m.size = static_cast<qint64>(o.value("size").toDouble());
    m.sha256 = o.value("sha256").toString();
    m.tile = o.value("tile").toInt();
    m.overlap = o.value("overlap").toInt();
    m.scale = o.value("scale").toDouble(1);
    if (m.inputs.empty() || m.outputs.empty())
        return std::nullopt;
    return m;
}

bool ModelMeta::write(const QString& compiledFolder) const {
    const QJsonObject o{{"inputs", tensorsToJson(inputs)}, {"outputs", tensorsToJson(outputs)},
                        {"size", static_cast<double>(size)}, {"sha256", sha256}, {"tile", tile},
                        {"overlap", overlap}, {"scale", scale}};
    QSaveFile f(compiledFolder + QStringLiteral("/meta.json"));
    return f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(o).toJson()) > 0 && f.commit();
}

QString AIKit::modelsFolderPath() { return tessel::TesselApp::dataFolderURL(QStringLiteral("models")); }

QString AIKit::compileModel(const QString& name) {
    const QString folder = modelsFolderPath();
    const QString source = folder + QLatin1Char('/') + name + QStringLiteral(".onnx");
    const QString target = folder + QLatin1Char('/') + name + QStringLiteral(".onnxc");
    auto fail = [&](const QString& why) {
        const QString text = QStringLiteral("compile ai model %1 failed: %2").arg(name, why);
        LogMan::shared().error(text);
        return text;
    };
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return fail(QStringLiteral("bad model name"));
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("can't read ") + source);
    const QByteArray bytes = file.readAll();
    file.close();
    if (QFileInfo::exists(target))
        return fail(QStringLiteral("the compiled model exists already: ") + target);

    const auto info = OnnxInfo::parse(bytes);
    if (!info)
        return fail(QStringLiteral("not an ONNX model"));
    ModelMeta meta;
    meta.inputs = info->inputs;
    meta.outputs = info->outputs;
    meta.size = bytes.size();
    meta.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    meta.tile = metaInt(*info, "corvane.tile");
    meta.overlap = metaInt(*info, "corvane.overlap");
    double measured = 1;
    QByteArray model = bytes;
    QString runError = tryRun(model, *info, meta.tile, measured);
    if (!runError.isEmpty()) {
        // Some operators import only for fixed sizes: fix the input to a tile
        // and run the model over tiles of it.
        auto& shape = meta.inputs.front().shape;
        if (shape.size() != 4 || (shape[2] > 0 && shape[3] > 0))
            return fail(runError);
        const qint64 tile = meta.tile > 0 ? meta.tile : defaultTile;
        const std::vector<qint64> fixed{shape[0] > 0 ? shape[0] : 1, shape[1] > 0 ? shape[1] : 3, tile, tile};
        QByteArray rewritten = OnnxInfo::withFixedInput(bytes, meta.inputs.front().name, fixed);
        auto fixedInfo = rewritten.isEmpty() ? std::nullopt : OnnxInfo::parse(rewritten);
        if (!fixedInfo || !tryRun(rewritten, *fixedInfo, static_cast<int>(tile), measured).isEmpty())
            return fail(runError);
        LogMan::shared().info(QStringLiteral("ai model %1 runs over fixed tiles of %2 pixels").arg(name).arg(tile));
        model = rewritten;
        shape = fixed;
        meta.tile = static_cast<int>(tile);
        meta.size = model.size();
        meta.sha256 = QString::fromLatin1(QCryptographicHash::hash(model, QCryptographicHash::Sha256).toHex());
    }
    const double given = info->metadata.value(QStringLiteral("corvane.scale")).toDouble();
    meta.scale = given > 0 ? given : measured;

    // Built beside the target and renamed, so a half-written folder never looks compiled.
    const QString staging = folder + QStringLiteral("/.") + name + QStringLiteral(".onnxc.tmp");
    QDir(staging).removeRecursively();
    QSaveFile out(staging + QStringLiteral("/model.onnx"));
    const bool modelWritten = QDir().mkpath(staging) && out.open(QIODevice::WriteOnly) && out.write(model) == model.size() && out.commit();
    if (!modelWritten || !meta.write(staging)) {
        QDir(staging).removeRecursively();
        return fail(QStringLiteral("can't write ") + staging);
    }
    if (!QDir().rename(staging, target)) {
        QDir(staging).removeRecursively();
        return fail(QStringLiteral("can't move the compiled model to ") + target);
    }
    try {
        removeFileIfExists(source);
    } catch (const tessel::TextError& e) {
        return fail(e.text());
    }
    LogMan::shared().info(QStringLiteral("Success compile ai model ") + name);
    return {};
}

void AIKit::startCompileModel(const QString& name) {
    QThreadPool::globalInstance()->start([name] { compileModel(name); });
}

void AIKit::removeFileIfExists(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.exists() && !fi.isSymLink())
        return;
    const bool ok = fi.isDir() && !fi.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!ok)
        throw tessel::TextError(QStringLiteral("can't remove ") + path);
}

}  // namespace corvane
