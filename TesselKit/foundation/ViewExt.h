#pragma once
// Widget and window helpers: right-to-left mirroring, snapshots, split-view
// lookup, window geometry, scroll ends, painted decorations (rounded
// backgrounds and borders, hairlines, glow), a frame-printing debug aid, an
// animation-completion observer and background work with a main-thread
// completion. Main thread only, except runInBackground's work.

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QRect>
#include <QSet>
#include <QSize>
#include <functional>

class QPainter;
class QScrollArea;
class QSplitter;
class QWidget;

namespace tessel {

// Background work (a pool thread), then `completion` on the main thread
// `delaySeconds` after the work has ended.
void runInBackground(double delaySeconds, std::function<void()> work, std::function<void()> completion);

// The scroll area's content to its bottom end / to its origin; nothing without content.
void scrollToMaxY(QScrollArea* area);
void scrollToOrigin(QScrollArea* area);

// In a right-to-left interface, moves `child` (a direct child of `parent`) to
// the horizontally mirrored place; a widget that is not a direct child is
// reported on standard output and left alone.
void mirrorLayout(QWidget* parent, QWidget* child);
void mirrorSubviewLayouts(QWidget* parent, const QSet<QWidget*>& excluding = {});
QImage snapshot(QWidget* widget);
// The title bar of a window that draws its own: its direct child named
// "titlebarContainer", and that container's first direct child named
// "titlebar" (a dock widget's own title-bar widget counts as both). None for a
// window whose title bar the window manager draws, which is every other one.
QWidget* titlebarContainerView(QWidget* window);
QWidget* titlebarView(QWidget* window);
// Splitters among the descendants: children first, then each child's descendants in turn.
QList<QSplitter*> descendantSplitViews(QWidget* widget);
QSplitter* firstSplitView(QWidget* window);
// The selected text of a QTextEdit, QPlainTextEdit or QLineEdit; empty otherwise.
QString selectedText(QWidget* textView);

// Window geometry (frame coordinates, origin top-left).
void setContentSizeKeepingTop(QWidget* window, const QSize& contentSize);
void centerInVisibleFrame(QWidget* window);
QRect cascadedFrame(const QRect& frame);
void setFrameScreenRatio(QWidget* window, double ratio);

// applyIf: the transformed widget when `condition` holds, else the widget.
template <class W, class F>
auto applyIf(W* widget, bool condition, F transform) -> decltype(transform(widget)) {
    return condition ? transform(widget) : widget;
}

// Decorations painted into `rect`.
void paintRoundedBackground(QPainter& painter, const QRectF& rect, const QColor& color, double cornerRadius);
void paintRoundedBorder(QPainter& painter, const QRectF& rect, const QColor& color, double cornerRadius,
                        double lineWidth);
// 1-point border: black at `opacity` with the light theme, white with the dark one.
void paintHairlineBorder(QPainter& painter, const QRectF& rect, double cornerRadius, double opacity = 0.1);
void paintFaintHairlineBorder(QPainter& painter, const QRectF& rect, double cornerRadius);
// A coloured shadow around the widget (one shadow of the whole radius: a widget holds one effect).
void glow(QWidget* widget, const QColor& color, double radius);
// Alternating row colours and an inset frame for a list.
void insetListStyleWithAlternatingRows(QWidget* itemView);
// Prints 50 hyphens, the widget's local rectangle and an empty line on every layout.
void debugFrame(QWidget* widget);

// Calls the completion, on a later turn of the main thread, each time the
// observed value is set to (exactly) the target.
template <class Value>
class AnimationCompletionObserver {
public:
    AnimationCompletionObserver(Value observedValue, std::function<void()> completion)
        : animatableData_(observedValue), targetValue_(observedValue), completion_(std::move(completion)) {}
    const Value& animatableData() const { return animatableData_; }
    void setAnimatableData(const Value& v) {
        animatableData_ = v;
        notifyCompletionIfFinished();
    }
    const Value& targetValue() const { return targetValue_; }
    void setTargetValue(const Value& v) { targetValue_ = v; }

private:
    void notifyCompletionIfFinished() {
        if (!(animatableData_ == targetValue_) || !completion_)
            return;
        QMetaObject::invokeMethod(QCoreApplication::instance(), completion_, Qt::QueuedConnection);
    }
    Value animatableData_;
    Value targetValue_;
    std::function<void()> completion_;
};

}  // namespace tessel
