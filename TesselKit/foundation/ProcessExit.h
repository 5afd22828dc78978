#pragma once
// The program's last step. A thread the program lowered to the lowest priority
// (a pass a stop left to end on its own) gets little CPU on a busy machine;
// should it be the last thread of the process to go, the kernel tears the
// address space down on it, at its priority, and the process stays a zombie
// for minutes, its lock and socket still held. Here such threads leave first,
// each on its own, so that the teardown runs on the calling thread.

namespace tessel {

// Ends the process with `status` at once, as _exit does (no destructors, no
// atexit handlers), after flushing stdio and letting the process's idle,
// batch and niced threads leave (they are given `graceMs` to do so).
[[noreturn]] void exitProcess(int status, int graceMs = 5000);

}  // namespace tessel
