/*
 * Supplies the theme colours, fonts, hand-drawn icons, popovers and small input helpers the
 * quick-cut views build on. The text and faint line colours look up the theme when called and
 * return a fixed QColor, so a caller that keeps one must ask again after a switch; onThemeChange()
 * serves that by rerunning a callback tied to a widget. symbol() prepares pixmap and pen and
 * leaves the shape to drawSymbol(). A view keeps the pointer showPopover() returns and later hands
 * it by reference to closePopover().
 */
#include "quickcut/views/QCViewStyle.h"

#include <QFontDatabase>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>
#include <cmath>

#include "TesselKit/foundation/Colors.h"
#include "TesselKit/services/KitKeys.h"
#include "time/SubtitlesTime.h"

namespace corvane::qc {

QColor faintLineColor() { return tessel::DynamicColor(QColor(0, 0, 0, 26), QColor(255, 255, 255, 26)).resolve(); }
QColor systemOrange() { return QColor(255, 149, 0); }
QColor systemIndigo() { return QColor(88, 86, 214); }
QColor systemBlue() { return QColor(0, 122, 255); }

QColor primaryText() { return tessel::isLightScheme() ? QColor(0, 0, 0, 217) : QColor(255, 255, 255, 217); }
// Strong enough for 4.5:1 on the page on either side.
QColor secondaryText() { return tessel::isLightScheme() ? QColor(0, 0, 0, 150) : QColor(255, 255, 255, 140); }
QColor tertiaryText() { return tessel::isLightScheme() ? QColor(0, 0, 0, 66) : QColor(255, 255, 255, 64); }

// Takes the function rather than a colour, so each run of `apply` asks for the theme then in
// force. It sets the widget's whole style sheet, so a sheet the widget had before is replaced.
void followTextColor(QWidget* widget, QColor (*role)()) {
    auto apply = [widget, role] { widget->setStyleSheet(QStringLiteral("color: %1;").arg(css(role()))); };
    apply();
    onThemeChange(widget, apply);
}

// Alpha goes out as a fraction with three decimals: QColor(0, 0, 0, 217) becomes "rgba(0, 0, 0,
// 0.851)".
QString css(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

QString timeText(double seconds) {
    // Negative input is held at 0. 1.2399 s gives 1239.9 ms, cut to 1239 and shown as
    // 00:00:01.239, where rounding would show .240.
    const double ms = std::trunc(std::max(0.0, seconds) * 1000.0);
    return SubtitlesTime(ms / 1000.0).dotMillisecondText();
}

QFont monoFont(double size) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(int(size));
    f.setWeight(QFont::Normal);
    return f;
}

QFont systemFont(double size) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPixelSize(int(size));
    f.setWeight(QFont::Normal);
    return f;
}

// The layout makes `content` a child of the frame, so deleting the frame deletes both. As a
// Qt::Popup the frame hides by itself on a click outside, and the Hide event that `filter`
// receives is how the owner learns of it.
QFrame* showPopover(QWidget* owner, QWidget* content, QObject* filter, const std::function<QPoint(QSize)>& at) {
    auto* popover = new QFrame(owner, Qt::Popup);
    popover->setFrameShape(QFrame::StyledPanel);
    auto* l = new QVBoxLayout(popover);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(content);
    popover->installEventFilter(filter);
    // The size must be settled before `at` is asked, since callers align right edges or place the
    // frame above a button from it.
    popover->adjustSize();
    popover->move(at(popover->size()));
    popover->show();
    return popover;
}

// Needs a non-null pointer. The callers' filters compare the watched object with this same
// pointer, so once it is null the Hide sent from here matches nothing. deleteLater() leaves the
// frame alive for events still being handled.
void closePopover(QFrame*& popover) {
    QFrame* p = popover;
    popover = nullptr;
    p->hide();
    p->deleteLater();
}

