#include "runner/CorvaneKit.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>

#include "TesselKit/foundation/TextError.h"
#include "runner/MediaJob.h"
#include "runner/ProjectFiles.h"
#include "runner/RunnerTexts.h"
#include "store/LogMan.h"
#include "time/TimeHelper.h"

namespace corvane {

namespace {

struct Programs {
    std::mutex mutex;
    QString ffmpeg;
    QString ffprobe;
};

Programs& programs() {
    static Programs p;
    return p;
}

// A path handed to ffmpeg as an input: "file:" keeps a name such as
// "concat:x" or "-y" from being read as a protocol or an option.
QString inputPath(const QString& path) { return MediaJob::inputPath(path); }

using RunEnd = MediaJob::Result;

// One ffmpeg child process; frame counts of `-progress pipe:1` go to `progress`,
// the end to `finished`, both on the starting thread.
void runFfmpeg(const QStringList& args, CorvaneKit::Progress progress, std::function<void(const RunEnd&)> finished) {
    MediaJob::OnProgress onProgress;
    if (progress)
        onProgress = [progress](const MediaJob::Progress& p) {
            if (p.frame >= 0)
                progress(p.frame);
        };
    MediaJob::run(nullptr, CorvaneKit::ffmpegProgram(), args, std::move(finished), std::move(onProgress));
}

// What ffmpeg reports of an output it could not write whole, whatever its exit status.
bool reportsWriteError(const QString& report) {
    for (const char* sign : {"Error writing trailer", "Error closing file", "No space left on device",
                             "Disk quota exceeded", "Error submitting a packet to the muxer"})
        if (report.contains(QLatin1String(sign)))
            return true;
    return false;
}

// A run whose output could not be written whole failed, whatever its exit status
// (a source's decoding errors are no reason: they fail only the frames they hit).
RunEnd failedWrites(const RunEnd& end) {
    RunEnd checked = end;
    if (checked.code == 0 && reportsWriteError(end.log))
        checked.code = 1;
    return checked;
}

// The description of the source's pictures ffprobe and a field detection on a
// sample give; none when the source can't be probed.
void describeSource(const QString& videoPath, std::function<void(std::optional<SourcePicture>)> done) {
    const QStringList probe{"-v",
                            "error",
                            "-select_streams",
                            "v:0",
                            "-show_streams",
                            "-of",
                            "json",
                            "-protocol_whitelist",
                            "file",
                            "-format_whitelist",
                            MediaJob::acceptedFormats(),
                            inputPath(videoPath)};
    MediaJob::run(nullptr, CorvaneKit::ffprobeProgram(), probe, [videoPath, done](const RunEnd& probed) {
        const QJsonObject stream =
            QJsonDocument::fromJson(probed.output).object().value(QLatin1String("streams")).toArray().at(0).toObject();
        if (!probed.succeeded() || stream.isEmpty())
            return done(std::nullopt);
        if (SourcePicture::marksFields(stream))
            return done(SourcePicture::describe(stream, {}));
        QStringList detect{"-nostdin",
                           "-hide_banner",
                           "-nostats",
                           "-protocol_whitelist",
                           "file",
                           "-format_whitelist",
                           MediaJob::acceptedFormats(),
                           "-i",
                           inputPath(videoPath)};
        detect << SourcePicture::fieldDetection();
        MediaJob::run(nullptr, CorvaneKit::ffmpegProgram(), detect, [stream, done](const RunEnd& detected) {
            done(SourcePicture::describe(stream, detected.succeeded() ? detected.log : QString()));
        });
    });
}

QString pictureText(const SourcePicture& picture) {
    static const char* const fields[] = {"progressive", "interlaced (marked): its interlaced frames deinterlaced",
                                         "interlaced (found, top field first): deinterlaced",
                                         "interlaced (found, bottom field first): deinterlaced"};
    return QStringLiteral("source pictures %1%2; output colours %3/%4/%5")
        .arg(QLatin1String(fields[static_cast<int>(picture.fields)]),
             picture.hdrTransfer.isEmpty() ? QString() : QStringLiteral(", %1 tone-mapped").arg(picture.hdrTransfer),
             picture.primaries, picture.transfer, picture.matrix);
}

void logCommand(LogMan& log, const QString& marker, const QStringList& args) {
    log.trace(marker);
    log.trace(MediaJob::commandText(CorvaneKit::ffmpegProgram(), args));
    log.trace(marker);
}

// The likely cause of a failed run, read from ffmpeg's report: the key of its clause.
const char* likelyCause(const QString& report) {
    struct Sign {
        const char* text;
        const char* cause;
    };
    static const Sign signs[] = {
        {"No space left on device", "textFfmpegCauseDiskFull"},
        {"Disk quota exceeded", "textFfmpegCauseDiskFull"},
        {"Permission denied", "textFfmpegCauseNoAccess"},
        {"Read-only file system", "textFfmpegCauseNoAccess"},
        {"invalid width x height", "textFfmpegCauseSize"},
        {"too large for", "textFfmpegCauseSize"},
        {"No such file or directory", "textFfmpegCauseMissing"},
        {"Invalid data found when processing input", "textFfmpegCauseUnreadable"},
        {"moov atom not found", "textFfmpegCauseUnreadable"},
        {"rror while decoding", "textFfmpegCauseUnreadable"},
        {"Could not find codec parameters", "textFfmpegCauseUnreadable"},
    };
    for (const Sign& s : signs)
        if (report.contains(QLatin1String(s.text)))
            return s.cause;
    return "textFfmpegCauseUnknown";
}

// The common judgement of an extraction or combination run: the user gets one
// sentence naming the step and the likely cause, the log gets ffmpeg's report.
bool judge(const RunEnd& end, LogMan& log, const char* noRunText, const char* stepText, JobOutcome& out) {
    if (end.code && *end.code == 0)
        return true;
    out.log = end.log;
    if (end.started)
        log.error(end.log.isEmpty() ? QStringLiteral("Empty Stack") : end.log);
    out.error = end.code ? tr_(stepText).arg(tr_(likelyCause(end.log))) : tr_(noRunText);
    return false;
}

qint64 intValue(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? static_cast<qint64>(v.toDouble()) : 0;
}

QString textValue(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// A decimal text that must parse as a whole; 0 otherwise.
double parseSeconds(const QJsonValue& v) {
    if (!v.isString())
        return 0;
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok ? d : 0;
}

// Frames per second of "num/den" or "num"; 0 when it is no rate.
double rateValue(const QString& rate) {
    const QStringList parts = rate.split(QLatin1Char('/'));
    bool okN = false, okD = true;
    const double n = parts.value(0).toDouble(&okN);
    const double d = parts.size() > 1 ? parts[1].toDouble(&okD) : 1;
    return okN && okD && n > 0 && d > 0 ? n / d : 0;
}

bool isUsableRate(const QString& rate) { return rateValue(rate) > 0; }

// Frames that don't follow the constant rate (variable-rate recordings, joined
// clips, a late picture) are combined from the list of their own times.
bool combinesFromList(const MediaJobProject& p, const std::vector<qint64>& times) {
    return times.size() > 1 && static_cast<qint64>(times.size()) == p.realFrames &&
           !CorvaneKit::fitsConstantRate(times, p.rate);
}

// The pixel aspect that shows a width x height picture at the display aspect
// "n:d", reduced; none when either is unknown.
std::optional<std::pair<qint64, qint64>> pixelAspect(const QString& aspect, qint64 width, qint64 height) {
    const QStringList parts = aspect.split(QLatin1Char(':'));
    bool okN = false, okD = false;
    const qint64 n = parts.value(0).toLongLong(&okN), d = parts.value(1).toLongLong(&okD);
    if (parts.size() != 2 || !okN || !okD || n <= 0 || d <= 0 || width <= 0 || height <= 0)
        return std::nullopt;
    const qint64 num = n * height, den = d * width, g = std::gcd(num, den);
    return std::make_pair(num / g, den / g);
}

}  // namespace

void CorvaneKit::setPrograms(const QString& ffmpeg, const QString& ffprobe) {
    std::lock_guard lock(programs().mutex);
    programs().ffmpeg = ffmpeg;
    programs().ffprobe = ffprobe;
}

QString CorvaneKit::ffmpegProgram() {
    std::lock_guard lock(programs().mutex);
    if (programs().ffmpeg.isEmpty())
        programs().ffmpeg = MediaJob::findProgram(QStringLiteral("ffmpeg"));
    return programs().ffmpeg;
}

QString CorvaneKit::ffprobeProgram() {
    std::lock_guard lock(programs().mutex);
    if (programs().ffprobe.isEmpty())
        programs().ffprobe = MediaJob::findProgram(QStringLiteral("ffprobe"));
    return programs().ffprobe;
}

int CorvaneKit::crf(JobQuality q) {
    switch (q) {
        case JobQuality::max:
            return 21;
        case JobQuality::ultra:
            return 18;
        default:
            return 30;
    }
}

QString CorvaneKit::preset(JobQuality q) {
    switch (q) {
        case JobQuality::max:
            return QStringLiteral("slow");
        case JobQuality::ultra:
            return QStringLiteral("veryslow");
        default:
            return QStringLiteral("medium");
    }
}

QStringList CorvaneKit::extractArguments(const MediaJobProject& p, const QString& videoPath, const QString& folder,
                                         const std::optional<SourcePicture>& picture) {
    const bool png = p.quality == JobQuality::ultra;
    const SourcePicture source = picture.value_or(SourcePicture::untagged(p.width, p.height));
    const ProjectFiles files(folder, p.totalFrames, png);
    // -y: a resumed extraction writes over the files an earlier attempt left.
    QStringList args{"-nostdin", "-hide_banner", "-y", "-nostats", "-progress", "pipe:1", "-protocol_whitelist", "file",
                     "-format_whitelist", MediaJob::acceptedFormats(), "-i", inputPath(videoPath),
                     // Each source frame once, and a timecode list of when each is
                     // shown (no encoding: the frames are only counted).
                     "-map", "0:v:0", "-fps_mode", "passthrough", "-enc_time_base", "-1", "-c:v", "wrapped_avframe",
                     "-f", "mkvtimestamp_v2", files.timesPath(), "-map", "0:v:0", "-fps_mode", "passthrough", "-vf",
                     source.extractionFilter(png), "-q:v", "1", "-qmin", "1", files.framePattern()};
    if (p.audio != 0) {
        // Decoded over the interval the frames show (edit lists honoured, a late
        // start padded) and kept lossless: a copied or re-encoded AAC stream in
        // a bare file loses its encoder delay and its edit list.
        args << "-map"
             << "0:a:0"
             << "-af"
             << "aresample=async=1:first_pts=0"
             << "-c:a"
             << "flac" << files.audioPath();
    }
    return args;
}

std::optional<QString> CorvaneKit::outputSizeRefusal(qint64 width, qint64 height, bool mov) {
    // The frames are padded to even sides; x264 refuses a side above 16384, and
    // H.264's highest level (6.2) holds at most 139264 macroblocks a frame.
    constexpr qint64 maxSide = 16384, maxMacroblocks = 139264;
    const qint64 w = (width + 1) / 2 * 2, h = (height + 1) / 2 * 2;
    if (w > maxSide || h > maxSide)
        return tr_("textOutputSideTooLarge").arg(w).arg(h).arg(maxSide);
    if (!mov && ((w + 15) / 16) * ((h + 15) / 16) > maxMacroblocks)
        return tr_("textOutputTooLargeForH264").arg(w).arg(h);
    return std::nullopt;
}

QString CorvaneKit::combineOutputPath(const MediaJobProject& p, const QString& folder) {
    QString base = ProjectFiles::outputBaseName(p.videoUrl);
    if (base.isEmpty())
        base = p.pid;
    return folder + QLatin1Char('/') + base + (p.mov ? QStringLiteral(".mov") : QStringLiteral(".mp4"));
}

QStringList CorvaneKit::combineArguments(const MediaJobProject& p, const QString& imgFormat, const QString& folder,
                                         float scale, const std::vector<qint64>& times,
                                         const std::optional<SourcePicture>& picture) {
    const bool png = imgFormat == QLatin1String("png");
    const ProjectFiles files(folder, p.totalFrames, png);
    // -xerror: without it ffmpeg ends with 0 when the output's last writes or
    // its closing fail (a full disk), leaving a truncated video.
    QStringList args{"-nostdin", "-hide_banner", "-y", "-nostats", "-xerror", "-progress", "pipe:1"};
    const bool listed = combinesFromList(p, times);
    if (listed)
        // The list gives each picture a 1/1000 s time base ("option framerate"),
        // which the concat demuxer's safe mode refuses: without it every time
        // is rounded to the pictures' own 1/25 s. What the list may open is held
        // to local files read as pictures instead.
        args << "-protocol_whitelist"
             << "file"
             << "-format_whitelist"
             << "concat,image2,jpeg_pipe,png_pipe"
             << "-f"
             << "concat"
             << "-safe"
             << "0"
             << "-i" << inputPath(files.frameListPath());
    else
        args << "-r" << p.rate << "-i" << files.convertedPattern();
    if (p.audio != 0)
        args << "-i" << files.audioPath();
    // A scale joins the pad filter: ffmpeg refuses -vf beside -filter_complex.
    QString filter = QStringLiteral("[0:v]");
    if (scale != 1.0f)
        filter += QStringLiteral("scale=%1:%2,")
                      .arg(static_cast<qint64>(static_cast<float>(p.width) * scale))
                      .arg(static_cast<qint64>(static_cast<float>(p.height) * scale));
    // The converted frames carry no pixel aspect: the source's keeps its shape on screen.
    if (const auto sar = pixelAspect(p.aspect, p.width, p.height))
        filter += QStringLiteral("setsar=r=%1/%2:max=%3,")
                      .arg(sar->first)
                      .arg(sar->second)
                      .arg(std::max(sar->first, sar->second));
    const SourcePicture colours = picture.value_or(SourcePicture::untagged(p.width, p.height));
    filter += QStringLiteral("pad=ceil(iw/2)*2:ceil(ih/2)*2,") + colours.outputConversion(png) + QStringLiteral("[v]");
    if (listed) {
        // Every frame at its own time; the last one lasts as long as the one before it.
        const qint64 last = std::max<qint64>(1, times[times.size() - 1] - times[times.size() - 2]);
        args << "-fps_mode"
             << "passthrough"
             << "-enc_time_base"
             << "1/1000"
             << "-r" << QStringLiteral("1000/%1").arg(last);
    }
    // The audio is encoded here, so the container records the encoder's delay.
    args << "-pix_fmt"
         << "yuv420p" << colours.outputTags();
    if (!p.mov)
        args << MediaJob::h264Encoder();
    args << "-c:a"
         << "aac"
         << "-b:a"
         << "192k"
         << "-crf" << QString::number(crf(p.quality)) << "-preset" << preset(p.quality) << "-filter_complex" << filter
         << "-map"
         << "[v]";
    if (p.audio != 0)
        args << "-map"
             << "1:a:0";
    if (p.mov)
        args << "-c:v"
             << "prores_ks"
             << "-c:a"
             << "pcm_s24le"
             << "-f"
             << "mov";
    args << combineOutputPath(p, folder);
    return args;
}

std::vector<qint64> CorvaneKit::readFrameTimes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<qint64> times;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        bool ok = false;
        const qint64 ms = line.toLongLong(&ok);
        if (!ok)
            return {};
        times.push_back(ms);
    }
    return times;
}

