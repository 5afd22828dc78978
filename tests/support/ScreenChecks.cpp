/*
 * Judges a grabbed picture of a widget tree by its pixels, and the widgets' texts by their font
 * metrics. areaIn() turns a widget into a rectangle of the picture; the pixel helpers then find
 * the background there and measure how far other pixels stand out from it. The assertions build on
 * these and return messages naming the widget at fault. The picture must be a grab of the same top
 * widget that is passed along with it, since positions are mapped relative to that widget.
 */
#include "support/ScreenChecks.h"

#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace corvane::test {

namespace {

// Undoes the sRGB encoding of a channel from 0 to 255, giving linear light from 0 to 1. Values up
// to 10 (10/255 is about 0.039) take the straight part of the curve, from 11 on the power part.
double channel(int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1.
double luminance(const QColor& c) {
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// Names a widget in a failure message by class and, when it has one, object name, as in
// "QLabel#title".
std::string describe(const QWidget* w) {
    std::string name = w->metaObject()->className();
    if (!w->objectName().isEmpty())
        name += '#' + w->objectName().toStdString();
    return name;
}

// The text a widget shows, as plain text; empty for widgets without one.
QString shownText(const QWidget* w) {
    // Rich text is turned into plain text first, so tags do not count towards the measured width.
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
            QTextDocument doc;
            doc.setHtml(label->text());
            return doc.toPlainText();
        }
        return label->text();
    }
    // Drops the mnemonic marks: "&Open" becomes "Open". In "A && B" the first ampersand stays and
    // the second goes, leaving "A & B" as the button shows it.
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return QString(button->text()).remove(QRegularExpression(QStringLiteral("&(?!&)")));
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->text();
    return {};
}

// Whether a button's icon takes room from its text's width (a tool button may
// put the text under the icon, or show one of them alone).
bool iconBesideText(const QAbstractButton* button) {
    // A button that is not a tool button counts as having its icon beside the text.
    const auto* tool = qobject_cast<const QToolButton*>(button);
    return !tool || tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
}

// Lines are measured one by one because horizontalAdvance() does not break text at line ends.
int widestLine(const QFontMetrics& fm, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// Returns the fallback when nothing was counted. On a tie the colour met first wins, and the hash
// gives no fixed order.
QColor mostFrequent(const QHash<QRgb, int>& counts, const QColor& fallback) {
    QColor best = fallback;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = QColor::fromRgb(it.key());
        }
    return best;
}

}  // namespace

// The lighter colour goes on top, so the order of the arguments does not matter. Black and white
// give 1.05 / 0.05 = 21.
double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor dominantColor(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    // Clipped to the image, since pixel() needs coordinates inside it; an empty area leaves the
    // counts empty and the result black.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    return mostFrequent(counts, Qt::black);
}

int pixelsUnlike(const QImage& image, const QRect& area, const QColor& color, int tolerance) {
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            // One channel is enough to count a pixel, and the difference must exceed the
            // tolerance: against 200 with a tolerance of 32, a value of 232 is still alike and 233
            // is not.
            n += std::abs(c.red() - color.red()) > tolerance || std::abs(c.green() - color.green()) > tolerance ||
                 std::abs(c.blue() - color.blue()) > tolerance;
        }
    return n;
}

double strongestContrast(const QImage& image, const QRect& area, const QColor& background) {
    // 1 is the lowest ratio there is, so an empty area reports no contrast at all.
    double best = 1;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::max(best, contrastRatio(QColor::fromRgb(image.pixel(x, y)), background));
    return best;
}

QRect areaIn(const QImage& shot, const QWidget* top, const QWidget* w) {
    // The visible region leaves out what parents clip away, so a widget that is hidden or scrolled
    // out of sight gives an empty rectangle.
    const QRect visible = w->visibleRegion().boundingRect();
    if (visible.isEmpty())
        return {};
    // mapTo() needs a parent of the widget as its target, so the top widget itself is handled
    // apart.
    const QPoint at = w == top ? visible.topLeft() : w->mapTo(top, visible.topLeft());
    // Widgets are measured in logical pixels and the picture in device pixels: at a ratio of 2, a
    // 30 by 20 widget at (10, 5) becomes 60 by 40 at (20, 10).
    const double dpr = shot.devicePixelRatio();
    return QRect(QPoint(int(at.x() * dpr), int(at.y() * dpr)), visible.size() * dpr).intersected(shot.rect());
}

