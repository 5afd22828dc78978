/*
 * Checks how colours are read from hex and ASS texts, written back, lightened or darkened, and
 * chosen by the colour scheme. Tables pair an input text with the expected red, green, blue and
 * alpha, which a small helper turns into whole bytes so that comparisons are exact. The last test
 * works through the shared Defaults and the shared gray-or-black colour and restores neither, so a
 * test added after it starts from the changed values.
 */
#include "TesselKit/foundation/Colors.h"

#include <gtest/gtest.h>

#include "TesselKit/services/Defaults.h"

using namespace tessel;

namespace {
// Components as bytes, for exact comparison.
std::array<int, 4> bytes(const QColor& c) {
    // Rounds to nearest, unlike the hex writers, which truncate: alpha 0.5 is 128 here but 7F in
    // hexString.
    const auto b = [](float v) { return int(std::lround(v * 255)); };
    return {b(c.redF()), b(c.greenF()), b(c.blueF()), b(c.alphaF())};
}
using B = std::array<int, 4>;
}  // namespace

// The text is expected to be read as one number whose low 24 bits count: "#fff" is 000FFF, hence
// 0, 15, 255, and the leading 80 of "#80ff8000" is ignored. Alpha comes from the argument, held to
// 0 to 1. A second "#" or a leading space gives black.
TEST(Colors, HexRGBReadsOnlyTheLastSixDigits) {
    const struct {
        const char* text;
        double alpha;
        B out;
    } cases[] = {
        {"#ff8000", 1, {255, 128, 0, 255}}, {"ff8000", 1, {255, 128, 0, 255}},
        {"#fff", 1, {0, 15, 255, 255}},     {"", 1, {0, 0, 0, 255}},
        {"#", 1, {0, 0, 0, 255}},           {"#80ff8000", 1, {255, 128, 0, 255}},
        {"##ff8000", 1, {0, 0, 0, 255}},    {" ff8000", 1, {0, 0, 0, 255}},
        {"ff8000", 2, {255, 128, 0, 255}},  {"ff8000", -1, {255, 128, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bytes(colorFromHexRGB(QString::fromUtf8(c.text), c.alpha)), c.out) << c.text;
}

// Three digits are doubled (abc gives AA BB CC, or 170, 187, 204), six are opaque, and eight carry
// alpha first. Characters around the digits are trimmed. Five digits fit no form and give the
// fallback 1, 1, 0 with alpha 1.
TEST(Colors, HexByLength) {
    const struct {
        const char* text;
        B out;
    } cases[] = {
        {"#fff", {255, 255, 255, 255}},   {"fff", {255, 255, 255, 255}},     {"ff8000", {255, 128, 0, 255}},
        {"80ff8000", {255, 128, 0, 128}}, {" #abc! ", {170, 187, 204, 255}}, {"12345", {1, 1, 0, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bytes(colorFromHex(QString::fromUtf8(c.text))), c.out) << c.text;
    EXPECT_EQ(bytes(colorFromRGB(0xFF8000)), (B{255, 128, 0, 255}));
    EXPECT_EQ(bytes(gray(51)), (B{51, 51, 51, 255}));
    EXPECT_EQ(bytes(colorFromRGB255(255, 128, 0)), (B{255, 128, 0, 255}));
}

TEST(Colors, TextsFromColoursRoundTrip) {
    const QColor orange = colorFromHexRGB(QStringLiteral("#ff8000"));
    EXPECT_EQ(hexString(orange), QStringLiteral("#FF8000"));
    // Alpha 0.5 times 255.999999 truncates to 7F, though the colour stores it as 32768/65535.
    EXPECT_EQ(hexString(withAlpha(orange, 0.5)), QStringLiteral("#FF80007F"));
    EXPECT_EQ(argbHexString(withAlpha(orange, 0.5)), QStringLiteral("#7FFF8000"));
    EXPECT_EQ(hexString(withAlpha(orange, 127 / 255.0)), QStringLiteral("#FF80007F"));
    EXPECT_EQ(hexString(withAlpha(orange, 128 / 255.0)), QStringLiteral("#FF800080"));
    const QColor red = colorFromRGB(0xFF0000);
    // ASS texts run alpha, blue, green, red, so red ends up last. Their alpha counts transparency:
    // opaque is 00.
    EXPECT_EQ(assColorString(red), QStringLiteral("&H000000FF&"));
    EXPECT_EQ(assColorString(withAlpha(red, 0.5)), QStringLiteral("&H7F0000FF&"));
    EXPECT_EQ(assHexString(red), QStringLiteral("&H000000FF"));
    EXPECT_EQ(bytes(colorFromAssHex(QStringLiteral("&H000000FF"))), (B{255, 0, 0, 255}));
    // The closing "&" makes the text unreadable here, so the output of assColorString can't be fed
    // back; that of assHexString can.
    EXPECT_EQ(colorFromAssHex(QStringLiteral("&H000000FF&")).alpha(), 0);
    EXPECT_EQ(colorFromAssHex(QString()).alpha(), 0);
    // Every byte survives the trip through a colour and back.
    for (int v = 0; v < 256; ++v) {
        const QString digits = QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
        // colorFromRGB(v) puts v in the blue byte, the last pair of the text. The alpha pair,
        // right after the "#", is checked only up to 254.
        ASSERT_EQ(hexString(colorFromRGB(v)).right(2), digits);
        if (v < 255) {
            ASSERT_EQ(argbHexString(withAlpha(orange, v / 255.0)).mid(1, 2), digits);
        }
    }
}

TEST(Colors, DerivedColours) {
    // The amounts are added or subtracted and the result clamped: 0.5 + 0.6 ends at 255, and a
    // dark grey less 0.5 at 0. Alpha stays as it was.
    EXPECT_EQ(bytes(lighter(colorFromRGB(0x808080, 0.5), 0.6)), (B{255, 255, 255, 128}));
    EXPECT_EQ(bytes(darker(colorFromRGB(0x101010), 0.5)), (B{0, 0, 0, 255}));
    EXPECT_EQ(bytes(whitened(QColor(Qt::black), 0.25)), (B{128, 128, 128, 255}));
    EXPECT_EQ(imageFilled(Qt::red, QSize(3, 2)).pixelColor(2, 1), QColor(Qt::red));
}

TEST(Colors, DynamicColourFollowsTheSettingAtResolution) {
    const DynamicColor c(QColor(Qt::white), QStringLiteral("#112233"));
    // Without the setting the second, dark colour is expected. The same const object then gives
    // white, so the choice is made at each resolve and not at construction.
    Defaults::shared().remove(QStringLiteral("color_scheme_light"));
    EXPECT_EQ(c.resolve(), colorFromHexRGB(QStringLiteral("#112233")));
    Defaults::shared().setValue(QStringLiteral("color_scheme_light"), true);
    EXPECT_EQ(c.resolve(), QColor(Qt::white));
    EXPECT_TRUE(isLightScheme());
    Defaults::shared().setValue(QStringLiteral("color_scheme_light"), false);
    EXPECT_TRUE(isDarkScheme());
    // Must stay ahead of setGrayOrBlack, which replaces the default that this line checks.
    EXPECT_EQ(grayOrBlack().resolve(), QColor(Qt::black));
    setGrayOrBlack(DynamicColor(QColor(Qt::red), QColor(Qt::blue)));
    EXPECT_EQ(grayOrBlack().resolve(), QColor(Qt::blue));
}
