/*
 * Builds the argument lists for ffmpeg and ffprobe, runs them through MediaJob and turns their
 * output into durations, key frame times, WAV files, cut segments and merged videos. Work goes
 * through callbacks: a step starts the next one from its own result, so an extraction probes the
 * duration first, and a merge probes the streams, encodes, then probes what it wrote. Extraction
 * and merge write to a partial file that gets its final name only at the end, while a cut writes
 * straight to its target. Completions receive a null exception pointer on success. The program
 * names are the shared state, guarded by a mutex.
 */
#include "quickcut/MediaKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "TesselKit/foundation/FileURL.h"
#include "TesselKit/foundation/KitHelpers.h"
#include "TesselKit/foundation/NumberTexts.h"
#include "TesselKit/foundation/TextError.h"
#include "app/MTrack.h"
#include "quickcut/Mp4EditList.h"
#include "quickcut/QuickCutViewModel.h"
#include "runner/MediaJob.h"
#include "store/LogMan.h"
#include "store/MSandbox.h"
#include "texts/AppText.h"
#include "time/TimeHelper.h"

namespace corvane {

namespace {

const QString domain = QStringLiteral("MediaKit");

// The bare names hold until setPrograms replaces them. Both are read and written under the mutex,
// and the getters return copies, so no reference outlives the lock.
struct Programs {
    std::mutex mutex;
    QString ffmpeg = QStringLiteral("ffmpeg");
    QString ffprobe = QStringLiteral("ffprobe");
};

Programs& programs() {
    // A local static is built on first use, and C++ makes that initialisation thread-safe.
    static Programs p;
    return p;
}

QString ffmpeg() { return MediaKit::ffmpegProgram(); }
QString ffprobe() { return MediaKit::ffprobeProgram(); }

QString filePath(const QString& path) { return MediaJob::inputPath(path); }

// A media file read as an input: only local files, only the containers we accept.
QStringList inputArguments(const QString& path) {
    // ffmpeg applies options to the input that follows them, so the whitelists have to stand
    // before -i and be repeated for every input of a merge.
    return {"-protocol_whitelist", "file", "-format_whitelist", MediaJob::acceptedFormats(), "-i", filePath(path)};
}

using RunRecord = MediaJob::Result;

// The editor's two programs over the one runner; `progress` gets the media
// time processed so far (milliseconds).
MediaJob* runFfmpeg(QObject* owner, const QStringList& args, MediaJob::Done done,
                    std::function<void(double ms)> progress, const QStringList& partialFiles) {
    MediaJob::OnProgress onProgress = [progress](const MediaJob::Progress& p) {
        // A negative time means no position is known yet and is skipped. Otherwise microseconds
        // become milliseconds: 2500000 is passed on as 2500.
        if (p.outTimeUs >= 0)
            progress(double(p.outTimeUs) / 1000.0);
    };
    return MediaJob::ffmpeg(owner, MediaKit::ffmpegProgram(), args, std::move(done), std::move(onProgress),
                            partialFiles);
}

MediaJob* runFfprobe(QObject* owner, const QStringList& args, MediaJob::Done done,
                     const QStringList& partialFiles = {}) {
    return MediaJob::run(owner, MediaKit::ffprobeProgram(), args, std::move(done), {}, partialFiles);
}

// A failed asynchronous job: its log and command to the error report (paths
// under the home folder shortened), and the log to the global log.
void reportFailedJob(const RunRecord& r, const QString& command) {
    MErr::report(MTrack::scrubbed(r.log + QLatin1Char('\n') + command));
}

// Returns seconds, with 0 for "unknown": text that is no number, an infinite value and a negative
// one all end there, so callers test for > 0 before dividing by it.
double durationFromOutput(const QByteArray& output) {
    const QString text = QString::fromUtf8(output).trimmed();
    LogMan::shared().info(QStringLiteral("Get media duration ") + text);
    const auto v = TimeHelper::parseDouble(text);
    return v && std::isfinite(*v) && *v > 0 ? *v : 0;
}

// A time of a cut: a typed time code ("00:00:02.500") or plain seconds ("2.000001").
std::optional<double> textSeconds(const QString& text) {
    // The time code is tried first and its exception leads to the plain number: "00:00:02.500"
    // gives 2.5 directly, while "2.000001" has no colons, fails the first parse and is read as a
    // double. Negative numbers give nullopt.
    try {
        return MediaKit::parseTimecode(text).totalSeconds();
    } catch (const tessel::DomainError&) {
        const auto v = TimeHelper::parseDouble(text);
        return v && std::isfinite(*v) && *v >= 0 ? v : std::nullopt;
    }
}

// The partial file an extraction writes before it is complete.
QString partialPath(const QString& wavPath) {
    const QFileInfo info(wavPath);
    // "talk.wav" becomes "talk.partial.wav" in the same folder. The suffix stays last because
    // ffmpeg picks the container from it, and mergeArguments picks the codecs from it too.
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".partial.") + info.suffix());
}

