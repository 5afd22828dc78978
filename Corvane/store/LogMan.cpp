#include "store/LogMan.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QThread>
#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/TesselApp.h"

namespace corvane {

namespace {
QString threadTag() {
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        return QStringLiteral("<Main>");
    const auto h = static_cast<quint32>(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    return QStringLiteral("<%1>").arg(h, 2, 16, QLatin1Char('0')).toUpper();
}
}  // namespace

LogMan::LogMan(const QString& label) {
    QString folder = tessel::TesselApp::logsFolder();
    if (label != QLatin1String("Global"))
        folder += QLatin1Char('/') + label;
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("can't create the log folder " + folder).toStdString());
    logFile_ = folder + QStringLiteral("/app.log");
    const bool dev = tessel::DefaultsKey<bool>(QStringLiteral("sys_dev_tester"), false).get();
    try {
        auto console = std::make_shared<spdlog::sinks::stdout_sink_mt>();
        console->set_level(dev ? spdlog::level::trace : spdlog::level::info);
        console->set_formatter(std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, "\n"));
        auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(logFile_.toStdString(), 10485760, 10);
        file->set_level(spdlog::level::debug);
        file->set_formatter(std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, "\r\n"));
        log_ = std::make_shared<spdlog::logger>(label.toStdString(), spdlog::sinks_init_list{console, file});
        log_->set_level(spdlog::level::trace);
    } catch (const spdlog::spdlog_ex& e) {
        throw std::runtime_error(std::string("can't open the log file ") + logFile_.toStdString() + ": " + e.what());
    }
}

LogMan::~LogMan() = default;

LogMan& LogMan::shared() {
    static LogMan* global = [] {
        try {
            return new LogMan(QStringLiteral("Global"));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Corvane can't open its log: %s\n", e.what());
            std::exit(1);
        }
    }();
    return *global;
}

void LogMan::write(int level, const char* tag, const QString& message) {
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("MM-dd HH:mm:ss")) + QLatin1Char(' ')
                         + threadTag() + QLatin1String(tag) + message;
    log_->log(static_cast<spdlog::level::level_enum>(level), line.toStdString());
}

void LogMan::trace(const QString& m) { write(spdlog::level::trace, " [Trace] ", m); }
void LogMan::debug(const QString& m) { write(spdlog::level::debug, " [Debug] ", m); }
void LogMan::info(const QString& m) { write(spdlog::level::info, " [Info] ", m); }
void LogMan::warn(const QString& m) { write(spdlog::level::warn, " [Warn] ", m); }
void LogMan::error(const QString& m) { write(spdlog::level::err, " [Error] ", m); }
void LogMan::flush() { log_->flush(); }

}  // namespace corvane
