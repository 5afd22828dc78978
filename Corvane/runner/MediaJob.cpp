#include "runner/MediaJob.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "TesselKit/foundation/ChildProcesses.h"
#include "store/LogMan.h"

namespace corvane {

namespace {

// A value of a progress line ("key=value"); -1 when it is no count ("N/A").
qint64 progressValue(const QByteArray& line, qsizetype keyLength) {
    bool ok = false;
    const qint64 v = line.mid(keyLength).trimmed().toLongLong(&ok);
    return ok && v >= 0 ? v : -1;
}

}  // namespace

QStringList MediaJob::progressStart() {
    return {QStringLiteral("-nostdin"), QStringLiteral("-progress"), QStringLiteral("pipe:1"),
            QStringLiteral("-nostats")};
}

QString MediaJob::inputPath(const QString& path) {
    return QStringLiteral("file:") + QFileInfo(path).absoluteFilePath();
}

QString MediaJob::acceptedFormats() {
    return QStringLiteral(
        "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,asf,flv,mpeg,mpegts,mpegvideo,m4v,h264,hevc,ogg,dv,mxf,"
        "mp3,aac,wav,w64,flac,caf,aiff");
}

QStringList MediaJob::h264Encoder() {
    QStringList args{QStringLiteral("-c:v"), QStringLiteral("libx264")};
    // With its AVX-512 routines the encoder's output depends on how the
    // process's memory happens to lie: the same frames, combined from folders
    // whose names differ in length or on a busy machine, gave other videos.
    // With its AVX2 routines (every CPU with AVX-512 has them) it never did.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2"))
        args << QStringLiteral("-x264-params") << QStringLiteral("asm=avx2");
    return args;
}

QString MediaJob::commandText(const QString& program, const QStringList& args) {
    QStringList parts{QFileInfo(program).fileName()};
    for (const QString& a : args)
        parts << (a.contains(QLatin1Char(' ')) || a.isEmpty() ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    return parts.join(QLatin1Char(' '));
}

QString MediaJob::findProgram(const QString& name) {
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? name : found;
}

MediaJob::MediaJob(QObject* owner, Done done, OnProgress progress, const QStringList& partialFiles)
    : QObject(owner), done_(std::move(done)), progress_(std::move(progress)), partialFiles_(partialFiles) {}

MediaJob* MediaJob::run(QObject* owner, const QString& program, const QStringList& args, Done done, OnProgress progress,
                        const QStringList& partialFiles) {
    auto* job = new MediaJob(owner, std::move(done), std::move(progress), partialFiles);
    job->start(program, args);
    return job;
}

MediaJob* MediaJob::ffmpeg(QObject* owner, const QString& program, const QStringList& args, Done done,
                           OnProgress progress, const QStringList& partialFiles) {
    return run(owner, program, progressStart() + args, std::move(done), std::move(progress), partialFiles);
}

MediaJob::Result MediaJob::runAndWait(const QString& program, const QStringList& args, int timeoutMs) {
    QProcess proc;
    tessel::dieWithParent(proc);
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.start(program, args);
    Result r;
    if (!proc.waitForStarted(10000))
        return r;
    r.started = true;
    if (!proc.waitForFinished(timeoutMs)) {
        proc.kill();
        proc.waitForFinished(5000);
    } else if (proc.exitStatus() == QProcess::NormalExit) {
        r.code = proc.exitCode();
    }
    r.output = proc.readAllStandardOutput();
    r.log = QString::fromUtf8(proc.readAllStandardError());
    return r;
}

qint64 MediaJob::processId() const { return proc_ && !finished_ ? proc_->processId() : 0; }

QList<MediaJob*> MediaJob::jobsOf(QObject* owner) {
    return owner ? owner->findChildren<MediaJob*>(Qt::FindDirectChildrenOnly) : QList<MediaJob*>{};
}

void MediaJob::start(const QString& program, const QStringList& args) {
    // Registered with the kit's owner of children, so the ordinary quit ends it;
    // the job holds it from here on.
    proc_ = tessel::ChildProcesses::shared().create();
    proc_->setParent(this);
    proc_->setStandardInputFile(QProcess::nullDevice());
    connect(proc_, &QProcess::readyReadStandardOutput, this, &MediaJob::readOutput);
    connect(proc_, &QProcess::readyReadStandardError, this, [this] { err_ += proc_->readAllStandardError(); });
    connect(proc_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            finish(Result{});
    });
    connect(proc_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        Result r;
        r.started = true;
        if (status == QProcess::NormalExit)
            r.code = code;
        finish(r);
    });
    proc_->start(program, args);
}

void MediaJob::readOutput() {
    out_ += proc_->readAllStandardOutput();
    if (!progress_)
        return;
    // Progress lines are consumed; what ffprobe prints is kept whole.
    qsizetype nl;
    while ((nl = out_.indexOf('\n')) >= 0) {
        const QByteArray line = out_.left(nl).trimmed();
        out_.remove(0, nl + 1);
        readProgressLine(line);
        if (!progress_)
            return;  // the callback cancelled the job
    }
}

void MediaJob::readProgressLine(const QByteArray& line) {
    if (line.startsWith("frame="))
        block_.frame = progressValue(line, 6);
    else if (line.startsWith("out_time_us="))
        block_.outTimeUs = progressValue(line, 12);
    else if (line.startsWith("progress=")) {
        // A block ends with "progress=continue" (or "=end").
        const Progress block = block_;
        block_ = Progress{};
        if (block.frame >= 0 || block.outTimeUs >= 0)
            progress_(block);
    }
}

void MediaJob::finish(Result r) {
    if (finished_)
        return;
    finished_ = true;
    readOutput();
    err_ += proc_->readAllStandardError();
    r.output = out_;
    r.log = QString::fromUtf8(err_);
    // The job goes before its callback runs, so an owner that starts the next
    // step or is cancelled from there never sees it among its jobs.
    Done done = std::move(done_);
    progress_ = nullptr;
    deleteLater();
    setParent(nullptr);
    if (done)
        done(r);
}

void MediaJob::cancel() {
    if (finished_)
        return;
    finished_ = true;
    done_ = nullptr;
    progress_ = nullptr;
    if (proc_) {
        proc_->disconnect(this);
        if (proc_->state() != QProcess::NotRunning) {
            proc_->kill();
            proc_->waitForFinished(5000);
        }
    }
    for (const QString& f : partialFiles_)
        QFile::remove(f);
    LogMan::shared().info(QStringLiteral("Media job cancelled"));
}

MediaJob::~MediaJob() { cancel(); }

}  // namespace corvane