tessel::DomainError error(int code, const QString& message) { return tessel::DomainError(domain, code, message); }

// What a merge joins of the probed media: a cover picture is no video.
MediaKit::Streams streamsOf(const std::optional<QJsonObject>& probe) {
    // Both flags start false and one matching stream sets them, so a failed probe (nullopt) looks
    // the same as a file with nothing to merge.
    MediaKit::Streams streams;
    for (const QJsonValue& v : probe ? (*probe)[QLatin1String("streams")].toArray() : QJsonArray()) {
        const QString type = v[QLatin1String("codec_type")].toString();
        const bool cover = v[QLatin1String("disposition")][QLatin1String("attached_pic")].toInt() == 1;
        streams.video = streams.video || (type == QLatin1String("video") && !cover);
        streams.audio = streams.audio || type == QLatin1String("audio");
    }
    return streams;
}

}  // namespace

// --- MediaKit ------------------------------------------------------------------

double MediaKit::Timecode::totalSeconds() const {
    return double(hours) * 3600 + double(minutes) * 60 + double(seconds) + double(milliseconds) / 1000.0;
}

QString MediaKit::ffmpegProgram() {
    std::lock_guard lock(programs().mutex);
    return programs().ffmpeg;
}

QString MediaKit::ffprobeProgram() {
    std::lock_guard lock(programs().mutex);
    return programs().ffprobe;
}

// Both names change under one lock. runFfmpeg and runFfprobe ask for the name at each start, so a
// change takes effect with the next job.
void MediaKit::setPrograms(const QString& ffmpegProgram, const QString& ffprobeProgram) {
    std::lock_guard lock(programs().mutex);
    programs().ffmpeg = ffmpegProgram;
    programs().ffprobe = ffprobeProgram;
}

QString MediaKit::commandText(const QString& program, const QStringList& args) {
    return MediaJob::commandText(program, args);
}

// Writes 16 kHz mono 16-bit PCM. -y lets ffmpeg replace a partial file left from an earlier run
// instead of asking.
QStringList MediaKit::extractWavArguments(const QString& mediaPath, const QString& wavPath) {
    return QStringList{"-hide_banner"} + inputArguments(mediaPath) +
           QStringList{"-y", "-ar", "16000", "-ac", "1", "-c:a", "pcm_s16le", filePath(wavPath)};
}

// -ss and -to stand before -i, so both are positions in the source: "2" and "5" give three
// seconds. A stream copy can't start in the middle of a group of pictures, which is why the start
// should come from a key frame (see keyframeAtOrBefore and seekText).
QStringList MediaKit::cutArguments(const QString& sourcePath, const QString& t0, const QString& t1,
                                   const QString& outPath) {
    QStringList args = QStringList{"-y", "-ss", t0, "-to", t1} + inputArguments(sourcePath);
    // A CAF source is written to WAV, which can't take its codec by copy.
    if (QFileInfo(sourcePath).suffix().toLower() != QLatin1String("caf"))
        args << "-c"
             << "copy";
    args << filePath(outPath);
    return args;
}

