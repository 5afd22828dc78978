#include "runner/PassLayout.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

#include "store/AppSettings.h"

namespace corvane {

namespace {

constexpr qint64 MB = 1024 * 1024;
// A pass's working set beyond which tiles are cut. Per pixel the engine is as
// fast from 128 x 128 up, but each tile computes its overlap again and is
// blended: the default model's 5 x 3 tiles of a 1280 x 720 frame under a
// 256 MB cap cost 1.16 times the CPU of whole-frame passes. Larger passes
// multiply with the sessions, so the budget then runs fewer of them.
constexpr qint64 passCap = 1024 * MB;
// A frame whose pass is at most this much above the cap still runs whole: the
// overlap of its tiles would cost more than the memory saves.
constexpr double wholeSlack = 1.5;
// Memory of a pass when the compilation could not measure it (per input pixel
// of a 4x model: its float output and a few feature maps).
constexpr double unknownBytesPerPixel = 8192;
constexpr qint64 smallestPass = 96 * 96;

double passBytesPerPixel(const ModelMeta& meta) {
    // The compilation measures what a pass thread really holds (PassAllocator's
    // peak over two passes), so the plan takes it as it is.
    return meta.passBytesPerPixel > 0 ? meta.passBytesPerPixel : unknownBytesPerPixel;
}

qint64 passBytes(const ModelMeta& meta, qint64 pixels) {
    return meta.passBytesFixed + static_cast<qint64>(passBytesPerPixel(meta) * static_cast<double>(pixels));
}

// Tile edge along `length` when it is cut into `n` tiles sharing `overlap`.
int tileEdge(int length, int n, int overlap) { return n <= 1 ? length : (length + (n - 1) * overlap + n - 1) / n; }

}  // namespace

qint64 memAvailableBytes(const QString& meminfo) {
    static const QRegularExpression line(QStringLiteral("^MemAvailable:\\s+(\\d+)\\s*kB"),
                                         QRegularExpression::MultilineOption);
    const auto m = line.match(meminfo);
    return m.hasMatch() ? m.captured(1).toLongLong() * 1024 : 0;
}

qint64 passMemoryBudget() {
    const qint64 set = AppSettings::runnerMemoryMB().get();
    if (set > 0)
        return set * MB;
    QFile f(QStringLiteral("/proc/meminfo"));
    const qint64 available = f.open(QIODevice::ReadOnly) ? memAvailableBytes(QString::fromLatin1(f.readAll())) : 0;
    return available > 0 ? available / 2 : 2048 * MB;
}

qint64 PassLayout::passPixels(const ModelMeta& meta, cv::Size input) {
    const qint64 framePixels = std::max<qint64>(1, static_cast<qint64>(input.area()));
    const double bpp = passBytesPerPixel(meta);
    if (passBytes(meta, framePixels) <= static_cast<qint64>(wholeSlack * passCap))
        return 0;
    const auto pass =
        std::max(smallestPass, static_cast<qint64>(static_cast<double>(passCap - meta.passBytesFixed) / bpp));
    return pass < framePixels ? pass : 0;
}

PassLayout PassLayout::plan(const ModelMeta& meta, cv::Size input, int cores, qint64 budgetBytes, double keptScale) {
    return planCut(meta, input, cores, budgetBytes, keptScale, passPixels(meta, input));
}

PassLayout PassLayout::planWhole(const ModelMeta& meta, cv::Size input, int cores, qint64 budgetBytes) {
    return planCut(meta, input, cores, budgetBytes, 1.0, 0);
}

PassLayout PassLayout::planCut(const ModelMeta& meta, cv::Size input, int cores, qint64 budgetBytes, double keptScale,
                               qint64 cut) {
    PassLayout l;
    l.budgetBytes = budgetBytes;
    const double scale = std::max(1.0, meta.scale);
    const double kept = scale * std::clamp(keptScale, 0.0, 1.0);
    const qint64 framePixels = std::max<qint64>(1, static_cast<qint64>(input.area()));
    const auto pixels = static_cast<double>(framePixels);
    // A frame in flight: its float input (12 bytes a pixel); at the model's
    // scale, the float forms that live at once (the engine's output and its
    // merged image, or the blend sums and weights with the tiles waiting to
    // be blended: 24 bytes an output pixel) and the 8-bit picture (3, and 3
    // more while its channels are swapped); at the kept size, the scaled
    // picture and its encoded form (3 each).
    const qint64 frameBytes = static_cast<qint64>(pixels * 12 + pixels * scale * scale * 30 + pixels * kept * kept * 6);
    const qint64 weights = meta.size;

    const qint64 pass = cut > 0 ? cut : framePixels;
    auto inFlight = [&](int s) {
        if (cut == 0)
            return s + (s + 3) / 4;  // whole frames: a few more are read and written meanwhile
        const qint64 tiles = (framePixels + pass - 1) / pass;
        return static_cast<int>(std::max<qint64>(2, (s + tiles - 1) / tiles + 1));
    };
    auto total = [&](int s) { return weights + s * passBytes(meta, pass) + inFlight(s) * frameBytes; };
    // The budget takes sessions away, never pixels from a pass.
    int sessions = std::max(1, cores);
    while (sessions > 1 && total(sessions) > budgetBytes)
        --sessions;
    l.sessions = sessions;
    l.maxPassPixels = cut;
    if (cut > 0)
        l.tile = tileSize(input, cut, tileOverlap(meta));
    l.framesInFlight = inFlight(sessions);
    l.plannedBytes = total(sessions);
    return l;
}

int tileOverlap(const ModelMeta& meta) {
    if (meta.overlap > 0)
        return meta.overlap;
    const auto& shape = meta.inputs.empty() ? std::vector<qint64>{} : meta.inputs.front().shape;
    if (shape.size() == 4 && shape[2] > 0 && shape[3] > 0)
        return static_cast<int>(std::min<qint64>(16, std::min(shape[2], shape[3]) / 8));
    return 16;
}

cv::Size tileSize(cv::Size input, qint64 maxPassPixels, int overlap) {
    const qint64 limit = std::max<qint64>(maxPassPixels, 32 * 32);
    if (static_cast<qint64>(input.area()) <= limit)
        return input;
    // The grid of tiles within the limit that computes the fewest pixels (the
    // overlap is computed twice).
    const int ov = overlap;
    cv::Size best;
    qint64 bestWork = std::numeric_limits<qint64>::max();
    for (int nx = 1; nx <= input.width; ++nx) {
        const int tw = tileEdge(input.width, nx, ov);
        if (tw <= 2 * ov && nx > 1)
            break;
        for (int ny = 1; ny <= input.height; ++ny) {
            const int th = tileEdge(input.height, ny, ov);
            if (th <= 2 * ov && ny > 1)
                break;
            if (static_cast<qint64>(tw) * th > limit)
                continue;
            const qint64 work = static_cast<qint64>(nx) * ny * tw * th;
            if (work < bestWork) {
                bestWork = work;
                best = {tw, th};
            }
            break;  // more rows only add work
        }
    }
    if (best.empty()) {
        const int edge = std::max(2 * ov + 8, static_cast<int>(std::sqrt(static_cast<double>(limit))));
        best = {std::min(edge, input.width), std::min(edge, input.height)};
    }
    return best;
}

}  // namespace corvane
