#pragma once
// The two hand-offs from another thread to the main thread (the thread of the
// QCoreApplication): post work and go on, or run work there and wait for it.
// Every other thread reaches widgets, the database and child processes
// through these two.
//
// Deadlock rule for runOnMainAndWait: the main thread must be free to run the
// work, so never wait while holding a lock the main thread may take, and never
// wait from a thread the main thread joins or waits on (a QThread whose
// wait() the main thread may be in, a pool task it blocks on) unless that
// wait on the main thread is given up first. Prefer postToMain wherever the
// caller needs no answer.

#include <functional>

namespace tessel {

// True on the application's main thread, or when there is no application yet.
bool isMainThread();

// Queues work to run on the main thread and returns at once; each call is its
// own event, run in the order posted. Without an application the work is dropped.
void postToMain(std::function<void()> work);

// Runs work on the main thread and returns once it has run; on the main thread
// it runs at once. Without an application the work is not run.
void runOnMainAndWait(const std::function<void()>& work);

}  // namespace tessel
