/*
 * Pins down how a Subtitles document answers questions about a time, how cues compare and sort,
 * and which JSON objects they can be read from. The documents are built in memory without a coder,
 * so the cues keep the array order they are given, and the lookups depend on it. The table rows
 * run under a trace, so a failure points to its row.
 */
#include "SubtitlesTestHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <cmath>

using namespace corvane;
using namespace corvane::test;

TEST(SubtitlesQueries, CueAtNextIndexAndType) {
    using R = Subtitles::CueTypeResult;
    // In a result, true with an index means that this cue is showing, false that it is the next to
    // come. Both ends of a cue count as inside, so 1.0 and 2.0 find A, and inside a cue there is
    // no next index. After the last cue, and for NaN, which compares false with any number, all
    // three answers are empty.
    const Subtitles doc({cue(1, 2, "A"), cue(4, 5, "B")});
    const struct {
        double t;
        std::optional<R> type;
        std::optional<qsizetype> next;
        std::optional<QString> text;
    } cases[] = {
        {0.5, R{false, 0}, 0, {}},  {1.0, R{true, 0}, {}, "A"}, {2.0, R{true, 0}, {}, "A"}, {3.0, R{false, 1}, 1, {}},
        {5.0, R{true, 1}, {}, "B"}, {6.0, {}, {}, {}},          {std::nan(""), {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(doc.cueType(c.t), c.type);
        EXPECT_EQ(doc.nextCueIndex(c.t), c.next);
        const auto found = doc.cue(c.t);
        EXPECT_EQ(found ? std::optional<QString>(found->text) : std::nullopt, c.text);
    }
    EXPECT_FALSE(Subtitles().cue(1.0) || Subtitles().nextCueIndex(1.0) || Subtitles().cueType(1.0));
    // Overlaps: the first cue in array order answers, even when a later one starts earlier.
    const Subtitles overlapping({cue(2, 6, "first"), cue(1, 7, "second")});
    EXPECT_EQ(overlapping.cue(Time(3.0))->text, "first");
    EXPECT_EQ(overlapping.cueType(1.5), (R{true, 1}));
    EXPECT_EQ(QSet<R>({R{true, 1}, R{true, 1}, R{false, 1}}).size(), 2);
}

TEST(SubtitlesCue, DurationContainsAndEquality) {
    // 1.5, 2.25 and 3.75 are exact in binary, so the doubles can be compared with plain equality.
    const Cue c = Cue::withDuration({}, 3, 1.5, 2.25, "A");
    EXPECT_EQ(c.endTime.timeInSeconds(), 3.75);
    EXPECT_EQ(c.duration(), 2.25);
    EXPECT_LT(cue(5, 4, "x").duration(), 0);
    EXPECT_TRUE(c.contains(Time(3.75)) && c.contains(1.5) && !c.contains(3.76));
    // Equality goes by whole milliseconds: 1.0001 and 1.0009 s both become 1000.
    EXPECT_EQ(Subtitles({cue(1.0001, 2, "A")}), Subtitles({cue(1.0009, 2, "A")}));
    // A present but null string isn't the same as no identifier, just as position 0 isn't the same
    // as none.
    EXPECT_NE(cue(1, 2, "A", QString()), cue(1, 2, "A"));
    EXPECT_NE(cue(1, 2, "A", {}, 0), cue(1, 2, "A"));
    EXPECT_NE(Subtitles({cue(1, 2, "A")}), Subtitles({cue(1, 2, "A"), cue(1, 2, "A")}));
}

TEST(SubtitlesSort, StableByStartThenPosition) {
    const QList<Cue> input = {cue(2, 3, "c", {}, 1), cue(1, 2, "a", {}, 2), cue(1, 2, "b"), cue(1, 2, "d", {}, 1)};
    EXPECT_EQ(Subtitles::sortedByStartTime(input), (QList<Cue>{input[1], input[2], input[3], input[0]}));
    // Among the cues starting at 1 s, b without a position goes before d with 1 and a with 2.
    EXPECT_EQ(Subtitles::sortedByStartTimeThenPosition(input), (QList<Cue>{input[2], input[3], input[1], input[0]}));
    Subtitles doc(input);
    doc.sortByStartTime();
    EXPECT_EQ(doc.cues, Subtitles::sortedByStartTime(input));
}

TEST(SubtitlesSerialForm, OptionalKeysAndRequiredOnes) {
    const QJsonObject plain = cue(1, 2, "A").toJson();
    EXPECT_FALSE(plain.contains("identifier") || plain.contains("position"));
    EXPECT_EQ(plain["startTime"].toObject()["timeInMillisecond"].toInteger(), 1000);

    // Null counts as absent, and an unknown key is passed over.
    QJsonObject withNulls = plain;
    withNulls["identifier"] = QJsonValue::Null;
    withNulls["position"] = QJsonValue::Null;
    withNulls["extra"] = 5;
    EXPECT_EQ(Cue::fromJson(withNulls), cue(1, 2, "A"));

    const struct {
        const char* name;
        QString key;
        QJsonValue value;  // undefined removes the key
    } bad[] = {
        {"no text", "text", QJsonValue::Undefined},
        {"text not a string", "text", 3},
        {"no start", "startTime", QJsonValue::Undefined},
        {"end not an object", "endTime", "00:00:02"},
        {"fractional position", "position", 1.5},
        {"identifier not a string", "identifier", 7},
        {"negative part", "startTime",
         QJsonObject{{"hour", -1},
                     {"minute", 0},
                     {"second", 0},
                     {"millisecond", 0},
                     {"timeInSeconds", 0},
                     {"timeInMillisecond", 0}}},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each row keeps the value under test the only bad one.
        QJsonObject object = plain;
        if (c.value.isUndefined())
            object.remove(c.key);
        else
            object[c.key] = c.value;
        EXPECT_THROW(Cue::fromJson(object), SubtitlesJSONError);
    }
    EXPECT_THROW(Subtitles::fromJson(QJsonObject{}), SubtitlesJSONError);
    EXPECT_THROW(Subtitles::fromJson(QJsonObject{{"cues", QJsonArray{1}}}), SubtitlesJSONError);
}
