/*
 * Supplies the colours, fonts, symbols and spinner that the project rows are drawn with. Colours
 * can be blended over a background and then shifted step by step until they contrast enough with
 * it. Symbols are tinted, rendered at double size and cached by name, colour and size, so a
 * repaint only copies a picture. The painting functions save and restore the painter, so callers
 * keep their own pen and hints.
 */
#include "projects/ProjectStyle.h"

#include <QHash>
#include <QPainter>
#include <QtMath>
#include <cmath>

#include "TesselKit/foundation/Colors.h"
#include "TesselKit/ui/KitTheme.h"
#include "app/MIcons.h"

namespace corvane::projectstyle {

QColor blue() { return QColor(10, 132, 255); }
QColor orange() { return QColor(255, 149, 0); }
QColor purple() { return QColor(175, 82, 222); }
QColor green() { return QColor(52, 199, 89); }
QColor gray() { return QColor(142, 142, 147); }
QColor yellow() { return QColor(255, 204, 0); }
QColor red() { return QColor(255, 59, 48); }
QColor codecGreen() { return tessel::colorFromHex(QStringLiteral("#98c379")); }
QColor avgTimeYellow() { return tessel::colorFromHex(QStringLiteral("#d6d56d")); }

// An unknown name gives gray rather than an invalid colour.
QColor named(const QString& name) {
    if (name == QLatin1String("red")) return red();
    if (name == QLatin1String("green")) return green();
    if (name == QLatin1String("purple")) return purple();
    if (name == QLatin1String("blue")) return blue();
    if (name == QLatin1String("orange")) return orange();
    if (name == QLatin1String("yellow")) return yellow();
    return gray();
}

QColor tertiary() {
    // Dim, yet readable: at a quarter of the ink the status bar and the hints vanished.
    return tessel::KitTheme::lightDark(QColor(0, 0, 0, 160), QColor(255, 255, 255, 160));
}

namespace {
// Relative luminance as WCAG defines it, from 0 for black to 1 for white. Alpha is not looked at,
// so the colour should already be blended.
double luminance(const QColor& c) {
    auto lin = [](double s) { return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
}  // namespace

// The result is opaque, and the alpha of back is ignored. Black with alpha 10 over white keeps
// 245/255 of each channel.
QColor over(const QColor& ink, const QColor& back) {
    const double a = ink.alphaF();
    return QColor::fromRgbF(ink.redF() * a + back.redF() * (1 - a), ink.greenF() * a + back.greenF() * (1 - a),
                            ink.blueF() * a + back.blueF() * (1 - a));
}

QColor readableOn(const QColor& ink, const QColor& back) {
    QColor color = over(ink, back);
    // Near a luminance of 0.18 black and white contrast equally with the background; above it
    // darker ink has more to gain, below it lighter ink.
    const bool darken = luminance(back) > 0.18;
    const double lb = luminance(back);
    // Each round moves the brightness by a factor of 1.12 and stops at the first colour that
    // reaches 4.5. On white, gray() starts at about 3.3 and gets there after two rounds. The limit
    // is needed because lighter() leaves pure black unchanged and the loop might not end.
    for (int i = 0; i < 20; ++i) {
        const double lc = luminance(color);
        if ((std::max(lc, lb) + 0.05) / (std::min(lc, lb) + 0.05) >= 4.5)
            break;
        color = darken ? color.darker(112) : color.lighter(112);
    }
    return color;
}

QFont systemFont(double pointSize, bool bold) {
    // Sizes are given in the points of the original layout; one point there is
    // about 1.25 device-independent pixels of a Linux desktop font.
    QFont f;
    // A size of 10 becomes 12.5 and rounds to 13 pixels. The lower bound is there because Qt
    // refuses a pixel size of 0.
    f.setPixelSize(qMax(1, qRound(pointSize * 1.25)));
    f.setBold(bold);
    return f;
}

// The application's one symbol table holds the icons of the views too.
QString themeIconName(const QString& symbol) { return MIcons::symbolicName(symbol); }

QPixmap symbolPixmap(const QString& symbol, const QColor& color, int side) {
    static QHash<QString, QPixmap> cache;
    const QString cacheKey = QStringLiteral("%1|%2|%3").arg(symbol, color.name(QColor::HexArgb)).arg(side);
    if (auto it = cache.constFind(cacheKey); it != cache.constEnd())
        return *it;
    // A side of 16 gives an image of 32 pixels, and the ratio of 2 set below makes it measure 16
    // again, so it stays sharp on dense screens.
    QImage out(side * 2, side * 2, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage icon = MIcons::symbolicImage(symbol, side * 2);
    if (!icon.isNull()) {
        p.drawImage(QRectF(0, 0, side * 2, side * 2), icon);
        // SourceIn keeps the icon's alpha and replaces its colour, so the icon's own colours do
        // not matter.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(out.rect(), color);
    } else {
        // No theme icon: a plain dot keeps the layout and the colour.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(side * 0.5, side * 0.5, side, side));
    }
    p.end();
    QPixmap pm = QPixmap::fromImage(out);
    pm.setDevicePixelRatio(2.0);
    cache.insert(cacheKey, pm);
    return pm;
}

void paintSymbol(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color) {
    const int side = qRound(qMin(rect.width(), rect.height()));
    if (side <= 0)
        return;
    const QPixmap pm = symbolPixmap(symbol, color, side);
    const QRectF target(rect.center().x() - side / 2.0, rect.center().y() - side / 2.0, side, side);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source rectangle counts the pixmap's real pixels, twice the side, while the target is in
    // logical units.
    painter.drawPixmap(target, pm, QRectF(pm.rect()));
    painter.restore();
}

void paintSpinner(QPainter& painter, const QRectF& rect, const QColor& color, double phase) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c = rect.center();
    const double r = qMin(rect.width(), rect.height()) / 2.0;
    constexpr int spokes = 8;
    for (int i = 0; i < spokes; ++i) {
        // The phase is a fraction of a turn. With eight spokes, a step of 0.125 moves the pattern
        // on by exactly one spoke, and the alpha rising from 0.25 to 1 makes the brightest spoke
        // lead.
        const double angle = 2 * M_PI * (i / double(spokes) + phase);
        QColor col = color;
        col.setAlphaF(0.25 + 0.75 * (i / double(spokes - 1)));
        painter.setPen(QPen(col, qMax(1.5, r / 4), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(c + QPointF(std::cos(angle), std::sin(angle)) * r * 0.45,
                         c + QPointF(std::cos(angle), std::sin(angle)) * r * 0.9);
    }
    painter.restore();
}

}  // namespace corvane::projectstyle
