#pragma once
// The colours, fonts and symbol icons the project views share. Symbol names
// are the ones the code uses everywhere ("play.circle", "moon.zzz"); on Linux
// each stands for a symbolic icon of the Adwaita theme (as the application's
// symbol table, MIcons, names it), tinted, or a drawn stand-in when the theme
// lacks it.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace corvane::projectstyle {

// The named system colours of the views.
QColor named(const QString& name);  // "gray", "red", "green", "purple", "blue", "orange", "yellow"
QColor blue();
QColor orange();
QColor purple();
QColor green();
QColor gray();
QColor yellow();
QColor red();
QColor codecGreen();  // "#98c379"
QColor avgTimeYellow();  // "#d6d56d"
// The tertiary foreground of the current theme.
QColor tertiary();

// The ink as it lands on the background (alpha applied).
QColor over(const QColor& ink, const QColor& back);
// The ink shaded until it reads as body text (4.5:1) on the background:
// darker on a light background, lighter on a dark one.
QColor readableOn(const QColor& ink, const QColor& back);
QFont systemFont(double pointSize, bool bold = false);

// The Adwaita icon name a symbol stands for; empty when none does.
QString themeIconName(const QString& symbol);
// The symbol as a square pixmap of `side` device-independent pixels, tinted.
QPixmap symbolPixmap(const QString& symbol, const QColor& color, int side);
// Draws the symbol fitted into `rect`.
void paintSymbol(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color);
// One frame of the small progress spinner; `phase` 0...1 turns it.
void paintSpinner(QPainter& painter, const QRectF& rect, const QColor& color, double phase);

}  // namespace corvane::projectstyle
