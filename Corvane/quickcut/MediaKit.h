#pragma once
// The quick-cut editor's ffmpeg and ffprobe jobs: the 16 kHz mono WAV of the
// media, duration and JSON probes, stream-copy cuts and concat merges, plus the
// typed-time parser. The tools run as child processes with argument lists, so no
// file name can change what they do; inputs are passed as "file:" paths so that a
// name like "-y" or "concat:x" stays a name. The asynchronous jobs start on the
// main thread and call back there; the synchronous ones block their caller.
// Errors are tessel::DomainError with the domain "MediaKit".

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <exception>
#include <functional>
#include <optional>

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
    static QStringList mergeArguments(const QString& listPath, const QString& outPath);
    static QStringList probeArguments(const QString& mediaPath);
    static QStringList durationArguments(const QString& mediaPath);

    // hours:minutes:seconds[.fraction or ,fraction]; throws error 4012.
    static Timecode parseTimecode(const QString& text);
    // No double quote in the URL's text or path (the opening refuses such media).
    static bool isQuoteFree(const QUrl& url);

    // Container duration in seconds; 0 when it can't be read.
    static double probeDuration(const QString& path);
    // ffprobe's format and streams; none when the file can't be probed.
    static std::optional<QJsonObject> probeMedia(const QString& path);
    // Joins the files named in a concat list; throws error 4011 (also when ffmpeg
    // doesn't run, and when the output is missing or shorter than its parts).
    static void mergeFiles(const QString& listPath, const QString& outputPath, double expectedSeconds = 0);

    using Completion = std::function<void(std::exception_ptr error)>;
    // The model's media to `wavPath` (written under a temporary name and renamed on
    // success); sets mediaDuration and the extraction progress. Errors 4002, 4007.
    static void extractQuickCutWav(QuickCutViewModel* model, const QString& wavPath, Completion done);
    // Sets the model's mediaDuration when the WAV exists already. Error 4002 or a
    // tessel::TextError with textCantAccessSelectedVideo.
    static void loadMediaDuration(QuickCutViewModel* model, Completion done);
    // One segment; true when ffmpeg succeeded. Equal or reversed times are refused
    // before ffmpeg runs. Keeps the model's actionStateDescCurrentPercent current.
    static void cutVideo(const QString& sourcePath, const QString& t0, const QString& t1, double duration,
                         const QString& outPath, QuickCutViewModel* model, std::function<void(bool ok)> done);

    // Programs run (found on PATH unless set).
    static void setPrograms(const QString& ffmpeg, const QString& ffprobe);
    static QString commandText(const QString& program, const QStringList& args);
};

}  // namespace corvane
