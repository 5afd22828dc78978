/*
 * Copies text to the clipboard, at once or through a queue that spaces the copies out, and adds a
 * few small text helpers and an activity flag. Queued text waits in a mutex-guarded deque that
 * callers fill. One text is taken at a time, and a single-shot timer both enforces the pause and
 * fetches the next one.
 */
#include "TesselKit/services/TextKit.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <deque>
#include <mutex>

#include "TesselKit/foundation/MainThread.h"

namespace tessel {

namespace {

// The clipboard belongs to the GUI thread, so the serial queue is a main-thread
// FIFO: one copy, then a 0.5 s pause before the next.
class ClipboardQueue : public QObject {
public:
    ClipboardQueue() {
        // moveToThread takes only child objects along, and timer_ is a plain member without a
        // parent, so it has to be moved on its own.
        moveToThread(qApp->thread());
        timer_.moveToThread(qApp->thread());
        timer_.setSingleShot(true);
        timer_.setInterval(500);
        connect(&timer_, &QTimer::timeout, this, [this] { drain(); });
    }

    void push(const QString& text) {
        {
            std::lock_guard lock(mutex_);
            pending_.push_back(text);
        }
        // While the timer runs, its timeout will take the new text, so nothing is copied here.
        // Three pushes in a row copy at about 0, 0.5 and 1 s.
        postTo(this, [this] {
            if (!timer_.isActive())
                drain();
        });
    }

    int pending() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(pending_.size());
    }

private:
    void drain() {
        QString next;
        {
            std::lock_guard lock(mutex_);
            // Returning without a restart leaves the timer idle, which is what lets the next push
            // copy at once.
            if (pending_.empty())
                return;
            next = pending_.front();
            pending_.pop_front();
        }
        TextKit::copyToPasteboard(next);
        timer_.start();
    }

    mutable std::mutex mutex_;
    std::deque<QString> pending_;
    QTimer timer_;
};

ClipboardQueue& clipboardQueue() {
    static ClipboardQueue* queue = new ClipboardQueue();  // lives for the process
    return *queue;
}

}  // namespace

void TextKit::copyToPasteboardSerially(const QString& text) { clipboardQueue().push(text); }

void TextKit::copyToPasteboard(const QString& text) {
    auto* data = new QMimeData();
    data->setText(text);
    // The clipboard takes ownership of data.
    QApplication::clipboard()->setMimeData(data);
}

int TextKit::pendingCopies() { return clipboardQueue().pending(); }

bool TextKit::isAsianLanguageCode(const QString& code) {
    static const QStringList codes = {QStringLiteral("zh"), QStringLiteral("ja"), QStringLiteral("ko"),
                                      QStringLiteral("th"), QStringLiteral("lo"), QStringLiteral("yue")};
    return codes.contains(code);
}

QString TextKit::randomSymbol() {
    const char32_t codePoint = 0x1F300 + QRandomGenerator::system()->bounded(241u);
    return QString::fromUcs4(&codePoint, 1);
}

MSysKit& MSysKit::shared() {
    static MSysKit* instance = new MSysKit();
    return *instance;
}

// A second begin replaces the activity; with a token that holds nothing, nothing leaks.
void MSysKit::beginUnSleepActivity() { active_ = true; }

void MSysKit::endUnSleepActivity() { active_ = false; }

}  // namespace tessel
