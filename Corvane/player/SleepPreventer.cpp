/*
 * Takes and gives back one screen saver inhibition through blocking calls on the session D-Bus.
 * The process-wide state keeps the cookie returned by Inhibit, which UnInhibit needs to end that
 * same inhibition. A call that finds the held flag already as wanted returns at once. A failed
 * request is sorted by its D-Bus error name: a missing service is only logged, while other errors
 * also lead to an alert.
 */
#include "player/SleepPreventer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QMetaObject>

#include "player/MPreference.h"
#include "player/Utility.h"

namespace corvane {

namespace {
// The cookie has meaning only while preventedSleep is true, so the two change together.
struct SleepState {
    bool preventedSleep = false;
    uint cookie = 0;
    bool sleepAlertShown = false;
    bool missingServiceLogged = false;
};
SleepState& state() {
    static SleepState s;
    return s;
}

constexpr int kCallTimeoutMs = 2000;

QDBusMessage callScreenSaver(const QString& method, const QVariantList& args) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                                       QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                       QStringLiteral("org.freedesktop.ScreenSaver"), method);
    call.setArguments(args);
    // A service that does not answer holds the calling thread for at most 2000 ms, after which the
    // reply carries an error.
    return QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
}
}  // namespace

QString SleepPreventer::reasonText() { return QStringLiteral("Corvane is playing video"); }

bool SleepPreventer::preventedSleep() { return state().preventedSleep; }

void SleepPreventer::preventDisplaySleep() {
    auto& s = state();
    if (s.preventedSleep)
        return;
    // Without a session bus no call is made, so this preset name stays and selects the
    // missing-service branch below.
    QString error = QStringLiteral("org.freedesktop.DBus.Error.NoServer");
    if (QDBusConnection::sessionBus().isConnected()) {
        const QDBusReply<uint> reply =
            callScreenSaver(QStringLiteral("Inhibit"), {QCoreApplication::applicationName(), reasonText()});
        if (reply.isValid()) {
            s.cookie = reply.value();
            s.preventedSleep = true;
            return;
        }
        error = reply.error().name();
    }
    // Bare window managers run no screen saver service: nothing is wrong, and
    // the user can do nothing about it; it is noted once.
    static const QStringList missing{QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
                                     QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
                                     QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
                                     QStringLiteral("org.freedesktop.DBus.Error.Disconnected")};
    if (missing.contains(error)) {
        if (!s.missingServiceLogged)
            PlayerConsole::print(QStringLiteral("Cannot prevent display sleep: no screen saver service (") + error +
                                 QLatin1Char(')'));
        s.missingServiceLogged = true;
        return;
    }
    // Other errors, such as a timed-out call, are printed on each attempt.
    PlayerConsole::print(
        QStringLiteral("Cannot prevent display sleep because power management is not available on this machine"));
    if (s.sleepAlertShown)
        return;
    // Set before the alert is queued, so failures that arrive before the event loop runs cannot
    // queue a second one.
    s.sleepAlertShown = true;
    // Queued, so the caller returns before the modal dialog opens.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [error] {
            Utility::showAlert(QStringLiteral("sleep"), std::nullopt, {error}, AlertStyle::critical,
                               MPreference::suppressCannotPreventDisplaySleep.rawValue);
        },
        Qt::QueuedConnection);
}

void SleepPreventer::allowDisplaySleep() {
    auto& s = state();
    if (!s.preventedSleep)
        return;
    const QDBusReply<void> reply = callScreenSaver(QStringLiteral("UnInhibit"), {s.cookie});
    // After a failure the flag and cookie stay, so a later call can retry with the same cookie.
    if (!reply.isValid()) {
        PlayerConsole::print(QStringLiteral("Cannot allow display sleep"));
        return;
    }
    s.preventedSleep = false;
    s.cookie = 0;
}

// Clears the local record only; no UnInhibit is sent for a cookie still held.
void SleepPreventer::resetState() { state() = SleepState{}; }

}  // namespace corvane
