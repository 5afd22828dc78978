/*
 * Checks reading and writing of the sbv format, where a cue is one time line and then its text up
 * to an empty line. Reader cases go through a shared table check; writer cases compare the exact
 * output or read it back. The format has no numbers, so the reader gives the cues their positions
 * by their order in the input before it sorts them by start.
 */
#include "SubtitlesTestHelpers.h"

using namespace corvane;
using namespace corvane::test;

namespace {
const QString kSbv = QStringLiteral("sbv");
}

TEST(SbvReader, Cases) {
    // Positions follow the input: B comes first and gets 1, Hello gets 2, though Hello starts
    // earlier and so is listed first. One-digit minutes are accepted in the start but not in the
    // end. Line numbers in the errors count from 0 and include blank lines. 5124095576030432 hours
    // are 18446744073709555200 seconds, past the unsigned 64-bit limit of 18446744073709551615.
    checkReadCases(
        kSbv, {
                  {"two cues numbered in input order, then sorted",
                   "0:00:05.000,0:00:06.000\nB\n\n0:00:01.500,0:00:04.000\nHello\nWorld\n",
                   {cue(1.5, 4, "Hello\nWorld", {}, 2), cue(5, 6, "B", {}, 1)}},
                  {"one-digit hours and start minutes", "0:0:01.000,0:00:04.000\nA", {cue(1, 4, "A", {}, 1)}},
                  {"hours above 99",
                   "100:00:00.000,100:00:01.000\nA",
                   {Cue({}, 1, Time(100, 0, 0, 0), Time(100, 0, 1, 0), "A")}},
                  {"blank lines skipped, text spaces kept",
                   "\n\n0:00:01.000,0:00:02.000\n  A \n\n\n\n0:00:03.000,0:00:04.000\nB",
                   {cue(1, 2, "  A ", {}, 1), cue(3, 4, "B", {}, 2)}},
                  {"CRLF and byte-order mark",
                   QChar(0xFEFF) + QString("0:00:01.000,0:00:02.000\r\nA\r\n\r\n"),
                   {cue(1, 2, "A", {}, 1)}},
                  {"lone CR",
                   "0:00:01.000,0:00:02.000\rA\r\r0:00:03.000,0:00:04.000\rB",
                   {cue(1, 2, "A", {}, 1), cue(3, 4, "B", {}, 2)}},
                  {"empty input", "", {}},
                  {"one-digit end minutes", "0:00:01.000,0:0:04.000\nA", {}, SubTitlesError::invalidTime(0)},
                  {"trailing space", "0:00:01.000,0:00:04.000 \nA", {}, SubTitlesError::invalidTime(0)},
                  {"comma for the milliseconds", "0:00:01,000,0:00:04,000\nA", {}, SubTitlesError::invalidTime(0)},
                  {"spaces where a time line belongs",
                   "0:00:01.000,0:00:02.000\nA\n\n   \nB",
                   {},
                   SubTitlesError::invalidTime(3)},
                  {"a text running into the next cue",
                   "0:00:01.000,0:00:02.000\nA\n0:00:03.000,0:00:04.000\nB",
                   {cue(1, 2, "A\n0:00:03.000,0:00:04.000\nB", {}, 1)}},
                  {"start equals end", "0:00:02.000,0:00:02.000\nA", {}, SubTitlesError::startTimeAfterEndTime(0)},
                  {"end before start", "\n0:00:03.000,0:00:02.000\nA", {}, SubTitlesError::startTimeAfterEndTime(1)},
                  {"time line last",
                   "0:00:01.000,0:00:02.000\nA\n\n0:00:03.000,0:00:04.000\n",
                   {},
                   SubTitlesError::unexpectedEOF()},
                  {"no text", "0:00:01.000,0:00:02.000\n\nA", {}, SubTitlesError::missingText(1)},
                  {"hours overflow",
                   "5124095576030432:00:00.000,5124095576030432:00:01.000\nA",
                   {},
                   SubTitlesError::invalidTime(0)},
              });
}

TEST(SbvWriter, WritesTimeLinesAndTexts) {
    // The identifier and the position 9 leave no trace in the output, hours are padded to two
    // digits, and an empty line follows the last cue as well.
    EXPECT_EQ(Subtitles({cue(1.5, 4, "Hello\nWorld", "id", 9)}).text(kSbv),
              "00:00:01.500,00:00:04.000\nHello\nWorld\n\n");
    EXPECT_EQ(Subtitles().text(kSbv), "");
    // The number in a writer's error is the index of the cue, counted from 0, and not a line.
    EXPECT_EQ(errorOf([] { Subtitles({cue(1, 2, "A"), cue(3, 4, "")}).text(kSbv); }), SubTitlesError::missingText(1));
}

TEST(SbvWriter, OutputItsReaderWouldRefuseIsMended) {
    // An empty line inside the text is left out; spaces-only lines are text to SBV and stay.
    const Subtitles gap({cue(1, 2, "A\n\n  \nB")});
    EXPECT_EQ(Subtitles::fromContent(gap.text(kSbv), kSbv), Subtitles({cue(1, 2, "A\n  \nB", {}, 1)}));
    // A cue that does not end after it starts would fail the reader.
    EXPECT_EQ(errorOf([] {
                  Subtitles({cue(1, 2, "A"), cue(3, 3, "B")}).text(kSbv);
              }),
              SubTitlesError::startTimeAfterEndTime(1));
}
