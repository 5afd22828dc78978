/*
 * Resolves a symbol name to an icon, to a pixel image for tinting, or to a string that tells where
 * its picture comes from. The lookups are gated by one static table: an unknown name ends there
 * with an empty result, a known one is tried in the icon theme and then as an SVG in the
 * application's resources. setupThemes() changes QIcon's process-wide theme settings, so it
 * belongs before the lookups that depend on them. The application icon and the painted placeholder
 * image bypass the table.
 */
#include "app/MIcons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

// The built-in SVGs live in a static library: registered on first use.
static void initIconResources() { Q_INIT_RESOURCE(icons); }

namespace corvane {

namespace {

// Symbol name -> freedesktop icon theme name, and the Adwaita context folder
// that holds its symbolic variant (empty when Adwaita has none).
struct Entry {
    // Empty where no theme name fits; themeIcon() then gives a null icon and the lookup moves on
    // to the shipped SVG.
    QString theme;
    // Read by symbolicName() alone. An entry without it, such as "lock.shield", still has its
    // "-symbolic" theme name tried by themeIcon().
    QString context;
};

const QHash<QString, Entry>& table() {
    // Built on the first call and constant afterwards. Several symbols may share a theme name, so
    // the mapping cannot be reversed, and a QHash keeps no order for symbolNames().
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
        {QStringLiteral("sparkles.rectangle.stack"), {QString(), QString()}},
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

// Our own symbols, for the names no freedesktop theme has.
void ensureResources() {
    // The comma expression gives the static a value, so the registration runs once, during its
    // initialisation. The function it calls sits outside the namespace because Q_INIT_RESOURCE
    // cannot be used inside one.
    static const bool once = (initIconResources(), true);
    (void)once;
}

// Maps "gear" to ":/corvane/symbols/gear.svg" and returns an empty string when that resource does
// not exist, so callers can test the path before building an icon from it.
QString shippedSymbol(const QString& symbolName) {
    // Must come before the exists() test, which finds nothing in resources that are not registered
    // yet.
    ensureResources();
    const QString path = QStringLiteral(":/corvane/symbols/") + symbolName + QStringLiteral(".svg");
    return QFile::exists(path) ? path : QString();
}

// Tries both variants of a theme name and returns the first one available. For "edit-cut" the
// order is "edit-cut", "edit-cut-symbolic", or the reverse with symbolicFirst; a null icon means
// neither was found.
QIcon themeIcon(const QString& theme, bool symbolicFirst) {
    // Without this exit an entry that has no theme name would be searched for as "-symbolic".
    if (theme.isEmpty())
        return {};
    const QString symbolic = theme + QStringLiteral("-symbolic");
    for (const QString& name : symbolicFirst ? QStringList{symbolic, theme} : QStringList{theme, symbolic})
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    return {};
}

// "EmptyState": a film frame with a plus, "add a video here".
QPixmap drawImage(int size) {
    QPixmap pm(size, size);
    // A new QPixmap has undefined contents, so it is cleared before anything translucent is
    // painted on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Every measure is a fraction of size, which keeps the proportions the same at each
    // resolution. At 150 this square starts at 12 and is 126 wide.
    const QRectF r(size * 0.08, size * 0.08, size * 0.84, size * 0.84);
    p.setPen(QPen(QColor(0x7f, 0x8c, 0x9d), size / 40.0));
    p.setBrush(QColor(0x7f, 0x8c, 0x9d, 40));
    // Takes 15% of the height off the top and the bottom: at 150 that is 18.9 each, leaving a
    // frame of 126 by 88.2.
    p.drawRoundedRect(r.adjusted(0, r.height() * 0.15, 0, -r.height() * 0.15), size * 0.08, size * 0.08);
    p.setPen(QPen(QColor(0x3d, 0x8b, 0xf2), size / 14.0, Qt::SolidLine, Qt::RoundCap));
    // The two strokes cross at the centre and reach 0.15 of size each way: at 150, from 52.5 to
    // 97.5 on both axes.
    p.drawLine(QPointF(r.center().x(), r.center().y() - size * 0.15), QPointF(r.center().x(), r.center().y() + size * 0.15));
    p.drawLine(QPointF(r.center().x() - size * 0.15, r.center().y()), QPointF(r.center().x() + size * 0.15, r.center().y()));
    return pm;
}

}  // namespace

// This name and the one below are keys of the table. Renaming a key there without changing it here
// would leave the command with a null icon.
QString MIcons::runSymbol() { return QStringLiteral("figure.run"); }
QString MIcons::eraseSymbol() { return QStringLiteral("eraser"); }

// Gives an empty string both for an unknown symbol and for a known one without a theme name, such
// as "sparkles.rectangle.stack"; knows() tells the two apart.
QString MIcons::themeName(const QString& symbolName) { return table().value(symbolName).theme; }

bool MIcons::knows(const QString& symbolName) { return table().contains(symbolName); }

// Works from the table alone and does not check that the theme has the file. "film" gives
// "mimetypes/video-x-generic-symbolic", while "scissors" gives an empty string because its context
// is empty.
QString MIcons::symbolicName(const QString& symbolName) {
    const auto it = table().constFind(symbolName);
    if (it == table().constEnd() || it->context.isEmpty())
        return {};
    return it->context + QLatin1Char('/') + it->theme + QStringLiteral("-symbolic");
}

void MIcons::setupThemes() {
    // Platforms without a desktop theme plugin (offscreen, a bare X server)
    // search only the resources: the XDG data folders' icons join them.
    QStringList paths = QIcon::themeSearchPaths();
    // Each data folder contributes its "icons" subfolder, so "/usr/share" adds "/usr/share/icons".
    // New folders are appended, which leaves the paths Qt already had in front.
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = data + QStringLiteral("/icons");
        // Skips folders that are listed already or do not exist, so a second call adds no
        // duplicates.
        if (!paths.contains(icons) && QFileInfo(icons).isDir())
            paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);
    // A desktop without a theme of its own (a plain window manager, the
    // offscreen platform) reports "hicolor" or nothing: Adwaita stands in.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    // Set whatever the main theme is: a desktop theme that lacks a single icon can still take that
    // one from Adwaita.
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

// Follows the same order as icon(), plain theme name, symbolic name, shipped SVG, so that it
// reports what icon() would draw. Keep the two in step when changing either.
QString MIcons::source(const QString& symbolName) {
    if (!knows(symbolName))
        return {};
    const QString theme = themeName(symbolName);
    const QIcon fromTheme = themeIcon(theme, false);
    if (!fromTheme.isNull())
        return QStringLiteral("theme:") + fromTheme.name();
    return shippedSymbol(symbolName);
}

QStringList MIcons::symbolNames() { return table().keys(); }

// Prefers the symbolic variant, the reverse of icon(), since the result is meant to be recoloured.
// The image is null for an unknown name and also for a known one that neither the theme nor the
// resources can supply.
QImage MIcons::symbolicImage(const QString& symbolName, int side) {
    if (!knows(symbolName))
        return {};
    // The result may still be the full-colour icon when the theme has no symbolic variant.
    QIcon icon = themeIcon(themeName(symbolName), true);
    if (icon.isNull()) {
        const QString shipped = shippedSymbol(symbolName);
        if (shipped.isEmpty())
            return {};
        icon = QIcon(shipped);
    }
    // One fixed format gives the caller the same pixel layout, with an alpha channel, whichever
    // source the icon came from.
    return icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QIcon MIcons::icon(const QString& symbolName) {
    if (!knows(symbolName))
        return {};
    const QIcon fromTheme = themeIcon(themeName(symbolName), false);
    if (!fromTheme.isNull())
        return fromTheme;
    // A missing SVG becomes an explicit null icon, so callers can test isNull() instead of getting
    // an icon bound to an empty path.
    const QString shipped = shippedSymbol(symbolName);
    return shipped.isEmpty() ? QIcon() : QIcon(shipped);
}

QIcon MIcons::appIcon() {
    // The installed icon where the desktop has it, else the one built in.
    if (QIcon::hasThemeIcon(QStringLiteral("corvane")))
        return QIcon::fromTheme(QStringLiteral("corvane"));
    // This path does not go through shippedSymbol(), so the resources have to be registered here
    // in case no symbol was looked up before.
    ensureResources();
    return QIcon(QStringLiteral(":/corvane/corvane.svg"));
}

// Only the two application icon names are told apart; any other name, known or not, gets the
// painted frame.
QIcon MIcons::image(const QString& name) {
    if (name == QLatin1String("AppIcon") || name == QLatin1String("StatusBarIconA"))
        return appIcon();
    QIcon icon;
    // Each size is painted on its own rather than scaled from one bitmap, and QIcon picks among
    // them for the size requested.
    for (int size : {16, 22, 32, 64, 150, 300})
        icon.addPixmap(drawImage(size));
    return icon;
}

}  // namespace corvane
