#pragma once
// A small non-recursive lock and a value guarded by one. The lock is not
// recursive: a function run under it must not take it again.

#include <memory>
#include <mutex>
#include <utility>

namespace corvane {

class Lock {
public:
    Lock() : mutex_(std::make_unique<std::mutex>()) {}

    // Runs `fn` while holding the lock and returns its result; the lock is
    // released before an exception of `fn` reaches the caller.
    template <class F>
    decltype(auto) withLock(F&& fn) {
        std::lock_guard guard(*mutex_);
        return std::forward<F>(fn)();
    }

private:
    // Kept outside the object, at an address that never changes.
    std::unique_ptr<std::mutex> mutex_;
};

template <class T>
class Atomic {
public:
    explicit Atomic(T wrappedValue) : value_(std::move(wrappedValue)) {}
    Atomic(const Atomic&) = delete;
    Atomic& operator=(const Atomic&) = delete;

    T get() const {
        return lock_.withLock([this] { return value_; });
    }
    void set(T value) {
        lock_.withLock([&] { value_ = std::move(value); });
    }
    // Runs `fn` with the value in-out under the lock; returns fn's result.
    template <class F>
    decltype(auto) mutate(F&& fn) {
        return lock_.withLock([&]() -> decltype(auto) { return std::forward<F>(fn)(value_); });
    }
    // The owner may run a larger piece of work under the same lock; it must
    // not read or write this Atomic inside (use mutate for that).
    Lock& lock() const { return lock_; }

private:
    mutable Lock lock_;
    T value_;
};

}  // namespace corvane
