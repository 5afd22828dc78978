#pragma once
// What a screenshot test asserts about its picture: the key widget drew
// something unlike its background, its text is not clipped, and text and
// background keep a readable contrast (WCAG 2: at least 4.5:1).

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <gtest/gtest.h>

class QWidget;

namespace corvane::test {

// The WCAG 2 contrast ratio of two colours, from 1 (same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// The most frequent colour in `area`: the background there.
QColor dominantColor(const QImage& image, const QRect& area);

// The pixels of `area` that differ from `color` by more than `tolerance` in a channel.
int pixelsUnlike(const QImage& image, const QRect& area, const QColor& color, int tolerance = 32);

// The highest contrast of a pixel of `area` against `background`: for an area
// holding text, the contrast of the text's solid strokes.
double strongestContrast(const QImage& image, const QRect& area, const QColor& background);

// `w` as it shows in `shot`, a grab of `top` (device pixels).
QRect areaIn(const QImage& shot, const QWidget* top, const QWidget* w);

// `w` drew at least `minPixels` pixels unlike the background around it in `shot`.
::testing::AssertionResult drewSomething(const QImage& shot, const QWidget* top, const QWidget* w, int minPixels = 50);

// The widget's own text fits its width (a label, a button or a line edit).
::testing::AssertionResult textFits(const QWidget* w);

// Every visible label and button inside `top` that shows text: the text fits
// and stands out from the background behind it by at least `minContrast`.
::testing::AssertionResult textsAreReadable(const QImage& shot, const QWidget* top, double minContrast = 4.5);

// Every visible label and button inside `top` that shows text: the text fits.
::testing::AssertionResult textsFit(const QWidget* top);

// The widget's palette: window text on window, and text on base, hold `minContrast`.
::testing::AssertionResult paletteContrastHolds(const QWidget* w, double minContrast = 4.5);

}  // namespace corvane::test
