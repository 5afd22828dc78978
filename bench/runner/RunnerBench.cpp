// The super-resolution models (built in by default; the downloadable ones with
// --models) at two frame sizes, as users run them:
//  - through the real runner (a project in the queue, default settings): the
//    conversion pass's frames per second, cores busy (CPU time / wall time),
//    GFLOP/s (FLOPs counted from the graph), peak RSS, and the whole project;
//  - beside a bare whole-frame loop over the same graph on the same frames
//    (read, convert, write; as many sessions as the memory budget holds), and
//    the bare steps (extraction + bare conversion + combination) beside the
//    whole project;
//  - per CPU-second: CPU-seconds per frame and useful GFLOP (the float
//    network's FLOPs) per CPU-second against an FMA loop on one core measured
//    in the same run, app and bare side by side (the app's overhead), and
//    the minor page faults per frame and the kernel's share of that CPU time;
//  - the shipped graph (8-bit where it was chosen) beside its float form
//    ("<key>Float"), measured in alternating pairs (a shared machine drifts),
//    each row with the machine's load and the CPU's flags at the head;
//  - with --slides, a constant-rate slide show (each still held for three
//    frames, coded losslessly so that a held still decodes to the same frame):
//    the share of frames that repeat the one before, which the runner converts
//    once, and the CPU per frame that saves against the loop;
//  - with --cores N, every case on N of the machine's cores, as on a machine
//    of N cores: the loop fits as many whole-frame sessions as memory holds,
//    often fewer than the runner's, and a core's CPU time per frame grows
//    with the cores that share the memory bus, so the two compare at equal
//    sessions only on as many cores as the loop can fill;
//  - with --opencv, the first engine (OpenCV DNN, one network per core) beside
//    ONNX Runtime (one session per core) on the same tiles.
// Every case runs in a child process of its own (peak RSS is per process), in
// a private HOME.
//
//   runner_bench [--frames N] [--models Resr,ResrNDN,ResrAni,bsrgan,aesrgan,MMRealSRGAN]
//                [--sizes 320x240,1280x720] [--pairs N] [--slides] [--cores N] [--opencv]
//
// A session's first two passes are its warm-up (ONNX Runtime lays out a
// pass's memory on the second), so figures of a run mean what users see only
// with several frames per session: --frames 120 at 320x240 on 15 cores.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <map>
#include <opencv2/dnn.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <zip.h>
#include <immintrin.h>

#include "TesselKit/services/Defaults.h"
#include "runner/AIKit.h"
#include "runner/CorvaneKit.h"
#include "runner/FrameConverter.h"
#include "runner/GlobalRunnerThread.h"
#include "runner/OnnxInfo.h"
#include "runner/OnnxModel.h"
#include "runner/OrtEngine.h"
#include "runner/PassLayout.h"
#include "runner/ProjectFiles.h"
#include "runner/RunnerHost.h"
#include "runner/RunnerServices.h"
#include "store/AppSettings.h"
#include "store/Database.h"
#include "store/LogMan.h"
#include "store/MDBHelper.h"
#include "store/ModelDBHelper.h"
#include "store/ProjectDBHelper.h"

using namespace corvane;

