#include "runner/AIKit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <chrono>
#include <cmath>
#include <exception>
#include <pthread.h>
#include <thread>

#include "TesselKit/foundation/TextError.h"
#include "TesselKit/services/TesselApp.h"
#include "runner/ModelWork.h"
#include "runner/OrtEngine.h"
#include "runner/PassAllocator.h"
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

int metaInt(const OnnxInfo& info, const char* key) { return info.metadata.value(QLatin1String(key)).toInt(); }

// What a probe pass tells: the output/input height ratio and the most memory
// a pass thread held.
struct Probe {
    double scale = 1;
    bool measured = false;  // the scale comes from an image output
    qint64 maxInUse = 0;
    double seconds = 0;       // of the second pass, laid out on the first
    double outputPixels = 0;  // of the image output's last two dimensions
};

constexpr int kMaxTile = 2048;
constexpr double kMaxScale = 16;

// Why the metadata's own sizes can't be used, empty when they can.
QString metadataRefusal(int tile, int overlap) {
    if (tile < 0 || tile > kMaxTile)
        return QStringLiteral("its tile size %1 is outside 0 to %2").arg(tile).arg(kMaxTile);
    if (overlap < 0 || (tile > 0 && 2 * overlap >= tile) || overlap > kMaxTile)
        return QStringLiteral("its tile overlap %1 doesn't fit its tile").arg(overlap);
    return {};
}

// The scale to store: the metadata's when it agrees with what the probe
// measured; nothing when it disagrees or is out of range.
std::optional<double> agreedScale(double given, const Probe& probe) {
    if (given <= 0)
        return probe.scale;
    if (given > kMaxScale || (probe.measured && std::abs(given - probe.scale) > 1e-3 * given))
        return std::nullopt;
    return given;
}

// A downloaded graph is data: the sizes it declares are checked before any
// buffer is made of them.
constexpr qint64 kMaxProbeSide = 4096;
constexpr qint64 kMaxProbeValues = qint64(1) << 26;  // 256 MB of floats per input

// The dimensions of a probe input, every free spatial one set to `edge`; throws
// Ort::Exception when a side or the product is beyond the limits.
std::vector<int64_t> probeDims(const OnnxTensorInfo& in, int edge) {
    std::vector<int64_t> dims;
    qint64 count = 1;
    for (size_t i = 0; i < in.shape.size(); ++i) {
        const qint64 d = in.shape[i];
        const qint64 dim = d > 0 ? d : (i == 0 ? 1 : (i == 1 && in.shape.size() == 4) ? 3 : edge);
        if (dim > kMaxProbeSide || __builtin_mul_overflow(count, dim, &count) || count > kMaxProbeValues)
            throw Ort::Exception(QStringLiteral("the input %1 is too large to run (%2 in dimension %3)")
                                     .arg(in.name)
                                     .arg(dim)
                                     .arg(i)
                                     .toStdString(),
                                 ORT_INVALID_ARGUMENT);
        dims.push_back(dim);
    }
    return dims;
}