// Opens the source once per interval and joins the pieces with the concat filter. Two intervals
// with video and audio give "[0:V:0][0:a:0][1:V:0][1:a:0]concat=n=2:v=1:a=1[v][a]". The caller
// must pass at least one interval and one stream, as mergeIntervals checks.
QStringList MediaKit::mergeArguments(const QString& sourcePath, const QList<Interval>& intervals, Streams streams,
                                     const QString& outPath) {
    // -xerror: a damaged packet would otherwise end in success and a short file.
    QStringList args{"-hide_banner", "-xerror", "-y"};
    QString pads;
    // The loop index is also ffmpeg's input number in the pad labels, so each round must add
    // exactly one input. Within an interval concat expects the video pad before the audio pad.
    for (qsizetype i = 0; i < intervals.size(); ++i) {
        // Seeking on the input decodes from the key frame before and drops
        // what lies before the cut: each interval starts on its own frame.
        args << "-ss" << intervals[i].from << "-to" << intervals[i].to << inputArguments(sourcePath);
        if (streams.video)
            pads += QStringLiteral("[%1:V:0]").arg(i);
        if (streams.audio)
            pads += QStringLiteral("[%1:a:0]").arg(i);
    }
    // Labels only the outputs that concat will have, in its order of video then audio. The -map
    // options below must name the same labels.
    const QString outs = QString(streams.video ? "[v]" : "") + QString(streams.audio ? "[a]" : "");
    args << "-filter_complex"
         << pads +
                QStringLiteral("concat=n=%1:v=%2:a=%3")
                    .arg(intervals.size())
                    .arg(int(streams.video))
                    .arg(int(streams.audio)) +
                outs;
    if (streams.video)
        args << "-map"
             << "[v]";
    if (streams.audio)
        args << "-map"
             << "[a]";
    // The containers that take H.264 and AAC get them at a quality close to the
    // source; the others get their format's own codecs.
    static const QStringList h264{"mp4", "m4v", "mov", "mkv", "3gp"};
    // The suffix is that of the partial file during a merge, which partialPath keeps equal to the
    // final one.
    if (h264.contains(QFileInfo(outPath).suffix().toLower())) {
        if (streams.video)
            args << MediaJob::h264Encoder() << "-crf"
                 << "18"
                 << "-preset"
                 << "veryfast";
        if (streams.audio)
            args << "-c:a"
                 << "aac"
                 << "-b:a"
                 << "192k";
    }
    args << filePath(outPath);
    return args;
}

QStringList MediaKit::probeArguments(const QString& mediaPath) {
    return inputArguments(mediaPath) +
           QStringList{"-v", "quiet", "-print_format", "json", "-show_format", "-show_streams"};
}

// The output format drops the section wrapper and the key, leaving a bare number such as
// "12.345000" for durationFromOutput.
QStringList MediaKit::durationArguments(const QString& mediaPath) {
    return inputArguments(mediaPath) +
           QStringList{"-v", "error", "-show_entries", "format=duration", "-of", "default=noprint_wrappers=1:nokey=1"};
}

// Asks for the packets between two times in seconds: 88 and 100.001 become "88.000000%100.001000".
// csv=p=0 leaves out the section name, so a line reads like "90.000000,K__", the form
// latestKeyframe takes apart. Reading packets avoids decoding the frames.
QStringList MediaKit::keyframeArguments(const QString& mediaPath, double from, double to) {
    // V, not v: a cover picture of an audio file is no video to snap to.
    return QStringList{"-v",
                       "error",
                       "-select_streams",
                       "V:0",
                       "-read_intervals",
                       QString::number(from, 'f', 6) + QLatin1Char('%') + QString::number(to, 'f', 6),
                       "-show_entries",
                       "packet=pts_time,flags",
                       "-of",
                       "csv=p=0"} +
           inputArguments(mediaPath);
}