bool CorvaneKit::fitsConstantRate(const std::vector<qint64>& times, const QString& rate) {
    const double fps = rateValue(rate);
    if (fps <= 0)
        return false;
    // The list is in whole milliseconds: one more for its rounding.
    const double tolerance = 500.0 / fps + 1.0;
    for (size_t i = 0; i < times.size(); ++i)
        if (std::abs(static_cast<double>(times[i]) - static_cast<double>(i) * 1000.0 / fps) > tolerance)
            return false;
    return true;
}

QString CorvaneKit::frameList(const QString& folder, const QString& imgFormat, qint64 totalFrames,
                              const std::vector<qint64>& times) {
    const ProjectFiles files(folder, totalFrames, imgFormat == QLatin1String("png"));
    // Frame 1 is shown from the start, as the sound begins there; a one-frame
    // image at 1000 frames per second keeps the times in whole milliseconds.
    QString list = QStringLiteral("ffconcat version 1.0\n");
    for (size_t i = 0; i < times.size(); ++i) {
        list += QStringLiteral("file ") + ProjectFiles::convertedName(files.frameName(static_cast<qint64>(i) + 1)) +
                QStringLiteral("\noption framerate 1000\n");
        if (i + 1 < times.size()) {
            const qint64 ms = std::max<qint64>(1, times[i + 1] - (i == 0 ? 0 : times[i]));
            list += QStringLiteral("duration %1\n").arg(static_cast<double>(ms) / 1000.0, 0, 'f', 3);
        }
    }
    return list;
}

