#include "projects/ProjectStyle.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QtMath>

#include "TesselKit/foundation/Colors.h"
#include "TesselKit/ui/KitTheme.h"

namespace corvane::projectstyle {

namespace {

const QHash<QString, QString>& iconTable() {
    static const QHash<QString, QString> table{
        {QStringLiteral("play.circle"), QStringLiteral("actions/media-playback-start-symbolic")},
        {QStringLiteral("arrowtriangle.right"), QStringLiteral("actions/media-playback-start-symbolic")},
        {QStringLiteral("arrowtriangle.right.fill"), QStringLiteral("actions/media-playback-start-symbolic")},
        {QStringLiteral("figure.run"), QStringLiteral("actions/system-run-symbolic")},
        {QStringLiteral("moon.zzz"), QStringLiteral("status/weather-clear-night-symbolic")},
        {QStringLiteral("moon.zzz.fill"), QStringLiteral("status/weather-clear-night-symbolic")},
        {QStringLiteral("xmark.octagon.fill"), QStringLiteral("status/dialog-error-symbolic")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblems/emblem-ok-symbolic")},
        {QStringLiteral("film"), QStringLiteral("mimetypes/video-x-generic-symbolic")},
        {QStringLiteral("folder"), QStringLiteral("places/folder-symbolic")},
        {QStringLiteral("goforward.plus"), QStringLiteral("actions/list-add-symbolic")},
        {QStringLiteral("shippingbox"), QStringLiteral("mimetypes/package-x-generic-symbolic")},
        {QStringLiteral("doc.plaintext.fill"), QStringLiteral("mimetypes/text-x-generic-symbolic")},
        {QStringLiteral("arrow.uturn.backward.circle"), QStringLiteral("actions/edit-undo-symbolic")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("actions/edit-copy-symbolic")},
        {QStringLiteral("trash"), QStringLiteral("places/user-trash-symbolic")},
        {QStringLiteral("sunrise"), QStringLiteral("status/weather-few-clouds-symbolic")},
        {QStringLiteral("sunrise.fill"), QStringLiteral("actions/view-refresh-symbolic")},
        {QStringLiteral("arrow.up.to.line"), QStringLiteral("actions/go-top-symbolic")},
        {QStringLiteral("info.circle"), QStringLiteral("status/dialog-information-symbolic")},
        {QStringLiteral("contextualmenu.and.cursorarrow"), QStringLiteral("actions/open-menu-symbolic")},
    };
    return table;
}

QImage loadThemeIcon(const QString& relative, int side) {
    for (int size : {side >= 24 ? 32 : 16, 32, 16, 24}) {
        const QString path = QStringLiteral("/usr/share/icons/Adwaita/%1x%1/%2.symbolic.png").arg(size).arg(relative);
        QImage img(path);
        if (!img.isNull())
            return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return {};
}

}  // namespace

QColor blue() { return QColor(10, 132, 255); }
QColor orange() { return QColor(255, 149, 0); }
QColor purple() { return QColor(175, 82, 222); }
QColor green() { return QColor(52, 199, 89); }
QColor gray() { return QColor(142, 142, 147); }
QColor yellow() { return QColor(255, 204, 0); }
QColor red() { return QColor(255, 59, 48); }
QColor codecGreen() { return tessel::colorFromHex(QStringLiteral("#98c379")); }
QColor avgTimeYellow() { return tessel::colorFromHex(QStringLiteral("#d6d56d")); }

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
    return tessel::KitTheme::lightDark(QColor(0, 0, 0, 66), QColor(255, 255, 255, 66));
}

QFont systemFont(double pointSize, bool bold) {
    // Sizes are given in the points of the original layout; one point there is
    // about 1.25 device-independent pixels of a Linux desktop font.
    QFont f;
    f.setPixelSize(qMax(1, qRound(pointSize * 1.25)));
    f.setBold(bold);
    return f;
}

QString themeIconName(const QString& symbol) { return iconTable().value(symbol); }

QPixmap symbolPixmap(const QString& symbol, const QColor& color, int side) {
    static QHash<QString, QPixmap> cache;
    const QString cacheKey = QStringLiteral("%1|%2|%3").arg(symbol, color.name(QColor::HexArgb)).arg(side);
    if (auto it = cache.constFind(cacheKey); it != cache.constEnd())
        return *it;
    QImage out(side * 2, side * 2, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage icon = loadThemeIcon(themeIconName(symbol), side * 2);
    if (!icon.isNull()) {
        p.drawImage(QRectF(0, 0, side * 2, side * 2), icon);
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
