#pragma once
// How a waveform looks: size, background, style, edge fading, pixel density,
// vertical reach and antialiasing. Samples everywhere in this directory are
// floats, one per device-pixel column: 0 is full scale, 1 is at or below the
// noise floor.

#include <QColor>
#include <QSizeF>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace corvane {

// The screen's pixel density.
struct WaveformScreen {
    WaveformScreen() = delete;
    // Device pixels per point of the primary screen, 1.0 without one. Read anew each call.
    static double scale();
};

namespace Waveform {

enum class LineCap { butt = 0, round = 1, square = 2 };

struct StripeConfig {
    QColor color;
    double width = 1;    // bar width in points, also the stroke width
    double spacing = 1;  // gap between bars in points
    LineCap lineCap = LineCap::round;

    bool operator==(const StripeConfig&) const = default;
};

namespace StyleKind {
struct Filled {
    QColor color;
    bool operator==(const Filled&) const = default;
};
struct Outlined {
    QColor color;
    double lineWidth = 1;
    bool operator==(const Outlined&) const = default;
};
struct Gradient {
    std::vector<QColor> colors;
    bool operator==(const Gradient&) const = default;
};
struct GradientOutlined {
    std::vector<QColor> colors;
    double lineWidth = 1;
    bool operator==(const GradientOutlined&) const = default;
};
struct Striped {
    StripeConfig config;
    bool operator==(const Striped&) const = default;
};
}  // namespace StyleKind

using Style = std::variant<StyleKind::Filled, StyleKind::Outlined, StyleKind::Gradient, StyleKind::GradientOutlined,
                           StyleKind::Striped>;

// Fading of the samples towards silence near the edges.
class Damping {
public:
    enum class Sides { left, right, both };
    using Easing = std::function<float(float)>;

    // The standard easing, x * x.
    static float squareEasing(float x) { return x * x; }

    // Throws std::invalid_argument unless 0 <= percentage <= 0.5.
    Damping(float percentage, Sides sides, Easing easing = squareEasing);

    float percentage() const { return percentage_; }
    Sides sides() const { return sides_; }
    const Easing& easing() const { return easing_; }

    Damping with(std::optional<float> percentage = {}, std::optional<Sides> sides = {},
                 std::optional<Easing> easing = {}) const;

    // Easings are compared by their value at one random point of [0, FLT_MAX).
    bool operator==(const Damping& other) const;

private:
    float percentage_;
    Sides sides_;
    Easing easing_;
};

class Configuration {
public:
    // Throws std::invalid_argument unless verticalScalingFactor > 0.
    Configuration(QSizeF size, QColor backgroundColor, Style style, std::optional<Damping> damping, double scale,
                  double verticalScalingFactor, bool shouldAntialias);

    // Black to gray gradient, 12.5 % damping on both sides, the screen's scale,
    // 0.95 reach, no antialiasing; made once.
    static const Configuration& standard();

    QSizeF size() const { return size_; }
    QColor backgroundColor() const { return backgroundColor_; }
    const Style& style() const { return style_; }
    const std::optional<Damping>& damping() const { return damping_; }
    double scale() const { return scale_; }
    double verticalScalingFactor() const { return verticalScalingFactor_; }
    bool shouldAntialias() const { return shouldAntialias_; }

    // Damps only with a damping whose percentage is above 0.
    bool shouldDamp() const { return damping_ && damping_->percentage() > 0; }
    bool isStriped() const { return std::holds_alternative<StyleKind::Striped>(style_); }

    // A copy with the given fields replaced.
    Configuration with(std::optional<QSizeF> size = {}, std::optional<QColor> backgroundColor = {},
                       std::optional<Style> style = {}, std::optional<std::optional<Damping>> damping = {},
                       std::optional<double> scale = {}, std::optional<double> verticalScalingFactor = {},
                       std::optional<bool> shouldAntialias = {}) const;
    Configuration withSize(QSizeF size) const { return with(size); }

    bool operator==(const Configuration& other) const;

private:
    QSizeF size_;
    QColor backgroundColor_;
    Style style_;
    std::optional<Damping> damping_;
    double scale_;
    double verticalScalingFactor_;
    bool shouldAntialias_;
};

// The quick-cut editor strip's look: clear background, no damping, 0.95 reach,
// antialiased; striped bars (2 pt wide, 2 pt apart, round caps) or a filled shape,
// coloured for the light or dark theme. The size is left at zero for the view to fill.
Configuration quickCutConfiguration(bool striped, bool lightTheme, double scale = WaveformScreen::scale());

}  // namespace Waveform
}  // namespace corvane
