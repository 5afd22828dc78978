// The player's plain values: clock texts, mpv nodes, number texts, colours, alerts.
#include <QColor>
#include <gtest/gtest.h>

#include "../PlayerTestSupport.h"
#include "TesselKit/services/Defaults.h"
#include "player/MPVNode.h"
#include "player/MPVTrack.h"
#include "player/VideoTime.h"

using namespace corvane;

TEST(VideoTimeTest, ClockTextsByPrecision) {
    struct Case {
        double seconds;
        unsigned precision;
        const char* text;
    };
    // Hours appear only from 3600 seconds on and are not padded: 3725 is 1 hour, 2 minutes and 5
    // seconds, "1:02:05". With precision 0 the fraction is cut, so 59.9 stays "00:59"; with 1 to 3
    // decimals the value is rounded, so 59.96 at one decimal carries into the minute. From 3596400
    // seconds, which is 999 hours, the text is "End".
    const Case cases[] = {
        {0, 0, "00:00"},
        {59.9, 0, "00:59"},
        {3599, 0, "59:59"},
        {3600, 0, "1:00:00"},
        {36000, 0, "10:00:00"},
        {65.4, 0, "01:05"},
        {3725, 0, "1:02:05"},
        {65.4, 2, "01:05.40"},
        {1.5, 3, "00:01.500"},
        {65.4, 4, "01:05"},     // past 3 decimals: whole seconds
        {59.96, 1, "01:00.0"},  // rounded before splitting, never "00:60.0"
        {3599.999, 2, "1:00:00.00"},
        {3596400, 0, "End"},
        {3596400.0004, 3, "End"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoTime(c.seconds).timeText(c.precision).toStdString(), c.text) << c.seconds << " @" << c.precision;
}

TEST(VideoTimeTest, ComparesWholeMilliseconds) {
    // Values are cut to whole milliseconds before comparing: 1000.4 and 1000.9 both become 1000,
    // so the two are equal.
    EXPECT_EQ(VideoTime(1.0004), VideoTime(1.0009));
    EXPECT_LT(VideoTime(1.0004), VideoTime(1.002));
    EXPECT_EQ(VideoTime(1.001), VideoTime(1.0));  // 1.001 * 1000 lies just below 1001
}

namespace {
// The node only borrows the text. mpv_node wants a non-const pointer, hence the cast, so parsing
// must never write through it.
mpv_node str(const char* s) {
    mpv_node n{};
    n.format = MPV_FORMAT_STRING;
    n.u.string = const_cast<char*>(s);
    return n;
}
mpv_node i64(int64_t v) {
    mpv_node n{};
    n.format = MPV_FORMAT_INT64;
    n.u.int64 = v;
    return n;
}
// Stores the pointer without copying, so the list has to outlive the node. The format is passed
// separately, which lets one list be read as an array or as a map.
mpv_node listNode(mpv_node_list* l, mpv_format f) {
    mpv_node n{};
    n.format = f;
    n.u.list = l;
    return n;
}
}  // namespace

TEST(MPVNodeTest, ParsesListsMapsAndBytes) {
    mpv_node values[] = {str("a"), i64(7)};
    mpv_node_list array{2, values, nullptr};
    EXPECT_EQ(MPVNode::parse(listNode(&array, MPV_FORMAT_NODE_ARRAY)), (QVariantList{QStringLiteral("a"), qint64(7)}));

    mpv_node_list emptyArray{0, nullptr, nullptr};
    const QVariant emptyList = MPVNode::parse(listNode(&emptyArray, MPV_FORMAT_NODE_ARRAY));
    // The type is checked as well, because toList() on an invalid QVariant would also give an
    // empty list. An empty array stays a valid empty list, while an empty map gives an invalid
    // value.
    EXPECT_EQ(emptyList.typeId(), QMetaType::QVariantList);
    EXPECT_TRUE(emptyList.toList().isEmpty());
    EXPECT_FALSE(MPVNode::parse(listNode(&emptyArray, MPV_FORMAT_NODE_MAP)).isValid());

    // With a repeated key the later value replaces the earlier one.
    char* keys[] = {const_cast<char*>("name"), const_cast<char*>("name")};
    mpv_node twice[] = {str("first"), str("later")};
    mpv_node_list map{2, twice, keys};
    EXPECT_EQ(MPVNode::parse(listNode(&map, MPV_FORMAT_NODE_MAP)).toMap().value("name"), QStringLiteral("later"));

    unsigned char raw[] = {0x0A, 0xFF};
    mpv_byte_array ba{raw, 2};
    mpv_node bytes{};
    bytes.format = MPV_FORMAT_BYTE_ARRAY;
    bytes.u.ba = &ba;
    // The length is given explicitly so that exactly two bytes are compared.
    EXPECT_EQ(MPVNode::parse(bytes).toByteArray(), QByteArray("\x0A\xFF", 2));
    // The dump writes each byte in hex without a leading zero, so 0x0A and 0xFF read "AFF", not
    // "0AFF".
    EXPECT_TRUE(MPVNode::debugText(bytes).endsWith(" bytes AFF"));
    EXPECT_TRUE(MPVNode::debugText(listNode(&emptyArray, MPV_FORMAT_NODE_ARRAY)).endsWith(" entries"));
}

TEST(MPVNodeTest, UnsupportedFormatInsideAListFailsTheWholeParse) {
    mpv_node osd{};
    osd.format = MPV_FORMAT_OSD_STRING;
    // The valid string comes first, to show that one bad entry throws away what was already
    // parsed.
    mpv_node values[] = {str("ok"), osd};
    mpv_node_list array{2, values, nullptr};
    try {
        MPVNode::parse(listNode(&array, MPV_FORMAT_NODE_ARRAY));
        FAIL() << "parsed a list holding an OSD string";
    } catch (const MMPVError& e) {
        // The error carries the format of the inner node, MPV_FORMAT_OSD_STRING, not that of the
        // list around it.
        EXPECT_EQ(e.format, 2u);
    }
    // Unlike parse(), debugText() doesn't throw: it describes the bad entry in its place and keeps
    // the rest.
    const QString dump = MPVNode::debugText(listNode(&array, MPV_FORMAT_NODE_ARRAY));
    EXPECT_EQ(dump, "MPV_FORMAT_NODE_ARRAY 2 entries\n  [0] MPV_FORMAT_STRING ok\n  [1] Unsupported node format 2");
}

TEST(PlayerUtilityTest, ShortestNumberTexts) {
    EXPECT_EQ(Utility::shortestDouble(12), "12.0");
    EXPECT_EQ(Utility::shortestDouble(12.5), "12.5");
    // The text keeps as many digits as the double needs to read back unchanged, so this isn't
    // rounded to 100.0. Whole numbers still get ".0".
    EXPECT_EQ(Utility::shortestDouble(99.99999999999999), "99.99999999999999");
    EXPECT_EQ(Utility::shortestDouble(0), "0.0");
    EXPECT_EQ(Utility::mpvColorString(QColor(Qt::white)), "1.0/1.0/1.0/1.0");
}

TEST(PlayerUtilityTest, ColourSettingsAndTrackKinds) {
    auto& d = tessel::Defaults::shared();
    d.setValue("testOsdColor", QColor(255, 0, 0));
    // The same red, but stored as text: only a stored QColor is accepted, so this gives no value,
    // just like a key that isn't set.
    d.setValue("testTextColor", "#ff0000");
    EXPECT_EQ(Utility::mpvColor("testOsdColor").value_or("none"), "1.0/0.0/0.0/1.0");
    EXPECT_FALSE(Utility::mpvColor("testTextColor").has_value());
    EXPECT_FALSE(Utility::mpvColor("testNoColor").has_value());
    EXPECT_EQ(MPVTrack::typeFromText("audio"), MPVTrack::TrackType::audio);
    // Matching is case-sensitive.
    EXPECT_FALSE(MPVTrack::typeFromText("Audio").has_value());
}

TEST(PlayerUtilityTest, AlertFillsItsTextAndHonoursSuppression) {
    test::PlayerEnvironment env(false);
    const QString suppress = MPreference::suppressCannotPreventDisplaySleep.rawValue;
    // A suppression left in the shared settings would keep the first sleep alert below from being
    // shown.
    tessel::Defaults::shared().remove(suppress);
    Utility::showAlert("mpv_error", std::nullopt, {"bad value", "-7", "volume-max"}, AlertStyle::critical);
    ASSERT_EQ(env.alerts.size(), 1);
    EXPECT_EQ(env.alerts[0].title, "Error");
    EXPECT_TRUE(env.alerts[0].text.contains("volume-max") && env.alerts[0].text.contains("-7"))
        << env.alerts[0].text.toStdString();

    // Plays the user ticking the box. The first sleep alert is still shown and stores the choice
    // under the given key; the second finds it and returns, so the total stays at 2: one mpv_error
    // and one sleep.
    env.tickSuppression = true;
    Utility::showAlert("sleep", std::nullopt, {"x"}, AlertStyle::critical, suppress);
    EXPECT_TRUE(env.alerts.last().showsSuppression);
    EXPECT_TRUE(MPreference::boolValue(MPreference::suppressCannotPreventDisplaySleep));
    Utility::showAlert("sleep", std::nullopt, {"x"}, AlertStyle::critical, suppress);
    EXPECT_EQ(env.alerts.size(), 2);  // suppressed: not shown again
    tessel::Defaults::shared().remove(suppress);
}
