#pragma once
// Whether a text field that opted in holds the keyboard focus, in one
// process-wide place, for code outside that field's window.

#include <QObject>
#include <QWidget>

namespace tessel {

class MViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        bool isTextFieldFocused READ isTextFieldFocused WRITE setTextFieldFocused NOTIFY isTextFieldFocusedChanged)
public:
    static MViewModel& shared();
    bool isTextFieldFocused() const { return focused_; }
    // Writing the flag moves no focus.
    void setTextFieldFocused(bool on);

signals:
    void isTextFieldFocusedChanged(bool on);

private:
    MViewModel() = default;
    bool focused_ = false;
};

// trackTextFieldFocus(): the field reports its focus into the shared flag,
// and false when it is hidden or destroyed.
void trackTextFieldFocus(QWidget* field);

}  // namespace tessel
