#include "models/ModelCellStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QWidget>
#include <cmath>

#include "app/MIcons.h"

namespace corvane::modelcells {

namespace {

// The theme icon the application's symbol table names; the style's own icon
// where the theme has none.
QIcon symbol(const char* name, QStyle::StandardPixmap fallback) {
    const QString theme = MIcons::themeName(QLatin1String(name));
    if (!theme.isEmpty() && QIcon::hasThemeIcon(theme))
        return QIcon::fromTheme(theme);
    return QApplication::style()->standardIcon(fallback);
}

// A scalloped green seal with a white check ("checkmark.seal.fill"), drawn since no theme has one.
QPixmap sealPixmap(int side) {
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(side / 2.0, side / 2.0);
    QPainterPath seal;
    const int points = 16;
    for (int i = 0; i <= points; ++i) {
        const double a = i * M_PI / (points / 2.0);
        const double r = (i % 2 ? 0.42 : 0.5) * side;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        i == 0 ? seal.moveTo(pt) : seal.lineTo(pt);
    }
    p.fillPath(seal, QColor(0x34, 0xc7, 0x59));
    QPen pen(Qt::white, side * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.drawPolyline(QPolygonF{QPointF(side * 0.3, side * 0.52), QPointF(side * 0.45, side * 0.66),
                             QPointF(side * 0.71, side * 0.36)});
    return pm;
}

}  // namespace

QIcon downloadIcon() { return symbol("icloud.and.arrow.down", QStyle::SP_ArrowDown); }
QIcon deleteIcon() { return symbol("trash", QStyle::SP_TrashIcon); }

QIcon downloadedSeal() {
    QIcon icon;
    for (int side : {12, 24, 48})
        icon.addPixmap(sealPixmap(side));
    return icon;
}

namespace {
// Faint enough to tell from the primary text, strong enough for 4.5:1 on the
// rows of either side.
QColor secondaryOf(const QPalette& pal) {
    QColor c = pal.color(QPalette::WindowText);
    c.setAlphaF(0.7f);
    return c;
}
}  // namespace

QColor secondaryColor(const QWidget* widget) { return secondaryOf(widget->palette()); }

QColor cellTextColor(const QPalette& cellPalette, CellText kind, bool selected) {
    if (selected)
        return cellPalette.color(QPalette::HighlightedText);
    switch (kind) {
        case CellText::primary:
            return cellPalette.color(QPalette::WindowText);
        case CellText::secondary:
            return secondaryOf(cellPalette);
        case CellText::error:
            return cellPalette.color(QPalette::Base).lightnessF() > 0.5 ? QColor(0xc6, 0x28, 0x28)
                                                                        : QColor(0xff, 0x69, 0x61);
    }
    return cellPalette.color(QPalette::WindowText);
}

void setTextColor(QWidget* label, const QColor& color) {
    // Inside an item view a label draws with Text (the contrast of the
    // viewport's Base), elsewhere with WindowText.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    label->setPalette(pal);
}

void useSecondaryColor(QWidget* widget) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, secondaryColor(widget));
    widget->setPalette(pal);
}

}  // namespace corvane::modelcells
