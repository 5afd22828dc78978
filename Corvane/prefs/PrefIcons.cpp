/*
 * Finds an icon for a symbol name in the application's table, and paints a lettered circle when
 * the table does not know the name or gives back a null icon.
 */
#include "prefs/PrefIcons.h"

#include <QPainter>
#include <QPixmap>

#include "app/MIcons.h"

namespace corvane {

namespace {

QIcon drawnMark(const QString& name) {
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 5));
    p.drawEllipse(QRectF(6, 6, 52, 52));
    QFont f = p.font();
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    // The letter is the first of the name: "info.circle" gives I.
    p.drawText(pm.rect(), Qt::AlignCenter, name.left(1).toUpper());
    p.end();
    return QIcon(pm);
}

}  // namespace

QIcon PrefIcons::icon(const QString& symbolName) {
    if (MIcons::knows(symbolName)) {
        const QIcon known = MIcons::icon(symbolName);
        if (!known.isNull())
            return known;
    }
    return drawnMark(symbolName);
}

}  // namespace corvane
