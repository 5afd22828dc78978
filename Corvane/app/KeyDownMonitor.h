#pragma once
// The application's key-down monitor: every key press goes first to the key
// handler of the active window (the main window, a quick-cut window), and then
// on to the window as usual, whatever the handler did.

#include <QObject>

class QKeyEvent;

namespace corvane {

// A window that looks at key presses before its widgets do. Returns true when
// it acted on the key; the event reaches the window's widgets either way.
class KeyDownHandler {
public:
    virtual ~KeyDownHandler() = default;
    virtual bool handleKeyDown(const QKeyEvent& event) = 0;
};

class KeyDownMonitor : public QObject {
    Q_OBJECT
public:
    explicit KeyDownMonitor(QObject* parent = nullptr);
    ~KeyDownMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One press reaches the filter several times (shortcut override, then the
    // press for the focus widget and each parent); it is handled once.
    quint64 lastTimestamp_ = 0;
    int lastKey_ = 0;
};

// True when keyboard focus is in a text input (line edit, text editor, spin
// box, editable combo box): project shortcuts stay out of the typing.
bool textInputHasFocus();

}  // namespace corvane
