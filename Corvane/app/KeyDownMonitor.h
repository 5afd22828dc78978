#pragma once
// The application's key-down monitor: every key press goes first to the key
// handler of the active window (the main window, a quick-cut window), and then
// on to the window as usual, whatever the handler did. While a popup menu or a
// modal dialog has the keyboard, the keys are theirs alone.

#include <QObject>
#include <QPointer>

#include <QEvent>
#include <optional>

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
    // One press, and one auto-repeat of it, reaches the filter several times: as
    // a shortcut override and then as the press, each for the focus widget and
    // then for each parent. It is handled once.
    bool isRepeatDelivery(QObject* watched, QKeyEvent* key);

    const QEvent* lastEvent_ = nullptr;
    QEvent::Type lastType_ = QEvent::None;
    QPointer<QObject> lastReceiver_;
    // The override just handled, whose press follows.
    struct Stroke {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat = false;
        quint64 timestamp = 0;
    };
    std::optional<Stroke> overridden_;
};

// True when keyboard focus is in a text input (line edit, text editor, spin
// box, editable combo box): project shortcuts stay out of the typing.
bool textInputHasFocus();

}  // namespace corvane
