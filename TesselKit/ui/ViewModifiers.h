#pragma once
// Small reusable behaviours for any widget: size reporting, control-aligned
// rows, run-once appearance, animation completion, mouse tracking, a hover
// cursor, gradient backgrounds and fixed system fonts. Main thread only.

#include <QBrush>
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QRectF>
#include <QSize>
#include <QWidget>
#include <functional>

class QVariantAnimation;
class QGridLayout;

namespace tessel {

// Calls `onChange` with the widget's size on its first layout and whenever it changes.
void readSize(QWidget* view, std::function<void(QSize)> onChange);

// A column of labelled rows whose controls line up on one vertical line,
// whatever the widths of their labels.
class ControlAlignedColumn : public QWidget {
    Q_OBJECT
public:
    explicit ControlAlignedColumn(QWidget* parent = nullptr);
    // controlAlignedRow: the label, then the control, vertically centred.
    void controlAlignedRow(QWidget* label, QWidget* control);
    void controlAlignedRow(const QString& label, QWidget* control);
    // A control too wide for the control column: the label, and under it the
    // control across the whole width.
    void wideRow(QWidget* label, QWidget* control);
    int rowCount() const;

private:
    QGridLayout* grid_;
};

// The whole rectangle of the widget takes clicks and hover, transparent parts too.
void fullContentShape(QWidget* view);

// Runs `callback` the first time the widget is shown, never again for this widget.
void onAppearOnce(QWidget* view, std::function<void()> callback);

// Runs `completion` on a later pass of the event loop when the animation reaches
// `target` (its end value, or whenever a value equal to `target` is set).
void onAnimationCompleted(QVariantAnimation* animation, const QVariant& target, std::function<void()> completion);

// Reports the pointer entering (true) and leaving (false) the widget, only while
// its window is the active window.
void onMouseInside(QWidget* view, std::function<void(bool)> mouseIsInside);

// Shows `cursor` while the pointer is over the widget (one push, one pop).
void hoverCursor(QWidget* view, const QCursor& cursor);

// Colour mixing as the gradients use it: c blended with white by `fraction`.
QColor blendedWithWhite(const QColor& c, double fraction);
// Red, green and blue raised by `amount` (0...1), clamped; alpha kept.
QColor adjustedRGB(const QColor& c, double amount);

QBrush diagonalGradientBackground(const QColor& c, const QRectF& rect);
QBrush verticalGradientBackground(const QColor& c, const QRectF& rect);
QBrush liftedGradientBackground(const QColor& c, const QRectF& rect);
// Paints `brush` behind the widget's content (the widget must paint its own background).
void setBackgroundBrush(QWidget* view, std::function<QBrush(const QRectF&)> brush);

QFont regularSystemFont(double size);
inline QFont regularSystemFont10() { return regularSystemFont(10); }
inline QFont regularSystemFont11() { return regularSystemFont(11); }
inline QFont regularSystemFont12() { return regularSystemFont(12); }
inline QFont regularSystemFont13() { return regularSystemFont(13); }
inline QFont regularSystemFont14() { return regularSystemFont(14); }
inline QFont regularSystemFont15() { return regularSystemFont(15); }
inline QFont regularSystemFont16() { return regularSystemFont(16); }

}  // namespace tessel
