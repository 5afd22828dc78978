#include "TesselKit/ui/KeyEventHandlingView.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace tessel {

KeyView::KeyView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(0, 0);
    // Asked once; if focus later moves elsewhere it is not taken back.
    QPointer<KeyView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->window() && self->window() != self.data() && self->isVisible())
            self->setFocus(Qt::OtherFocusReason);
    });
}

void KeyView::keyPressEvent(QKeyEvent* e) {
    ++swallowed_;
    e->accept();  // consumed: not passed to the parent
}

KeyView* keyEventHandlingView(QWidget* parent) { return new KeyView(parent); }

}  // namespace tessel