QStringList CorvaneKit::coverArguments(const QString& videoPath, const QString& coverPath, int atSecond, int quality) {
    return {"-nostdin",
            "-hide_banner",
            "-y",
            "-ss",
            QString::number(atSecond),
            "-protocol_whitelist",
            "file",
            "-format_whitelist",
            MediaJob::acceptedFormats(),
            "-i",
            inputPath(videoPath),
            "-q:v",
            QString::number(quality),
            "-frames:v",
            "1",
            "-update",
            "1",
            coverPath};
}

namespace {

// The extraction itself, the source's pictures described.
void extractWith(const MediaJobProject& p, const QString& videoPath, const QString& folder,
                 const SourcePicture& picture, std::shared_ptr<LogMan> log, CorvaneKit::Progress progress,
                 CorvaneKit::Done done) {
    const QStringList args = CorvaneKit::extractArguments(p, videoPath, folder, picture);
    logCommand(*log, QStringLiteral("🎬 ---"), args);
    const ProjectFiles files(folder, p.totalFrames, p.quality == JobQuality::ultra);
    runFfmpeg(args, std::move(progress), [log, files, done](const RunEnd& end) {
        JobOutcome out;
        if (judge(failedWrites(end), *log, "textExtractVideoFramesFail", "textFfmpegExtractFailed", out)) {
            out.ok = true;
            out.frames = files.countSourceFrames();
        }
        done(out);
    });
}

}  // namespace

