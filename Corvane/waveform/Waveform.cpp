/*
 * Holds the checked value types that describe a waveform's look and the two ready-made
 * configurations. Both constructors validate their input, and the copy-with-changes methods go
 * back through them, so a changed copy is checked like a new one. Equality is exact on plain
 * fields and sampled for easing functions, which cannot be compared directly.
 */
#include "waveform/Waveform.h"

#include <QGuiApplication>
#include <QScreen>
#include <cfloat>
#include <cmath>
#include <random>
#include <stdexcept>

namespace corvane {

double WaveformScreen::scale() {
    // Without a running GUI application there is no screen to ask, so the density falls back to
    // 1.0.
    if (!qGuiApp)
        return 1.0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

namespace Waveform {

// An empty easing is replaced by the square one, so easing_ can be called without a check.
Damping::Damping(float percentage, Sides sides, Easing easing)
    : percentage_(percentage), sides_(sides), easing_(easing ? std::move(easing) : Easing(squareEasing)) {
    // The negated test also rejects NaN. The upper limit of 0.5 keeps a left and a right fade from
    // overlapping.
    if (!(percentage >= 0.0f && percentage <= 0.5f))
        throw std::invalid_argument("damping percentage must lie within 0 and 0.5");
}

Damping Damping::with(std::optional<float> percentage, std::optional<Sides> sides, std::optional<Easing> easing) const {
    return Damping(percentage.value_or(percentage_), sides.value_or(sides_), easing.value_or(easing_));
}

bool Damping::operator==(const Damping& other) const {
    if (percentage_ != other.percentage_ || sides_ != other.sides_)
        return false;
    // One generator per thread lets comparisons run in parallel without sharing state.
    static thread_local std::mt19937 gen{std::random_device{}()};
    std::uniform_real_distribution<float> dist(0.0f, FLT_MAX);
    const float x = dist(gen);
    const float a = easing_(x);
    const float b = other.easing_(x);
    // NaN differs from itself, so two NaN results are matched explicitly.
    return a == b || (std::isnan(a) && std::isnan(b));
}

Configuration::Configuration(QSizeF size, QColor backgroundColor, Style style, std::optional<Damping> damping,
                             double scale, double verticalScalingFactor, bool shouldAntialias)
    : size_(size),
      backgroundColor_(backgroundColor),
      style_(std::move(style)),
      damping_(std::move(damping)),
      scale_(scale),
      verticalScalingFactor_(verticalScalingFactor),
      shouldAntialias_(shouldAntialias) {
    // Written as a negation so that NaN is refused too.
    if (!(verticalScalingFactor > 0))
        throw std::invalid_argument("verticalScalingFactor must be greater than 0");
}

const Configuration& Configuration::standard() {
    // Built on the first call, so the screen scale is frozen at that moment.
    static const Configuration config(QSizeF(0, 0), QColor(Qt::transparent),
                                      StyleKind::Gradient{{QColor(Qt::black), QColor(Qt::gray)}},
                                      Damping(0.125f, Damping::Sides::both), WaveformScreen::scale(), 0.95, false);
    return config;
}

// The damping is doubly optional: an empty outer value keeps the present damping, while an outer
// value holding an empty std::optional<Damping> removes it. A bare std::nullopt means keep.
Configuration Configuration::with(std::optional<QSizeF> size, std::optional<QColor> backgroundColor,
                                  std::optional<Style> style, std::optional<std::optional<Damping>> damping,
                                  std::optional<double> scale, std::optional<double> verticalScalingFactor,
                                  std::optional<bool> shouldAntialias) const {
    return Configuration(size.value_or(size_), backgroundColor.value_or(backgroundColor_), style.value_or(style_),
                         damping.value_or(damping_), scale.value_or(scale_),
                         verticalScalingFactor.value_or(verticalScalingFactor_),
                         shouldAntialias.value_or(shouldAntialias_));
}

bool Configuration::operator==(const Configuration& other) const {
    // Width and height are compared separately because QSizeF's own operator compares fuzzily.
    return size_.width() == other.size_.width() && size_.height() == other.size_.height() &&
           backgroundColor_ == other.backgroundColor_ && style_ == other.style_ && damping_ == other.damping_ &&
           scale_ == other.scale_ && verticalScalingFactor_ == other.verticalScalingFactor_ &&
           shouldAntialias_ == other.shouldAntialias_;
}

Configuration quickCutConfiguration(bool striped, bool lightTheme, double scale) {
    Style style = StyleKind::Filled{lightTheme ? QColor(QStringLiteral("#dddddd")) : QColor(128, 128, 128)};
    if (striped)
        style = StyleKind::Striped{
            {lightTheme ? QColor(QStringLiteral("#aaaaaa")) : QColor(QStringLiteral("#666666")), 2, 2, LineCap::round}};
    return Configuration(QSizeF(0, 0), QColor(Qt::transparent), style, std::nullopt, scale, 0.95, true);
}

}  // namespace Waveform
}  // namespace corvane
