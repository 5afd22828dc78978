#pragma once
// The kit's light and dark looks. The application's own setting
// "color_scheme_light" decides (true: light); on the dark side a dark
// desktop's own palette is used.

#include <QColor>
#include <QPalette>

class QWidget;

namespace tessel {

class KitTheme {
public:
    KitTheme() = delete;
    static bool isLight();
    // Color(light:dark:): the side for the current setting, read now.
    static QColor lightDark(const QColor& light, const QColor& dark);
    // The system's control background colour for the current side.
    static QColor controlBackground();
    static QPalette palette(bool light);
    // The palette a window gets: the desktop's own when it is dark and the
    // dark side is chosen, else the kit's palette of that side.
    static QPalette applied(bool light, const QPalette& desktop);
    // Keeps the palette the desktop gave the application (call before a
    // style or palette replaces it; followSetting does it otherwise).
    static void rememberDesktopPalette();
    // Applies the palette of the current setting to the application and keeps it
    // in step with later changes of the setting.
    static void followSetting();
};

}  // namespace tessel
