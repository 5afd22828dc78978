/*
 * Hands work to Qt's event loop as queued calls, or as a blocking one when the caller waits. The
 * application object is looked up on each call, and its thread counts as the main one.
 */
#include "TesselKit/foundation/MainThread.h"

#include <QCoreApplication>
#include <QThread>

namespace tessel {

bool isMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void postToMain(std::function<void()> work) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void postTo(QObject* context, std::function<void()> work) {
    // Qt drops the events posted to an object when it is destroyed.
    if (context)
        QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

void runOnMainAndWait(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // A blocking queued call to the caller's own thread would deadlock, so the work is called
    // directly.
    if (QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}

}  // namespace tessel