namespace {

// Draws outlines with the pen the caller has set. Coordinates are fractions of `r`, so a shape
// scales with the icon; an unknown name ends in the last branch as a plain circle.
void drawSymbol(QPainter& p, const QString& n, const QRectF& r) {
    const double w = r.width();
    auto at = [&](double fx, double fy) { return QPointF(r.left() + fx * w, r.top() + fy * r.height()); };
    if (n == u"scissors") {
        p.drawEllipse(QRectF(at(0.05, 0.62), QSizeF(w * 0.3, w * 0.3)));
        p.drawEllipse(QRectF(at(0.65, 0.62), QSizeF(w * 0.3, w * 0.3)));
        p.drawLine(at(0.3, 0.66), at(0.8, 0.05));
        p.drawLine(at(0.7, 0.66), at(0.2, 0.05));
    } else if (n == u"keyboard") {
        p.drawRoundedRect(QRectF(at(0, 0.2), QSizeF(w, r.height() * 0.6)), w * 0.08, w * 0.08);
        for (int i = 0; i < 4; ++i)
            p.drawPoint(at(0.2 + i * 0.2, 0.4));
        p.drawLine(at(0.25, 0.62), at(0.75, 0.62));
    } else if (n == u"chevron.left" || n == u"chevron.right") {
        const bool left = n == u"chevron.left";
        p.drawPolyline(
            QPolygonF({at(left ? 0.65 : 0.35, 0.1), at(left ? 0.3 : 0.7, 0.5), at(left ? 0.65 : 0.35, 0.9)}));
    } else if (n == u"arrowtriangle.right.circle" || n == u"stop.circle") {
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
        QPainterPath inner;
        if (n == u"stop.circle") {
            inner.addRect(QRectF(at(0.35, 0.35), QSizeF(w * 0.3, w * 0.3)));
        } else {
            inner.moveTo(at(0.4, 0.3));
            inner.lineTo(at(0.72, 0.5));
            inner.lineTo(at(0.4, 0.7));
            inner.closeSubpath();
        }
        p.drawPath(inner);
    } else if (n == u"wand.and.stars") {
        p.drawLine(at(0.1, 0.9), at(0.65, 0.35));
        p.drawLine(at(0.75, 0.05), at(0.75, 0.3));
        p.drawLine(at(0.62, 0.18), at(0.88, 0.18));
        p.drawPoint(at(0.35, 0.15));
        p.drawPoint(at(0.9, 0.6));
    } else if (n == u"info.circle") {
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
        p.drawLine(at(0.5, 0.45), at(0.5, 0.75));
        p.drawPoint(at(0.5, 0.28));
    } else if (n == u"folder" || n == u"folder.badge.gearshape") {
        QPainterPath f;
        f.moveTo(at(0, 0.2));
        f.lineTo(at(0.4, 0.2));
        f.lineTo(at(0.5, 0.32));
        f.lineTo(at(1, 0.32));
        f.lineTo(at(1, 0.85));
        f.lineTo(at(0, 0.85));
        f.closeSubpath();
        p.drawPath(f);
        if (n != u"folder")
            p.drawEllipse(at(0.7, 0.65), w * 0.12, w * 0.12);
    } else if (n == u"film") {
        p.drawRect(r.adjusted(1, 1, -1, -1));
        p.drawLine(at(0.25, 0), at(0.25, 1));
        p.drawLine(at(0.75, 0), at(0.75, 1));
        p.drawLine(at(0.25, 0.5), at(0.75, 0.5));
    } else if (n == u"book") {
        p.drawLine(at(0.5, 0.15), at(0.5, 0.9));
        p.drawPolyline(QPolygonF({at(0.5, 0.15), at(0.05, 0.1), at(0.05, 0.85), at(0.5, 0.9), at(0.95, 0.85),
                                  at(0.95, 0.1), at(0.5, 0.15)}));
    } else if (n == u"plus") {
        p.drawLine(at(0.5, 0.1), at(0.5, 0.9));
        p.drawLine(at(0.1, 0.5), at(0.9, 0.5));
    } else if (n == u"rectangle.and.text.magnifyingglass") {
        p.drawRect(QRectF(at(0, 0.15), QSizeF(w * 0.65, r.height() * 0.6)));
        p.drawEllipse(at(0.72, 0.62), w * 0.16, w * 0.16);
        p.drawLine(at(0.84, 0.75), at(0.98, 0.92));
    } else if (n == u"rectangle.grid.3x2") {
        p.drawRect(r.adjusted(1, w * 0.15, -1, -w * 0.15));
        p.drawLine(at(0.33, 0.15), at(0.33, 0.85));
        p.drawLine(at(0.66, 0.15), at(0.66, 0.85));
        p.drawLine(at(0, 0.5), at(1, 0.5));
    } else if (n == u"waveform.and.mic") {
        for (int i = 0; i < 5; ++i) {
            // The five heights come out as 0.3, 0.6, 0.55, 0.6 and 0.3, since the middle bar adds
            // 0.25 to the even base of 0.3.
            const double h = (i % 2 ? 0.6 : 0.3) + (i == 2 ? 0.25 : 0);
            p.drawLine(at(0.08 + i * 0.12, 0.5 - h / 2), at(0.08 + i * 0.12, 0.5 + h / 2));
        }
        p.drawRoundedRect(QRectF(at(0.72, 0.2), QSizeF(w * 0.18, r.height() * 0.4)), w * 0.09, w * 0.09);
        p.drawLine(at(0.81, 0.7), at(0.81, 0.9));
    } else if (n == u"puzzlepiece.extension") {
        p.drawRect(QRectF(at(0.1, 0.3), QSizeF(w * 0.6, r.height() * 0.6)));
        p.drawEllipse(at(0.4, 0.22), w * 0.1, w * 0.1);
        p.drawEllipse(at(0.78, 0.6), w * 0.1, w * 0.1);
    } else if (n == u"eraser" || n == u"pencil.slash") {
        QPolygonF body({at(0.15, 0.65), at(0.55, 0.2), at(0.85, 0.45), at(0.45, 0.9)});
        p.drawPolygon(body);
        p.drawLine(at(0.3, 0.5), at(0.65, 0.78));
    } else if (n == u"computermouse") {
        p.drawRoundedRect(QRectF(at(0.25, 0.05), QSizeF(w * 0.5, r.height() * 0.9)), w * 0.25, w * 0.25);
        p.drawLine(at(0.5, 0.15), at(0.5, 0.35));
    } else {
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
    }
}

}  // namespace