// Accepts hours:minutes:seconds with an optional fraction after a comma or a point, so
// "00:01:02,5" and "00:01:02.5" both come to 62.5 s. Anything else throws a DomainError, which
// textSeconds relies on to try plain seconds.
MediaKit::Timecode MediaKit::parseTimecode(const QString& text) {
    const auto fail = [] { return error(errorTimecode, AppText::textSubtitleTimeFormatError()); };
    // Empty pieces are dropped before the count, so "1::2" has two and is refused.
    const QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        throw fail();
    const auto hours = TimeHelper::parseUnsigned(pieces[0]);
    const auto minutes = TimeHelper::parseUnsigned(pieces[1]);
    if (!hours || !minutes)
        throw fail();
    Timecode t{*hours, *minutes, 0, 0};
    const QString& third = pieces[2];
    const QChar separator = third.contains(QLatin1Char(','))   ? QLatin1Char(',')
                            : third.contains(QLatin1Char('.')) ? QLatin1Char('.')
                                                               : QChar();
    if (separator.isNull()) {
        const auto seconds = TimeHelper::parseUnsigned(third);
        if (!seconds)
            throw fail();
        t.seconds = *seconds;
        return t;
    }
    // "3." leaves a single piece here and is refused, as is ".5".
    const QStringList sub = third.split(separator, Qt::SkipEmptyParts);
    if (sub.size() < 2)
        throw fail();
    const auto seconds = TimeHelper::parseUnsigned(sub[0]);
    const QString& fraction = sub[1];
    // QChar::isDigit also accepts digits of other scripts, hence the ASCII test. The check covers
    // the whole fraction although only three digits count: "1239" gives 123 ms, cut and not
    // rounded.
    bool digits = !fraction.isEmpty();
    for (QChar c : fraction)
        digits = digits && c.isDigit() && c.unicode() < 128;
    if (!seconds || !digits)
        throw fail();
    t.seconds = *seconds;
    // The digits after the separator are a decimal fraction: 3.5 is 3 s 500 ms.
    t.milliseconds = fraction.left(3).leftJustified(3, QLatin1Char('0')).toULongLong();
    return t;
}

// A quote may show as %22 in one form of the URL and as a plain character in another, so the text,
// the decoded path and the local file name are each searched.
bool MediaKit::isQuoteFree(const QUrl& url) {
    return !url.toString().contains(QLatin1Char('"')) && !url.path().contains(QLatin1Char('"')) &&
           !url.toLocalFile().contains(QLatin1Char('"'));
}

QString MediaKit::seekText(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0)
        return QStringLiteral("0");
    // One microsecond above: a key frame printed as 2.000000 may stand a hair
    // above it, and a seek below it would land on the key frame before.
    const qint64 us = std::llround(seconds * 1e6) + 1;
    // Put together from whole microseconds, with the remainder padded to six digits: 2.04 s gives
    // 2040001 and so "2.040001". Without the padding it would read "2.40001".
    return QString::number(us / 1000000) + QLatin1Char('.') +
           QString::number(us % 1000000).rightJustified(6, QLatin1Char('0'));
}

// Returns the greatest key frame time not after `second`, or nullopt when no line fits. It
// compares times instead of taking the last line, since packets come in decoding order and their
// display times need not rise.
std::optional<double> MediaKit::latestKeyframe(const QByteArray& packetLines, double second) {
    std::optional<double> best;
    for (const QByteArray& raw : packetLines.split('\n')) {
        const QList<QByteArray> fields = raw.trimmed().split(',');
        if (fields.size() < 2 || !fields[1].startsWith('K'))
            continue;
        const auto t = TimeHelper::parseDouble(QString::fromLatin1(fields[0]));
        // Half a millisecond of slack for the six printed decimals.
        if (t && std::isfinite(*t) && *t <= second + 0.0005 && (!best || *t > *best))
            best = *t;
    }
    return best;
}

// Hands on seconds, and 0 both when the probe fails and when it prints no usable duration.
void MediaKit::probeDuration(QObject* owner, const QString& path, std::function<void(double)> done) {
    const QStringList args = durationArguments(path);
    LogMan::shared().trace(QStringLiteral("ffprobe ") + commandText(ffprobe(), args));
    runFfprobe(owner, args, [done](const RunRecord& r) { done(r.succeeded() ? durationFromOutput(r.output) : 0); });
}

