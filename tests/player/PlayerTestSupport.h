#pragma once
// Shared by the player's test programs: engine options for tests, captured
// alerts and console lines, and media made with ffmpeg's test sources.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <mpv/client.h>

#include "player/MPVController.h"
#include "player/MPreference.h"
#include "player/PlayerCore.h"
#include "player/Utility.h"
#include "support/TestSupport.h"

namespace corvane::test {

// Registers the player defaults, silences audio output and records alerts and
// console lines for the test's lifetime.
class PlayerEnvironment {
public:
    explicit PlayerEnvironment(bool videoOutput) {
        MPreference::registerDefaults();
        QList<QPair<QByteArray, QByteArray>> options{{"ao", "null"}};
        if (!videoOutput)
            options.append(QPair<QByteArray, QByteArray>("vo", "null"));
        MPVController::setEngineOptions(options);
        Utility::setAlertPresenter([this](const AlertRequest& r) {
            alerts.append(r);
            return tickSuppression;
        });
        PlayerConsole::setSink([this](const QString& line) { console.append(line); });
    }
    ~PlayerEnvironment() {
        // An alert still queued must never open a modal dialog in a test.
        Utility::setAlertPresenter([](const AlertRequest&) { return false; });
        PlayerConsole::setSink({});
    }
    int alertCount(const QString& key) const {
        return int(std::count_if(alerts.cbegin(), alerts.cend(), [&](const AlertRequest& r) { return r.key == key; }));
    }
    QList<AlertRequest> alerts;
    QStringList console;
    bool tickSuppression = false;
};

// A cached test file in the private test home.
inline QString mediaFile(const QString& name, const VideoSpec& spec) {
    const QString path = QDir(testHome()).filePath(name);
    if (!QFile::exists(path))
        makeVideo(path, spec);
    return path;
}

inline QString propertyText(PlayerCore* core, const char* name) {
    char* text = mpv_get_property_string(core->mpv()->mpv(), name);
    const QString result = text ? QString::fromUtf8(text) : QStringLiteral("<none>");
    mpv_free(text);
    return result;
}

inline double timePos(PlayerCore* core) {
    double v = -1;
    mpv_get_property(core->mpv()->mpv(), "time-pos", MPV_FORMAT_DOUBLE, &v);
    return v;
}

// Waits for seeks through a client of its own on the core's engine. Until the
// first frame after a seek is decoded, libmpv reports the seek's target as the
// position, so a position read before the seek has ended proves nothing.
class SeekWatch {
public:
    explicit SeekWatch(PlayerCore* core) : client_(mpv_create_client(core->mpv()->mpv(), "seek-watch")) {}
    ~SeekWatch() {
        if (client_)
            mpv_destroy(client_);
    }
    SeekWatch(const SeekWatch&) = delete;
    SeekWatch& operator=(const SeekWatch&) = delete;

    // True once a seek has begun and playback restarted after it.
    bool landed(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        bool seekBegun = false;
        const QDeadlineTimer deadline(timeout);
        while (client_ && !deadline.hasExpired()) {
            const mpv_event* e = mpv_wait_event(client_, 0.02);
            if (e->event_id == MPV_EVENT_SEEK)
                seekBegun = true;
            else if (e->event_id == MPV_EVENT_PLAYBACK_RESTART && seekBegun)
                return true;
            QCoreApplication::processEvents();
        }
        return false;
    }

private:
    mpv_handle* client_;
};

}  // namespace corvane::test

namespace corvane::test {
inline QString audioOnlyFile(const QString& name, double seconds) {
    const QString path = QDir(testHome()).filePath(name);
    if (!QFile::exists(path))
        writeFromLavfi(path, QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds),
                       {"-c:a", "aac"});
    return path;
}
}  // namespace corvane::test

namespace corvane::test {

// strace attached to this process from outside for its lifetime: every thread,
// and the threads started later, with the calls that open a file or connect.
class SelfTrace {
public:
    explicit SelfTrace(const QString& file) : file_(file) {
        process_.start(QStringLiteral("strace"),
                       {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                        QStringLiteral("trace=open,openat,openat2,creat,connect"), QStringLiteral("-o"), file,
                        QStringLiteral("-p"), QString::number(QCoreApplication::applicationPid())});
        attached_ = process_.waitForStarted() && waitUntil([] { return everyThreadTraced(); });
    }
    ~SelfTrace() { stop(); }
    SelfTrace(const SelfTrace&) = delete;
    SelfTrace& operator=(const SelfTrace&) = delete;
    bool attached() const { return attached_; }
    // Ends the trace and returns its lines that name `text`.
    QStringList linesNaming(const QString& text) {
        stop();
        QStringList found;
        QFile f(file_);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.contains(text.toUtf8()))
                    found << QString::fromUtf8(line);
        return found;
    }

private:
    static bool everyThreadTraced() {
        const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& task : tasks) {
            QFile status(QStringLiteral("/proc/self/task/%1/status").arg(task));
            if (!status.open(QIODevice::ReadOnly))
                continue;  // ended meanwhile
            const QByteArray text = status.readAll();
            const qsizetype at = text.indexOf("TracerPid:");
            if (at < 0 || text.mid(at + 10, text.indexOf('\n', at) - at - 10).trimmed() == "0")
                return false;
        }
        return !tasks.isEmpty();
    }
    void stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();  // strace detaches and flushes its file
        process_.waitForFinished(scaled(30000));
    }
    QString file_;
    QProcess process_;
    bool attached_ = false;
};

}  // namespace corvane::test