// The colour is baked into the pixmap, so an icon must be made again to take on a new theme
// colour.
QIcon symbol(const QString& name, const QColor& color, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the icon but never falls below 1.5: size 32 gives about 2.29, while
    // size 16 would give 1.14 and gets 1.5.
    p.setPen(QPen(color.isValid() ? color : primaryText(), std::max(1.5, size / 14.0), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    drawSymbol(p, name, QRectF(size * 0.08, size * 0.08, size * 0.84, size * 0.84));
    // Painting has to end before the pixmap is copied into the icon.
    p.end();
    return QIcon(pm);
}

void strokeRounded(QPainter& p, const QRectF& rect, double radius, const QColor& color, double width) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, width));
    // Qt centres a stroke on its path, so the path moves in by half the width, 0.5 at width 1.
    // Without it the outer half would fall outside `rect`.
    const double inset = width / 2;
    p.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    p.restore();
}

void onThemeChange(QWidget* view, std::function<void()> fn) {
    tessel::KitKeys::colorSchemeLight().observe(view, [fn](bool) { fn(); });
}

void repaintOnThemeChange(QWidget* view) {
    onThemeChange(view, [view] { view->update(); });
}

// --- Spinner ------------------------------------------------------------------

Spinner::Spinner(int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(tertiaryText(), 2));
    p.drawEllipse(r);
    p.setPen(QPen(secondaryText(), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counterclockwise when positive, so the minus sign
    // turns the spinner clockwise. An angle_ of 30 starts the 100 degree arc at -480.
    p.drawArc(r, -angle_ * 16, 100 * 16);
}

void Spinner::timerEvent(QTimerEvent*) {
    // Twelve steps of 30 degrees at 80 ms make a turn in about 0.96 s.
    angle_ = (angle_ + 30) % 360;
    update();
}

void Spinner::showEvent(QShowEvent*) {
    // A timer_ of 0 means none is running; the test keeps a repeated show from starting a second
    // one.
    if (!timer_)
        timer_ = startTimer(80);
}

void Spinner::hideEvent(QHideEvent*) {
    if (timer_)
        killTimer(timer_);
    timer_ = 0;
}

// --- ClickGesture ---------------------------------------------------------------

ClickGesture::ClickGesture(QWidget* view, int count, std::function<void(QPoint)> perform)
    : QObject(view), count_(std::max(1, count)), perform_(std::move(perform)) {
    // The view is also the parent, so the gesture is deleted with it. A count below 1 has been
    // raised to 1.
    view->installEventFilter(this);
}

// Each axis is judged on its own: (10, 10) to (11, 9) is a click, (10, 10) to (12, 10) is not.
bool ClickGesture::isClick(QPoint s, QPoint e) { return std::abs(e.x() - s.x()) <= 1 && std::abs(e.y() - s.y()) <= 1; }

// Qt reports a double click as press, release, double-click press, release. With count 1 both
// presses arm the gesture, so a double click calls `perform_` twice. With count 2 the first press
// disarms, its release does nothing, and the double-click press arms the second release. Other
// buttons and event types are left to the view.
bool ClickGesture::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() != Qt::LeftButton)
        return QObject::eventFilter(watched, event);
    const QPoint pos = me->position().toPoint();
    if (type == QEvent::MouseButtonPress) {
        armed_ = count_ == 1;
        start_ = pos;
    } else if (type == QEvent::MouseButtonDblClick) {
        armed_ = true;
        start_ = pos;
    } else if (armed_) {
        // Disarmed before the callback, so a further release that arrives while `perform_` runs
        // does not fire it again.
        armed_ = false;
        if (isClick(start_, pos))
            perform_(start_);
    }
    // Taken here, so the release comes back to this view.
    return true;
}

ClickGesture* onClickAtLocation(QWidget* view, std::function<void(QPoint)> perform, int count) {
    return new ClickGesture(view, count, std::move(perform));
}

}  // namespace corvane::qc