// nullopt stands for a failed run as well as for output that is no JSON object.
void MediaKit::probeMedia(QObject* owner, const QString& path, std::function<void(std::optional<QJsonObject>)> done) {
    const QStringList args = probeArguments(path);
    LogMan::shared().trace(QStringLiteral("ffprobe ") + commandText(ffprobe(), args));
    runFfprobe(owner, args, [done](const RunRecord& r) {
        if (!r.succeeded())
            return done(std::nullopt);
        const QJsonDocument doc = QJsonDocument::fromJson(r.output.trimmed());
        done(doc.isObject() ? std::optional<QJsonObject>(doc.object()) : std::nullopt);
    });
}

namespace {

// Reads the packets of a window before `second`, widening it until a key frame
// turns up (a seek may land past the window's start) or the window reaches 0.
void findKeyframe(QPointer<QObject> owner, QString path, double second, double window,
                  std::function<void(std::optional<double>)> done) {
    // For second 100 and a first window of 12 the reads start at 88, then 52, then 0, as the
    // window grows to 48 and 192. The end lies a millisecond late so that a key frame at `second`
    // itself is inside.
    const double from = std::max(0.0, second - window);
    const QStringList args = MediaKit::keyframeArguments(path, from, second + 0.001);
    LogMan::shared().trace(QStringLiteral("ffprobe ") + MediaKit::commandText(ffprobe(), args));
    runFfprobe(owner, args, [owner, path, second, window, from, done](const RunRecord& r) {
        // The order of these checks matters. Empty output proves that there is no video only once
        // the window starts at 0; before that it may just mean a gap, and the search goes on.
        if (!r.succeeded())
            return done(std::nullopt);
        if (r.output.trimmed().isEmpty() && from <= 0)
            return done(std::nullopt);  // no video stream: every audio packet starts cleanly
        if (const auto kf = MediaKit::latestKeyframe(r.output, second))
            return done(kf);
        // Packets were read from the start but none was a usable key frame, or the owner is gone:
        // the answer is the start of the file, and no further job is started.
        if (from <= 0 || !owner)
            return done(0.0);
        findKeyframe(owner, path, second, window * 4, done);
    });
}

}  // namespace

void MediaKit::keyframeAtOrBefore(QObject* owner, const QString& path, double second,
                                  std::function<void(std::optional<double>)> done) {
    // The search starts 12 seconds back. `done` gets nullopt for a failed probe or a file without
    // video, which differs from 0, the start of the file.
    findKeyframe(owner, path, std::max(0.0, second), 12, std::move(done));
}

// Checks access, probes the duration, then extracts. The probe comes first because the percentage
// below needs the total length.
void MediaKit::extractQuickCutWav(QuickCutViewModel* model, const QString& wavPath, Completion done) {
    const std::optional<QUrl> media = model->mediaURL();
    if (!media || !MSandbox::shared().startAccessing(*media)) {
        done(std::make_exception_ptr(error(errorCantAccess, AppText::textCantAccessMediaFile())));
        return;
    }
    const QString mediaPath = media->toLocalFile();
    QPointer<QuickCutViewModel> vm(model);
    QPointer<QObject> owner(model->openingJobs());
    probeDuration(owner, mediaPath, [vm, owner, mediaPath, wavPath, done](double seconds) {
        // 0 when the guarded probe refused the media: the extraction then refuses it too.
        vm->setMediaDuration(seconds);
        const QString partial = partialPath(wavPath);
        const QStringList args = extractWavArguments(mediaPath, partial);
        const QString command = commandText(ffmpeg(), args);
        LogMan::shared().trace(command);
        runFfmpeg(
            owner, args,
            [done, command, partial, wavPath](const RunRecord& r) {
                if (r.succeeded()) {
                    // QFile::rename doesn't overwrite, so an older WAV has to go first. If the
                    // rename fails, control falls through to the same failure path as a failed
                    // run.
                    QFile::remove(wavPath);
                    if (QFile::rename(partial, wavPath)) {
                        done(nullptr);
                        return;
                    }
                }
                QFile::remove(partial);
                // A program that never started has no log of its own to report; `done` still gets
                // the error below.
                if (r.started) {
                    LogMan::shared().error(r.log);
                    reportFailedJob(r, command);
                }
                const QString log = r.code ? r.log : QString();
                done(std::make_exception_ptr(error(errorExtractWav, AppText::textExtractMediaToWavFail() +
                                                                        QLatin1Char(' ') + command +
                                                                        QStringLiteral(" failStack: ") + log)));
            },
            [vm](double ms) {
                vm->setMediaDurationWavProcessed(ms);
                // The share is a fraction of 1: 30000 ms of a 120 s file gives 0.25. With an
                // unknown duration of 0 no share is set, which avoids the division.
                if (vm->mediaDuration() > 0)
                    vm->setWavExtractPercent(ms / 1000.0 / vm->mediaDuration());
            },
            {partial});
    });
}

