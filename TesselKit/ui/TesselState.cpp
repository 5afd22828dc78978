/*
 * Turns a stored theme index into a palette on the window that contains a view. The constructor
 * applies it once and then again whenever the stored key changes, with the constructor's index as
 * the fallback.
 */
#include "TesselKit/ui/TesselState.h"

#include <QApplication>

#include "TesselKit/services/Defaults.h"
#include "TesselKit/ui/KitTheme.h"

namespace tessel {

namespace {
const QString kThemeIndex = QStringLiteral("setting-themeIndex");
}

ThemeModeViewModifier::ThemeModeViewModifier(QWidget* view, int themeIndex)
    : QObject(view), view_(view), default_(themeIndex) {
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString& k) {
        if (k == kThemeIndex)
            apply();
    });
    apply();
}

int ThemeModeViewModifier::themeIndex() const {
    bool ok = false;
    const int v = Defaults::shared().value(kThemeIndex).toInt(&ok);
    // The stored value counts only if the key exists and converts to an int; text such as "abc"
    // leaves ok false and gives default_.
    return ok && Defaults::shared().contains(kThemeIndex) ? v : default_;
}

ThemeModeViewModifier::Scheme ThemeModeViewModifier::schemeFor(int index) {
    return index == 0 ? Scheme::System : index == 1 ? Scheme::Light : Scheme::Dark;
}

ThemeModeViewModifier::Scheme ThemeModeViewModifier::scheme() const { return schemeFor(themeIndex()); }

// The window is looked up on each call, so a view moved to another window affects that one at the
// next change.
void ThemeModeViewModifier::apply() {
    // The preference reaches the whole window that shows the view.
    QWidget* win = view_->window();
    switch (scheme()) {
        case Scheme::System:
            win->setPalette(QApplication::palette());
            break;
        case Scheme::Light:
            win->setPalette(KitTheme::palette(true));
            break;
        case Scheme::Dark:
            win->setPalette(KitTheme::palette(false));
            break;
    }
}

}  // namespace tessel
