/*
 * Counts Inhibit and UnInhibit calls and tracks the cookies still held, all under one mutex, so
 * another thread must lock it before reading the set.
 */
#pragma once
// A stand-in for the session's screen saver: counts inhibitions and keeps the live cookies.

#include <QObject>
#include <QString>
#include <atomic>
#include <mutex>
#include <set>

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    std::atomic<int> inhibits{0}, uninhibits{0};
    std::mutex mutex;
    std::set<uint> active;
    QString lastReason;

public slots:
    uint Inhibit(const QString&, const QString& reason) {
        std::lock_guard lock(mutex);
        lastReason = reason;
        ++inhibits;
        // The cookie is the count just reached: the first call gets 1, the second 2.
        active.insert(uint(inhibits.load()));
        return uint(inhibits.load());
    }
    void UnInhibit(uint cookie) {
        std::lock_guard lock(mutex);
        ++uninhibits;
        active.erase(cookie);
    }
};