namespace {

struct QuietHost : RunnerHost {
    void setGlobalRunning(bool) override {}
    void setCurrentProjectCompletePercent(const std::optional<QString>&) override {}
    void projectFinishedInRun() override {}
    void runFinished() override { finished = true; }
    void showAlertAsync(const QString& text) override { std::printf("alert: %s\n", qPrintable(text)); }
    void sendNotification(const QString&, const QString&) override {}
    void track(const QString&, const QVariantMap&) override {}
    void beginActivity(const QString&) override {}
    void endActivity() override {}
    bool finished = false;
};

double seconds(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

// What the process has used so far. Minor page faults count too: a buffer
// handed back to the system and taken again faults every page in again.
struct Usage {
    double cpu = 0;     // user and kernel seconds
    double kernel = 0;  // kernel seconds
    long faults = 0;
    long peakRssMb = 0;

    static Usage now() {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        const auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        return {secs(u.ru_utime) + secs(u.ru_stime), secs(u.ru_stime), u.ru_minflt, u.ru_maxrss / 1024};
    }
    // What was used between `start` and this, with this one's peak.
    Usage since(const Usage& start) const {
        return {cpu - start.cpu, kernel - start.kernel, faults - start.faults, peakRssMb};
    }
};

// Runs the event loop until `done`: it sleeps in the dispatcher, woken by any
// event or a timer, so the measured run is not slowed by polling (its CPU time
// counts as the app's).
void spin(const std::function<bool()>& done) {
    while (!done()) {
        QEventLoop idle;
        QTimer::singleShot(20, &idle, &QEventLoop::quit);
        idle.exec();
    }
}

bool ffmpeg(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(CORVANE_FFMPEG), args);
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

// "<key>Float": a built-in model's float graph, beside the graph it ships with
// (the 8-bit one, "int8/<key>.int8.onnx", where tools/quantize_int8.py chose it).
QString baseKey(const QString& key) { return key.endsWith("Float") ? key.chopped(5) : key; }

// The useful FLOPs per input pixel: the float network's, counted from the
// graph at build time (an 8-bit graph does the same work in fewer cycles).
double flopsPerPixel(const QString& key) {
    QFile f(QStringLiteral(CORVANE_BENCH_FLOPS));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return QJsonDocument::fromJson(f.readAll()).object().value(baseKey(key)).toDouble();
}

// A downloadable model's graph out of its archive in the build's model folder.
bool extractFromOrigin(const QString& key, const QString& target) {
    const QString archive = QStringLiteral(CORVANE_MODEL_ORIGIN "/") + key + ".onnx.zip";
    int err = 0;
    zip_t* zip = zip_open(archive.toUtf8().constData(), ZIP_RDONLY, &err);
    if (!zip)
        return false;
    QByteArray bytes;
    const QByteArray entry = (key + ".onnx").toUtf8();
    zip_stat_t st;
    if (zip_stat(zip, entry.constData(), 0, &st) == 0)
        if (zip_file_t* f = zip_fopen(zip, entry.constData(), 0)) {
            bytes.resize(static_cast<qsizetype>(st.size));
            if (zip_fread(f, bytes.data(), st.size) != static_cast<zip_int64_t>(st.size))
                bytes.clear();
            zip_fclose(f);
        }
    zip_close(zip);
    QFile out(target);
    return !bytes.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

QString sourceFile(const QString& key) {
    const QString dir = QStringLiteral(CORVANE_BUILTIN_MODELS "/");
    const QString int8 = dir + "int8/" + key + ".int8.onnx";
    return !key.endsWith("Float") && QFileInfo::exists(int8) ? int8 : dir + baseKey(key) + ".onnx";
}

// The compiled model of `key` in this process's private models folder; a
// float form is compiled under its model's own key, so that the runner treats
// both alike (every case runs in a child process with a HOME of its own).
QString compiled(const QString& key) {
    const QString folder = AIKit::modelsFolderPath();
    const QString name = baseKey(key);
    QDir().mkpath(folder);
    if (!QFileInfo::exists(folder + "/" + name + ".onnxc")) {
        const QString builtin = sourceFile(key);
        if (QFileInfo::exists(builtin))
            QFile::copy(builtin, folder + "/" + name + ".onnx");
        else if (!extractFromOrigin(name, folder + "/" + name + ".onnx"))
            std::printf("no model %s\n", qPrintable(key));
        const QString error = AIKit::compileModel(name);
        if (!error.isEmpty())
            std::printf("compile failed: %s\n", qPrintable(error));
    }
    return folder + "/" + name + ".onnxc";
}

// --slides: a slide show at a constant 24 frames a second, each still held for
// three frames. Coded losslessly, so that a held still decodes to the very
// same frame every time (a lossy coder may refine a repeat), as the runner's
// repeat test needs.
bool slides = false;

QString makeVideo(const QString& folder, cv::Size size, int frames) {
    const QString video = folder + "/bench.mp4";
    const double duration = frames / 24.0;
    const QString source =
        slides
            ? QStringLiteral("testsrc2=size=%1x%2:rate=8:duration=%3,fps=24")
                  .arg(size.width)
                  .arg(size.height)
                  .arg(duration)
            : QStringLiteral("testsrc2=size=%1x%2:rate=24:duration=%3").arg(size.width).arg(size.height).arg(duration);
    QStringList args{"-nostdin", "-y",   "-loglevel", "error", "-f", "lavfi",
                     "-i",       source, "-f",        "lavfi", "-i", QStringLiteral("sine=duration=%1").arg(duration)};
    args << "-fps_mode" << (slides ? "cfr" : "vfr") << "-pix_fmt"
         << "yuv420p"
         << "-c:v"
         << "libx264"
         << "-g"
         << "7";
    if (slides)
        args << "-qp"
             << "0";
    args << "-c:a"
         << "aac"
         << "-shortest" << video;
    ffmpeg(args);
    return video;
}

// The real runner: a project of the video in the queue, default settings.
int runnerCase(const QString& key, cv::Size size, int frameCount) {
    installRunnerServices();
    QTemporaryDir work;
    const QString video = makeVideo(work.path(), size, frameCount);
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(work.filePath("cache")));
    QDir().mkpath(work.filePath("cache"));
    const auto meta = ModelMeta::read(compiled(key));
    // The runner's cut, a function of the model and the frame size only.
    const qint64 cut = meta ? PassLayout::passPixels(*meta, size) : -1;
    const cv::Size tile = cut > 0 ? tileSize(size, cut, tileOverlap(*meta)) : size;
    // The catalogue's row, fed to the model as the catalogue says.
    RModel model(baseKey(key), ModelState::downloaded, baseKey(key) + ".onnx", "", ModelProcessType::freeInOut, 0);
    for (const RModel& row : ModelDBHelper::catalogue())
        if (row.modelKey == baseKey(key)) {
            model = row;
            model.state = ModelState::downloaded;
        }
    {
        WriteTransaction txn;
        txn.add(model);
    }
    VProject p = ProjectDBHelper::createProject(
        QStringLiteral("20260101-") + QString::number(QDateTime::currentMSecsSinceEpoch()).right(10),
        QUrl::fromLocalFile(video));
    {
        WriteTransaction txn;
        auto live = txn.db().thaw(p);
        live->aiModel = model;
        txn.update(*live);
        p = *live;
    }
    QuietHost host;
    GlobalRunnerThread thread(&host);
    QElapsedTimer t, pass;
    t.start();
    thread.start();
    Database& db = MDBHelper::shared().database();
    bool running = false;
    double passSeconds = 0;
    Usage atStart, passUsage;
    // The project's state is read when the runner writes it, on the main
    // thread at once; reading it every few milliseconds cost the app's main
    // thread a tenth of a core.
    auto watch = [&] {
        const auto live = db.thaw(p);
        if (!running && live && live->state == ProjectState::running) {
            running = true;
            pass.start();
            atStart = Usage::now();
        }
        if (running && passSeconds == 0 && live && live->state == ProjectState::framed) {
            passSeconds = seconds(pass);
            passUsage = Usage::now().since(atStart);
        }
    };
    QObject::connect(&db, &Database::projectChanged, [&](qint64 key) {
        if (key == p.id())
            watch();
    });
    spin([&] { return host.finished; });
    const double total = seconds(t);
    thread.wait();
    const qint64 frames = db.thaw(p)->real_frames;
    std::printf(
        "RESULT kind=runner frames=%lld pass=%.3f cpu=%.3f sys=%.3f faults=%ld project=%.3f rss=%ld passpx=%lld "
        "tilew=%d tileh=%d\n",
        static_cast<long long>(frames), passSeconds, passUsage.cpu, passUsage.kernel, passUsage.faults, total,
        Usage::now().peakRssMb, static_cast<long long>(cut), tile.width, tile.height);
    return passSeconds > 0 ? 0 : 1;
}

// The bare steps: extraction and combination with the runner's own ffmpeg
// arguments, between them a whole-frame loop over the same graph (every frame
// in one pass, as many sessions as the memory budget holds; read, convert,
// write as the runner writes, every frame, repeats too).
int bareCase(const QString& key, cv::Size size, int frameCount) {
    QTemporaryDir work;
    const QString video = makeVideo(work.path(), size, frameCount);
    const QString dir = work.filePath("frames");
    QDir().mkpath(dir);
    MediaJobProject job;
    job.pid = QStringLiteral("bare");
    job.audio = 1;
    job.totalFrames = frameCount;
    job.width = size.width;
    job.height = size.height;
    job.rate = QStringLiteral("24");
    job.videoUrl = QUrl::fromLocalFile(video).toString();
    QElapsedTimer t;
    t.start();
    ffmpeg(CorvaneKit::extractArguments(job, video, dir));
    const double extract = seconds(t);
    const ProjectFiles files(dir, frameCount, false);
    QStringList frames;
    for (const QString& f : QDir(dir).entryList({"*." + files.extension()}, QDir::Files, QDir::Name))
        frames << dir + "/" + f;
    // The frames the runner converts once (the same test the runner makes).
    int repeats = 0;
    const ProjectFiles numbered(dir, files.countSourceFrames(), false);
    for (qint64 n = 2; n <= frames.size(); ++n)
        repeats += numbered.repeatsPrevious(n);

    const QString folder = compiled(key);
    const auto meta = ModelMeta::read(folder);
    const int cores = std::max(1, QThread::idealThreadCount());
    const PassLayout layout = PassLayout::planWhole(*meta, size, cores, passMemoryBudget());
    const ModelLoad loaded = OnnxModel::load(folder, layout.sessions);
    if (!loaded) {
        std::printf("load failed: %s\n", qPrintable(loaded.error));
        return 1;
    }
    const auto& model = loaded.model;
    model->setPassLimits(std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max());
    cv::setNumThreads(1);
    std::atomic<int> next{0}, unwritten{0};
    t.restart();
    const Usage start = Usage::now();
    std::vector<std::thread> lanes;
    for (int i = 0; i < layout.framesInFlight; ++i)
        lanes.emplace_back([&] {
            for (int n; (n = next++) < frames.size();) {
                cv::Mat bgr = cv::imread(frames[n].toStdString()), rgb;
                cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
                rgb.convertTo(rgb, CV_32FC3, 1 / 255.0);
                cv::Mat out = model->runImage(rgb), img;
                out.convertTo(img, CV_8UC3, 255);
                cv::cvtColor(img, img, cv::COLOR_RGB2BGR);
                const QString name = ProjectFiles::convertedName(QFileInfo(frames[n]).fileName());
                // Written at 1X, as a new project's default scale has the runner write.
                if (!FrameConverter::writeImage(img, dir + "/" + name, false, 0.9, 1.0 / std::max(1.0, meta->scale)))
                    ++unwritten;
            }
        });
    for (auto& l : lanes)
        l.join();
    const double convert = seconds(t);
    const Usage used = Usage::now().since(start);
    if (unwritten > 0) {
        // The combination would make a short video and the figures would mean nothing.
        std::printf("%d converted frame(s) not written in %s\n", unwritten.load(), qPrintable(dir));
        return 1;
    }
    t.restart();
    ffmpeg(CorvaneKit::combineArguments(job, files.extension(), dir, 1.0f));
    const double combine = seconds(t);
    std::printf(
        "RESULT kind=bare frames=%lld pass=%.3f cpu=%.3f sys=%.3f faults=%ld extract=%.3f combine=%.3f rss=%ld "
        "sessions=%d passpx=%lld "
        "inflight=%d planned=%lld budget=%lld bpp=%.0f fixedmb=%lld repeats=%d\n",
        static_cast<long long>(frames.size()), convert, used.cpu, used.kernel, used.faults, extract, combine,
        used.peakRssMb, layout.sessions, static_cast<long long>(layout.maxPassPixels), layout.framesInFlight,
        static_cast<long long>(layout.plannedBytes >> 20), static_cast<long long>(layout.budgetBytes >> 20),
        meta->passBytesPerPixel, static_cast<long long>(meta->passBytesFixed >> 20), repeats);
    return 0;
}

cv::Mat testTile(int edge) {
    cv::Mat tile(edge, edge, CV_32FC3);
    cv::randu(tile, 0.0, 1.0);
    cv::GaussianBlur(tile, tile, {0, 0}, 2.0);
    return tile;
}

// One network per core on the same tiles: OpenCV DNN (the input fixed to the
// tile, as it needs) or ONNX Runtime sessions; tiles per second.
int engineCase(const QString& engine, const QString& key, int edge, int tilesPerLane) {
    const int cores = std::max(1, QThread::idealThreadCount());
    const cv::Mat tile = testTile(edge);
    std::atomic<int> done{0};
    QElapsedTimer t;
    Usage start;
    if (engine == "opencv") {
        QFile f(QStringLiteral(CORVANE_BUILTIN_MODELS "/") + key + ".onnx");
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = OnnxInfo::withFixedInput(f.readAll(), "input", {1, 3, edge, edge});
        cv::setNumThreads(1);
        std::vector<cv::dnn::Net> nets;
        for (int i = 0; i < cores; ++i)
            nets.push_back(cv::dnn::readNetFromONNX(bytes.constData(), static_cast<size_t>(bytes.size())));
        const cv::Mat blob = cv::dnn::blobFromImage(tile);
        for (auto& n : nets) {  // the first pass allocates
            n.setInput(blob);
            n.forward();
        }
        t.start();
        start = Usage::now();
        std::vector<std::thread> lanes;
        for (auto& n : nets)
            lanes.emplace_back([&, net = &n] {
                for (int i = 0; i < tilesPerLane; ++i) {
                    net->setInput(blob);
                    net->forward();
                    ++done;
                }
            });
        for (auto& l : lanes)
            l.join();
    } else {
        const auto model = OnnxModel::load(compiled(key), cores).model;
        std::vector<std::thread> warm;
        for (int i = 0; i < cores; ++i)
            warm.emplace_back([&] { model->runImage(tile); });
        for (auto& w : warm)
            w.join();
        t.start();
        start = Usage::now();
        std::vector<std::thread> lanes;
        for (int i = 0; i < cores; ++i)
            lanes.emplace_back([&] {
                for (int k = 0; k < tilesPerLane; ++k) {
                    model->runImage(tile);
                    ++done;
                }
            });
        for (auto& l : lanes)
            l.join();
    }
    const double wall = seconds(t);
    const Usage used = Usage::now().since(start);
    std::printf("RESULT kind=%s tiles=%d pass=%.3f cpu=%.3f rss=%ld\n", qPrintable(engine), done.load(), wall, used.cpu,
                used.peakRssMb);
    return 0;
}

std::map<QString, double> parseResult(const QString& output) {
    std::map<QString, double> r;
    for (const QString& line : output.split('\n'))
        if (line.startsWith("RESULT "))
            for (const QString& kv : line.mid(7).split(' ', Qt::SkipEmptyParts)) {
                const int eq = kv.indexOf('=');
                r[kv.left(eq)] = kv.mid(eq + 1).toDouble();
            }
    return r;
}

// --cores: the cases' share of the machine, passed on to every child.
QStringList coresOption;

std::map<QString, double> child(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), (slides ? args + QStringList{"--slides"} : args) + coresOption);
    p.waitForFinished(-1);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString& line : out.split('\n'))
        if (line.startsWith("alert:") || line.contains("failed"))
            std::printf("  %s\n", qPrintable(line));
    return parseResult(out);
}

