#include "runner/PassLayout.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "store/AppSettings.h"

namespace corvane {

namespace {

constexpr qint64 MB = 1024 * 1024;
// A pass's working set beyond which tiles are cut: larger passes are no
// faster per pixel (measured from 128 x 128 up) but multiply with the sessions.
constexpr qint64 passCap = 256 * MB;
// A frame whose pass is at most this much above the cap still runs whole: the
// overlap of its tiles would cost more than the memory saves.
constexpr double wholeSlack = 1.5;
// Memory of a pass when the compilation could not measure it (per input pixel
// of a 4x model: its float output and a few feature maps).
constexpr double unknownBytesPerPixel = 8192;
constexpr qint64 smallestPass = 96 * 96;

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

PassLayout PassLayout::plan(const ModelMeta& meta, cv::Size input, int cores, qint64 budgetBytes) {
    PassLayout l;
    l.budgetBytes = budgetBytes;
    // The probes' arena statistics miss part of a pass's buffers (a run on
    // whole frames measured up to 1.3 times their figure on the built-in models).
    const double bpp = meta.passBytesPerPixel > 0 ? 1.3 * meta.passBytesPerPixel : unknownBytesPerPixel;
    const qint64 fixedBytes = meta.passBytesFixed;
    const double scale = std::max(1.0, meta.scale);
    const qint64 framePixels = std::max<qint64>(1, static_cast<qint64>(input.area()));
    auto passBytes = [&](qint64 pixels) { return fixedBytes + static_cast<qint64>(bpp * static_cast<double>(pixels)); };
    // A frame in flight: its float input; per output pixel the engine's
    // output, its copy and the merged image (12 bytes each), the blend sums and
    // weights (16), the 8-bit picture and its scaled and encoded forms (3 each).
    const qint64 frameBytes =
        framePixels * 12 + static_cast<qint64>(static_cast<double>(framePixels) * scale * scale * 58);
    const qint64 weights = meta.size;

    qint64 pass = framePixels;
    if (passBytes(pass) > static_cast<qint64>(wholeSlack * passCap))
        pass = std::max<qint64>(smallestPass, static_cast<qint64>(static_cast<double>(passCap - fixedBytes) / bpp));
    int sessions = std::max(1, cores);
    auto inFlight = [&](int s, qint64 p) {
        if (p >= framePixels)
            return s + (s + 3) / 4;  // whole frames: a few more are read and written meanwhile
        const qint64 tiles = (framePixels + p - 1) / p;
        return static_cast<int>(std::max<qint64>(2, (s + tiles - 1) / tiles + 1));
    };
    auto total = [&](int s, qint64 p) { return weights + s * passBytes(p) + inFlight(s, p) * frameBytes; };
    // Smaller passes first (down to a floor), then fewer sessions.
    while (total(sessions, pass) > budgetBytes) {
        if (pass > smallestPass)
            pass = std::max(smallestPass, pass * 3 / 4);
        else if (sessions > 1)
            --sessions;
        else
            break;
    }
    l.sessions = sessions;
    l.maxPassPixels = pass >= framePixels ? 0 : pass;
    l.framesInFlight = inFlight(sessions, pass);
    l.plannedBytes = total(sessions, pass);
    return l;
}

}  // namespace corvane