void CorvaneKit::extractFrame(const MediaJobProject& p, const QString& videoPath, const QString& folder,
                              std::shared_ptr<LogMan> log, Progress progress, Done done) {
    const ProjectFiles files(folder, p.totalFrames, p.quality == JobQuality::ultra);
    // A resumed extraction writes its frames as the first one did.
    const auto extract = [p, videoPath, folder, log, progress, done](const SourcePicture& picture) {
        log->info(pictureText(picture));
        extractWith(p, videoPath, folder, picture, log, progress, done);
    };
    if (const auto kept = SourcePicture::read(files.picturePath()))
        return extract(*kept);
    describeSource(videoPath, [p, files, log, done, extract](const std::optional<SourcePicture>& described) {
        // A source ffprobe can't read fails in the extraction, which says why.
        if (!described)
            return extract(SourcePicture::untagged(p.width, p.height));
        QString error;
        if (!described->write(files.picturePath(), &error)) {
            log->error(QStringLiteral("can't write %1: %2").arg(files.picturePath(), error));
            JobOutcome out;
            out.error = tr_("textExtractVideoFramesFail");
            out.log = error;
            return done(out);
        }
        extract(*described);
    });
}

void CorvaneKit::combineFrame(const MediaJobProject& p, const QString& imgFormat, const QString& folder,
                              std::shared_ptr<LogMan> log, float scale, Progress progress, Done done) {
    const ProjectFiles files(folder, p.totalFrames, imgFormat == QLatin1String("png"));
    std::vector<qint64> times = readFrameTimes(files.timesPath());
    if (!times.empty() && static_cast<qint64>(times.size()) != p.realFrames) {
        log->warn(QStringLiteral("the timecode list has %1 frames, the project %2: combined at the constant rate")
                      .arg(times.size())
                      .arg(p.realFrames));
        times.clear();
    }
    if (combinesFromList(p, times)) {
        QFile list(files.frameListPath());
        if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            list.write(frameList(folder, imgFormat, p.totalFrames, times).toUtf8()) < 0 || !list.flush()) {
            log->error(QStringLiteral("can't write %1: %2").arg(list.fileName(), list.errorString()));
            JobOutcome out;
            out.error = tr_("textCombineVideoFramesFail");
            return done(out);
        }
    }
    const auto picture = SourcePicture::read(files.picturePath());
    if (!picture)
        log->warn(
            QStringLiteral("no description of the source's pictures: the output is tagged as an untagged source"));
    const QStringList args = combineArguments(p, imgFormat, folder, scale, times, picture);
    logCommand(*log, QStringLiteral("🎬---"), args);
    const QString output = combineOutputPath(p, folder);
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    // An earlier output this run did not reach stays (ffmpeg opens it after its inputs).
    const QDateTime before = QFileInfo(output).lastModified();
    const auto finished = [log, output, timer, before, done](const RunEnd& end) {
        std::printf("ffmpeg combine Took %g seconds\n", static_cast<double>(timer->elapsed()) / 1000.0);
        JobOutcome out;
        if (judge(failedWrites(end), *log, "textCombineVideoFramesFail", "textFfmpegCombineFailed", out)) {
            out.ok = true;
            out.outputPath = output;
        } else if (const QFileInfo left(output); left.exists() && left.lastModified() != before) {
            if (!QFile::remove(output))
                log->error(QStringLiteral("can't remove the unfinished output %1").arg(output));
        }
        done(out);
    };
    runFfmpeg(args, std::move(progress), finished);
}

