#pragma once
// A held power activity. The main window's keeps the system from idle sleep
// while the queue runs (a logind "idle" inhibitor, held as its file
// descriptor); the queue's own activity is a token that lets the system sleep.

#include <QString>

namespace corvane {

class PowerActivity {
public:
    enum class Kind { blocksIdleSleep, token };
    explicit PowerActivity(Kind kind);
    ~PowerActivity();
    PowerActivity(const PowerActivity&) = delete;
    PowerActivity& operator=(const PowerActivity&) = delete;

    // The queue thread's activity ("Continue To Corvane Process").
    static PowerActivity& queue();

    // A second begin while held keeps the first.
    void begin(const QString& reason);
    // False when nothing was held.
    bool end();
    bool isHeld() const { return held_; }
    // Whether the system granted an inhibitor (false without a system bus).
    bool hasInhibitor() const { return fd_ >= 0; }

private:
    Kind kind_;
    bool held_ = false;
    int fd_ = -1;
};

}  // namespace corvane
