#pragma once
// The stored theme switch (the kit's shared state TesselState lives with the kit services).

#include <QWidget>

#include "TesselKit/services/KitErrors.h"  // TesselState

namespace tessel {

// Applies the appearance stored under "setting-themeIndex" to a window and
// follows later changes: 0 the system's, 1 light, anything else dark.
class ThemeModeViewModifier : public QObject {
    Q_OBJECT
public:
    enum class Scheme { System, Light, Dark };
    explicit ThemeModeViewModifier(QWidget* view, int themeIndex = 0);
    int themeIndex() const;
    Scheme scheme() const;
    static Scheme schemeFor(int themeIndex);

private:
    void apply();
    QWidget* view_;
    int default_;
};

}  // namespace tessel
