#pragma once
// Shared by the player's test programs: engine options for tests, captured
// alerts and console lines, and media made with ffmpeg's test sources.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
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
