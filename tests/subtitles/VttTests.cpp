/*
 * These tests pin down how WebVTT text becomes cues and how cues become text again. The reader
 * test is one table: an entry gives a name, an input and the cues expected, and an entry for
 * refused input gives an error with its position. The writer tests compare exact output, then send
 * awkward cues out through the writer and back through the reader, so a change on one side can
 * fail the tests of the other.
 */
#include "SubtitlesTestHelpers.h"

using namespace corvane;
using namespace corvane::test;

namespace {
const QString kVtt = QStringLiteral("vtt");
}

TEST(VttReader, Cases) {
    checkReadCases(
        kVtt,
        {
            {"identifier and plain cue",
             "WEBVTT\n\nintro\n00:00:01.500 --> 00:00:04.000\nHello\n\n00:05.000 --> 00:06.250\n Bye \n",
             {cue(1.5, 4, "Hello", "intro"), cue(5, 6.25, "Bye")}},
            {"header with a title", "WEBVTT - Title\n\n00:01.000 --> 00:02.000\nA", {cue(1, 2, "A")}},
            {"byte-order mark and CRLF",
             QChar(0xFEFF) + QString("WEBVTT\r\n\r\n00:01.000 --> 00:02.000\r\nA\r\n"),
             {cue(1, 2, "A")}},
            {"lone CR", "WEBVTT\r\r00:01.000 --> 00:02.000\rA\rB", {cue(1, 2, "A\nB")}},
            {"header lines and a cue glued to the header go with it",
             "WEBVTT\nKind: captions\n00:01.000 --> 00:02.000\nA\n\n00:03.000 --> 00:04.000\nB",
             {cue(3, 4, "B")}},
            {"NOTE, STYLE and REGION blocks",
             "WEBVTT\n\nNOTE a comment\nmore\n\nSTYLE\n::cue {}\n\nREGION\nid:r\n\n00:01.000 --> 00:02.000\nA",
             {cue(1, 2, "A")}},
            {"an identifier that begins with a skip word is kept",
             "WEBVTT\n\nNOTES 1\n00:01.000 --> 00:02.000\nA",
             {cue(1, 2, "A", "NOTES 1")}},
            {"minutes and seconds only",
             "WEBVTT\n\n01:02.345 --> 01:03.000\nA",
             {Cue({}, {}, Time(0, 1, 2, 345), Time(0, 1, 3, 0), "A")}},
            {"hours above 99",
             "WEBVTT\n\n1:02:03.456 --> 100:00:00.000\nA",
             {Cue({}, {}, Time(1, 2, 3, 456), Time(100, 0, 0, 0), "A")}},
            {"cue settings after the end", "WEBVTT\n\n00:01.000 --> 00:02.000 align:start line:0\nA", {cue(1, 2, "A")}},
            {"numbers above time lines become identifiers",
             "WEBVTT\n\n1\n00:01.000 --> 00:02.000\nA\n\n2\n00:03.000 --> 00:04.000\nB",
             {cue(1, 2, "A", "1"), cue(3, 4, "B", "2")}},
            {"sorted by start, end before start kept",
             "WEBVTT\n\n00:05.000 --> 00:01.000\nB\n\n00:01.000 --> 00:02.000\nA",
             {cue(1, 2, "A"), cue(5, 1, "B")}},
            {"only a header", "WEBVTT\n", {}},
            {"empty input", "", {}, SubTitlesError::invalidFile()},
            {"blank first line", "\nWEBVTT\n\n00:01.000 --> 00:02.000\nA", {}, SubTitlesError::invalidFile()},
            {"lower-case header", "webvtt\n\n00:01.000 --> 00:02.000\nA", {}, SubTitlesError::invalidFile()},
            {"seconds only", "WEBVTT\n\n02.345 --> 03.000\nA", {}, SubTitlesError::invalidTime(3)},
            {"one-line block",
             "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n\nstray",
             {},
             SubTitlesError::unexpectedEndOfCue(5)},
            {"identifier over a bad time",
             "WEBVTT\n\nid\n00:01.000 -> 00:02.000\nA",
             {},
             SubTitlesError::invalidTime(3)},
            {"two time pairs",
             "WEBVTT\n\nid\n00:01.000 --> 00:02.000 00:03.000 --> 00:04.000\nA",
             {},
             SubTitlesError::invalidTime(3)},
            {"block ends at its time line",
             "WEBVTT\n\nid\n00:01.000 --> 00:02.000\n\nA",
             {},
             SubTitlesError::unexpectedEndOfCue(2)},
            {"hours beyond 64 bits",
             "WEBVTT\n\nid\n99999999999999999999:00:01.000 --> 00:02.000\nA",
             {},
             SubTitlesError::invalidTime(3)},
            {"non-ASCII digits are not digits",
             "WEBVTT\n\nid\n00:0\u0661.000 --> 00:02.000\nA",
             {},
             SubTitlesError::invalidTime(3)},
        });
}

TEST(VttWriter, WritesHeaderIdentifiersAndTimes) {
    // Hours are written even when they are zero, although the reader also takes times without
    // them. A blank line closes the cue, the last one included.
    EXPECT_EQ(Subtitles({cue(1.5, 4, "Hello", "intro")}).text(kVtt),
              "WEBVTT\n\nintro\n00:00:01.500 --> 00:00:04.000\nHello\n\n");
    // A cue without an identifier still gets its identifier line, left empty, so two blank lines
    // follow the header.
    EXPECT_EQ(Subtitles({cue(1.5, 4, "Hello")}).text(kVtt), "WEBVTT\n\n\n00:00:01.500 --> 00:00:04.000\nHello\n\n");
    EXPECT_EQ(Subtitles().text(kVtt), "WEBVTT\n\n");
}

TEST(VttWriter, OutputItsReaderWouldRefuseIsMended) {
    // A blank line inside the text would end the block early, a line break would split the
    // identifier in two, and a block opening with NOTE is skipped as a comment.
    const Subtitles awkward({cue(1, 2, "A\n\nB", "two\nlines"), cue(3, 4, "C", "NOTE")});
    EXPECT_EQ(Subtitles::fromContent(awkward.text(kVtt), kVtt),
              Subtitles({cue(1, 2, "A\nB", "two lines"), cue(3, 4, "C", "NOTE")}));
    // An empty text is refused rather than mended, with position 0 for the sole cue.
    EXPECT_EQ(errorOf([] { Subtitles({cue(1, 2, "")}).text(kVtt); }), SubTitlesError::missingText(0));
}
