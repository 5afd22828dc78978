#include "runner/CorvaneKit.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <memory>
#include <mutex>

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

void logCommand(LogMan& log, const QString& marker, const QStringList& args) {
    log.trace(marker);
    log.trace(MediaJob::commandText(CorvaneKit::ffmpegProgram(), args));
    log.trace(marker);
}

// The common judgement of an extraction or combination run.
bool judge(const RunEnd& end, LogMan& log, const char* noRunText, JobOutcome& out) {
    if (end.code && *end.code == 0)
        return true;
    if (!end.code) {
        if (end.started)
            log.error(end.log.isEmpty() ? QStringLiteral("Empty Stack") : end.log);
        out.error = tr_(noRunText);
        return false;
    }
    out.error = end.log.isEmpty() ? QStringLiteral("Empty Stack") : end.log;
    log.error(out.error);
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

bool isUsableRate(const QString& rate) {
    const QStringList parts = rate.split(QLatin1Char('/'));
    bool okN = false, okD = true;
    const double n = parts.value(0).toDouble(&okN);
    const double d = parts.size() > 1 ? parts[1].toDouble(&okD) : 1;
    return okN && okD && n > 0 && d > 0;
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

QStringList CorvaneKit::extractArguments(const MediaJobProject& p, const QString& videoPath, const QString& folder) {
    const ProjectFiles files(folder, p.totalFrames, p.quality == JobQuality::ultra);
    // -y: a resumed extraction writes over the files an earlier attempt left.
    QStringList args{"-nostdin",
                     "-hide_banner",
                     "-y",
                     "-nostats",
                     "-progress",
                     "pipe:1",
                     "-protocol_whitelist",
                     "file",
                     "-format_whitelist",
                     MediaJob::acceptedFormats(),
                     "-i",
                     inputPath(videoPath),
                     "-map",
                     "0:v:0",
                     "-q:v",
                     "1",
                     "-qmin",
                     "1",
                     files.framePattern()};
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

QString CorvaneKit::combineOutputPath(const MediaJobProject& p, const QString& folder) {
    QString base = ProjectFiles::outputBaseName(p.videoUrl);
    if (base.isEmpty())
        base = p.pid;
    return folder + QLatin1Char('/') + base + (p.mov ? QStringLiteral(".mov") : QStringLiteral(".mp4"));
}

QStringList CorvaneKit::combineArguments(const MediaJobProject& p, const QString& imgFormat, const QString& folder,
                                         float scale) {
    const ProjectFiles files(folder, p.totalFrames, imgFormat == QLatin1String("png"));
    QStringList args{"-nostdin", "-hide_banner", "-y",   "-nostats", "-progress",
                     "pipe:1",   "-r",           p.rate, "-i",       files.convertedPattern()};
    if (p.audio != 0)
        args << "-i" << files.audioPath();
    // A scale joins the pad filter: ffmpeg refuses -vf beside -filter_complex.
    QString filter = QStringLiteral("[0:v]");
    if (scale != 1.0f)
        filter += QStringLiteral("scale=%1:%2,")
                      .arg(static_cast<qint64>(static_cast<float>(p.width) * scale))
                      .arg(static_cast<qint64>(static_cast<float>(p.height) * scale));
    filter += QStringLiteral("pad=ceil(iw/2)*2:ceil(ih/2)*2[v]");
    // The audio is encoded here, so the container records the encoder's delay.
    args << "-pix_fmt"
         << "yuv420p"
         << "-vcodec"
         << "libx264"
         << "-c:a"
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

void CorvaneKit::extractFrame(const MediaJobProject& p, const QString& videoPath, const QString& folder,
                              std::shared_ptr<LogMan> log, Progress progress, Done done) {
    const QStringList args = extractArguments(p, videoPath, folder);
    logCommand(*log, QStringLiteral("🎬 ---"), args);
    const ProjectFiles files(folder, p.totalFrames, p.quality == JobQuality::ultra);
    runFfmpeg(args, std::move(progress), [log, files, done](const RunEnd& end) {
        JobOutcome out;
        if (judge(end, *log, "textExtractVideoFramesFail", out)) {
            out.ok = true;
            out.frames = files.countSourceFrames();
        }
        done(out);
    });
}

void CorvaneKit::combineFrame(const MediaJobProject& p, const QString& imgFormat, const QString& folder,
                              std::shared_ptr<LogMan> log, float scale, Progress progress, Done done) {
    const QStringList args = combineArguments(p, imgFormat, folder, scale);
    logCommand(*log, QStringLiteral("🎬---"), args);
    const QString output = combineOutputPath(p, folder);
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    runFfmpeg(args, std::move(progress), [log, output, timer, done](const RunEnd& end) {
        std::printf("ffmpeg combine Took %g seconds\n", static_cast<double>(timer->elapsed()) / 1000.0);
        JobOutcome out;
        if (judge(end, *log, "textCombineVideoFramesFail", out)) {
            out.ok = true;
            out.outputPath = output;
        }
        done(out);
    });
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
        throw tessel::TextError(tr_("textCantGetProbeMediaInfo"));
    return parseMediaInfo(r.output);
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
