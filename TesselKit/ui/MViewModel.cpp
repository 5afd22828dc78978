/*
 * Mirrors keyboard focus into one process-wide flag. Each tracked field gets an event filter,
 * owned by the field, that writes true on focus in and false on focus out, hiding or destruction.
 */
#include "TesselKit/ui/MViewModel.h"

#include <QEvent>

namespace tessel {

MViewModel& MViewModel::shared() {
    // Allocated once and never deleted, so a tracker destroyed late in shutdown can still write to
    // it.
    static MViewModel* model = new MViewModel();
    return *model;
}

void MViewModel::setTextFieldFocused(bool on) {
    focused_ = on;
    // Emitted on each write, even when the value is unchanged.
    emit isTextFieldFocusedChanged(on);
}

namespace {
class FocusTracker : public QObject {
public:
    explicit FocusTracker(QWidget* field) : QObject(field) { field->installEventFilter(this); }
    ~FocusTracker() override { MViewModel::shared().setTextFieldFocused(false); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::FocusIn:
                MViewModel::shared().setTextFieldFocused(true);
                break;
            case QEvent::FocusOut:
            case QEvent::Hide:
                MViewModel::shared().setTextFieldFocused(false);
                break;
            default:
                break;
        }
        return false;
    }
};
}  // namespace

void trackTextFieldFocus(QWidget* field) { new FocusTracker(field); }

}  // namespace tessel
