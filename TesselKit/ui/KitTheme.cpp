/*
 * Chooses the application's colours from the light or dark setting and keeps them current.
 * followSetting first saves the desktop's palette, then applies the one that applied() picks, and
 * finally observes the setting so that later changes go through the same choice. Colours fetched
 * through lightDark or controlBackground are plain values for the side in force at the call, so
 * painting code has to ask again at each paint.
 */
#include "TesselKit/ui/KitTheme.h"

#include <QApplication>
#include <QWidget>
#include <optional>

#include "TesselKit/foundation/Colors.h"
#include "TesselKit/services/Defaults.h"

namespace tessel {

namespace {
const DefaultsKey<bool>& lightKey() {
    static const DefaultsKey<bool> key(QStringLiteral("color_scheme_light"), false);
    return key;
}
}  // namespace

bool KitTheme::isLight() { return isLightScheme(); }

QColor KitTheme::lightDark(const QColor& light, const QColor& dark) { return DynamicColor(light, dark).resolve(); }

// The same two values as the Base role in palette(), written out a second time; change them
// together.
QColor KitTheme::controlBackground() { return isLight() ? QColor(255, 255, 255) : QColor(30, 30, 32); }

QPalette KitTheme::palette(bool light) {
    QPalette p;
    if (light) {
        p.setColor(QPalette::Window, QColor(236, 236, 236));
        p.setColor(QPalette::WindowText, QColor(28, 28, 30));
        p.setColor(QPalette::Base, QColor(255, 255, 255));
        p.setColor(QPalette::AlternateBase, QColor(244, 244, 246));
        p.setColor(QPalette::Text, QColor(28, 28, 30));
        p.setColor(QPalette::Button, QColor(246, 246, 246));
        p.setColor(QPalette::ButtonText, QColor(28, 28, 30));
        // Secondary texts use it too: dark enough for 4.5:1 on the window and on base.
        p.setColor(QPalette::PlaceholderText, QColor(96, 96, 100));
        p.setColor(QPalette::ToolTipBase, QColor(255, 255, 240));
        p.setColor(QPalette::ToolTipText, QColor(28, 28, 30));
    } else {
        p.setColor(QPalette::Window, QColor(40, 40, 42));
        p.setColor(QPalette::WindowText, QColor(235, 235, 240));
        p.setColor(QPalette::Base, QColor(30, 30, 32));
        p.setColor(QPalette::AlternateBase, QColor(44, 44, 47));
        p.setColor(QPalette::Text, QColor(235, 235, 240));
        p.setColor(QPalette::Button, QColor(58, 58, 61));
        p.setColor(QPalette::ButtonText, QColor(250, 250, 252));
        p.setColor(QPalette::PlaceholderText, QColor(160, 160, 166));
        p.setColor(QPalette::ToolTipBase, QColor(58, 58, 61));
        p.setColor(QPalette::ToolTipText, QColor(235, 235, 240));
    }
    // Deep enough that white text on it reads (4.5:1) on both sides.
    p.setColor(QPalette::Highlight, QColor(0, 99, 204));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(10, 132, 255));
    // setColor without a group sets the role for all groups, so the disabled variants must come
    // after the general ones or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::PlaceholderText));
    p.setColor(QPalette::Disabled, QPalette::WindowText, p.color(QPalette::PlaceholderText));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, p.color(QPalette::PlaceholderText));
    return p;
}

// Both lightness tests must pass. A window of (40, 40, 42) is about 0.16 and text of (235, 235,
// 240) about 0.93, so that desktop palette is returned as it is.
QPalette KitTheme::applied(bool light, const QPalette& desktop) {
    // A dark desktop's own palette serves the dark side, so the application
    // looks like its neighbours; the light side and a light desktop take ours.
    if (!light && desktop.color(QPalette::Window).lightnessF() < 0.5 &&
        desktop.color(QPalette::WindowText).lightnessF() > 0.5)
        return desktop;
    return palette(light);
}

namespace {
std::optional<QPalette>& desktopPalette() {
    static std::optional<QPalette> p;
    return p;
}
}  // namespace

// The first call wins. It has to run before any setPalette, since afterwards
// QApplication::palette() would return the kit's colours instead of the desktop's.
void KitTheme::rememberDesktopPalette() {
    if (!desktopPalette())
        desktopPalette() = QApplication::palette();
}

// Needs an existing QApplication. It may be called again: the palette is then applied afresh, but
// the observer is registered once.
void KitTheme::followSetting() {
    rememberDesktopPalette();
    static const QPalette desktop = *desktopPalette();
    QApplication::setPalette(applied(isLight(), desktop));
    static bool observing = false;
    if (observing)
        return;
    observing = true;
    lightKey().observe(qApp, [](bool light) {
        QApplication::setPalette(applied(light, desktop));
        // Painted views read the side at paint time: repaint every window now.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->update();
    });
}

}  // namespace tessel
