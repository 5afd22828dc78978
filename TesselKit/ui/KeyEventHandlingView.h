#pragma once
// A zero-size widget that takes the keyboard focus of its window once, right
// after it is made, and swallows every key press that reaches it, so keys the
// window's handlers let through end quietly.

#include <QWidget>

namespace tessel {

class KeyView : public QWidget {
    Q_OBJECT
public:
    explicit KeyView(QWidget* parent = nullptr);
    int keysSwallowed() const { return swallowed_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    int swallowed_ = 0;
};

// KeyEventHandlingView: makes the key view inside `parent`.
KeyView* keyEventHandlingView(QWidget* parent);

}  // namespace tessel