void CorvaneKit::extractCover(const QString& videoPath, const QString& coverPath, int atSecond, int quality,
                              Done done) {
    const QStringList args = coverArguments(videoPath, coverPath, atSecond, quality);
    std::printf("---\n%s\n---\n", MediaJob::commandText(ffmpegProgram(), args).toLocal8Bit().constData());
    runFfmpeg(args, {}, [done](const RunEnd& end) {
        JobOutcome out;
        out.ok = end.code && *end.code == 0;
        if (!out.ok)
            out.error = tr_("textExtractVideoCoverFail");
        done(out);
    });
}

VInfo CorvaneKit::readMediaInfo(const QString& path) {
    const MediaJob::Result r = MediaJob::runAndWait(
        ffprobeProgram(),
        {"-v", "error", "-print_format", "json", "-show_streams", "-show_format", "-protocol_whitelist", "file",
         "-format_whitelist", MediaJob::acceptedFormats(), inputPath(path)},
        120000);
    if (!r.succeeded())
        throw tessel::TextError(notReadText(path));
    return parseMediaInfo(r.output);
}

QString CorvaneKit::notReadText(const QString& path) {
    // Named by its content (an animated GIF, a photo, a text), a file that
    // isn't media is said to be what it is; media or an unknown file that the
    // probe can't read is said to be unreadable.
    const QFileInfo info(path);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchContent);
    const QString name = type.name();
    if (!info.isFile() || !info.isReadable() || type.isDefault() || name.startsWith(QLatin1String("video/")) ||
        name.startsWith(QLatin1String("audio/")))
        return tr_("textCantGetProbeMediaInfo");
    return tr_("textNotAVideoCorvaneConverts").arg(info.fileName(), type.comment());
}

