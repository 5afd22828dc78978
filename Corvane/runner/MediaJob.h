#pragma once
// One ffmpeg or ffprobe child process: the one runner behind the projects' jobs
// (CorvaneKit) and the quick-cut editor's (MediaKit). The child gets no standard
// input, dies with the program (tessel::dieWithParent) and is ended by the
// ordinary quit (tessel::ChildProcesses); its standard error is kept as the
// log, its standard output as the answer or, with "-progress pipe:1", read as
// progress blocks. The programs take argument lists, so no file name can change
// what they do; inputs go as "file:" paths (inputPath).
//
// A job with an owner is its child object: it calls back on the owner's thread
// only while the owner lives and ends with it (child killed, partial files
// removed). A job without an owner lives until its child ends.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QProcess;

namespace corvane {

class MediaJob : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool started = false;
        std::optional<int> code;  // none when it did not start or crashed
        QByteArray output;        // standard output (ffprobe's answer)
        QString log;              // standard error
        bool succeeded() const { return code && *code == 0; }
    };
    // One block of "-progress pipe:1"; a value ffmpeg printed as N/A stays -1.
    struct Progress {
        qint64 frame = -1;
        qint64 outTimeUs = -1;
    };
    using Done = std::function<void(const Result&)>;
    using OnProgress = std::function<void(const Progress&)>;

    // What the quick-cut jobs put before their own ffmpeg arguments.
    static QStringList progressStart();

    // `program` with `args` as given; `progress` gets each progress block of
    // standard output (which is then not kept). `partialFiles` are removed when
    // the job is cancelled or its owner goes.
    static MediaJob* run(QObject* owner, const QString& program, const QStringList& args, Done done,
                         OnProgress progress = {}, const QStringList& partialFiles = {});
    // ffmpeg with progressStart() before `args`.
    static MediaJob* ffmpeg(QObject* owner, const QString& program, const QStringList& args, Done done,
                            OnProgress progress = {}, const QStringList& partialFiles = {});

    // The same child set-up, run to its end on the calling thread (any thread):
    // not started within 10 s or not ended within `timeoutMs`, it is killed and
    // the result has no code.
    [[nodiscard]] static Result runAndWait(const QString& program, const QStringList& args, int timeoutMs);

    // Ends the child and removes the partial files; `done` is not called.
    void cancel();
    ~MediaJob() override;

    // The child's process id; 0 before it started and after it ended.
    qint64 processId() const;
    // The jobs an owner runs now.
    static QList<MediaJob*> jobsOf(QObject* owner);

    // "file:" and the absolute path: never an option, never a protocol.
    static QString inputPath(const QString& path);
    // The demuxers an input may be read with ("-format_whitelist"): the video
    // and audio containers the program accepts. "-protocol_whitelist file"
    // alone lets a playlist (HLS, concat) saved under a video's name open
    // other files of the machine.
    static QString acceptedFormats();
    // The H.264 encoder with its options for this machine ("-c:v libx264"...):
    // its output depends on the input and the settings only.
    static QStringList h264Encoder();
    // The command as a log line (arguments with a space quoted).
    static QString commandText(const QString& program, const QStringList& args);
    // The program's path on PATH, else the bare name.
    static QString findProgram(const QString& name);

private:
    MediaJob(QObject* owner, Done done, OnProgress progress, const QStringList& partialFiles);
    void start(const QString& program, const QStringList& args);
    void readOutput();
    void readProgressLine(const QByteArray& line);
    void finish(Result r);

    QProcess* proc_ = nullptr;
    Done done_;
    OnProgress progress_;
    Progress block_;
    QStringList partialFiles_;
    QByteArray out_;
    QByteArray err_;
    bool finished_ = false;
};

}  // namespace corvane
