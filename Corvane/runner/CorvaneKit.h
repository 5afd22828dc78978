#pragma once
// The ffmpeg and ffprobe jobs of projects: frame and audio extraction, the
// combination of converted frames into MP4 (H.264) or MOV (ProRes, 24-bit PCM),
// the cover frame and the media probe. ffmpeg runs as a child process with an
// argument list, so no file name can change what it does. The asynchronous jobs
// report on the thread that started them (an event loop must run there).

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "runner/SourcePicture.h"
#include "store/VInfo.h"

namespace corvane {

class LogMan;

enum class JobQuality { normal, hight, max, ultra };

// What the jobs read of a project.
struct MediaJobProject {
    QString pid;
    qint64 audio = 0;
    QString audioCodecName;
    qint64 totalFrames = 0;
    JobQuality quality = JobQuality::normal;
    qint64 width = 0;
    qint64 height = 0;
    QString rate;
    QString videoUrl;
    bool mov = false;
    qint64 realFrames = 0;  // frames the extraction wrote
    QString aspect;         // the source's display aspect ("4:3"), empty when unknown
};

struct JobOutcome {
    bool ok = false;
    qint64 frames = 0;   // extraction: source frames in the folder
    QString outputPath;  // combination: the video written
    QString error;       // the sentence to show when !ok
    QString log;         // ffmpeg's own report of a failed run: for the logs, never shown
};

class CorvaneKit {
public:
    CorvaneKit() = delete;

    using Progress = std::function<void(qint64 frame)>;
    using Done = std::function<void(const JobOutcome&)>;

    // The programs run (found on PATH unless set; tests point them elsewhere).
    static void setPrograms(const QString& ffmpeg, const QString& ffprobe);
    static QString ffmpegProgram();
    static QString ffprobeProgram();

    static int crf(JobQuality q);
    static QString preset(JobQuality q);

    // `picture`: what becomes of the source's pictures (deinterlacing, tone
    // mapping, colour form); by default an untagged progressive source's.
    static QStringList extractArguments(const MediaJobProject& p, const QString& videoPath, const QString& folder,
                                        const std::optional<SourcePicture>& picture = std::nullopt);
    // `times`: when each frame is shown (readFrameTimes); frames off the
    // constant rate are combined at their own times. `picture`: the
    // extraction's (the output's colours); by default an untagged source's.
    static QStringList combineArguments(const MediaJobProject& p, const QString& imgFormat, const QString& folder,
                                        float scale, const std::vector<qint64>& times = {},
                                        const std::optional<SourcePicture>& picture = std::nullopt);
    static QString combineOutputPath(const MediaJobProject& p, const QString& folder);
    // Why the combination can't write frames of width x height (H.264 in MP4,
    // ProRes in MOV): the sentence to show; none when it can.
    static std::optional<QString> outputSizeRefusal(qint64 width, qint64 height, bool mov);
    // The extraction's timecode list in milliseconds; empty when it is missing or unreadable.
    static std::vector<qint64> readFrameTimes(const QString& path);
    // True when every frame lies within half a frame of its place at the constant `rate`.
    static bool fitsConstantRate(const std::vector<qint64>& times, const QString& rate);
    // The concat list that shows each converted frame from its own time to the next frame's.
    static QString frameList(const QString& folder, const QString& imgFormat, qint64 totalFrames,
                             const std::vector<qint64>& times);
    static QStringList coverArguments(const QString& videoPath, const QString& coverPath, int atSecond, int quality);

    // Source frames and "audio.flac" into `folder`; `done` gets the number of
    // frames. The source's pictures are described first (kept in the folder
    // for a resumed extraction and the combination).
    static void extractFrame(const MediaJobProject& p, const QString& videoPath, const QString& folder,
                             std::shared_ptr<LogMan> log, Progress progress, Done done);
    // Converted frames and the audio into the output video; `done` gets its
    // path. Any write error fails it, and a failed combination leaves no output.
    static void combineFrame(const MediaJobProject& p, const QString& imgFormat, const QString& folder,
                             std::shared_ptr<LogMan> log, float scale, Progress progress, Done done);
    static void extractCover(const QString& videoPath, const QString& coverPath, int atSecond, int quality, Done done);

    // ffprobe's description of a media file; throws tessel::TextError with the
    // user-facing text when the file can't become a project. Blocking.
    static VInfo readMediaInfo(const QString& path);
    static VInfo parseMediaInfo(const QByteArray& json);
    // Why the probe could not read `path`: what the file is, when that is not media.
    static QString notReadText(const QString& path);
    // Video packets of the first video stream as ffprobe counts them; -1 when unreadable.
    static qint64 countVideoFrames(const QString& path);
};

}  // namespace corvane
