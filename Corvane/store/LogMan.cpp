/*
 * Turns each log call into one finished line on the calling thread and leaves the output to a
 * background thread. LogMan stamps, tags and escapes the message and posts it to LogWriter, whose
 * thread passes the lines in order to an spdlog logger with a console sink and a RotatingFileSink.
 * Callers and the writer thread meet only at the mutex-guarded queue. A flush travels through the
 * same queue, so it returns after the lines posted before it were handled.
 */
#include "store/LogMan.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <QUuid>
#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/TesselApp.h"

namespace corvane {

namespace {

// Before the application object exists, even the main thread gets a number instead of "<Main>".
// The number is the thread id's hash cut to 32 bits, in upper-case hex padded to two digits: 10
// gives "<0A>".
QString threadTag() {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        return QStringLiteral("<Main>");
    const auto hash = static_cast<quint32>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    return QStringLiteral("<%1>").arg(QString::number(hash, 16).toUpper().rightJustified(2, QLatin1Char('0')));
}

// "app.log" opened for appending, created with mode 0600 (it holds file paths
// and command lines), ended by CRLF, moved to "app.log.<UTC time>_<uuid>" when it
// grows beyond the limit; the oldest archives beyond the count are removed.
class RotatingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    RotatingFileSink(QString path, LogMan::Limits limits) : path_(std::move(path)), limits_(limits) {
        if (!openFile())
            throw std::runtime_error("can't open the log file " + path_.toStdString() + ": " + std::strerror(errno));
    }
    ~RotatingFileSink() override {
        if (fd_ >= 0)
            ::close(fd_);
    }

protected:
    // base_sink calls this with its mutex held, so the members need no lock of their own. The
    // check before the write retries a rotation that failed earlier; the one after it archives the
    // file as soon as a line takes it over the limit.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        rotateIfNeeded();
        if (fd_ < 0 && !openFile())
            return;  // the line is lost; the next one tries again
        // Takes the bare payload, so a formatter set on this sink has no effect. The line end
        // counts towards the size: "hello" adds 7 bytes.
        std::string line(msg.payload.data(), msg.payload.size());
        line += "\r\n";
        const ssize_t n = ::write(fd_, line.data(), line.size());
        if (n > 0)
            size_ += n;
        rotateIfNeeded();
    }
    void flush_() override {}

private:
    bool openFile() {
        fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return false;
        struct stat st {};
        size_ = ::fstat(fd_, &st) == 0 ? st.st_size : 0;
        return true;
    }

    // A file of exactly maxFileSize bytes stays; one byte more moves it. The rename comes before
    // the close, so that when it fails the sink still has an open descriptor to append to. If the
    // new file can't be opened, fd_ stays -1 and sink_it_ tries again.
    void rotateIfNeeded() {
        if (fd_ < 0 || size_ <= limits_.maxFileSize)
            return;
        const QString stamp =
            QLocale(QLocale::C).toString(QDateTime::currentDateTimeUtc(), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        const QString archive = path_ + QLatin1Char('.') + stamp + QLatin1Char('_') +
                                QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        if (!QFile::rename(path_, archive))
            return;  // keeps growing; the next write tries again
        std::printf("didArchiveFileURL: %s, toFileURL: %s\n", qPrintable(QUrl::fromLocalFile(path_).toString()),
                    qPrintable(QUrl::fromLocalFile(archive).toString()));
        ::close(fd_);
        fd_ = -1;
        madeHere_ << archive;
        pruneArchives();
        openFile();
    }

    // Oldest first: archives left by earlier runs by modification time, then the
    // ones this sink made in the order it made them. File times alone tie for
    // archives made within one clock tick, and a tie could remove the newest.
    void pruneArchives() {
        const QFileInfo file(path_);
        QDir dir = file.dir();
        QFileInfoList earlier;
        QStringList ours;
        for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Time | QDir::Reversed)) {
            // completeBaseName drops only what follows the last dot, so "app.log.<stamp>_<uuid>"
            // gives "app.log" and counts as an archive. The stamp must therefore hold no dot.
            if (info.fileName() == file.fileName() || info.completeBaseName() != file.fileName())
                continue;
            if (!madeHere_.contains(info.filePath()))
                earlier << info;
        }
        for (const QString& made : std::as_const(madeHere_))
            if (QFileInfo::exists(made))
                ours << made;
        QStringList archives;
        for (const QFileInfo& info : std::as_const(earlier))
            archives << info.filePath();
        archives << ours;
        // With maxArchives 10 and 11 archives, the first one goes. A file that can't be removed
        // still leaves the list, so the loop ends; gone from madeHere_ too, it counts as an
        // earlier one at the next rotation.
        while (archives.size() > limits_.maxArchives) {
            const QString oldest = archives.takeFirst();
            madeHere_.removeAll(oldest);
            if (QFile::remove(oldest))
                std::printf("didRemoveArchivedFileURL: %s\n", qPrintable(QUrl::fromLocalFile(oldest).toString()));
        }
        std::fflush(stdout);
    }

    QString path_;
    LogMan::Limits limits_;
    QStringList madeHere_;  // archives of this sink, oldest first
    int fd_ = -1;
    qint64 size_ = 0;
};

}  // namespace