::testing::AssertionResult drewSomething(const QImage& shot, const QWidget* top, const QWidget* w, int minPixels) {
    const QRect area = areaIn(shot, top, w);
    if (area.isEmpty())
        return ::testing::AssertionFailure() << describe(w) << " is not in the picture";
    // The background is what surrounds the widget: the commonest colour of a
    // ring a few pixels wide around it (or inside it when it fills the picture).
    const QRect around = area.adjusted(-6, -6, 6, 6).intersected(shot.rect());
    // Only the ring is counted: a 20 by 10 area away from the picture's edges has 32 * 22 - 200 =
    // 504 pixels around it.
    QHash<QRgb, int> counts;
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x)
            if (!area.contains(x, y))
                ++counts[shot.pixel(x, y) | 0xff000000u];
    // With no ring left inside the picture the counts are empty, and the widget's own commonest
    // colour is used instead.
    const QColor background = mostFrequent(counts, dominantColor(shot, area));
    const int unlike = pixelsUnlike(shot, area, background);
    if (unlike < minPixels)
        return ::testing::AssertionFailure() << describe(w) << " drew " << unlike << " pixels unlike the background "
                                             << background.name().toStdString() << " (expected " << minPixels << ")";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult textFits(const QWidget* w) {
    const QString text = shownText(w).trimmed();
    if (text.isEmpty())
        return ::testing::AssertionSuccess();
    const QFontMetrics fm = w->fontMetrics();
    const auto* label = qobject_cast<const QLabel*>(w);
    // A wrapping label breaks its lines to suit its width, so what can run out is height.
    if (label && label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height())
            return ::testing::AssertionFailure() << describe(w) << " \"" << text.toStdString() << "\" needs " << needed
                                                 << " px height, has " << label->height();
        return ::testing::AssertionSuccess();
    }
    // A label loses its frame, margins and indent; a negative indent means Qt works one out, and
    // counts as 0 here. A button loses its icon's width when the icon sits beside the text.
    int room = w->width();
    if (label)
        room = label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->icon().isNull())
        room -= iconBesideText(button) ? button->iconSize().width() : 0;
    const int needed = widestLine(fm, text);
    if (needed > room)
        return ::testing::AssertionFailure()
               << describe(w) << " \"" << text.toStdString() << "\" needs " << needed << " px, has " << room;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult textsAreReadable(const QImage& shot, const QWidget* top, double minContrast) {
    // Faults are gathered rather than returned at the first one, so a single run lists them
    // together.
    QStringList faults;
    int checked = 0;
    for (const QWidget* w : top->findChildren<QWidget*>()) {
        if (!qobject_cast<const QLabel*>(w) && !qobject_cast<const QAbstractButton*>(w))
            continue;
        // Visibility is asked relative to the top widget, so the answer holds even if that one is
        // not on screen.
        if (!w->isVisibleTo(top) || shownText(w).trimmed().isEmpty())
            continue;
        const QRect area = areaIn(shot, top, w);
        if (area.isEmpty())
            continue;  // scrolled out of sight
        ++checked;
        // Comes before the test for disabled widgets: those are excused from contrast, not from
        // fitting.
        if (auto fits = textFits(w); !fits)
            faults << QString::fromStdString(fits.message());
        if (!w->isEnabled())
            continue;  // inactive controls are exempt from the contrast rule
        // Takes the commonest colour to be the background, as letters normally cover less of a
        // widget than what lies behind them.
        const QColor background = dominantColor(shot, area);
        const double contrast = strongestContrast(shot, area, background);
        if (contrast < minContrast)
            faults << QStringLiteral("%1 \"%2\": contrast %3:1 against %4")
                          .arg(QString::fromStdString(describe(w)), shownText(w).left(40))
                          .arg(contrast, 0, 'f', 2)
                          .arg(background.name());
    }
    // A picture in which no text was found fails, so an empty grab cannot pass as readable.
    if (checked == 0)
        return ::testing::AssertionFailure() << "no text in the picture";
    if (!faults.isEmpty())
        return ::testing::AssertionFailure() << faults.join(QLatin1Char('\n')).toStdString();
    return ::testing::AssertionSuccess() << checked << " texts";
}

::testing::AssertionResult textsFit(const QWidget* top) {
    // Works without a picture, so texts scrolled out of sight are measured too. Finding no text
    // counts as success here, unlike in textsAreReadable().
    QStringList faults;
    for (const QWidget* w : top->findChildren<QWidget*>()) {
        if (!qobject_cast<const QLabel*>(w) && !qobject_cast<const QAbstractButton*>(w))
            continue;
        if (!w->isVisibleTo(top))
            continue;
        if (auto fits = textFits(w); !fits)
            faults << QString::fromStdString(fits.message());
    }
    if (!faults.isEmpty())
        return ::testing::AssertionFailure() << faults.join(QLatin1Char('\n')).toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult paletteContrastHolds(const QWidget* w, double minContrast) {
    const QPalette& p = w->palette();
    const double onWindow = contrastRatio(p.color(QPalette::WindowText), p.color(QPalette::Window));
    const double onBase = contrastRatio(p.color(QPalette::Text), p.color(QPalette::Base));
    // Both pairs must hold; the message gives both ratios, whichever of them fell short.
    if (onWindow < minContrast || onBase < minContrast)
        return ::testing::AssertionFailure() << "window text " << onWindow << ":1, text on base " << onBase << ":1";
    return ::testing::AssertionSuccess();
}

}  // namespace corvane::test