QStringList option(const QStringList& args, const QString& name, const QString& fallback) {
    const int i = args.indexOf(name);
    return (i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback).split(',', Qt::SkipEmptyParts);
}

cv::Size sizeOf(const QString& text) {
    const auto parts = text.split('x');
    return parts.size() == 2 ? cv::Size(parts[0].toInt(), parts[1].toInt()) : cv::Size();
}

void loadLine() {
    QFile f("/proc/loadavg");
    if (f.open(QIODevice::ReadOnly))
        std::printf("load average: %s", f.readAll().constData());
}

// The machine's load over the last minute, beside each figure: a shared
// machine's other work changes them.
double loadNow() {
    QFile f("/proc/loadavg");
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(' ', 0, 0).toDouble() : -1;
}

// One core's multiply-add peak: independent chains of fused multiply-adds
// (more than latency times ports) on the widest vectors the CPU has, kept in
// registers; GFLOP per CPU-second of the calling thread.
constexpr int kFmaChains = 12;

// The 256- and 512-bit loops share one body. A macro, not a template: GCC
// inlines a target's intrinsics only into a function compiled for that
// target, and a template's instance is compiled for none, whatever its caller.
#define CORVANE_FMA_LOOP(name, isa, vec, set1, fmadd, add, first)                                \
    __attribute__((target(isa))) float name(long rounds) {                                       \
        const vec a = set1(0.999f), b = set1(0.0001f);                                           \
        vec x[kFmaChains];                                                                       \
        for (int i = 0; i < kFmaChains; ++i) /* different seeds: equal chains would be merged */ \
            x[i] = set1(0.5f + 0.01f * static_cast<float>(i));                                   \
        for (long r = 0; r < rounds; ++r)                                                        \
            _Pragma("GCC unroll kFmaChains") for (vec & v : x) v = fmadd(v, a, b);               \
        vec sum = x[0];                                                                          \
        for (int i = 1; i < kFmaChains; ++i)                                                     \
            sum = add(sum, x[i]);                                                                \
        return first(sum);                                                                       \
    }