// The logger's writer thread: lines are queued by the callers and written in order.
class LogWriter {
public:
    explicit LogWriter(std::shared_ptr<spdlog::logger> log) : log_(std::move(log)), thread_([this] { run(); }) {}
    // Lines still queued are written before join returns, as run() leaves its loop only with an
    // empty queue. The flag is set under the mutex so that the writer can't miss it between its
    // check and its sleep.
    ~LogWriter() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void post(spdlog::level::level_enum level, std::string line) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back({level, std::move(line), nullptr});
        }
        wake_.notify_one();
    }
    // Queues a marker behind the lines posted so far and sleeps until the writer reaches it. The
    // marker points to a promise on this stack, so the wait must stay. Called on the writer
    // thread, this would wait for itself.
    void flush() {
        std::promise<void> done;
        auto future = done.get_future();
        {
            std::lock_guard lock(mutex_);
            queue_.push_back({spdlog::level::off, {}, &done});
        }
        wake_.notify_one();
        future.wait();
    }

private:
    struct Item {
        spdlog::level::level_enum level;
        std::string line;
        std::promise<void>* barrier;
    };
    void run() {
        pthread_setname_np(pthread_self(), "log-writer");
        for (;;) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                break;
            Item item = std::move(queue_.front());
            queue_.pop_front();
            // Released before the output, so that post() isn't held up while a line goes to the
            // disk.
            lock.unlock();
            if (item.barrier) {
                log_->flush();
                std::fflush(stdout);
                item.barrier->set_value();
            } else {
                log_->log(item.level, item.line);
            }
        }
        log_->flush();
    }

    std::shared_ptr<spdlog::logger> log_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    bool stopping_ = false;
    // Declared last: members are built in this order, and run() uses the mutex, queue and flag at
    // once.
    std::thread thread_;
};

LogMan::LogMan(const QString& label) : LogMan(label, Limits{}) {}

// The writer is made last, so a folder or file that fails leaves no thread running. "Global" uses
// the logs folder itself, another label a subfolder.
LogMan::LogMan(const QString& label, Limits limits) {
    QString folder = tessel::TesselApp::logsFolder();
    if (label != QLatin1String("Global"))
        folder += QLatin1Char('/') + label;
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw std::runtime_error(("can't create the log folder " + folder).toStdString());
    const bool dev = tessel::KitKeys::sysDevTester().get();
    logFile_ = folder + QStringLiteral("/app.log");
    auto console = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    console->set_level(dev ? spdlog::level::trace : spdlog::level::info);
    console->set_formatter(std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, "\n"));
    auto file = std::make_shared<RotatingFileSink>(logFile_, limits);
    // Trace lines pass the logger but stop here; only the console can show them.
    file->set_level(spdlog::level::debug);
    auto log = std::make_shared<spdlog::logger>(label.toStdString(), spdlog::sinks_init_list{console, file});
    log->set_level(spdlog::level::trace);
    writer_ = std::make_unique<LogWriter>(std::move(log));
}

LogMan::~LogMan() = default;

// The instance is never deleted, so statics destroyed at exit can still reach it. The exit handler
// is registered after the log has opened; the exit on failure therefore doesn't run it and enter
// this initialiser again.
LogMan& LogMan::shared() {
    static LogMan* global = [] {
        try {
            auto* log = new LogMan(QStringLiteral("Global"));
            // Lines still queued at exit are written first.
            std::atexit([] { LogMan::shared().flush(); });
            return log;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Corvane can't open its log: %s\n", e.what());
            std::exit(EXIT_FAILURE);
        }
    }();
    return *global;
}

QString LogMan::escapedLine(const QString& message) {
    QString out;
    out.reserve(message.size());
    for (const QChar c : message) {
        const char16_t u = c.unicode();
        if (u == '\n')
            out += QLatin1String("\\n");
        else if (u == '\r')
            out += QLatin1String("\\r");
        else if (u == '\t' || (u >= 0x20 && u != 0x7f && (u < 0x80 || u > 0x9f) && u != 0x2028 && u != 0x2029))
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
    }
    return out;
}

// Time and thread tag must be taken here, on the caller's thread; on the writer's they would
// describe the writer.
void LogMan::write(int level, const char* tag, const QString& message) {
    // One message, one line: a file name with a line break can't forge another.
    const QString line = QLocale::system().toString(QDateTime::currentDateTime(), QStringLiteral("MM-dd HH:mm:ss")) +
                         QLatin1Char(' ') + threadTag() + QLatin1String(tag) + escapedLine(message);
    writer_->post(static_cast<spdlog::level::level_enum>(level), line.toStdString());
}

void LogMan::trace(const QString& m) { write(spdlog::level::trace, " [Trace] ", m); }
void LogMan::debug(const QString& m) { write(spdlog::level::debug, " [Debug] ", m); }
void LogMan::info(const QString& m) { write(spdlog::level::info, " [Info] ", m); }
void LogMan::warn(const QString& m) { write(spdlog::level::warn, " [Warn] ", m); }
void LogMan::error(const QString& m) { write(spdlog::level::err, " [Error] ", m); }
void LogMan::flush() { writer_->flush(); }

}  // namespace corvane
