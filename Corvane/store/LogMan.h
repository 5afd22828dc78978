#pragma once
// The application's log: one line per message, "MM-dd HH:mm:ss <thread> [Level] text",
// to the console and to a size-rotated "app.log". LogMan::shared() is the global
// log in "logs"; a project run opens its own LogMan labelled with the project key,
// whose file lies in "logs/<label>". Lines are written by the logger's own
// writer thread, so logging never waits for the disk.

#include <QString>
#include <memory>

namespace spdlog {
class logger;
}

namespace corvane {

class LogWriter;

class LogMan {
public:
    struct Limits {
        qint64 maxFileSize = 10485760;  // rotate when "app.log" grows beyond this
        int maxArchives = 10;
    };

    // Opens the logger; throws std::runtime_error naming the folder or file when
    // the folder can't be made or "app.log" can't be opened. The console shows
    // trace lines when the kit setting "sys_dev_tester" is on at this moment.
    explicit LogMan(const QString& label);
    LogMan(const QString& label, Limits limits);
    ~LogMan();
    LogMan(const LogMan&) = delete;
    LogMan& operator=(const LogMan&) = delete;

    static LogMan& shared();

    void trace(const QString& message);
    void debug(const QString& message);
    void info(const QString& message);
    void warn(const QString& message);
    void error(const QString& message);

    // The message as it is written: line breaks as "\n" and "\r", other
    // control characters (and the Unicode line separators) as "\uXXXX".
    static QString escapedLine(const QString& message);

    QString logFileURL() const { return logFile_; }
    // Waits until every line handed over so far is written.
    void flush();

private:
    void write(int level, const char* tag, const QString& message);

    QString logFile_;
    std::unique_ptr<LogWriter> writer_;
};

}  // namespace corvane
