#pragma once
// Clipboard copies (at once, or one after another with a pause) and small text tests.

#include <QString>
#include <functional>
#include <optional>

namespace tessel {

class TextKit {
public:
    TextKit() = delete;

    // Any thread; returns at once. Copies reach the clipboard on the main thread in
    // call order, at least half a second apart (the clipboard queue).
    static void copyToPasteboardSerially(const QString& text);
    // Main thread: replaces the clipboard's content with the plain text.
    static void copyToPasteboard(const QString& text);
    // Copies still waiting in the clipboard queue.
    static int pendingCopies();

    static bool isAsianLanguageCode(const QString& code);  // zh, ja, ko, th, lo, yue; exact
    static QString randomSymbol();                          // one of U+1F300 ... U+1F3F0
    static bool isNilOrEmpty(const std::optional<QString>& text) { return !text || text->isEmpty(); }
    static bool hasText(const std::optional<QString>& text) { return text && !text->isEmpty(); }
};

// A user-initiated activity that still lets the system sleep when idle. The
// desktop throttles nothing here, so the activity is only kept as a token.
class MSysKit {
public:
    static MSysKit& shared();
    void beginUnSleepActivity();
    void endUnSleepActivity();
    bool isActive() const { return active_; }

private:
    MSysKit() = default;
    bool active_ = false;
};

}  // namespace tessel