VInfo CorvaneKit::parseMediaInfo(const QByteArray& json) {
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        throw tessel::TextError(tr_("textMediaInfoNotExist"));
    const QJsonValue streamsValue = doc.object().value(QLatin1String("streams"));
    QJsonObject video, audio;
    bool hasVideo = false, hasAudio = false;
    for (const QJsonValue& s : streamsValue.toArray()) {
        const QJsonObject o = s.toObject();
        const QString type = textValue(o, "codec_type");
        if (!hasVideo && type == QLatin1String("video")) {
            video = o;
            hasVideo = true;
        } else if (!hasAudio && type == QLatin1String("audio")) {
            audio = o;
            hasAudio = true;
        }
    }
    if (!hasVideo)
        throw tessel::TextError(tr_("textVideoStreamNotExist"));

    VInfo info;
    info.width = intValue(video, "width");
    info.height = intValue(video, "height");
    bool framesOk = false;
    info.frames = textValue(video, "nb_frames").toLongLong(&framesOk);
    if (!framesOk)
        info.frames = 0;
    info.avg_frame_rate = textValue(video, "avg_frame_rate");
    // "0/0" (some streams) would make the combination's -r fail late.
    if (!isUsableRate(info.avg_frame_rate) && isUsableRate(textValue(video, "r_frame_rate")))
        info.avg_frame_rate = textValue(video, "r_frame_rate");
    info.codec_name = textValue(video, "codec_name");
    info.codec_tag = textValue(video, "codec_tag_string");
    info.pix_fmt = textValue(video, "pix_fmt");
    info.video_aspect_ratio = textValue(video, "display_aspect_ratio");
    // The frames are extracted upright: a quarter-turned stream is described as it is shown.
    for (const QJsonValue& side : video.value(QLatin1String("side_data_list")).toArray()) {
        const qint64 turn =
            static_cast<qint64>(std::lround(side.toObject().value(QLatin1String("rotation")).toDouble()));
        if (turn % 180 == 0 || turn % 90 != 0)
            continue;
        std::swap(info.width, info.height);
        const QStringList dar = info.video_aspect_ratio.split(QLatin1Char(':'));
        if (dar.size() == 2)
            info.video_aspect_ratio = dar[1] + QLatin1Char(':') + dar[0];
        break;
    }

    info.duration = parseSeconds(video.value(QLatin1String("duration")));
    if (info.duration == 0) {
        const QJsonValue tag = video.value(QLatin1String("tags")).toObject().value(QLatin1String("DURATION"));
        if (tag.isString())
            info.duration = TimeHelper::secondsFromTimecode(tag.toString());
        if (hasAudio && info.duration == 0)
            info.duration = parseSeconds(audio.value(QLatin1String("duration")));
    }
    if (hasAudio) {
        info.audio = 1;
        info.audio_codec_name = textValue(audio, "codec_name");
        info.audio_fmt = textValue(audio, "sample_fmt");
        info.audio_rate = textValue(audio, "sample_rate");
    }
    return info;
}

qint64 CorvaneKit::countVideoFrames(const QString& path) {
    const MediaJob::Result r = MediaJob::runAndWait(
        ffprobeProgram(),
        {"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries", "stream=nb_read_packets", "-of",
         "default=nokey=1:noprint_wrappers=1", "-protocol_whitelist", "file", "-format_whitelist",
         MediaJob::acceptedFormats(), inputPath(path)},
        300000);
    if (!r.succeeded())
        return -1;
    bool ok = false;
    const qint64 n = r.output.trimmed().toLongLong(&ok);
    return ok ? n : -1;
}

}  // namespace corvane
