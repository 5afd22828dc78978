/*
 * Pins down the values of a waveform configuration: the defaults of standard(), the limits
 * enforced when its parts are built, the copies made by with(), and the looks
 * quickCutConfiguration() returns. with() takes its replacements by position, and an empty one
 * keeps the value of the object it is called on. Results are compared with ==, so the tests also
 * fix what counts as equal.
 */
#include <gtest/gtest.h>

#include "waveform/Waveform.h"

using namespace corvane;
using namespace corvane::Waveform;

TEST(WaveformConfiguration, StandardConfiguration) {
    const Configuration& c = Configuration::standard();
    EXPECT_EQ(c.size(), QSizeF(0, 0));
    EXPECT_EQ(c.backgroundColor().alpha(), 0);
    EXPECT_EQ(c.style(), Style(StyleKind::Gradient{{QColor(Qt::black), QColor(Qt::gray)}}));
    ASSERT_TRUE(c.damping());
    EXPECT_EQ(*c.damping(), Damping(0.125f, Damping::Sides::both));
    EXPECT_DOUBLE_EQ(c.scale(), WaveformScreen::scale());
    EXPECT_DOUBLE_EQ(c.verticalScalingFactor(), 0.95);
    EXPECT_FALSE(c.shouldAntialias());
    EXPECT_TRUE(c.shouldDamp());
}

TEST(WaveformConfiguration, PreconditionsBecomeErrors) {
    EXPECT_NO_THROW(Damping(0.5f, Damping::Sides::left));
    EXPECT_NO_THROW(Damping(0.0f, Damping::Sides::left));
    // The range is 0 to 0.5, both ends included. NaN compares false with every number, so a test
    // for p < 0 or p > 0.5 alone would let it through.
    for (float p : {-0.01f, 0.51f, std::nanf("")})
        EXPECT_THROW(Damping(p, Damping::Sides::both), std::invalid_argument) << p;
    // with() must hold the copy to the same range as the constructor.
    EXPECT_THROW(Damping(0.1f, Damping::Sides::both).with(0.7f), std::invalid_argument);
    for (double v : {0.0, -1.0, std::nan("")})
        EXPECT_THROW(Configuration::standard().with({}, {}, {}, {}, {}, v), std::invalid_argument) << v;
}

TEST(WaveformConfiguration, CopiesAndEquality) {
    const Configuration base = Configuration::standard().with(QSizeF(300, 100));
    EXPECT_EQ(base.size(), QSizeF(300, 100));
    EXPECT_EQ(base.style(), Configuration::standard().style());
    EXPECT_EQ(base.damping(), Configuration::standard().damping());
    EXPECT_EQ(base, Configuration::standard().with(QSizeF(300, 100)));

    const Style striped = StyleKind::Striped{{QColor("#aaaaaa"), 2, 2, LineCap::round}};
    // Each entry changes one property of `base`, so an equality that skips a property fails at
    // that entry's index. The damping argument is an optional inside an optional: {} keeps the
    // damping, while the std::in_place form holds an empty inner value and removes it.
    const std::vector<Configuration> changed{
        base.with(QSizeF(301, 100)),
        base.with({}, QColor(Qt::red)),
        base.with({}, {}, Style(StyleKind::Gradient{{QColor(Qt::black)}})),
        base.with({}, {}, striped),
        base.with({}, {}, {}, std::optional<std::optional<Damping>>(std::in_place, std::nullopt)),
        base.with({}, {}, {}, Damping(0.125f, Damping::Sides::left)),
        base.with({}, {}, {}, {}, 3.0),
        base.with({}, {}, {}, {}, {}, 0.5),
        base.with({}, {}, {}, {}, {}, {}, true),
    };
    for (size_t i = 0; i < changed.size(); ++i)
        EXPECT_FALSE(changed[i] == base) << i;

    // A damping of 0 is present but leaves the samples alone.
    EXPECT_FALSE(base.with({}, {}, {}, Damping(0.0f, Damping::Sides::both)).shouldDamp());
    // Easings compare by value.
    EXPECT_FALSE(Damping(0.1f, Damping::Sides::both) == Damping(0.1f, Damping::Sides::both, [](float x) { return x; }));
}

TEST(WaveformConfiguration, QuickCutStripLooks) {
    struct Case {
        bool striped, light;
        Style style;
    };
    const std::vector<Case> cases{
        {true, true, StyleKind::Striped{{QColor("#aaaaaa"), 2, 2, LineCap::round}}},
        {true, false, StyleKind::Striped{{QColor("#666666"), 2, 2, LineCap::round}}},
        {false, true, StyleKind::Filled{QColor("#dddddd")}},
        {false, false, StyleKind::Filled{QColor(128, 128, 128)}},
    };
    for (const Case& c : cases) {
        // The two flags choose only the style; damping, antialiasing, scale and vertical factor
        // are the same for all four pairs.
        const Configuration config = quickCutConfiguration(c.striped, c.light, 2.0);
        EXPECT_EQ(config.style(), c.style);
        EXPECT_FALSE(config.damping());
        EXPECT_TRUE(config.shouldAntialias());
        EXPECT_DOUBLE_EQ(config.scale(), 2.0);
        EXPECT_DOUBLE_EQ(config.verticalScalingFactor(), 0.95);
    }
}