// Only a missing or inaccessible file is an error here. A failed probe still completes with
// nullptr and leaves the model's duration at 0.
void MediaKit::loadMediaDuration(QuickCutViewModel* model, Completion done) {
    const std::optional<QUrl> media = model->mediaURL();
    if (!media) {
        done(std::make_exception_ptr(error(errorCantAccess, AppText::textCantAccessMediaFile())));
        return;
    }
    if (!MSandbox::shared().startAccessing(*media)) {
        done(std::make_exception_ptr(
            tessel::TextError(AppText::textCantAccessSelectedVideo() + QLatin1Char(' ') + media->toString())));
        return;
    }
    const QString path = media->toLocalFile();
    QPointer<QuickCutViewModel> vm(model);
    probeDuration(model->openingJobs(), path, [vm, done](double seconds) {
        vm->setMediaDuration(seconds);
        done(nullptr);
    });
}

// Copies the interval into outPath and reports only success or failure; the details go to the log.
// `duration` is in seconds and serves the progress text alone. Stream copy can keep frames past
// the end, so a supported output is then trimmed to t1 minus t0, for example 2.5 s for "1" to
// "3.5".
void MediaKit::cutVideo(const QString& sourcePath, const QString& t0, const QString& t1, double duration,
                        const QString& outPath, QuickCutViewModel* model, std::function<void(bool ok)> done) {
    // Both times must parse, and the end must lie strictly after the start; equal times are
    // refused as well.
    const auto a = textSeconds(t0), b = textSeconds(t1);
    if (!a || !b || *b <= *a) {
        // ffmpeg would refuse it too, after starting.
        LogMan::shared().error(QStringLiteral("Cut refused, its end %1 is not after its start %2").arg(t1, t0));
        // Posted to the event loop, so `done` doesn't run before cutVideo has returned. Qt drops
        // the call if the context object is destroyed first.
        QTimer::singleShot(0, model->actionJobs(), [done] { done(false); });
        return;
    }
    const QStringList args = cutArguments(sourcePath, t0, t1, outPath);
    const QString command = commandText(ffmpeg(), args);
    LogMan::shared().trace(command);
    // In milliseconds, to match what the progress callback receives.
    const double divisor = duration * 1000;
    QPointer<QuickCutViewModel> vm(model);
    runFfmpeg(
        model->actionJobs(), args,
        [done, command, outPath, length = *b - *a](const RunRecord& r) {
            if (!r.succeeded()) {
                if (r.started)
                    LogMan::shared().error(r.log);
                if (r.started || r.code)
                    reportFailedJob(r, command);
                // The cut has no partial name, so a failed run's unfinished output has to be
                // deleted here.
                QFile::remove(outPath);
            } else if (Mp4EditList::supports(outPath) && !Mp4EditList::trimTo(outPath, length)) {
                // Still the interval from its start, with the frames after its end that stream copy kept.
                LogMan::shared().info(QStringLiteral("The segment's end could not be set: ") + outPath);
            }
            // Rests on ffmpeg's result alone: a segment whose end couldn't be set still counts as
            // done.
            done(r.succeeded());
        },
        [vm, divisor](double ms) {
            // Capped at 1 because the reported time can run past the wanted length when extra
            // frames are copied.
            if (divisor > 0)
                vm->setActionStateDescCurrentPercent(tessel::percentString(std::min(1.0, ms / divisor), 1, 1));
        },
        {outPath});
}

