/*
 * Converts between colours and their texts and derives new colours from old ones. The parsers
 * reduce a text to components that meet in rgbF; going back, three of the four writers take their
 * bytes from bytesOf, while assHexString scales on its own. Light/dark colours read the stored
 * setting at each resolve() without an argument. The state kept here is the gray-or-black pair,
 * guarded by a mutex, and the control background, fixed at its first use.
 */
#include "TesselKit/foundation/Colors.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QRandomGenerator>
#include <cmath>
#include <mutex>

#include "TesselKit/services/Defaults.h"

namespace tessel {

namespace {

// Alpha must lie in 0...1: QColor turns invalid otherwise, so callers that take alpha from outside
// clamp it or rely on their own caller.
QColor rgbF(double r, double g, double b, double a) {
    QColor c;
    c.setRgbF(float(r), float(g), float(b), float(a));
    return c;
}

// Components written as bytes: times 255.999999, truncated. A colour keeps 16 bits
// per component, rounded, so the component is taken as the lowest value that rounds
// to it: alpha 0.5, stored as 32768, reads as 7F, and every byte survives the trip.
int byte(int component16) {
    // Both ends hold: 0 gives a small negative number that the clamp lifts to 0, and 65535 gives
    // 0.99999, which becomes 255.998 and truncates to 255.
    const double component = (component16 - 0.5) / 65535.0;
    return int(std::clamp(component, 0.0, 1.0) * 255.999999);
}

struct Bytes {
    int r, g, b, a;
    // True at full 16-bit alpha only; a colour just short of it still has its alpha written, as
    // FF.
    bool opaque;
};

Bytes bytesOf(const QColor& c) {
    const QRgba64 v = c.toRgb().rgba64();
    return {byte(v.red()), byte(v.green()), byte(v.blue()), byte(v.alpha()), v.alpha() == 65535};
}

QString hex2(int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

bool isLetterOrDigit(QChar c) { return c.isLetterOrNumber(); }

}  // namespace

QColor colorFromHexRGB(const QString& hex, double alpha) {
    // Six zeros in front let a short text read as a number: "F00" is 0x000F00, a dark green of (0,
    // 15, 0), and an empty text is black.
    const QString digits = QStringLiteral("000000") + (hex.startsWith(QLatin1Char('#')) ? hex.mid(1) : hex);
    bool ok = digits.size() <= 22;  // "000000" and at most 16 digits
    for (QChar c : digits)
        ok = ok && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                    (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')));
    // Sixteen digits can still exceed a signed 64-bit number, as "8000000000000000" does;
    // toLongLong then clears ok and the colour is black.
    const qlonglong value = ok ? digits.toLongLong(&ok, 16) : 0;
    const qlonglong v = ok ? value : 0;
    // NaN is tested first because clamp would hand it through.
    const double a = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
    return rgbF(((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0, a);
}

QColor colorFromHex(const QString& hex) {
    qsizetype start = 0, end = hex.size();
    while (start < end && !isLetterOrDigit(hex[start]))
        ++start;
    while (end > start && !isLetterOrDigit(hex[end - 1]))
        --end;
    const QString t = hex.mid(start, end - start);
    // A scanner reads hex digits (after an optional "0x") up to the first other character.
    QString scan = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2) : t;
    qsizetype n = 0;
    // Sixteen digits fill exactly 64 bits, so the conversion below cannot overflow.
    while (n < scan.size() && n < 16 && std::isxdigit(scan[n].toLatin1()))
        ++n;
    const quint64 v = n ? scan.left(n).toULongLong(nullptr, 16) : 0;
    quint64 a, r, g, b;
    // The trimmed length picks the layout, not the number of digits read. "#F80" trims to three
    // characters with v = 0xF80, giving (15 * 17, 8 * 17, 0) = (255, 136, 0).
    switch (t.size()) {
        case 3:
            a = 255, r = (v >> 8) * 17, g = ((v >> 4) & 0xF) * 17, b = (v & 0xF) * 17;
            break;
        case 6:
            // Six characters hold at most 24 bits, so red needs no mask.
            a = 255, r = v >> 16, g = (v >> 8) & 0xFF, b = v & 0xFF;
            break;
        case 8:
            a = v >> 24, r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            break;
        default:
            a = 1, r = 1, g = 1, b = 0;
            break;
    }
    return rgbF(r / 255.0, g / 255.0, b / 255.0, a / 255.0);
}

QColor colorFromRGB(int rgb, double alpha) {
    return rgbF(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

QColor gray(int level) { return rgbF(level / 255.0, level / 255.0, level / 255.0, 1.0); }

QColor colorFromAssHex(const QString& text) {
    QString rest = text;
    rest.remove(QStringLiteral("&H"));
    if (rest.startsWith(QLatin1Char('+')))
        rest.remove(0, 1);
    bool ok = !rest.isEmpty() && rest.size() <= 8;
    for (QChar c : rest)
        ok = ok && std::isxdigit(c.toLatin1());
    if (!ok)
        return QColor(Qt::transparent);
    // Red sits in the lowest byte and alpha counts transparency: "&H80FF0000" is blue at opacity 1
    // - 128/255, about 0.5. Six digits leave the top byte 0, which is opaque.
    const quint32 v = rest.toUInt(nullptr, 16);
    return rgbF((v & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, ((v >> 16) & 0xFF) / 255.0, 1.0 - (v >> 24) / 255.0);
}

QColor randomColor() {
    auto* rng = QRandomGenerator::system();
    return rgbF(rng->bounded(1.0000001), rng->bounded(1.0000001), rng->bounded(1.0000001), 1.0);
}

QColor colorFromRGB255(int red, int green, int blue, double alpha) {
    return QColor::fromRgbF(float(red / 255.0), float(green / 255.0), float(blue / 255.0), float(alpha));
}

QString hexString(const QColor& c) {
    const Bytes s = bytesOf(c);
    QString out = QLatin1Char('#') + hex2(s.r) + hex2(s.g) + hex2(s.b);
    return s.opaque ? out : out + hex2(s.a);
}

QString argbHexString(const QColor& c) {
    const Bytes s = bytesOf(c);
    const QString rgb = hex2(s.r) + hex2(s.g) + hex2(s.b);
    return s.opaque ? QLatin1Char('#') + rgb : QLatin1Char('#') + hex2(s.a) + rgb;
}

QString assColorString(const QColor& c) {
    const Bytes s = bytesOf(c);
    const QString bgr = hex2(s.b) + hex2(s.g) + hex2(s.r);
    // Alpha is inverted in 16 bits before it becomes a byte: 32768 leaves 32767, which byte()
    // turns into 7F.
    const QString a = s.opaque ? QStringLiteral("00") : hex2(byte(65535 - c.toRgb().rgba64().alpha()));
    return QStringLiteral("&H") + a + bgr + QLatin1Char('&');
}

QString assHexString(const QColor& c) {
    const QColor s = c.toRgb();
    // An invalid colour is written as opaque black.
    if (!s.isValid())
        return QStringLiteral("&H00000000");
    // Scales by 255, not by byte()'s 255.999999, so the two subtitle writers can differ by one: a
    // component of 0.999 is FE here and FF in assColorString.
    const auto b = [](double v) { return int(std::clamp(v, 0.0, 1.0) * 255); };
    return QStringLiteral("&H") + hex2(b(1.0 - s.alphaF())) + hex2(b(s.blueF())) + hex2(b(s.greenF())) +
           hex2(b(s.redF()));
}

QColor withAlpha(const QColor& color, double alpha) {
    QColor c = color;
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

namespace {
// The same rule as adjustedRGB of the kit's view helpers.
QColor shiftedRGB(const QColor& color, double amount) {
    const QColor s = color.toRgb();
    // Each component is clamped alone, so (0.9, 0.5, 0.5) plus 0.2 is (1.0, 0.7, 0.7), and
    // darkening by 0.2 does not bring the first colour back.
    const auto f = [amount](float v) { return std::clamp(double(v) + amount, 0.0, 1.0); };
    return rgbF(f(s.redF()), f(s.greenF()), f(s.blueF()), s.alphaF());
}

}  // namespace

QColor lighter(const QColor& color, double amount) { return shiftedRGB(color, amount); }
QColor darker(const QColor& color, double amount) { return shiftedRGB(color, -amount); }

QColor whitened(const QColor& color, double amount) {
    const QColor s = color.toRgb();
    // The share of white; an amount of 0.5 or more gives plain white.
    const double t = std::clamp(2 * amount, 0.0, 1.0);
    const auto mix = [t](float v) { return double(v) + (1.0 - double(v)) * t; };
    // Alpha moves toward 1 by the same share: 0.5 with t = 0.12 becomes 0.56.
    return rgbF(mix(s.redF()), mix(s.greenF()), mix(s.blueF()), s.alphaF() + (1.0 - s.alphaF()) * t);
}

QLinearGradient verticalGradient(const QColor& color, const QRectF& rect) {
    QLinearGradient g(rect.bottomLeft(), rect.topLeft());
    g.setColorAt(0, color);
    g.setColorAt(1, whitened(color, 0.06));  // 0.12 toward white
    return g;
}

QImage imageFilled(const QColor& color, const QSize& size) {
    // The pixels are undefined until fill() runs. An empty size gives a null image, which fill()
    // leaves alone.
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(color);
    return img;
}

bool isLightScheme() {
    return detail::fromVariant<bool>(Defaults::shared().value(QStringLiteral("color_scheme_light")), false);
}

bool isDarkScheme() { return !isLightScheme(); }

DynamicColor DynamicColor::fromHexes(const QString& lightHex, const QString& darkHex) {
    return DynamicColor(colorFromHexRGB(lightHex), colorFromHexRGB(darkHex));
}

QColor DynamicColor::resolve() const { return resolve(isLightScheme()); }

QColor DynamicColor::resolve(bool light) const {
    // A default-constructed DynamicColor holds two invalid colours, and one of them is returned as
    // it is.
    const Side& side = light ? light_ : dark_;
    if (const auto* hex = std::get_if<QString>(&side))
        return colorFromHexRGB(*hex);
    return std::get<QColor>(side);
}

QColor controlBackground() {
    // The first call decides for the whole process: made before a QApplication exists, it fixes
    // white for good.
    static const QColor color = [] {
        return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::palette().color(QPalette::Base)
                                                                         : QColor(Qt::white);
    }();
    return color;
}

namespace {
std::mutex gGrayMutex;
DynamicColor& grayOrBlackStore() {
    static DynamicColor c(colorFromHexRGB(QStringLiteral("#cccccc")), QColor(Qt::black));
    return c;
}
}  // namespace

DynamicColor grayOrBlack() {
    // The result is copied out under the lock, so no reader holds a reference into the store while
    // setGrayOrBlack replaces it.
    std::lock_guard lock(gGrayMutex);
    return grayOrBlackStore();
}

void setGrayOrBlack(const DynamicColor& color) {
    std::lock_guard lock(gGrayMutex);
    grayOrBlackStore() = color;
}

}  // namespace tessel
