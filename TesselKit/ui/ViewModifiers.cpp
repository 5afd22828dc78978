/*
 * Adds behaviours to existing widgets without subclassing them, mostly through event filters that
 * are children of the widget and so end with it. The filters return false, so the widget still
 * handles each event itself. State that must outlast a single event sits in a shared pointer
 * captured by the handler or in the filter's own fields. The gradient functions build brushes for
 * a given rectangle, and setBackgroundBrush() asks for such a brush at each paint.
 */
#include "TesselKit/ui/ViewModifiers.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

namespace tessel {

namespace {

// One event filter per behaviour; it lives as a child of the widget it watches.
class Watcher : public QObject {
public:
    using Handler = std::function<void(QWidget*, QEvent*)>;
    Watcher(QWidget* view, Handler h) : QObject(view), handler_(std::move(h)) { view->installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        handler_(static_cast<QWidget*>(o), e);
        return false;
    }

private:
    Handler handler_;
};

class BackgroundPainter : public QObject {
public:
    BackgroundPainter(QWidget* view, std::function<QBrush(const QRectF&)> brush)
        : QObject(view), brush_(std::move(brush)) {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            auto* w = static_cast<QWidget*>(o);
            // The filter runs before the widget's own paintEvent, so this fill lies under what the
            // widget draws. The painter ends with this block, before the widget opens its own,
            // since a widget takes only one active painter at a time.
            QPainter p(w);
            p.fillRect(w->rect(), brush_(QRectF(w->rect())));
        }
        return false;
    }

private:
    std::function<QBrush(const QRectF&)> brush_;
};

}  // namespace

void readSize(QWidget* view, std::function<void(QSize)> onChange) {
    auto last = std::make_shared<QSize>(0, 0);
    new Watcher(view, [last, onChange](QWidget* w, QEvent* e) {
        // The remembered size starts at 0 by 0, so a widget of that size is not reported until it
        // grows. Show and Resize may carry the same size; the comparison reports it once. The new
        // size is stored before the call, so a resize made inside onChange is compared with the
        // size just reported.
        if ((e->type() == QEvent::Resize || e->type() == QEvent::Show) && w->size() != *last) {
            *last = w->size();
            onChange(*last);
        }
    });
}

ControlAlignedColumn::ControlAlignedColumn(QWidget* parent) : QWidget(parent), grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setColumnStretch(1, 1);
}

void ControlAlignedColumn::controlAlignedRow(QWidget* label, QWidget* control) {
    // An empty QGridLayout already reports one row, hence the correction: the first pair goes to
    // row 0, and with one row filled the next goes to row 1.
    const int row = grid_->rowCount() - (grid_->count() == 0 ? 1 : 0);
    grid_->addWidget(label, row, 0, Qt::AlignVCenter | Qt::AlignLeft);
    grid_->addWidget(control, row, 1, Qt::AlignVCenter | Qt::AlignLeft);
}

void ControlAlignedColumn::controlAlignedRow(const QString& label, QWidget* control) {
    controlAlignedRow(new QLabel(label, this), control);
}

void ControlAlignedColumn::wideRow(QWidget* label, QWidget* control) {
    const int row = grid_->rowCount() - (grid_->count() == 0 ? 1 : 0);
    grid_->addWidget(label, row, 0, 1, 2, Qt::AlignVCenter | Qt::AlignLeft);
    // The control takes a second grid row and spans both columns, so its width does not push the
    // aligned controls of other rows aside.
    grid_->addWidget(control, row + 1, 0, 1, 2);
}

// Each labelled row adds exactly two items, wide ones included, so a wide row counts once although
// it fills two grid rows.
int ControlAlignedColumn::rowCount() const { return grid_->count() / 2; }

void fullContentShape(QWidget* view) {
    view->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    view->setAttribute(Qt::WA_Hover, true);
    // Without tracking, Qt sends move events only while a button is held.
    view->setMouseTracking(true);
}

void onAppearOnce(QWidget* view, std::function<void()> callback) {
    auto performed = std::make_shared<bool>(false);
    new Watcher(view, [performed, callback](QWidget*, QEvent* e) {
        // The flag is set before the callback runs, so a Show caused by the callback cannot run it
        // a second time.
        if (e->type() == QEvent::Show && !*performed) {
            *performed = true;
            callback();
        }
    });
}