CORVANE_FMA_LOOP(fmaRun256, "avx2,fma", __m256, _mm256_set1_ps, _mm256_fmadd_ps, _mm256_add_ps, _mm256_cvtss_f32)
// GCC 12 warns of an uninitialised register inside its own AVX-512 broadcast.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
CORVANE_FMA_LOOP(fmaRun512, "avx512f", __m512, _mm512_set1_ps, _mm512_fmadd_ps, _mm512_add_ps, _mm512_cvtss_f32)
#pragma GCC diagnostic pop
#undef CORVANE_FMA_LOOP

// Keeps this process (and the threads and children it starts) on the first
// `n` of the cores it may use; the engine and the runner then see n cores.
bool keepToCores(int n) {
    cpu_set_t allowed, kept;
    if (n <= 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return false;
    CPU_ZERO(&kept);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < n; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &kept);
            ++taken;
        }
    return sched_setaffinity(0, sizeof kept, &kept) == 0;
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double fmaPeakGflopPerCpuSecond() {
    const bool wide = __builtin_cpu_supports("avx512f");
    const long rounds = 50'000'000;
    volatile float sink = 0;
    const double t0 = threadCpuSeconds();
    sink = sink + (wide ? fmaRun512(rounds) : fmaRun256(rounds));
    const double cpu = threadCpuSeconds() - t0;
    const double flops = static_cast<double>(rounds) * kFmaChains * (wide ? 16 : 8) * 2;
    return flops / cpu / 1e9;
}

