#pragma once
// Symbol names as the code uses them ("play.fill", "gear") and the icons that
// stand for them on Linux: the desktop theme's icon (Adwaita behind it) where
// one fits, else an SVG of our own; views that tint their symbols take the
// symbolic variant of the same icon. One table holds the mapping.

#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>

namespace corvane {

class MIcons {
public:
    MIcons() = delete;

    // The add-to-queue entries and the clear-all-cut-points command.
    static QString runSymbol();    // "figure.run"
    static QString eraseSymbol();  // "eraser"

    // The desktop's icon theme, with Adwaita where it has none and as fallback.
    static void setupThemes();
    // Every symbol name of the table.
    static QStringList symbolNames();
    // Where a symbol's icon comes from: "theme:<name>", the path of our own
    // SVG, or empty when nothing draws it.
    static QString source(const QString& symbolName);
    // The icon for a symbol name; a null icon for an unknown name.
    static QIcon icon(const QString& symbolName);
    // The freedesktop theme name the table gives a symbol; empty when none.
    static QString themeName(const QString& symbolName);
    static bool knows(const QString& symbolName);
    // The symbolic variant as Adwaita names it under its size folders
    // ("actions/media-playback-start-symbolic"); empty when it has none.
    static QString symbolicName(const QString& symbolName);
    // That symbolic icon (or our own SVG) drawn at `side` pixels, to be tinted
    // by the caller; a null image for an unknown name.
    static QImage symbolicImage(const QString& symbolName, int side);

    // The application's icon: the installed "corvane", else the built-in SVG.
    static QIcon appIcon();
    // The application's own images: "EmptyState", "StatusBarIconA", "AppIcon".
    static QIcon image(const QString& name);
};

}  // namespace corvane
