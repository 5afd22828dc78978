/*
 * Checks reading and writing of the srt format, in which a cue is a number line, a time line and
 * its text up to a blank line. The reader takes the numbers from the input, while the writer
 * supplies those that are missing. Writer cases compare exact text where the layout matters and
 * otherwise read the output back, since what is written has to be readable again.
 */
#include "SubtitlesTestHelpers.h"

using namespace corvane;
using namespace corvane::test;

namespace {
const QString kSrt = QStringLiteral("srt");
}

TEST(SrtReader, Cases) {
    const QString cueOne = "1\n00:00:01,500 --> 00:00:04,000\nHello\nWorld\n";
    // Errors count lines in two ways: an invalid position from 1, so the x on line index 5 gives
    // 6, but an invalid time or a missing text from 0. Input that ends before a time line gives
    // -1. Unlike in sbv, an end before the start is accepted, and so is an empty text when the
    // input stops right after the time line; a blank line there is a missing text.
    // 9223372036854775808 is one more than the largest signed 64-bit number.
    checkReadCases(
        kSrt,
        {
            {"two cues",
             cueOne + "\n2\n00:00:05,000 --> 00:00:06,250\nBye\n",
             {cue(1.5, 4, "Hello\nWorld", {}, 1), cue(5, 6.25, "Bye", {}, 2)}},
            {"leading and repeated blank lines",
             "\n  \n" + cueOne + "\n\n\t\n2\n00:00:05,000 --> 00:00:06,250\nBye",
             {cue(1.5, 4, "Hello\nWorld", {}, 1), cue(5, 6.25, "Bye", {}, 2)}},
            {"CRLF", QString(cueOne).replace("\n", "\r\n"), {cue(1.5, 4, "Hello\nWorld", {}, 1)}},
            {"lone CR", QString(cueOne).replace("\n", "\r"), {cue(1.5, 4, "Hello\nWorld", {}, 1)}},
            {"Unicode line separators",
             "1\u2028"
             "00:00:01,500 --> 00:00:04,000\u0085Hi\u2029",
             {cue(1.5, 4, "Hi", {}, 1)}},
            {"byte-order mark", QChar(0xFEFF) + cueOne, {cue(1.5, 4, "Hello\nWorld", {}, 1)}},
            {"last cue without blank line", "1\n00:00:01,000 --> 00:00:02,000\nA", {cue(1, 2, "A", {}, 1)}},
            {"input ends after the time line", "1\n00:00:01,000 --> 00:00:02,000", {cue(1, 2, "", {}, 1)}},
            {"text lines trimmed", "1\n00:00:01,000 --> 00:00:02,000\n \t Hi \u00a0\n", {cue(1, 2, "Hi", {}, 1)}},
            {"hours above 99, one-digit start parts",
             "1\n123:4:5,006 --> 124:00:00,000\nX",
             {Cue({}, 1, Time(123, 4, 5, 6), Time(124, 0, 0, 0), "X")}},
            {"coordinates after the end time",
             "1\n00:00:01,000 --> 00:00:02,000 X1:10 Y1:20\nA",
             {cue(1, 2, "A", {}, 1)}},
            {"numbers as they stand, sorted by start",
             "-5\n00:00:03,000 --> 00:00:04,000\nB\n\n+0\n00:00:01,000 --> 00:00:00,500\nA\n",
             {cue(1, 0.5, "A", {}, 0), cue(3, 4, "B", {}, -5)}},
            {"equal starts keep input order",
             "2\n00:00:01,000 --> 00:00:02,000\nB\n\n1\n00:00:01,000 --> 00:00:03,000\nA",
             {cue(1, 2, "B", {}, 2), cue(1, 3, "A", {}, 1)}},
            {"number line inside a text is text",
             "1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\n",
             {cue(1, 2, "A\n2\n00:00:03,000 --> 00:00:04,000", {}, 1)}},
            {"empty input", "", {}},
            {"WEBVTT first", "WEBVTT\n\n00:01.000 --> 00:02.000\nA", {}, SubTitlesError::invalidPosition(1)},
            {"bad number after a cue", cueOne + "\nx\n", {}, SubTitlesError::invalidPosition(6)},
            {"number beyond 64 bits", "9223372036854775808\n", {}, SubTitlesError::invalidPosition(1)},
            {"no spaces around the arrow", "1\n00:00:01,000-->00:00:02,000\nA", {}, SubTitlesError::invalidTime(1)},
            {"dot instead of comma", "1\n00:00:01.000 --> 00:00:02.000\nA", {}, SubTitlesError::invalidTime(1)},
            {"one-digit end minutes", "1\n00:00:01,000 --> 00:0:02,000\nA", {}, SubTitlesError::invalidTime(1)},
            {"two time pairs",
             "1\n00:00:01,000 --> 00:00:02,000 00:00:03,000 --> 00:00:04,000\nA",
             {},
             SubTitlesError::invalidTime(1)},
            {"hours overflow the millisecond count",
             "1\n5124095576030432:00:00,000 --> 00:00:02,000\nA",
             {},
             SubTitlesError::invalidTime(1)},
            {"blank line after the number", "1\n\n00:00:01,000 --> 00:00:02,000\nA", {}, SubTitlesError::invalidFile()},
            {"blank line after the time line",
             "1\n00:00:01,000 --> 00:00:02,000\n\nA",
             {},
             SubTitlesError::missingText(2)},
            {"input ends after the number", cueOne + "\n7", {}, SubTitlesError::invalidTime(-1)},
        });
}