// The kernels ONNX Runtime's math library dispatches to on this CPU, by the
// flags it checks (the engine does not report its choice).
QString engineInstructions() {
    QFile f("/proc/cpuinfo");
    QString flags;
    if (f.open(QIODevice::ReadOnly))
        for (const QString& line : QString::fromLatin1(f.readAll()).split('\n'))
            if (line.startsWith("flags")) {
                flags = " " + line.section(':', 1) + " ";
                break;
            }
    auto has = [&](const char* flag) { return flags.contains(QStringLiteral(" %1 ").arg(flag)); };
    const QString fp = has("avx512f") ? "AVX-512F" : has("fma") ? "AVX2+FMA" : "SSE";
    const QString i8 = has("amx_int8")      ? "AMX-INT8"
                       : has("avx512_vnni") ? "AVX-512 VNNI"
                       : has("avx_vnni")    ? "AVX-VNNI"
                       : has("avx512bw")    ? "AVX-512BW (16-bit pair sums)"
                       : has("avx2")        ? "AVX2 (16-bit pair sums)"
                                            : "SSE4.1";
    QStringList named;
    for (const char* flag : {"avx2", "fma", "avx512f", "avx512bw", "avx512_vnni", "avx_vnni", "amx_int8"})
        if (has(flag))
            named << QString::fromLatin1(flag);
    const bool vnni = has("avx512_vnni") || has("avx_vnni");
    return QStringLiteral("CPU flags %1 (%2VNNI); float kernels %3, 8-bit kernels %4")
        .arg(named.join(' '), vnni ? "" : "no ", fp, i8);
}

}  // namespace

