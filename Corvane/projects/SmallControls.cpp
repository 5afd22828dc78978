/*
 * Draws two hand-painted hover buttons and keeps a window's palette in step with the light/dark
 * setting. Enter and leave events flip a hover flag and ask for a repaint, and the paint code
 * works out its colours from that flag and the theme each time, so no colour is stored for a
 * state. The symbols and accent colours come from projectstyle, the theme from KitTheme and
 * KitKeys. The sizes in sizeHint and the offsets in paintEvent belong together and have to change
 * together.
 */
#include "projects/SmallControls.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "TesselKit/services/KitKeys.h"
#include "TesselKit/ui/KitTheme.h"
#include "projects/ProjectStyle.h"

namespace corvane {

namespace ps = projectstyle;

IconButton::IconButton(const QString& icon, QWidget* parent) : QWidget(parent), icon_(icon) {
    setAttribute(Qt::WA_Hover);
    tessel::KitKeys::colorSchemeLight().observe(this, [this](bool) { update(); });
}

// 28 x 28: the 16 pixel symbol plus the 6 pixel margin that paintEvent takes off each side.
QSize IconButton::sizeHint() const { return QSize(16 + 12, 16 + 12); }

QColor IconButton::foreground() const {
    const bool light = tessel::KitTheme::isLight();
    if (isHover_)
        return light ? ps::blue() : ps::orange();
    return light ? QColor(Qt::black) : palette().color(QPalette::WindowText);
}

QColor IconButton::background() const {
    if (!isHover_)
        return Qt::transparent;
    QColor c = ps::gray();
    c.setAlphaF(tessel::KitTheme::isLight() ? 0.2 : 0.1);
    return c;
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(shape, background());
    ps::paintSymbol(p, QRectF(rect()).adjusted(6, 6, -6, -6), icon_, foreground());
}

void IconButton::enterEvent(QEnterEvent*) {
    isHover_ = true;
    update();
}

void IconButton::leaveEvent(QEvent*) {
    isHover_ = false;
    update();
}

// The release must land inside the button, so dragging off before letting go cancels the click.
void IconButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

ActionButtonView::ActionButtonView(const QString& icon, const QColor& iconColor, const QString& text,
                                   std::function<void()> onClick, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), iconColor_(iconColor) {
    setText(text);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [onClick = std::move(onClick)] {
        // An empty std::function throws when called, so a button may be built without an action.
        if (onClick)
            onClick();
    });
}

void ActionButtonView::setSymbol(const QString& icon, const QColor& iconColor) {
    icon_ = icon;
    iconColor_ = iconColor;
    update();
}

QSize ActionButtonView::sizeHint() const {
    const QFontMetrics fm(font());
    // 62 pixels besides the text: 52 before it and 10 after it, as paintEvent lays them out.
    return QSize(buttonLeftPadding * 2 + 16 + 6 + fm.horizontalAdvance(text()) + 20, qMax(16, fm.height()) + 20);
}

void ActionButtonView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the 1 pixel border falls on whole pixels and isn't clipped
    // at the edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, 6, 6);
    if (isHover_)
        p.fillPath(shape, tessel::KitTheme::controlBackground());
    // The thin border of the rounded shape, faint in either theme.
    p.setPen(QPen(tessel::KitTheme::isLight() ? QColor(0, 0, 0, 26) : QColor(255, 255, 255, 26), 1));
    p.drawPath(shape);
    const double iconX = 10 + buttonLeftPadding;
    const QRectF iconRect(iconX, height() / 2.0 - 8, 16, 16);
    ps::paintSymbol(p, iconRect, icon_, iconColor_);
    // With the padding of 10 the icon spans 20 to 36 and the text starts at 52. Its width is the
    // button's less 62, which ends it 10 pixels before the right edge; longer text is elided.
    const QRectF textRect(iconRect.right() + 6 + buttonLeftPadding, 0,
                          width() - iconRect.right() - 16 - buttonLeftPadding, height());
    p.setPen(isHover_ ? ps::orange() : palette().color(QPalette::WindowText));
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width())));
}

void ActionButtonView::enterEvent(QEnterEvent*) {
    isHover_ = true;
    update();
}

void ActionButtonView::leaveEvent(QEvent*) {
    isHover_ = false;
    update();
}

void applyLightDark(QWidget* root) {
    root->setPalette(tessel::KitTheme::palette(tessel::KitTheme::isLight()));
    tessel::KitKeys::colorSchemeLight().observe(root, [root](bool light) {
        root->setPalette(tessel::KitTheme::palette(light));
        root->update();
    });
}

}  // namespace corvane