// Runs the graph at `path` as the runner's sessions run it (no arena of its
// own, passes served by PassAllocator on a pass thread), with every free
// spatial dimension of its inputs set to `edge` (free batch 1, free channels
// 3); throws Ort::Exception. The memory measured is what a pass thread holds at
// most over two passes (the engine lays a pass out on its second): the tensors
// between the layers and the output, as the runner's lanes keep them.
Probe probeRun(const QString& path, const OnnxInfo& info, int edge) {
    Ort::SessionOptions options = OrtEngine::sessionOptions(ORT_DISABLE_ALL);
    options.DisableCpuMemArena();
    options.AddConfigEntry("session.use_env_allocators", "1");
    // Made here, not on the pass thread: the weights it packs are not a pass's memory.
    Ort::Session session(OrtEngine::env(), path.toStdString().c_str(), options);
    const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeDefault);
    std::vector<std::vector<float>> buffers;
    std::vector<std::vector<int64_t>> shapes;
    std::vector<Ort::Value> values;
    std::vector<std::string> names;
    int probeH = 0;
    for (const auto& in : info.inputs) {
        const std::vector<int64_t> dims = probeDims(in, edge);
        if (dims.size() == 4)
            probeH = static_cast<int>(dims[2]);
        size_t count = 1;
        for (int64_t d : dims)
            count *= static_cast<size_t>(d);
        buffers.emplace_back(count, 0.5f);
        shapes.push_back(dims);
        names.push_back(in.name.toStdString());
    }
    for (size_t i = 0; i < buffers.size(); ++i)
        values.push_back(Ort::Value::CreateTensor<float>(memory, buffers[i].data(), buffers[i].size(), shapes[i].data(),
                                                         shapes[i].size()));
    std::vector<const char*> inNames, outNames;
    for (const auto& n : names)
        inNames.push_back(n.c_str());
    std::vector<std::string> outs;
    for (const auto& o : info.outputs)
        outs.push_back(o.name.toStdString());
    for (const auto& o : outs)
        outNames.push_back(o.c_str());
    Probe p;
    std::exception_ptr failure;
    std::thread pass([&] {
        pthread_setname_np(pthread_self(), "model-probe");
        try {
            PassAllocator::keepBlocksOnThisThread();
            for (int run = 0; run < 2; ++run) {
                const auto started = std::chrono::steady_clock::now();
                auto results = session.Run(Ort::RunOptions{nullptr}, inNames.data(), values.data(), values.size(),
                                           outNames.data(), outNames.size());
                if (results.empty() || !results[0].IsTensor())
                    throw Ort::Exception("the model gave no output", ORT_FAIL);
                const auto shape = results[0].GetTensorTypeAndShapeInfo().GetShape();
                p.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
                if (probeH > 0 && shape.size() >= 3) {
                    p.scale = static_cast<double>(shape[shape.size() - 2]) / probeH;
                    p.outputPixels = static_cast<double>(shape[shape.size() - 2]) * double(shape[shape.size() - 1]);
                    p.measured = true;
                }
            }
            p.maxInUse = PassAllocator::peakBytesOnThisThread();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    pass.join();
    if (failure)
        std::rethrow_exception(failure);
    return p;
}

bool hasFreeSpatialInput(const OnnxInfo& info) {
    for (const auto& in : info.inputs)
        if (in.shape.size() == 4 && (in.shape[2] <= 0 || in.shape[3] <= 0))
            return true;
    return false;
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
    m.passBytesFixed = static_cast<qint64>(o.value("pass_bytes_fixed").toDouble());
    m.passBytesPerPixel = o.value("pass_bytes_per_pixel").toDouble();
    m.macsPerPixel = o.value("macs_per_pixel").toDouble();
    m.probeRate = o.value("probe_macs_per_second").toDouble();
    m.engine = o.value("engine").toString();
    if (m.inputs.empty() || m.outputs.empty())
        return std::nullopt;
    return m;
}

bool ModelMeta::write(const QString& compiledFolder) const {
    const QJsonObject o{{"inputs", tensorsToJson(inputs)},
                        {"outputs", tensorsToJson(outputs)},
                        {"size", static_cast<double>(size)},
                        {"sha256", sha256},
                        {"tile", tile},
                        {"overlap", overlap},
                        {"scale", scale},
                        {"pass_bytes_fixed", static_cast<double>(passBytesFixed)},
                        {"pass_bytes_per_pixel", passBytesPerPixel},
                        {"macs_per_pixel", macsPerPixel},
                        {"probe_macs_per_second", probeRate},
                        {"engine", engine}};
    QSaveFile f(compiledFolder + QStringLiteral("/meta.json"));
    return f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(o).toJson()) > 0 && f.commit();
}

QString AIKit::modelsFolderPath() { return tessel::TesselApp::dataFolderURL(QStringLiteral("models")); }

QString AIKit::compileModel(const QString& name) {
    // Runs on pool threads: nothing may escape it, whatever the graph asks for.
    try {
        return compileGuarded(name);
    } catch (const std::exception& e) {
        QDir(modelsFolderPath() + QStringLiteral("/.") + name + QStringLiteral(".onnxc.tmp")).removeRecursively();
        const QString text = QStringLiteral("compile ai model %1 failed: %2").arg(name, QString::fromUtf8(e.what()));
        LogMan::shared().error(text);
        return text;
    }
}

QString AIKit::compileGuarded(const QString& name) {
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
    // Our archives hold single-file graphs; a tensor elsewhere would be read
    // from a path the archive chose.
    if (!info->externalTensor.isEmpty())
        return fail(QStringLiteral("the tensor %1 keeps its data outside the model file").arg(info->externalTensor));
    ModelMeta meta;
    meta.inputs = info->inputs;
    meta.outputs = info->outputs;
    meta.size = bytes.size();
    meta.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    meta.tile = metaInt(*info, "corvane.tile");
    meta.overlap = metaInt(*info, "corvane.overlap");
    if (const QString why = metadataRefusal(meta.tile, meta.overlap); !why.isEmpty())
        return fail(why);
    QString engineError;
    if (!OrtEngine::available(&engineError))
        return fail(engineError);
    // Built beside the target and renamed, so a half-written folder never looks compiled.
    const QString staging = folder + QStringLiteral("/.") + name + QStringLiteral(".onnxc.tmp");
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging))
        return fail(QStringLiteral("can't write ") + staging);
    const QString optimised = staging + QStringLiteral("/model.onnx");
    try {
        // ONNX Runtime's offline optimisation, saved as the compiled graph.
        Ort::SessionOptions options = OrtEngine::sessionOptions(ORT_ENABLE_ALL);
        options.SetOptimizedModelFilePath(optimised.toStdString().c_str());
        // From its path in the models folder, never from bytes: the engine
        // resolves a graph's file references against the model's folder, and
        // against the working directory for bytes.
        Ort::Session session(OrtEngine::env(), QFile::encodeName(source).constData(), options);
    } catch (const std::exception& e) {
        QDir(staging).removeRecursively();
        return fail(QString::fromUtf8(e.what()));
    }
    QFile written(optimised);
    if (!written.open(QIODevice::ReadOnly)) {
        QDir(staging).removeRecursively();
        return fail(QStringLiteral("can't read ") + optimised);
    }
    const QByteArray model = written.readAll();
    written.close();
    meta.size = model.size();
    meta.sha256 = QString::fromLatin1(QCryptographicHash::hash(model, QCryptographicHash::Sha256).toHex());
    meta.engine = QStringLiteral("onnxruntime ") + OrtEngine::libraryVersion();
    Probe measured;
    Probe timed;
    try {
        // Two free sizes tell the memory of a pass as fixed bytes plus bytes per pixel.
        // (Large enough that the size classes' rounding and the borders don't skew the slope.)
        const int small = meta.tile > 0 ? meta.tile : 64;
        const Probe a = probeRun(optimised, *info, small);
        measured = a;
        if (hasFreeSpatialInput(*info)) {
            const Probe b = probeRun(optimised, *info, 2 * small);
            timed = b;
            const double pixels = 3.0 * small * small;
            if (a.maxInUse > 0 && b.maxInUse > a.maxInUse) {
                meta.passBytesPerPixel = static_cast<double>(b.maxInUse - a.maxInUse) / pixels;
                meta.passBytesFixed =
                    std::max<qint64>(0, a.maxInUse - static_cast<qint64>(meta.passBytesPerPixel * small * small));
            }
        } else {
            meta.passBytesFixed = a.maxInUse;
            timed = a;
        }
    } catch (const std::exception& e) {
        // Not only the engine's errors: a graph's sizes can exhaust memory too.
        QDir(staging).removeRecursively();
        return fail(QString::fromUtf8(e.what()));
    }
    const double given = info->metadata.value(QStringLiteral("corvane.scale")).toDouble();
    const std::optional<double> scale = agreedScale(given, measured);
    if (!scale) {
        QDir(staging).removeRecursively();
        return fail(QStringLiteral("its scale %1 disagrees with the measured %2").arg(given).arg(measured.scale));
    }
    meta.scale = *scale;
    // Counted from the source: the optimised graph's fused and re-laid-out
    // operators hold the same arithmetic in forms less plainly read.
    meta.macsPerPixel = ModelWork::macsPerOutputPixel(bytes, meta.scale).value_or(0);
    if (meta.macsPerPixel > 0 && timed.seconds > 0 && timed.outputPixels > 0)
        meta.probeRate = meta.macsPerPixel * timed.outputPixels / timed.seconds;
    if (!meta.write(staging)) {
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

void AIKit::removeFileIfExists(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.exists() && !fi.isSymLink())
        return;
    const bool ok = fi.isDir() && !fi.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!ok)
        throw tessel::TextError(QStringLiteral("can't remove ") + path);
}

}  // namespace corvane
