#include "app/MIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace corvane {

namespace {

// Symbol name -> freedesktop icon theme name, and the Adwaita context folder
// that holds its symbolic variant (empty when Adwaita has none).
struct Entry {
    QString theme;
    QString context;
};

const QHash<QString, Entry>& table() {
    static const QHash<QString, Entry> t{
        {QStringLiteral("play.fill"), {QStringLiteral("media-playback-start"), QStringLiteral("actions")}},
        {QStringLiteral("play.circle"), {QStringLiteral("media-playback-start"), QStringLiteral("actions")}},
        {QStringLiteral("arrowtriangle.right"), {QStringLiteral("media-playback-start"), QStringLiteral("actions")}},
        {QStringLiteral("arrowtriangle.right.fill"), {QStringLiteral("media-playback-start"), QStringLiteral("actions")}},
        {QStringLiteral("stop.fill"), {QStringLiteral("media-playback-stop"), QStringLiteral("actions")}},
        {QStringLiteral("pause.fill"), {QStringLiteral("media-playback-pause"), QStringLiteral("actions")}},
        {QStringLiteral("figure.run"), {QStringLiteral("system-run"), QStringLiteral("actions")}},
        {QStringLiteral("photo.on.rectangle.angled"), {QStringLiteral("image-x-generic"), QStringLiteral("mimetypes")}},
        {QStringLiteral("plus.rectangle"), {QStringLiteral("list-add"), QStringLiteral("actions")}},
        {QStringLiteral("goforward.plus"), {QStringLiteral("view-refresh"), QStringLiteral("actions")}},
        {QStringLiteral("brain.head.profile"), {QStringLiteral("applications-science"), QStringLiteral("categories")}},
        {QStringLiteral("film"), {QStringLiteral("video-x-generic"), QStringLiteral("mimetypes")}},
        {QStringLiteral("folder"), {QStringLiteral("folder"), QStringLiteral("places")}},
        {QStringLiteral("gear"), {QStringLiteral("preferences-system"), QStringLiteral("categories")}},
        {QStringLiteral("info.circle"), {QStringLiteral("help-about"), QStringLiteral("actions")}},
        {QStringLiteral("sparkles.rectangle.stack"), {QStringLiteral("applications-other"), QString()}},
        {QStringLiteral("eraser"), {QStringLiteral("edit-clear"), QStringLiteral("actions")}},
        {QStringLiteral("pencil.slash"), {QStringLiteral("edit-clear"), QStringLiteral("actions")}},
        {QStringLiteral("trash"), {QStringLiteral("edit-delete"), QStringLiteral("actions")}},
        {QStringLiteral("arrow.clockwise"), {QStringLiteral("view-refresh"), QStringLiteral("actions")}},
        {QStringLiteral("lock.shield"), {QStringLiteral("security-high"), QString()}},
        {QStringLiteral("scissors"), {QStringLiteral("edit-cut"), QString()}},
        {QStringLiteral("paintpalette"), {QStringLiteral("applications-graphics"), QString()}},
        {QStringLiteral("rectangle.and.hand.point.up.left"), {QStringLiteral("input-mouse"), QString()}},
        {QStringLiteral("d.circle"), {QStringLiteral("emblem-system"), QString()}},
        {QStringLiteral("icloud.and.arrow.down"), {QStringLiteral("folder-download"), QString()}},
        {QStringLiteral("sunrise.fill"), {QStringLiteral("view-refresh"), QStringLiteral("actions")}},
        {QStringLiteral("sunrise"), {QStringLiteral("weather-few-clouds"), QStringLiteral("status")}},
        {QStringLiteral("checkmark.circle"), {QStringLiteral("emblem-default"), QStringLiteral("emblems")}},
        {QStringLiteral("checkmark.circle.fill"), {QStringLiteral("emblem-ok"), QStringLiteral("emblems")}},
        {QStringLiteral("exclamationmark.triangle"), {QStringLiteral("dialog-warning"), QStringLiteral("status")}},
        {QStringLiteral("xmark.octagon.fill"), {QStringLiteral("dialog-error"), QStringLiteral("status")}},
        {QStringLiteral("magnifyingglass"), {QStringLiteral("edit-find"), QStringLiteral("actions")}},
        {QStringLiteral("moon.zzz"), {QStringLiteral("weather-clear-night"), QStringLiteral("status")}},
        {QStringLiteral("moon.zzz.fill"), {QStringLiteral("weather-clear-night"), QStringLiteral("status")}},
        {QStringLiteral("shippingbox"), {QStringLiteral("package-x-generic"), QStringLiteral("mimetypes")}},
        {QStringLiteral("doc.plaintext.fill"), {QStringLiteral("text-x-generic"), QStringLiteral("mimetypes")}},
        {QStringLiteral("arrow.uturn.backward.circle"), {QStringLiteral("edit-undo"), QStringLiteral("actions")}},
        {QStringLiteral("doc.on.doc"), {QStringLiteral("edit-copy"), QStringLiteral("actions")}},
        {QStringLiteral("arrow.up.to.line"), {QStringLiteral("go-top"), QStringLiteral("actions")}},
        {QStringLiteral("contextualmenu.and.cursorarrow"), {QStringLiteral("open-menu"), QStringLiteral("actions")}},
    };
    return t;
}

// The drawn stand-ins where the theme has nothing (a bare system has no theme).
QPixmap drawSymbol(const QString& name, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x8a, 0x8f, 0x98);
    p.setPen(QPen(ink, size / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QRectF r(size * 0.15, size * 0.15, size * 0.7, size * 0.7);
    if (name == QLatin1String("play.fill") || name == QLatin1String("figure.run") ||
        name == QLatin1String("arrowtriangle.right")) {
        QPainterPath tri;
        tri.moveTo(r.left() + r.width() * 0.15, r.top());
        tri.lineTo(r.right(), r.center().y());
        tri.lineTo(r.left() + r.width() * 0.15, r.bottom());
        tri.closeSubpath();
        p.fillPath(tri, QColor(0x34, 0xa8, 0x53));
    } else if (name == QLatin1String("stop.fill")) {
        p.fillRect(r.adjusted(size * 0.05, size * 0.05, -size * 0.05, -size * 0.05), QColor(0xd9, 0x3f, 0x3f));
    } else if (name == QLatin1String("plus.rectangle")) {
        p.drawRoundedRect(r, size * 0.1, size * 0.1);
        p.drawLine(QPointF(r.center().x(), r.top() + r.height() * 0.25), QPointF(r.center().x(), r.bottom() - r.height() * 0.25));
        p.drawLine(QPointF(r.left() + r.width() * 0.25, r.center().y()), QPointF(r.right() - r.width() * 0.25, r.center().y()));
    } else if (name == QLatin1String("folder")) {
        QPainterPath f;
        f.moveTo(r.left(), r.top() + r.height() * 0.2);
        f.lineTo(r.left() + r.width() * 0.4, r.top() + r.height() * 0.2);
        f.lineTo(r.left() + r.width() * 0.5, r.top() + r.height() * 0.32);
        f.lineTo(r.right(), r.top() + r.height() * 0.32);
        f.lineTo(r.right(), r.bottom() - r.height() * 0.1);
        f.lineTo(r.left(), r.bottom() - r.height() * 0.1);
        f.closeSubpath();
        p.drawPath(f);
    } else if (name == QLatin1String("gear")) {
        p.drawEllipse(r.center(), r.width() * 0.22, r.width() * 0.22);
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(r.center());
            p.rotate(i * 45);
            p.drawLine(QPointF(0, r.width() * 0.32), QPointF(0, r.width() * 0.48));
            p.restore();
        }
    } else if (name == QLatin1String("film")) {
        p.drawRect(r);
        for (int i = 0; i < 4; ++i) {
            const double y = r.top() + r.height() * (0.15 + i * 0.23);
            p.drawPoint(QPointF(r.left() + r.width() * 0.12, y));
            p.drawPoint(QPointF(r.right() - r.width() * 0.12, y));
        }
        p.drawLine(QPointF(r.left() + r.width() * 0.25, r.top()), QPointF(r.left() + r.width() * 0.25, r.bottom()));
        p.drawLine(QPointF(r.right() - r.width() * 0.25, r.top()), QPointF(r.right() - r.width() * 0.25, r.bottom()));
    } else if (name == QLatin1String("photo.on.rectangle.angled")) {
        p.drawRoundedRect(r.adjusted(0, r.height() * 0.15, 0, -r.height() * 0.05), size * 0.06, size * 0.06);
        QPainterPath m;
        m.moveTo(r.left() + r.width() * 0.1, r.bottom() - r.height() * 0.15);
        m.lineTo(r.left() + r.width() * 0.4, r.center().y());
        m.lineTo(r.left() + r.width() * 0.6, r.bottom() - r.height() * 0.3);
        m.lineTo(r.left() + r.width() * 0.75, r.center().y() + r.height() * 0.05);
        m.lineTo(r.right() - r.width() * 0.1, r.bottom() - r.height() * 0.15);
        p.drawPath(m);
    } else if (name == QLatin1String("brain.head.profile")) {
        p.drawEllipse(r.adjusted(r.width() * 0.05, 0, -r.width() * 0.1, -r.height() * 0.2));
        p.drawLine(QPointF(r.center().x(), r.bottom() - r.height() * 0.2), QPointF(r.center().x(), r.bottom()));
        p.drawArc(r.adjusted(r.width() * 0.25, r.height() * 0.2, -r.width() * 0.3, -r.height() * 0.4), 0, 180 * 16);
    } else {
        p.drawEllipse(r);
    }
    return pm;
}

QPixmap drawImage(const QString& name, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(size * 0.08, size * 0.08, size * 0.84, size * 0.84);
    if (name == QLatin1String("EmptyState")) {
        // A film frame with a plus: "add a video here".
        p.setPen(QPen(QColor(0x7f, 0x8c, 0x9d), size / 40.0));
        p.setBrush(QColor(0x7f, 0x8c, 0x9d, 40));
        p.drawRoundedRect(r.adjusted(0, r.height() * 0.15, 0, -r.height() * 0.15), size * 0.08, size * 0.08);
        p.setPen(QPen(QColor(0x3d, 0x8b, 0xf2), size / 14.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(r.center().x(), r.center().y() - size * 0.15), QPointF(r.center().x(), r.center().y() + size * 0.15));
        p.drawLine(QPointF(r.center().x() - size * 0.15, r.center().y()), QPointF(r.center().x() + size * 0.15, r.center().y()));
        return pm;
    }
    // "StatusBarIconA" and "AppIcon": a rounded square with a spark.
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(0x3d, 0x8b, 0xf2));
    g.setColorAt(1, QColor(0x7b, 0x4d, 0xe0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, size * 0.22, size * 0.22);
    QPainterPath star;
    const QPointF c = r.center();
    const double a = size * 0.3, b = size * 0.08;
    star.moveTo(c.x(), c.y() - a);
    star.quadTo(c.x() + b, c.y() - b, c.x() + a, c.y());
    star.quadTo(c.x() + b, c.y() + b, c.x(), c.y() + a);
    star.quadTo(c.x() - b, c.y() + b, c.x() - a, c.y());
    star.quadTo(c.x() - b, c.y() - b, c.x(), c.y() - a);
    p.setBrush(Qt::white);
    p.drawPath(star);
    return pm;
}

}  // namespace

QString MIcons::runSymbol() { return QStringLiteral("figure.run"); }
QString MIcons::eraseSymbol() { return QStringLiteral("eraser"); }

QString MIcons::themeName(const QString& symbolName) { return table().value(symbolName).theme; }

bool MIcons::knows(const QString& symbolName) { return table().contains(symbolName); }

QString MIcons::symbolicName(const QString& symbolName) {
    const auto it = table().constFind(symbolName);
    if (it == table().constEnd() || it->context.isEmpty())
        return {};
    return it->context + QLatin1Char('/') + it->theme + QStringLiteral("-symbolic");
}

QImage MIcons::symbolicImage(const QString& symbolName, int side) {
    const QString relative = symbolicName(symbolName);
    if (relative.isEmpty())
        return {};
    // Adwaita ships its symbolic icons as pre-rendered PNGs per size; the
    // nearest size at or above the wanted one scales down cleanly.
    for (int size : {side >= 24 ? 32 : 16, 32, 16, 24}) {
        QImage img(QStringLiteral("/usr/share/icons/Adwaita/%1x%1/%2.symbolic.png").arg(size).arg(relative));
        if (!img.isNull())
            return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return {};
}

QIcon MIcons::icon(const QString& symbolName) {
    if (!knows(symbolName))
        return {};
    const QString theme = themeName(symbolName);
    if (QIcon::hasThemeIcon(theme))
        return QIcon::fromTheme(theme);
    QIcon drawn;
    for (int size : {16, 24, 32, 48})
        drawn.addPixmap(drawSymbol(symbolName, size));
    return drawn;
}

QIcon MIcons::image(const QString& name) {
    QIcon icon;
    for (int size : {16, 22, 32, 64, 150, 300})
        icon.addPixmap(drawImage(name, size));
    return icon;
}

}  // namespace corvane