void onAnimationCompleted(QVariantAnimation* animation, const QVariant& target, std::function<void()> completion) {
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                     [animation, target, completion](const QVariant& v) {
                         // The animation is also the timer's context, so a pending completion is
                         // dropped if the animation is destroyed first.
                         if (v == target)
                             QTimer::singleShot(0, animation, completion);  // never inside the animation step
                     });
}

void onMouseInside(QWidget* view, std::function<void(bool)> mouseIsInside) {
    view->setAttribute(Qt::WA_Hover, true);
    new Watcher(view, [mouseIsInside](QWidget* w, QEvent* e) {
        if (!w->isActiveWindow())
            return;
        if (e->type() == QEvent::Enter)
            mouseIsInside(true);
        else if (e->type() == QEvent::Leave)
            mouseIsInside(false);
    });
}

namespace {
// Pushes the cursor while the pointer is over the view; a child of the view, so
// the cursor it pushed is popped also when the view dies under the pointer.
class HoverCursor : public QObject {
public:
    HoverCursor(QWidget* view, QCursor cursor) : QObject(view), cursor_(std::move(cursor)) {
        view->installEventFilter(this);
    }
    ~HoverCursor() override { pop(); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Override cursors form one application-wide stack, so pushed_ pairs each push with one
        // pop. Hide pops as well, and a Leave that follows it then finds pushed_ false and does
        // nothing.
        if (e->type() == QEvent::Enter && !pushed_) {
            QApplication::setOverrideCursor(cursor_);
            pushed_ = true;
        } else if (e->type() == QEvent::Leave || e->type() == QEvent::Hide) {
            pop();
        }
        return false;
    }

private:
    void pop() {
        if (pushed_)
            QApplication::restoreOverrideCursor();
        pushed_ = false;
    }
    QCursor cursor_;
    bool pushed_ = false;
};
}  // namespace

void hoverCursor(QWidget* view, const QCursor& cursor) { new HoverCursor(view, cursor); }

QColor blendedWithWhite(const QColor& c, double f) {
    const QColor rgb = c.toRgb();
    if (!rgb.isValid())
        return c;
    // Each channel moves the fraction f of its distance to 1: red 0.5 with f 0.4 becomes 0.7. An f
    // of 0 keeps the colour, 1 gives white, and alpha is unchanged.
    return QColor::fromRgbF(float(rgb.redF() + (1 - rgb.redF()) * f), float(rgb.greenF() + (1 - rgb.greenF()) * f),
                            float(rgb.blueF() + (1 - rgb.blueF()) * f), rgb.alphaF());
}

QColor adjustedRGB(const QColor& c, double amount) {
    const QColor rgb = c.toRgb();
    auto clamp = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
    // The same amount is added to each channel: with 0.2, a channel at 0.5 becomes 0.7, while one
    // at 0.9 stops at 1.
    return QColor::fromRgbF(clamp(rgb.redF() + amount), clamp(rgb.greenF() + amount), clamp(rgb.blueF() + amount),
                            rgb.alphaF());
}

QBrush diagonalGradientBackground(const QColor& c, const QRectF& r) {
    // The end points come from r, so the brush fits only that rectangle and must be rebuilt when
    // the size changes.
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, blendedWithWhite(c, 0.4));
    g.setColorAt(1, c);
    return QBrush(g);
}

QBrush verticalGradientBackground(const QColor& c, const QRectF& r) {
    // Runs upwards: position 0 is the bottom edge with c itself, position 1 the lighter top.
    QLinearGradient g(r.bottomLeft(), r.topLeft());
    g.setColorAt(0, c);
    g.setColorAt(1, blendedWithWhite(c, 0.12));
    return QBrush(g);
}

QBrush liftedGradientBackground(const QColor& c, const QRectF& r) {
    QLinearGradient g(r.bottomLeft(), r.topLeft());
    g.setColorAt(0, c);
    g.setColorAt(1, adjustedRGB(c, 0.2));
    return QBrush(g);
}

void setBackgroundBrush(QWidget* view, std::function<QBrush(const QRectF&)> brush) {
    new BackgroundPainter(view, std::move(brush));
}

QFont regularSystemFont(double size) {
    // Keeps the system's general font family but forces normal weight; size is in points and must
    // be above zero.
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSizeF(size);
    f.setWeight(QFont::Normal);
    return f;
}

}  // namespace tessel
