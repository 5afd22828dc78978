/*
 * Paints a finished path in the configured style and decides which sample columns carry a bar. The
 * style variant selects the branch in applyStyle; gradients are filled areas, so an outline is
 * first widened into one. The stripe functions work in whole sample columns and build on each
 * other: the scale step gives the period, and both give the column test.
 */
#include "waveform/WaveformRenderer.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <cmath>

namespace corvane {

namespace {

Qt::PenCapStyle penCap(Waveform::LineCap cap) {
    switch (cap) {
        case Waveform::LineCap::butt:
            return Qt::FlatCap;
        case Waveform::LineCap::round:
            return Qt::RoundCap;
        case Waveform::LineCap::square:
            return Qt::SquareCap;
    }
    return Qt::FlatCap;
}

// The colours spread evenly from (0, 0) to (0, height); padded past both ends.
std::optional<QLinearGradient> verticalGradient(const std::vector<QColor>& colors, double height) {
    if (colors.empty())
        return std::nullopt;
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, height));
    gradient.setSpread(QGradient::PadSpread);
    // One colour needs its own branch, as the division below would be 0 / 0. Three colours get the
    // stops 0, 0.5 and 1.
    if (colors.size() == 1) {
        gradient.setColorAt(0, colors.front());
        gradient.setColorAt(1, colors.front());
    } else {
        for (size_t i = 0; i < colors.size(); ++i)
            gradient.setColorAt(static_cast<double>(i) / static_cast<double>(colors.size() - 1), colors[i]);
    }
    return gradient;
}

// Under the default odd-even rule, parts where the path overlaps itself could come out as holes.
// The path is taken by value, so the caller's keeps its rule.
QPainterPath winding(QPainterPath path) {
    path.setFillRule(Qt::WindingFill);
    return path;
}

}  // namespace

void applyStyle(QPainter& context, const QPainterPath& path, const Waveform::Configuration& configuration) {
    using namespace Waveform::StyleKind;
    const double height = configuration.size().height();
    context.setPen(QPen(Qt::black, 1.0 / configuration.scale()));
    std::visit(
        [&](const auto& style) {
            using S = std::decay_t<decltype(style)>;
            if constexpr (std::is_same_v<S, Filled>) {
                context.fillPath(winding(path), style.color);
            } else if constexpr (std::is_same_v<S, Outlined>) {
                context.strokePath(path, QPen(style.color, style.lineWidth, Qt::SolidLine, Qt::RoundCap));
            } else if constexpr (std::is_same_v<S, Gradient>) {
                if (const auto gradient = verticalGradient(style.colors, height))
                    context.fillPath(winding(path), QBrush(*gradient));
            } else if constexpr (std::is_same_v<S, GradientOutlined>) {
                QPainterPathStroker stroker;
                stroker.setWidth(style.lineWidth);
                stroker.setCapStyle(Qt::RoundCap);
                stroker.setJoinStyle(Qt::RoundJoin);
                if (const auto gradient = verticalGradient(style.colors, height))
                    context.fillPath(winding(stroker.createStroke(path)), QBrush(*gradient));
            } else if constexpr (std::is_same_v<S, Striped>) {
                context.strokePath(
                    path, QPen(style.config.color, style.config.width, Qt::SolidLine, penCap(style.config.lineCap)));
            }
        },
        configuration.style());
}

qint64 stripeScaleStep(const Waveform::Configuration& configuration) {
    return std::max<qint64>(1, static_cast<qint64>(configuration.scale()));
}

qint64 stripePeriod(const Waveform::Configuration& configuration) {
    const auto* striped = std::get_if<Waveform::StyleKind::Striped>(&configuration.style());
    if (!striped)
        return 1;
    // The sum is truncated before it is scaled: width 2.5 and spacing 1.25 give 3, at scale 2 a
    // period of 6, not 7.
    const auto grid = static_cast<qint64>(striped->config.width + striped->config.spacing);
    // A sum below 1 truncates to 0; the lower bound keeps the remainder in isStripeColumn defined.
    return std::max<qint64>(1, grid * stripeScaleStep(configuration));
}

// With step 2 and period 6 the bars stand at 0, 6 and 12. The step test matters when the period is
// 1, as for the other styles: it then leaves 0, 2, 4.
bool isStripeColumn(qint64 x, const Waveform::Configuration& configuration) {
    return x % stripeScaleStep(configuration) == 0 && x % stripePeriod(configuration) == 0;
}

}  // namespace corvane