constexpr const char* usage =
    "usage: runner_bench [options]\n"
    "  --frames N        frames of each case (default 120)\n"
    "  --models A,B      models to run, \"<key>Float\" for a built-in model's float graph\n"
    "                    (default Resr,ResrFloat,ResrNDN,ResrAni)\n"
    "  --sizes WxH,...   frame sizes (default 320x240,1280x720)\n"
    "  --pairs N         every case N times, the models in turn (default 1)\n"
    "  --slides          a constant-rate slide show: each still held for three frames\n"
    "  --runner-only     the runner alone, without the bare loop beside it\n"
    "  --cores N         every case on N cores, as on a machine of N cores\n"
    "  --opencv          OpenCV DNN beside ONNX Runtime on the same tiles\n"
    "  -h, --help        this text\n";

int main(int argc, char** argv) {
    // Asked for the options, the bench says them instead of starting a long run.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
    // Before any thread starts: the engine's and Qt's thread counts follow it.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--cores") == 0) {
            if (!keepToCores(std::atoi(argv[i + 1]))) {
                std::fprintf(stderr, "--cores %s: not a number of cores this process may use\n", argv[i + 1]);
                return 2;
            }
            coresOption = {QStringLiteral("--cores"), QString::fromLatin1(argv[i + 1])};
        }
    QTemporaryDir home(QDir::tempPath() + "/corvane-bench-XXXXXX");
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    configureProcessMemory();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Corvane");
    std::setlocale(LC_NUMERIC, "C");
    tessel::Defaults::shared().useFile(home.path() + "/.config/Corvane/Corvane.ini");
    const QStringList args = app.arguments();
    const int frames = option(args, "--frames", "120").value(0).toInt();
    slides = args.contains("--slides");
    if (const int i = args.indexOf("--case"); i >= 0 && i + 3 < args.size()) {
        const QString kind = args[i + 1], key = args[i + 2];
        const cv::Size size = sizeOf(args[i + 3]);
        if (kind == "runner")
            return runnerCase(key, size, frames);
        if (kind == "bare")
            return bareCase(key, size, frames);
        return engineCase(kind, key, size.width, frames);
    }
    const int cores = QThread::idealThreadCount();
    std::printf("ONNX Runtime %s (C API %d), %d cores, memory budget %lld MB\n",
                qPrintable(OrtEngine::libraryVersion()), OrtEngine::headerApiVersion(), cores,
                static_cast<long long>(passMemoryBudget() >> 20));
    loadLine();
    const QStringList models = option(args, "--models", "Resr,ResrFloat,ResrNDN,ResrAni");
    if (args.contains("--opencv")) {
        std::printf("%-8s %-6s %12s %12s %7s %10s %10s\n", "model", "tile", "opencv t/s", "ort t/s", "ratio",
                    "cv RSS MB", "ort RSS MB");
        for (const QString& key : models) {
            const int edge = 128;
            const QString tile = QStringLiteral("%1x%1").arg(edge);
            const int perLane = key == "Resr" ? 2 : key == "ResrNDN" ? 6 : 20;
            auto cv = child({"--case", "opencv", key, tile, "--frames", QString::number(perLane)});
            auto ort = child({"--case", "ort", key, tile, "--frames", QString::number(perLane)});
            const double cvRate = cv["tiles"] / cv["pass"], ortRate = ort["tiles"] / ort["pass"];
            std::printf("%-8s %-6s %12.2f %12.2f %7.2f %10.0f %10.0f\n", qPrintable(key), qPrintable(tile), cvRate,
                        ortRate, ortRate / cvRate, cv["rss"], ort["rss"]);
            std::fflush(stdout);
        }
        loadLine();
        return 0;
    }
    const QStringList sizes = option(args, "--sizes", "320x240,1280x720");
    const int pairs = std::max(1, option(args, "--pairs", "1").value(0).toInt());
    const double peak = fmaPeakGflopPerCpuSecond();
    std::printf("%s; one core's FMA loop: %.1f GFLOP per CPU-second\n", qPrintable(engineInstructions()), peak);
    // Per CPU-second, so that other work on the machine changes little; "app/bare" is
    // the app's useful work per CPU-second over the bare engine's (1.0: no overhead).
    // "faults/f": minor page faults per frame, app and bare; "sys %": the kernel's share of the CPU time.
    // "bare": a whole-frame loop over the same graph; "load": the machine's load when the row was measured.
    std::printf("%-13s %-9s %6s %7s %7s %9s %9s %7s %7s %8s %8s %7s %7s %9s %9s %11s %6s\n", "model", "size", "frames",
                "fps", "cores", "CPU-s/f", "GFLOP/CPUs", "%peak", "app/bare", "bare s/f", "repeats", "RSS MB",
                "project", "faults/f", "bare f/f", "sys % a/b", "load");
    for (const QString& sizeText : sizes)
        for (int pair = 0; pair < pairs; ++pair)
            for (const QString& key : models) {
                const cv::Size size = sizeOf(sizeText);
                // Large frames take long: fewer of them.
                const int n = size.area() > 320 * 240 ? std::max(2, frames / 15) : frames;
                auto bare = args.contains("--runner-only")
                                ? std::map<QString, double>{}
                                : child({"--case", "bare", key, sizeText, "--frames", QString::number(n)});
                auto run = child({"--case", "runner", key, sizeText, "--frames", QString::number(n)});
                const double fps = run["frames"] / run["pass"];
                const double cpuPerFrame = run["cpu"] / run["frames"];
                const double bareCpuPerFrame = bare.count("cpu") ? bare["cpu"] / bare["frames"] : 0;
                const double flops = flopsPerPixel(key) * size.area();
                const double perCpu = flops / cpuPerFrame / 1e9;
                const double bareFrames = std::max(1.0, bare["frames"]);
                std::printf(
                    "%-13s %-9s %6.0f %7.3f %7.1f %9.3f %9.1f %7.1f %7.3f %8.3f %7.0f%% %7.0f %7.1f %9.0f %9.0f "
                    "%5.1f/%-5.1f %6.1f\n",
                    qPrintable(key), qPrintable(sizeText), run["frames"], fps, run["cpu"] / run["pass"], cpuPerFrame,
                    perCpu, 100 * perCpu / peak, bareCpuPerFrame > 0 ? bareCpuPerFrame / cpuPerFrame : 0,
                    bareCpuPerFrame, bare.count("repeats") ? 100 * bare["repeats"] / bare["frames"] : 0, run["rss"],
                    run["project"], run["faults"] / std::max(1.0, run["frames"]), bare["faults"] / bareFrames,
                    run["cpu"] > 0 ? 100 * run["sys"] / run["cpu"] : 0,
                    bare["cpu"] > 0 ? 100 * bare["sys"] / bare["cpu"] : 0, loadNow());
                if (pair == 0)
                    std::printf("              runner: %s; peak RSS %.0f MB\n",
                                run["passpx"] > 0
                                    ? qPrintable(QStringLiteral("passes of at most %1 pixels, tiles %2x%3")
                                                     .arg(run["passpx"])
                                                     .arg(run["tilew"])
                                                     .arg(run["tileh"]))
                                    : "whole frames",
                                run["rss"]);
                if (bare.count("sessions") && pair == 0)
                    std::printf(
                        "              whole-frame loop: %.0f sessions, %.0f frames in flight, planned %.0f of %.0f "
                        "MB (%.0f bytes per pass pixel measured, %.0f MB fixed); cores %.1f, peak RSS %.0f MB\n",
                        bare["sessions"], bare["inflight"], bare["planned"], bare["budget"], bare["bpp"],
                        bare["fixedmb"], bare["cpu"] / bare["pass"], bare["rss"]);
                // The repeat saving: the runner converts a held still once, the loop every frame.
                if (slides && bareCpuPerFrame > 0)
                    std::printf(
                        "              slides: %.0f%% of frames repeat the one before; the runner spends %.0f%% "
                        "less CPU per frame than the loop that converts them all\n",
                        100 * bare["repeats"] / bareFrames, 100 * (1 - cpuPerFrame / bareCpuPerFrame));
                std::fflush(stdout);
            }
    loadLine();
    return 0;
}
