#include "quickcut/MediaKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "TesselKit/foundation/ChildProcesses.h"
#include "TesselKit/foundation/FileURL.h"
#include "TesselKit/foundation/KitHelpers.h"
#include "TesselKit/foundation/NumberTexts.h"
#include "TesselKit/foundation/TextError.h"
#include "app/MTrack.h"
#include "quickcut/QuickCutViewModel.h"
#include "store/LogMan.h"
#include "store/MSandbox.h"
#include "texts/AppText.h"
#include "time/TimeHelper.h"

namespace corvane {

namespace {

const QString domain = QStringLiteral("MediaKit");

struct Programs {
    std::mutex mutex;
    QString ffmpeg = QStringLiteral("ffmpeg");
    QString ffprobe = QStringLiteral("ffprobe");
};

Programs& programs() {
    static Programs p;
    return p;
}

QString ffmpeg() {
    std::lock_guard lock(programs().mutex);
    return programs().ffmpeg;
}

QString ffprobe() {
    std::lock_guard lock(programs().mutex);
    return programs().ffprobe;
}

// "file:" and an absolute path: never an option, never a protocol.
QString filePath(const QString& path) { return QStringLiteral("file:") + QFileInfo(path).absoluteFilePath(); }

// What one run of a tool left behind.
struct RunRecord {
    bool started = false;
    std::optional<int> code;   // none when it did not start or crashed
    QByteArray output;         // standard output
    QString log;               // standard error
    bool succeeded() const { return code && *code == 0; }
};

RunRecord runSync(const QString& program, const QStringList& args) {
    QProcess proc;
    tessel::dieWithParent(proc);
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.start(program, args);
    RunRecord r;
    if (!proc.waitForStarted(10000))
        return r;
    r.started = true;
    if (!proc.waitForFinished(-1)) {
        proc.kill();
        proc.waitForFinished(2000);
    }
    r.output = proc.readAllStandardOutput();
    r.log = QString::fromUtf8(proc.readAllStandardError());
    if (proc.exitStatus() == QProcess::NormalExit)
        r.code = proc.exitCode();
    return r;
}

// One ffmpeg child process with "-progress pipe:1": the media time processed so
// far (milliseconds) goes to `progress`, the end to `done`, both on the main thread.
void runAsync(const QStringList& args, std::function<void(double ms)> progress, std::function<void(const RunRecord&)> done) {
    auto* proc = tessel::ChildProcesses::shared().create();
    auto out = std::make_shared<QByteArray>();
    auto err = std::make_shared<QByteArray>();
    auto finished = std::make_shared<bool>(false);
    auto finish = [proc, err, finished, done](RunRecord r) {
        if (*finished)
            return;
        *finished = true;
        *err += proc->readAllStandardError();
        r.log = QString::fromUtf8(*err);
        proc->deleteLater();
        done(r);
    };
    QObject::connect(proc, &QProcess::readyReadStandardOutput, proc, [proc, out, progress] {
        *out += proc->readAllStandardOutput();
        qsizetype nl;
        while ((nl = out->indexOf('\n')) >= 0) {
            const QByteArray line = out->left(nl).trimmed();
            out->remove(0, nl + 1);
            if (!line.startsWith("out_time_us=") || !progress)
                continue;
            bool ok = false;
            const qint64 us = line.mid(12).trimmed().toLongLong(&ok);
            if (ok)
                progress(double(us) / 1000.0);
        }
    });
    QObject::connect(proc, &QProcess::readyReadStandardError, proc, [proc, err] { *err += proc->readAllStandardError(); });
    QObject::connect(proc, &QProcess::errorOccurred, proc, [finish](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            finish(RunRecord{});
    });
    QObject::connect(proc, &QProcess::finished, proc, [finish](int code, QProcess::ExitStatus status) {
        RunRecord r;
        r.started = true;
        if (status == QProcess::NormalExit)
            r.code = code;
        finish(r);
    });
    proc->setStandardInputFile(QProcess::nullDevice());
    QStringList full{QStringLiteral("-nostdin"), QStringLiteral("-progress"), QStringLiteral("pipe:1"),
                     QStringLiteral("-nostats")};
    full += args;
    proc->start(ffmpeg(), full);
}

// A failed asynchronous job: its log and command to the error report (paths
// under the home folder shortened), and the log to the global log.
void reportFailedJob(const RunRecord& r, const QString& command) {
    MErr::report(MTrack::scrubbed(r.log + QLatin1Char('\n') + command));
}


double probedOrAssetDuration(const QString& path) {
    double d = MediaKit::probeDuration(path);
    if (d == 0) {
        const double asset = tessel::assetDurationSeconds(path);
        d = std::isfinite(asset) ? asset : 0;
    }
    return d;
}

// The partial file an extraction writes before it is complete.
QString partialPath(const QString& wavPath) {
    const QFileInfo info(wavPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".partial.") + info.suffix());
}

tessel::DomainError error(int code, const QString& message) { return tessel::DomainError(domain, code, message); }

}  // namespace

