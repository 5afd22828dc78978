// Measures, on the same frames and model:
//  1. frames per second of the runner's conversion pass (its worker layout from
//     "runner_threads") against a plain OpenCV loop (read, forward, write) at
//     its best thread layout;
//  2. the whole project (extract, convert, combine through the queue) against
//     the bare steps run back to back;
//  3. the peak memory of one worker converting a 1080p frame with a 4x model.
// Runs in a private HOME; prints one line per figure.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <opencv2/dnn.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sys/resource.h>
#include <map>
#include <thread>

#include "TesselKit/services/Defaults.h"
#include "runner/AIKit.h"
#include "runner/CorvaneKit.h"
#include "runner/FrameConverter.h"
#include "runner/GlobalRunnerThread.h"
#include "runner/OnnxModel.h"
#include "runner/ProjectFiles.h"
#include "runner/ProjectRunner.h"
#include "runner/RunnerHost.h"
#include "runner/RunnerServices.h"
#include "store/AppSettings.h"
#include "store/Database.h"
#include "store/LogMan.h"
#include "store/MDBHelper.h"
#include "store/ProjectDBHelper.h"

using namespace corvane;

namespace {

const QString kModel = QStringLiteral("BenchEsrFree");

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

// Runs the event loop until `done`: it sleeps in the dispatcher, woken by any
// event or a short timer, so the measured run is not slowed by polling.
void spin(const std::function<bool()>& done) {
    while (!done()) {
        QEventLoop idle;
        QTimer::singleShot(5, &idle, &QEventLoop::quit);
        idle.exec();
    }
}

bool run(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(CORVANE_FFMPEG), args);
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

QString compiledModel() {
    const QString folder = AIKit::modelsFolderPath();
    QDir().mkpath(folder);
    if (!QFileInfo::exists(folder + "/" + kModel + ".onnxc")) {
        QFile::copy(QStringLiteral(CORVANE_BENCH_MODELS "/") + kModel + ".onnx", folder + "/" + kModel + ".onnx");
        const QString error = AIKit::compileModel(kModel);
        if (!error.isEmpty())
            std::printf("compile failed: %s\n", qPrintable(error));
    }
    return folder + "/" + kModel + ".onnxc";
}

// The plain loop: `nets` threads, each with its own network, over the frames.
double plainLoop(const QStringList& frames, const QString& outFolder, int nets, int cvThreads) {
    cv::setNumThreads(cvThreads);
    std::atomic<int> next{0};
    QElapsedTimer t;
    t.start();
    std::vector<std::thread> threads;
    for (int i = 0; i < nets; ++i)
        threads.emplace_back([&] {
            auto model = OnnxModel::load(compiledModel());
            for (int n; (n = next++) < frames.size();) {
                cv::Mat bgr = cv::imread(frames[n].toStdString()), rgb;
                cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
                rgb.convertTo(rgb, CV_32FC3, 1 / 255.0);
                cv::Mat out = model->runImage(rgb), img;
                out.convertTo(img, CV_8UC3, 255);
                cv::cvtColor(img, img, cv::COLOR_RGB2BGR);
                cv::imwrite((outFolder + "/" + ProjectFiles::convertedName(QFileInfo(frames[n]).fileName())).toStdString(), img,
                            {cv::IMWRITE_JPEG_QUALITY, 90});
            }
        });
    for (auto& th : threads)
        th.join();
    return frames.size() / (t.nsecsElapsed() / 1e9);
}

VProject addProject(const QString& video, const RModel& model) {
    VProject p = ProjectDBHelper::createProject(
        QDate::currentDate().toString("yyyyMMdd") + "-" + QString::number(QDateTime::currentMSecsSinceEpoch()).right(10), QUrl::fromLocalFile(video));
    WriteTransaction txn;
    auto live = txn.db().thaw(p);
    live->aiModel = model;
    txn.update(*live);
    return *live;
}

// Seconds of the queue run of a new project; `convertSeconds` gets the time of
// its conversion pass (from state running to framed), `frames` its frame count.
double runnerProject(const QString& video, const RModel& model, double& convertSeconds, qint64& frames) {
    const VProject p = addProject(video, model);
    QuietHost host;
    GlobalRunnerThread thread(&host);
    QElapsedTimer t, pass;
    t.start();
    thread.start();
    Database& db = MDBHelper::shared().database();
    bool running = false;
    std::map<ProjectState, double> firstSeen;
    spin([&] {
        const auto live = db.thaw(p);
        if (live && !firstSeen.count(live->state))
            firstSeen[live->state] = t.nsecsElapsed() / 1e9;
        if (!running && live && live->state == ProjectState::running) {
            running = true;
            pass.start();
        }
        if (running && live && live->state == ProjectState::framed && convertSeconds == 0)
            convertSeconds = pass.nsecsElapsed() / 1e9;
        return host.finished;
    });
    const double total = t.nsecsElapsed() / 1e9;
    std::printf("  stages: extract at %.2f s, running at %.2f s, framed at %.2f s, finish at %.2f s\n",
                firstSeen[ProjectState::extract], firstSeen[ProjectState::running], firstSeen[ProjectState::framed], total);
    thread.wait();
    frames = db.thaw(p)->real_frames;
    return total;
}

long peakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

int memoryMode() {
    const long before = peakRssMb();
    VProject p;
    p.aiModel = RModel(kModel, ModelState::downloaded, kModel + ".onnx", "", ModelProcessType::freeInOut, 0);
    p.ui_quality = ImageQuality::normal;
    p.quality = "0.9";
    QTemporaryDir dir;
    const QString frame = dir.filePath("0001.jpg");
    cv::Mat img(1080, 1920, CV_8UC3);
    cv::randu(img, 0, 255);
    cv::imwrite(frame.toStdString(), img);
    compiledModel();
    QElapsedTimer t;
    t.start();
    {
        // As a worker runs a large frame: its tiles on several one-thread networks.
        cv::setNumThreads(1);
        FrameConverter conv(p, 1.0f, std::make_shared<LogMan>("bench"));
        conv.setTileLanes(ProjectRunner::maxTileLanes);
        conv.processFrame({1, QUrl::fromLocalFile(frame)});
    }
    std::printf("memory: one worker (%d tile lanes), 1080p frame, 4x model: peak %ld MB (process before: %ld MB), %.1f s\n",
                ProjectRunner::maxTileLanes, peakRssMb(), before, t.nsecsElapsed() / 1e9);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home(QDir::tempPath() + "/corvane-bench-XXXXXX");
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Corvane");
    std::setlocale(LC_NUMERIC, "C");
    tessel::Defaults::shared().useFile(home.path() + "/.config/Corvane/Corvane.ini");
    const QStringList args = app.arguments();
    if (args.contains("--memory"))
        return memoryMode();

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(app.applicationFilePath(), {"--memory"});
    child.waitForFinished(-1);

    installRunnerServices();
    const int frameCount = args.size() > 1 && args[1].toInt() > 0 ? args[1].toInt() : 48;
    QTemporaryDir work;
    const QString video = work.filePath("bench.mp4");
    run({"-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
         QStringLiteral("testsrc2=size=320x180:rate=24:duration=%1").arg(frameCount / 24.0), "-f", "lavfi", "-i",
         QStringLiteral("sine=duration=%1").arg(frameCount / 24.0), "-pix_fmt", "yuv420p", "-c:v", "libx264", "-c:a", "aac",
         "-shortest", video});
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(work.filePath("cache")));
    QDir().mkpath(work.filePath("cache"));
    compiledModel();
    RModel model(kModel, ModelState::downloaded, kModel + ".onnx", "", ModelProcessType::freeInOut, 0);
    {
        WriteTransaction txn;
        txn.add(model);
    }