// Joins the intervals into one file by re-encoding. The result is written under a partial name and
// its duration measured before it replaces outputPath, so a merge that fails to encode or comes
// out short leaves an existing output as it was.
void MediaKit::mergeIntervals(QuickCutViewModel* model, const QString& sourcePath, const QList<Interval>& intervals,
                              const QString& outputPath, Completion done) {
    // The sum of the interval lengths: 1 to 3 and 5 to 9.5 make 6.5 s. It serves both the progress
    // text and the check of the finished file.
    double expectedSeconds = 0;
    for (const Interval& i : intervals)
        expectedSeconds += textSeconds(i.to).value_or(0) - textSeconds(i.from).value_or(0);
    const QString partial = partialPath(outputPath);
    // Cleans up, logs and returns the exception; it doesn't call `done`, so every caller passes
    // the result on and returns.
    const auto fail = [partial](const QString& log) {
        QFile::remove(partial);
        LogMan::shared().error(QStringLiteral("Merge failed: ") + log.trimmed());
        return std::make_exception_ptr(error(errorMerge, AppText::get(QStringLiteral("textMergeOfChunksFailed"))));
    };
    QPointer<QuickCutViewModel> vm(model);
    QPointer<QObject> owner(model->actionJobs());
    // Captures by value, since the probe's answer arrives after the references passed to this
    // function may have ended.
    probeMedia(owner, sourcePath, [=](std::optional<QJsonObject> probe) {
        const Streams streams = streamsOf(probe);
        // A failed probe ends here too, because streamsOf then reports neither video nor audio.
        if (intervals.isEmpty() || (!streams.video && !streams.audio))
            return done(fail(QStringLiteral("no interval or no stream to merge in ") + sourcePath));
        const QStringList args = mergeArguments(sourcePath, intervals, streams, partial);
        const QString command = commandText(ffmpeg(), args);
        LogMan::shared().trace(command);
        runFfmpeg(
            owner, args,
            [owner, done, fail, command, partial, outputPath, expectedSeconds](const RunRecord& r) {
                if (!r.succeeded())
                    return done(fail(command + QLatin1Char('\n') + r.log));
                // Until renamed the output is partial, also while it is probed.
                runFfprobe(owner, durationArguments(partial),
                           [done, fail, partial, outputPath, expectedSeconds, log = r.log](const RunRecord& p) {
                               const double merged = p.succeeded() ? durationFromOutput(p.output) : 0;
                               // Half a second of tolerance, since frames and audio packets don't
                               // end exactly at the cuts: of 6.5 s expected, 6.1 passes and 5.9
                               // fails. Only a short file is refused, a longer one is accepted.
                               if (merged <= 0 || merged < expectedSeconds - 0.5)
                                   return done(fail(log + QStringLiteral("\nmerged duration %1 s, expected %2 s")
                                                              .arg(merged)
                                                              .arg(expectedSeconds)));
                               // The old output is removed only now, after the new file has passed
                               // its check, because QFile::rename won't replace an existing file.
                               QFile::remove(outputPath);
                               if (!QFile::rename(partial, outputPath))
                                   return done(fail(QStringLiteral("can't rename ") + partial));
                               LogMan::shared().info(QStringLiteral("mergeIntervals ") + log.trimmed().right(2000));
                               done(nullptr);
                           },
                           {partial});
            },
            [vm, expectedSeconds](double ms) {
                // Needs a living model and a known length; the milliseconds are turned into
                // seconds to match expectedSeconds.
                if (vm && expectedSeconds > 0)
                    vm->setActionStateDescCurrentPercent(
                        tessel::percentString(std::min(1.0, ms / 1000 / expectedSeconds), 1, 1));
            },
            {partial});
    });
}

}  // namespace corvane
