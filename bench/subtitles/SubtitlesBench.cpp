// Reads a 100,000-cue file of each format and prints the time against a plain read of the
// same bytes (the file read into memory and decoded from UTF-8).
//   build/bench/subtitles/subtitles_bench [cues]

#include "subtitles/SubTitlesError.h"
#include "subtitles/Subtitles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using namespace corvane;

namespace {

// Cues start every 2 s and last 1.5 s, so they never overlap: cue 3 runs from 6.123 to 7.623 and
// cue 4 starts at 8.123. The odd milliseconds and the second text line give the parsers fractions
// and line breaks to handle.
Subtitles makeDocument(int count) {
    Subtitles doc;
    doc.cues.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double start = i * 2.0 + 0.123;
        doc.cues.append(Subtitles::Cue(QStringLiteral("c%1").arg(i), std::nullopt, Subtitles::Time(start),
                                       Subtitles::Time(start + 1.5), QStringLiteral("Line %1\nsecond line").arg(i)));
    }
    return doc;
}

QByteArray microDvd(int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += QByteArray("{") + QByteArray::number(i * 48) + "}{" + QByteArray::number(i * 48 + 36) + "}{y:i}Line " +
               QByteArray::number(i) + "|second line\n";
    return out;
}

// Keeps the fastest of three runs, so a run slowed by a cold file cache or other load drops out.
// The huge start value is replaced by the first run.
double bestMs(const std::function<void()>& work) {
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = qMin(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const Subtitles doc = makeDocument(count);
    std::printf("%d cues; best of 3 runs\n%-16s %10s %12s %12s %8s\n", count, "format", "bytes", "plain ms", "read ms",
                "ratio");
    for (const char* ext : {"srt", "vtt", "sbv", "json-subtitles", "sub"}) {
        const QString extension = QString::fromLatin1(ext);
        const QString path = dir.filePath(QStringLiteral("bench.") + extension);
        // The sub text is built by hand; the other formats are written by the document's own
        // encoder, so their figures depend on what encode produces.
        const QByteArray bytes = extension == u"sub" ? microDvd(count) : doc.encode(extension, TextEncoding::utf8());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        // Closing flushes QFile's buffer; without it the runs below, which open the path anew,
        // could see a truncated file.
        file.close();

        qsizetype sink = 0;
        // The baseline opens, reads and decodes the file but parses nothing, so the ratio shows
        // what parsing adds to that.
        const double plain = bestMs([&] {
            QFile in(path);
            in.open(QIODevice::ReadOnly);
            sink += QString::fromUtf8(in.readAll()).size();
        });
        // Starts at zero for each format, so a reader that throws in all three runs is flagged
        // below and doesn't inherit the count of the format before it. The catch lets the
        // remaining formats still be measured.
        qsizetype cues = 0;
        const double read = bestMs([&] {
            try {
                cues = Subtitles::fromFile(path, TextEncoding::utf8()).cues.size();
            } catch (const std::exception& e) {
                std::printf("%s: %s\n", ext, e.what());
            }
        });
        // A read of 12 ms against a plain 4 ms prints 3.0. A differing cue count is only marked in
        // the row; the exit code stays 0.
        std::printf("%-16s %10lld %12.2f %12.2f %8.1f%s\n", ext, static_cast<long long>(bytes.size()), plain, read,
                    read / plain, cues == count ? "" : "  (cue count differs!)");
    }
    return 0;
}
