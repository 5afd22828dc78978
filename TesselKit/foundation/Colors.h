#pragma once
// Colours from hexadecimal and subtitle ("&H") texts and back, derived
// colours, and light/dark colours that follow the kit setting
// "color_scheme_light" (true: light) at the moment they are resolved, never
// the system appearance.

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QRectF>
#include <QSize>
#include <QString>
#include <variant>

namespace tessel {

// Only the last six digits count (a leading "#" dropped); unreadable: black. Alpha clamped to 0...1.
QColor colorFromHexRGB(const QString& hex, double alpha = 1.0);
// 3 (RGB, each digit times 17), 6 (RRGGBB) or 8 (AARRGGBB) digits after trimming
// everything but letters and digits from both ends; other lengths give (1, 1, 0)/255 at opacity 1/255.
QColor colorFromHex(const QString& hex);
// Bits 16-23, 8-15 and 0-7 as red, green and blue.
QColor colorFromRGB(int rgb, double alpha = 1.0);
QColor gray(int level);
// "&HAABBGGRR" (the "&H" removed wherever it stands; a closing "&" makes it unreadable); unreadable: clear.
QColor colorFromAssHex(const QString& text);
QColor randomColor();
// Components divided by 255, not clamped; alpha 1 when absent.
QColor colorFromRGB255(int red, int green, int blue, double alpha = 1.0);

// "#RRGGBB", with alpha last ("#RRGGBBAA") when it is not 1.
QString hexString(const QColor& color);
// "#RRGGBB", with alpha first ("#AARRGGBB") when it is not 1.
QString argbHexString(const QColor& color);
// "&H00BBGGRR&", the inverted alpha in place of "00" when it is not 1.
QString assColorString(const QColor& color);
// "&HAABBGGRR" with the inverted alpha, no closing "&".
QString assHexString(const QColor& color);

QColor withAlpha(const QColor& color, double alpha);
// Red, green and blue plus (lighter) or minus (darker) `amount`, clamped to
// 0...1; alpha kept. adjustedRGB itself is in TesselKit/ui/ViewModifiers.h.
QColor lighter(const QColor& color, double amount);
QColor darker(const QColor& color, double amount);
// Blended toward white by 2 x amount.
QColor whitened(const QColor& color, double amount);
// From the bottom (the colour) to the top (the colour 0.12 toward white).
QLinearGradient verticalGradient(const QColor& color, const QRectF& rect);
QImage imageFilled(const QColor& color, const QSize& size);

bool isLightScheme();
bool isDarkScheme();

// A colour with a light and a dark side, each a colour or a hex text (parsed
// with colorFromHexRGB at every resolution).
class DynamicColor {
public:
    using Side = std::variant<QColor, QString>;
    DynamicColor() = default;
    DynamicColor(Side light, Side dark) : light_(std::move(light)), dark_(std::move(dark)) {}
    // Color(lightHex:darkHex:): both texts parsed once, now.
    static DynamicColor fromHexes(const QString& lightHex, const QString& darkHex);
    // The side the setting selects now.
    QColor resolve() const;
    QColor resolve(bool light) const;

private:
    Side light_, dark_;
};

// The system's colour behind controls, taken once on first use.
QColor controlBackground();
// Light "#cccccc", dark black; replaceable for all later readers.
DynamicColor grayOrBlack();
void setGrayOrBlack(const DynamicColor& color);

}  // namespace tessel