TEST(SrtWriter, WritesNumbersTimesAndTexts) {
    const Subtitles two({cue(1.5, 4, "Hello\nWorld"), cue(5, 6.25, "Bye")});
    // Cues without a position are numbered from 1, and a blank line stands between cues but not
    // after the last.
    EXPECT_EQ(two.text(kSrt),
              "1\n00:00:01,500 --> 00:00:04,000\nHello\nWorld\n\n2\n00:00:05,000 --> 00:00:06,250\nBye\n");
    EXPECT_EQ(Subtitles().text(kSrt), "");

    // Numbering goes on from the number before, so 5 is followed by 6 and 7.
    const Subtitles numbered({cue(1, 2, "A", {}, 5), cue(3, 4, "B"), cue(5, 6, "C")});
    EXPECT_TRUE(numbered.text(kSrt).startsWith("5\n"));
    EXPECT_TRUE(numbered.text(kSrt).contains("\n\n6\n") && numbered.text(kSrt).contains("\n\n7\n"));

    // Two digits are the least for hours, not the most: 100 is written in full.
    const Subtitles hours({Cue({}, {}, Time(100, 2, 3, 4), Time(100, 2, 5, 0), "H")});
    EXPECT_TRUE(hours.text(kSrt).contains("100:02:03,004 --> 100:02:05,000"));
}

TEST(SrtWriter, OutputItsReaderWouldRefuseIsMended) {
    // A blank line inside a text would split the cue; it is left out so the file stays readable.
    const Subtitles gap({cue(1, 2, "A\n\n \nB"), cue(3, 4, "C")});
    EXPECT_EQ(Subtitles::fromContent(gap.text(kSrt), kSrt),
              Subtitles({cue(1, 2, "A\nB", {}, 1), cue(3, 4, "C", {}, 2)}));
    // An empty text would be a missing text to the reader: the writer refuses it, naming the cue.
    EXPECT_EQ(errorOf([] {
                  // The space and the line break trim away to nothing, which counts as empty.
                  Subtitles({cue(1, 2, "A"), cue(3, 4, " \n")}).text(kSrt);
              }),
              SubTitlesError::missingText(1));
    // Past the largest number there is no next one; the cue keeps that number.
    const Subtitles last({cue(1, 2, "A", {}, std::numeric_limits<qint64>::max()), cue(3, 4, "B")});
    // Both cues now carry 9223372036854775807; reading it back shows that the number didn't wrap
    // to a negative one.
    const auto back = Subtitles::fromContent(last.text(kSrt), kSrt);
    EXPECT_EQ(back.cues[1].position, std::numeric_limits<qint64>::max());
}
