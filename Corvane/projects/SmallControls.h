#pragma once
// Small pieces shared by the project screens and other windows: the icon-only
// button face, the full-width action button with its hover look, and the
// light/dark switch of a window's root view.

#include <QAbstractButton>
#include <QColor>
#include <QMetaObject>
#include <QWidget>
#include <functional>

namespace corvane {

// An SF-style symbol in a rounded hover highlight; no action of its own (the
// user adds a click handler and a tooltip).
class IconButton : public QWidget {
    Q_OBJECT
public:
    explicit IconButton(const QString& icon, QWidget* parent = nullptr);
    bool isHover() const { return isHover_; }
    // The symbol's colour and the background for the current theme and hover.
    QColor foreground() const;
    QColor background() const;
    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QString icon_;
    bool isHover_ = false;
};

// A plain full-width button of a 16 x 16 symbol and a text; the text turns
// orange and the control background shows while the pointer is over it.
class ActionButtonView : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int buttonLeftPadding = 10;

    ActionButtonView(const QString& icon, const QColor& iconColor, const QString& text, std::function<void()> onClick,
                     QWidget* parent = nullptr);
    const QString& icon() const { return icon_; }
    const QColor& iconColor() const { return iconColor_; }
    void setSymbol(const QString& icon, const QColor& iconColor);
    bool isHover() const { return isHover_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QString icon_;
    QColor iconColor_;
    bool isHover_ = false;
};

// LightDarkViewModifier: gives `root` the light or dark palette of
// "color_scheme_light" now and whenever the setting changes, whatever the
// system appearance.
void applyLightDark(QWidget* root);

}  // namespace corvane
