/*
 * Keeps a begin/end hold which, for one kind, also asks systemd-logind over D-Bus to block the
 * idle action. logind keeps such a lock for as long as the descriptor it returned is open, so
 * ending the hold means closing it.
 */
#include "app/PowerActivity.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <unistd.h>

#include "store/LogMan.h"

namespace corvane {

namespace {

int inhibitIdle(const QString& reason) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return -1;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("idle") << QStringLiteral("Corvane") << reason << QStringLiteral("block");
    // Blocks the calling thread for up to two seconds.
    QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, 2000);
    if (!reply.isValid()) {
        LogMan::shared().debug(QStringLiteral("No idle inhibitor: ") + reply.error().message());
        return -1;
    }
    // The reply closes its own descriptor when it goes out of scope, so a duplicate is kept, which
    // end() closes.
    return ::dup(reply.value().fileDescriptor());
}

}  // namespace

PowerActivity::PowerActivity(Kind kind) : kind_(kind) {}

PowerActivity::~PowerActivity() { end(); }

PowerActivity& PowerActivity::queue() {
    static PowerActivity* activity = new PowerActivity(Kind::token);
    return *activity;
}

void PowerActivity::begin(const QString& reason) {
    if (held_)
        return;
    // Set even if no lock is granted: the hold then stands with no descriptor.
    held_ = true;
    if (kind_ == Kind::blocksIdleSleep)
        fd_ = inhibitIdle(reason);
}

// True only when a hold was dropped, so a second call is harmless.
bool PowerActivity::end() {
    if (!held_)
        return false;
    held_ = false;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    return true;
}

}  // namespace corvane
