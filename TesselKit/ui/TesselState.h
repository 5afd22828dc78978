#pragma once
// Process-wide kit state and the stored theme switch.

#include <QWidget>

namespace tessel {

class TesselState {
public:
    static TesselState& shared();
    bool swipeEnabled = true;  // not stored: true on every launch

private:
    TesselState() = default;
};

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
