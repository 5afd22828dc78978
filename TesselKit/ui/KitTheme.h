#pragma once
// The kit's light and dark looks. The application's own setting
// "color_scheme_light" decides (true: light), never the system appearance.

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
    // Applies the palette of the current setting to the application and keeps it
    // in step with later changes of the setting.
    static void followSetting();
};

}  // namespace tessel
