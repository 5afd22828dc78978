#pragma once
// Looks shared by the quick-cut views: the faint line colour, the system
// orange, the time text form, the symbols the views draw, a small spinner,
// the click gesture that reports where a click began, theme tracking and popovers.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>

class QFrame;
class QPainter;
class QRectF;

namespace corvane::qc {

// Black (light theme) or white (dark theme) at opacity 0.1.
QColor faintLineColor();
QColor systemOrange();
QColor systemIndigo();
QColor systemBlue();
// Foreground styles of the current theme.
QColor primaryText();
QColor secondaryText();
QColor tertiaryText();
// "rgba(r, g, b, a)" for style sheets.
QString css(const QColor& color);
// Gives the widget's text the colour `role` answers, now and after every
// switch of the theme.
void followTextColor(QWidget* widget, QColor (*role)());

// A popup frame of `owner` holding `content`, its events seen by `filter`,
// moved to where `at` puts a frame of its size, and shown.
QFrame* showPopover(QWidget* owner, QWidget* content, QObject* filter, const std::function<QPoint(QSize)>& at);
// Empties `popover` before it hides (the hide reaches its filter, which must
// not take it for a click elsewhere) and deletes it later.
void closePopover(QFrame*& popover);

// "%02d:%02d:%02d.%03d" of the seconds cut (not rounded) to whole milliseconds.
QString timeText(double seconds);

QFont monoFont(double size);
QFont systemFont(double size);

// The symbols of the quick-cut views ("scissors", "keyboard", ...), drawn in
// `color` (the primary text colour when invalid).
QIcon symbol(const QString& name, const QColor& color = {}, int size = 32);

// A stroke of `width` along a rounded rectangle inside `rect`.
void strokeRounded(QPainter& p, const QRectF& rect, double radius, const QColor& color, double width = 1);

// Calls `update()` on the widget whenever the theme setting changes.
void repaintOnThemeChange(QWidget* view);
// Calls `fn` whenever the theme setting changes, while `view` lives.
void onThemeChange(QWidget* view, std::function<void()> fn);

// The small indeterminate spinner.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size = 16, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int angle_ = 0;
    int timer_ = 0;
};

// A click: press and release of the left button that moved at most one point
// on each axis; `perform` gets the press location in the view's coordinates.
// With count 2 only the second press of a double click counts.
class ClickGesture : public QObject {
    Q_OBJECT
public:
    ClickGesture(QWidget* view, int count, std::function<void(QPoint)> perform);
    static bool isClick(QPoint start, QPoint end);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int count_;
    std::function<void(QPoint)> perform_;
    QPoint start_;
    bool armed_ = false;
};

ClickGesture* onClickAtLocation(QWidget* view, std::function<void(QPoint)> perform, int count = 1);

}  // namespace corvane::qc
