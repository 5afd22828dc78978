#pragma once
// The application's log: one line per message, "MM-dd HH:mm:ss <thread> [Level] text",
// to the console and to a size-rotated "app.log". LogMan::shared() is the global
// log in "logs"; a project run opens its own LogMan labelled with the project key.

#include <QString>
#include <memory>

namespace spdlog { class logger; }

namespace corvane {

class LogMan {
public:
    // Opens the logger; throws std::runtime_error naming the folder or file when
    // the folder can't be made or "app.log" can't be opened.
    explicit LogMan(const QString& label);
    ~LogMan();
    LogMan(const LogMan&) = delete;
    LogMan& operator=(const LogMan&) = delete;

    static LogMan& shared();

    void trace(const QString& message);
    void debug(const QString& message);
    void info(const QString& message);
    void warn(const QString& message);
    void error(const QString& message);

    QString logFileURL() const { return logFile_; }
    // Waits until every queued line is written.
    void flush();

private:
    void write(int level, const char* tag, const QString& message);

    QString logFile_;
    std::shared_ptr<spdlog::logger> log_;
};

}  // namespace corvane
