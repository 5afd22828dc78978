#pragma once
// The quick-cut editor's ffmpeg and ffprobe jobs: the 16 kHz mono WAV of the
// media, duration and JSON probes, key-frame lookups, stream-copy cuts and
// merges of intervals, plus the typed-time parser. The tools run as child processes
// with argument lists, so no file name can change what they do; inputs are passed
// as "file:" paths so that a name like "-y" or "concat:x" stays a name.
//
// Every asynchronous job is a MediaJob (the runner's) owned by a QObject of the
// editor model: it never blocks the main thread, calls back on the main thread
// only while its owner lives, and ends with its owner (the child is killed and
// the job's partial files are removed). Errors are tessel::DomainError with the
// domain "MediaKit".

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <exception>
#include <functional>
#include <optional>

#include "runner/MediaJob.h"

namespace corvane {

class QuickCutViewModel;

class MediaKit {
public:
    MediaKit() = delete;

    static constexpr int errorCantAccess = 4002;
    static constexpr int errorExtractWav = 4007;
    static constexpr int errorMerge = 4011;
    static constexpr int errorTimecode = 4012;

    struct Timecode {
        quint64 hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
        double totalSeconds() const;
        bool operator==(const Timecode&) const = default;
    };

    // The argument lists (without the program), as they run.
    static QStringList extractWavArguments(const QString& mediaPath, const QString& wavPath);
    static QStringList cutArguments(const QString& sourcePath, const QString& t0, const QString& t1,
                                    const QString& outPath);
    // A stretch of the source, as two cut time texts.
    struct Interval {
        QString from, to;
    };
    // The streams a merge joins: the first video (a cover picture is none) and the first audio.
    struct Streams {
        bool video = false, audio = false;
    };
    static QStringList mergeArguments(const QString& sourcePath, const QList<Interval>& intervals, Streams streams,
                                      const QString& outPath);
    static QStringList probeArguments(const QString& mediaPath);
    static QStringList durationArguments(const QString& mediaPath);
    // The first video stream's key frames read between two media times.
    static QStringList keyframeArguments(const QString& mediaPath, double from, double to);

    // hours:minutes:seconds[.fraction or ,fraction]; throws error 4012.
    static Timecode parseTimecode(const QString& text);
    // No double quote in the URL's text or path (the opening refuses such media).
    static bool isQuoteFree(const QUrl& url);
    // The time text ffmpeg reads back as at least `seconds` and less than a
    // microsecond more ("2.000001"), so a seek to a key frame lands on it.
    static QString seekText(double seconds);
    // The latest key frame at or before `second` in ffprobe's packet lines
    // ("pts_time,flags"); none when none stands there.
    static std::optional<double> latestKeyframe(const QByteArray& packetLines, double second);

    using Completion = std::function<void(std::exception_ptr error)>;
    // The model's media to `wavPath` (written under a temporary name and renamed on
    // success); sets mediaDuration and the extraction progress. Errors 4002, 4007.
    static void extractQuickCutWav(QuickCutViewModel* model, const QString& wavPath, Completion done);
    // Sets the model's mediaDuration when the WAV exists already. Error 4002 or a
    // tessel::TextError with textCantAccessSelectedVideo.
    static void loadMediaDuration(QuickCutViewModel* model, Completion done);
    // ffprobe's format and streams; none when the file can't be probed.
    static void probeMedia(QObject* owner, const QString& path, std::function<void(std::optional<QJsonObject>)> done);
    // Where stream copy of a cut starting at `second` really starts: the latest
    // video key frame at or before it; none for media without video (or when
    // the packets can't be read), where a cut starts where it is asked to.
    static void keyframeAtOrBefore(QObject* owner, const QString& path, double second,
                                   std::function<void(std::optional<double>)> done);
    // The container duration of a file in seconds; 0 when it can't be read.
    static void probeDuration(QObject* owner, const QString& path, std::function<void(double)> done);
    // One segment; true when ffmpeg succeeded. Equal or reversed times are refused
    // before ffmpeg runs. Keeps the model's actionStateDescCurrentPercent current.
    // An MP4 or QuickTime segment ends at t1 through its edit lists.
    static void cutVideo(const QString& sourcePath, const QString& t0, const QString& t1, double duration,
                         const QString& outPath, QuickCutViewModel* model, std::function<void(bool ok)> done);
    // Joins the intervals of the source, in order, into `outputPath`, decoded
    // and encoded again so that every join lands on its frame (written under a
    // temporary name and renamed when whole); error 4011 with a one-sentence
    // message (the tool's log goes to the log), and then no output is left.
    static void mergeIntervals(QuickCutViewModel* model, const QString& sourcePath, const QList<Interval>& intervals,
                               const QString& outputPath, Completion done);

    // Programs run (found on PATH unless set).
    static void setPrograms(const QString& ffmpeg, const QString& ffprobe);
    static QString ffmpegProgram();
    static QString ffprobeProgram();
    static QString commandText(const QString& program, const QStringList& args);
};

}  // namespace corvane
