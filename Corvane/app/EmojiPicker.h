#pragma once
// The character palette on Linux: the input method's emoji picker where IBus
// runs, else a small grid of emoji (Noto Color Emoji) that types the chosen one
// into the text field that had the focus.

#include <QFrame>
#include <QPointer>

namespace corvane {

class EmojiPicker : public QFrame {
    Q_OBJECT
public:
    // Opens IBus's picker when IBus is the input method, else the grid below
    // the focused field. Returns the grid, or nullptr when IBus took it.
    static EmojiPicker* open();
    // Whether IBus is the input method and its command is installed.
    static bool inputMethodHasPicker();

    explicit EmojiPicker(QWidget* target);
    QWidget* target() const { return target_; }

private:
    void insert(const QString& emoji);

    QPointer<QWidget> target_;
};

}  // namespace corvane
