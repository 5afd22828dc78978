#pragma once
// Symbol names as the code uses them ("play.fill", "gear") and the icons that
// stand for them on Linux: a freedesktop theme icon where one fits, else an
// icon drawn here; views that tint their symbols take Adwaita's symbolic
// variant of the same icon. One table holds the mapping.

#include <QIcon>
#include <QImage>
#include <QString>

namespace corvane {

class MIcons {
public:
    MIcons() = delete;

    // The add-to-queue entries and the clear-all-cut-points command.
    static QString runSymbol();    // "figure.run"
    static QString eraseSymbol();  // "eraser"

    // The icon for a symbol name; a null icon for an unknown name.
    static QIcon icon(const QString& symbolName);
    // The freedesktop theme name the table gives a symbol; empty when none.
    static QString themeName(const QString& symbolName);
    static bool knows(const QString& symbolName);
    // The symbolic variant as Adwaita names it under its size folders
    // ("actions/media-playback-start-symbolic"); empty when it has none.
    static QString symbolicName(const QString& symbolName);
    // That symbolic icon for drawing at about `side` pixels (to be tinted by
    // the caller); a null image when the system has no such file.
    static QImage symbolicImage(const QString& symbolName, int side);

    // The application's own images: "EmptyState", "StatusBarIconA", "AppIcon".
    static QIcon image(const QString& name);
};

}  // namespace corvane