double MediaKit::Timecode::totalSeconds() const {
    return double(hours) * 3600 + double(minutes) * 60 + double(seconds) + double(milliseconds) / 1000.0;
}

void MediaKit::setPrograms(const QString& ffmpegProgram, const QString& ffprobeProgram) {
    std::lock_guard lock(programs().mutex);
    programs().ffmpeg = ffmpegProgram;
    programs().ffprobe = ffprobeProgram;
}

QString MediaKit::commandText(const QString& program, const QStringList& args) {
    QStringList parts{QFileInfo(program).fileName()};
    for (const QString& a : args)
        parts << (a.contains(QLatin1Char(' ')) || a.isEmpty() ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    return parts.join(QLatin1Char(' '));
}

QStringList MediaKit::extractWavArguments(const QString& mediaPath, const QString& wavPath) {
    return {"-hide_banner", "-i", filePath(mediaPath), "-y", "-ar", "16000", "-ac", "1", "-c:a", "pcm_s16le",
            filePath(wavPath)};
}

QStringList MediaKit::cutArguments(const QString& sourcePath, const QString& t0, const QString& t1,
                                   const QString& outPath) {
    QStringList args{"-y", "-ss", t0, "-to", t1, "-i", filePath(sourcePath)};
    // A CAF source is written to WAV, which can't take its codec by copy.
    if (QFileInfo(sourcePath).suffix().toLower() != QLatin1String("caf"))
        args << "-c" << "copy";
    args << filePath(outPath);
    return args;
}

QStringList MediaKit::mergeArguments(const QString& listPath, const QString& outPath) {
    // -xerror: an unreadable entry otherwise ends with success and a short file.
    return {"-hide_banner", "-xerror", "-y", "-f", "concat", "-safe", "0", "-i", filePath(listPath),
            "-c", "copy", filePath(outPath)};
}

QStringList MediaKit::probeArguments(const QString& mediaPath) {
    return {"-i", filePath(mediaPath), "-v", "quiet", "-print_format", "json", "-show_format", "-show_streams"};
}

QStringList MediaKit::durationArguments(const QString& mediaPath) {
    return {"-i", filePath(mediaPath), "-v", "error", "-show_entries", "format=duration", "-of",
            "default=noprint_wrappers=1:nokey=1"};
}

MediaKit::Timecode MediaKit::parseTimecode(const QString& text) {
    const auto fail = [] { return error(errorTimecode, AppText::textSubtitleTimeFormatError()); };
    const QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        throw fail();
    const auto hours = TimeHelper::parseUnsigned(pieces[0]);
    const auto minutes = TimeHelper::parseUnsigned(pieces[1]);
    if (!hours || !minutes)
        throw fail();
    Timecode t{*hours, *minutes, 0, 0};
    const QString& third = pieces[2];
    const QChar separator = third.contains(QLatin1Char(',')) ? QLatin1Char(',')
                            : third.contains(QLatin1Char('.')) ? QLatin1Char('.') : QChar();
    if (separator.isNull()) {
        const auto seconds = TimeHelper::parseUnsigned(third);
        if (!seconds)
            throw fail();
        t.seconds = *seconds;
        return t;
    }
    const QStringList sub = third.split(separator, Qt::SkipEmptyParts);
    if (sub.size() < 2)
        throw fail();
    const auto seconds = TimeHelper::parseUnsigned(sub[0]);
    const QString& fraction = sub[1];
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

bool MediaKit::isQuoteFree(const QUrl& url) {
    return !url.toString().contains(QLatin1Char('"')) && !url.path().contains(QLatin1Char('"')) &&
           !url.toLocalFile().contains(QLatin1Char('"'));
}

double MediaKit::probeDuration(const QString& path) {
    const QStringList args = durationArguments(path);
    LogMan::shared().trace(QStringLiteral("ffprobe ") + commandText(ffprobe(), args));
    const RunRecord r = runSync(ffprobe(), args);
    if (!r.succeeded())
        return 0;
    const QString text = QString::fromUtf8(r.output).trimmed();
    LogMan::shared().info(QStringLiteral("Get media duration ") + text);
    const auto v = TimeHelper::parseDouble(text);
    return v && std::isfinite(*v) && *v > 0 ? *v : 0;
}

std::optional<QJsonObject> MediaKit::probeMedia(const QString& path) {
    const QStringList args = probeArguments(path);
    LogMan::shared().trace(QStringLiteral("ffprobe ") + commandText(ffprobe(), args));
    const RunRecord r = runSync(ffprobe(), args);
    if (!r.succeeded())
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(r.output.trimmed());
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

void MediaKit::mergeFiles(const QString& listPath, const QString& outputPath, double expectedSeconds) {
    const QStringList args = mergeArguments(listPath, outputPath);
    LogMan::shared().trace(commandText(ffmpeg(), args));
    const RunRecord r = runSync(ffmpeg(), QStringList{QStringLiteral("-nostdin")} + args);
    const QString output = (QString::fromUtf8(r.output) + r.log).trimmed();
    if (!r.succeeded())
        throw error(errorMerge, AppText::textCreateTmpMergeFileFail() + QLatin1Char(' ') + output);
    // The parts are deleted after a merge: make sure the merged file holds them.
    const double merged = QFileInfo::exists(outputPath) ? probeDuration(outputPath) : 0;
    if (merged <= 0 || (expectedSeconds > 0 && merged < expectedSeconds * 0.9 - 0.5))
        throw error(errorMerge, AppText::textCreateTmpMergeFileFail() + QLatin1Char(' ') + outputPath);
    LogMan::shared().info(QStringLiteral("mergeFiles ") + output);
}

void MediaKit::extractQuickCutWav(QuickCutViewModel* model, const QString& wavPath, Completion done) {
    const std::optional<QUrl> media = model->mediaURL();
    if (!media || !MSandbox::shared().startAccessing(*media)) {
        done(std::make_exception_ptr(error(errorCantAccess, AppText::textCantAccessMediaFile())));
        return;
    }
    const QString mediaPath = media->toLocalFile();
    model->setMediaDuration(probedOrAssetDuration(mediaPath));
    const QString partial = partialPath(wavPath);
    const QStringList args = extractWavArguments(mediaPath, partial);
    const QString command = commandText(ffmpeg(), args);
    LogMan::shared().trace(command);
    QPointer<QuickCutViewModel> vm(model);
    runAsync(
        args,
        [vm](double ms) {
            if (!vm)
                return;
            vm->setMediaDurationWavProcessed(ms);
            if (vm->mediaDuration() > 0)
                vm->setWavExtractPercent(ms / 1000.0 / vm->mediaDuration());
        },
        [done, command, partial, wavPath](const RunRecord& r) {
            if (r.succeeded()) {
                QFile::remove(wavPath);
                if (QFile::rename(partial, wavPath)) {
                    done(nullptr);
                    return;
                }
            }
            QFile::remove(partial);
            if (r.started) {
                LogMan::shared().error(r.log);
                reportFailedJob(r, command);
            }
            const QString log = r.code ? r.log : QString();
            done(std::make_exception_ptr(error(errorExtractWav, AppText::textExtractMediaToWavFail() + QLatin1Char(' ') +
                                                                    command + QStringLiteral(" failStack: ") + log)));
        });
}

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
    model->setMediaDuration(probedOrAssetDuration(media->toLocalFile()));
    done(nullptr);
}

void MediaKit::cutVideo(const QString& sourcePath, const QString& t0, const QString& t1, double duration,
                        const QString& outPath, QuickCutViewModel* model, std::function<void(bool ok)> done) {
    bool ordered = false;
    try {
        ordered = parseTimecode(t1).totalSeconds() > parseTimecode(t0).totalSeconds();
    } catch (const tessel::DomainError&) {
    }
    if (!ordered) {
        // ffmpeg would refuse it too, after starting.
        LogMan::shared().error(QStringLiteral("Cut refused, its end %1 is not after its start %2").arg(t1, t0));
        QTimer::singleShot(0, [done] { done(false); });
        return;
    }
    const QStringList args = cutArguments(sourcePath, t0, t1, outPath);
    const QString command = commandText(ffmpeg(), args);
    LogMan::shared().trace(command);
    const double divisor = duration * 1000;
    QPointer<QuickCutViewModel> vm(model);
    runAsync(
        args,
        [vm, divisor](double ms) {
            if (vm && divisor > 0)
                vm->setActionStateDescCurrentPercent(tessel::percentString(ms / divisor, 1, 1));
        },
        [done, command](const RunRecord& r) {
            if (!r.succeeded()) {
                if (r.started)
                    LogMan::shared().error(r.log);
                if (r.started || r.code)
                    reportFailedJob(r, command);
            }
            done(r.succeeded());
        });
}

}  // namespace corvane
