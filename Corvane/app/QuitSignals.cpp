/*
 * Turns signals into ordinary calls in Qt's event loop. Installing makes a nonblocking socket
 * pair, then the reader, then the handlers, so a signal finds both ends ready; onSignal writes to
 * one end, and the notifier on the other wakes readSignal. The ends are global because a signal
 * handler receives no object.
 */
#include "app/QuitSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane {

namespace {

int pipeEnds[2] = {-1, -1};
const int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int sig) {
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(pipeEnds[0], &byte, 1);
    errno = saved;
}

}  // namespace

void QuitSignals::install(QObject* parent, std::function<void(int)> quit) {
    if (pipeEnds[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
        std::perror("Corvane: no pipe for the quit signals");
        return;
    }
    new QuitSignals(parent, std::move(quit));
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // A second signal of the same kind, while the first one's quit hangs, ends
    // the program the default way.
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int sig : quitSignals)
        ::sigaction(sig, &sa, nullptr);
}

QuitSignals::QuitSignals(QObject* parent, std::function<void(int)> quit) : QObject(parent), quit_(std::move(quit)) {
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::readSignal);
}

void QuitSignals::readSignal() {
    unsigned char byte = 0;
    // Several signals may be waiting; once drained, the nonblocking read fails and ends the loop.
    while (::read(pipeEnds[1], &byte, 1) == 1) {
        if (quit_)
            quit_(byte);
    }
}

}  // namespace corvane
