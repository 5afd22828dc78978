#pragma once
// The hand-offs from another thread to the main thread (the thread of the
// QCoreApplication): post work and go on, post work for one object (dropped
// when the object is gone by then), or run work there and wait for it. Every
// other thread reaches widgets, the database and child processes through these.
//
// Deadlock rule for runOnMainAndWait: the main thread must be free to run the
// work, so never wait while holding a lock the main thread may take, and never
// wait from a thread the main thread joins or waits on (a QThread whose
// wait() the main thread may be in, a pool task it blocks on) unless that
// wait on the main thread is given up first. Prefer postToMain wherever the
// caller needs no answer.

#include <functional>

class QObject;

namespace tessel {

// True on the application's main thread, or when there is no application yet.
bool isMainThread();

// Queues work to run on the main thread and returns at once; each call is its
// own event, run in the order posted. Without an application the work is dropped.
void postToMain(std::function<void()> work);

// Queues work to run on `context`'s thread (the main thread for every object
// of the program's) and returns at once. When `context` is destroyed before
// the work's turn, the work is dropped: a job never reports to an object that
// is gone. `context` must be alive at the call (the caller owns it, or holds it
// through a QPointer that it checked on the context's thread).
void postTo(QObject* context, std::function<void()> work);

// Runs work on the main thread and returns once it has run; on the main thread
// it runs at once. Without an application the work is not run.
void runOnMainAndWait(const std::function<void()>& work);

}  // namespace tessel
