// Frames per second of each built-in model at two frame sizes, run the way a
// frame worker runs it (fixed-size graphs over overlapping tiles).
//
//   build/bench/builtin_bench [--threads N] [--seconds S]
//
// --threads sets OpenCV's thread count (default: all cores); each size runs at
// least once and for at least S seconds (default 3).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "BuiltinModels.h"

namespace {

// A frame with edges and texture, like video content (speed hardly depends on it).
cv::Mat testFrame(cv::Size size) {
    cv::Mat frame(size, CV_32FC3);
    cv::randu(frame, 0.0, 1.0);
    cv::GaussianBlur(frame, frame, {0, 0}, 2.0);
    cv::rectangle(frame, {size.width / 4, size.height / 4}, {size.width / 2, size.height / 2}, {0.9, 0.2, 0.1}, cv::FILLED);
    cv::circle(frame, {size.width * 2 / 3, size.height / 2}, size.height / 5, {0.1, 0.3, 0.9}, 3, cv::LINE_AA);
    return frame;
}

struct Options {
    int threads = -1;
    double seconds = 3;
};

Options parse(const QStringList& args) {
    Options o;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--threads"))
            o.threads = args[++i].toInt();
        else if (args[i] == QLatin1String("--seconds"))
            o.seconds = args[++i].toDouble();
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());
    cv::setNumThreads(options.threads);
    std::printf("OpenCV threads: %d\n", cv::getNumThreads());
    std::printf("%-8s %-8s %6s %10s %8s\n", "model", "size", "tiles", "s/frame", "fps");
    QTemporaryDir scratch;
    for (const char* key : {"Resr", "ResrNDN", "ResrAni"}) {
        QString error;
        auto model = corvane::builtin::loadAsWorker(QString::fromLatin1(key), scratch, &error);
        if (!model) {
            std::fprintf(stderr, "%s: %s\n", key, qPrintable(error));
            return 1;
        }
        for (const cv::Size size : {cv::Size(320, 240), cv::Size(640, 360)}) {
            const cv::Mat frame = testFrame(size);
            // The first pass allocates the network's buffers; one tile does for a tiled model.
            const cv::Size tile = model->fixedInputSize();
            model->runImage(tile.empty() ? frame : frame(cv::Rect({0, 0}, tile) & cv::Rect({0, 0}, size)).clone());
            QElapsedTimer timer;
            timer.start();
            int frames = 0;
            do {
                model->runImage(frame);
                ++frames;
            } while (timer.elapsed() < options.seconds * 1000);
            const double perFrame = timer.elapsed() / 1000.0 / frames;
            std::printf("%-8s %-8s %6d %10.3f %8.3f\n", key, qPrintable(QStringLiteral("%1x%2").arg(size.width).arg(size.height)),
                        model->lastTileCount(), perFrame, 1.0 / perFrame);
            std::fflush(stdout);
        }
    }
    return 0;
}