    // The bare steps, with the plain loop at each layout.
    const QString bare = work.filePath("bare");
    QDir().mkpath(bare);
    QElapsedTimer t;
    t.start();
    run({"-nostdin", "-y", "-loglevel", "error", "-i", video, "-q:v", "1", "-qmin", "1", bare + "/%02d.jpg", "-acodec",
         "copy", bare + "/audio.aac"});
    const double extractSeconds = t.nsecsElapsed() / 1e9;
    QStringList frames;
    for (const QString& f : QDir(bare).entryList({"*.jpg"}, QDir::Files, QDir::Name))
        frames << bare + "/" + f;
    const int cores = QThread::idealThreadCount();
    double bestFps = 0;
    QString bestLayout;
    for (const auto& [nets, threads] : std::vector<std::pair<int, int>>{{1, cores}, {2, cores / 2}, {4, cores / 4},
                                                                        {5, std::max(1, cores / 5)}, {cores, 1}}) {
        const double fps = plainLoop(frames, bare, nets, threads);
        std::printf("plain loop: %d nets x %d threads: %.2f frames/s\n", nets, threads, fps);
        if (fps > bestFps) {
            bestFps = fps;
            bestLayout = QStringLiteral("%1x%2").arg(nets).arg(threads);
        }
    }
    t.restart();
    const bool combined = run({"-nostdin", "-y", "-loglevel", "error", "-r", "24", "-i", bare + "/%02d_.jpg", "-i", bare + "/audio.aac",
         "-pix_fmt", "yuv420p", "-vcodec", "libx264", "-acodec", "copy", "-crf", "30", "-preset", "medium",
         "-filter_complex", "[0:v]pad=ceil(iw/2)*2:ceil(ih/2)*2", bare + "/out.mp4"});
    const double combineSeconds = t.nsecsElapsed() / 1e9;
    std::printf("bare steps: extract %.2f s, combine %.2f s%s\n", extractSeconds, combineSeconds, combined ? "" : " (failed)");
    const double bareSeconds = extractSeconds + frames.size() / bestFps + combineSeconds;

    double bestRunnerFps = 0, bestProject = 1e9;
    int bestWorkers = 0;
    for (int workers : {1, 2, 4, 5}) {
        AppSettings::runnerThreads().set(workers);
        double convertSeconds = 0;
        qint64 n = 0;
        const double total = runnerProject(video, model, convertSeconds, n);
        const double fps = n / convertSeconds;
        std::printf("runner: %d workers: conversion pass %.2f frames/s (incl. validation), project %.2f s\n", workers, fps, total);
        if (fps > bestRunnerFps) {
            bestRunnerFps = fps;
            bestWorkers = workers;
        }
        bestProject = std::min(bestProject, total);
    }
    std::printf("conversion: runner %.2f frames/s (%d workers) / plain loop %.2f frames/s (%s) = %.2f (target >= 0.9)\n",
                bestRunnerFps, bestWorkers, bestFps, qPrintable(bestLayout), bestRunnerFps / bestFps);
    std::printf("project: runner %.2f s / bare steps %.2f s = %.2f (target <= 1.10)\n", bestProject, bareSeconds,
                bestProject / bareSeconds);
    return 0;
}
