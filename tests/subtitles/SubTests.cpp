/*
 * Checks the sub format, which can be read but not written and gives times as frame numbers in
 * braces. The reader divides them by a frame rate, 24 when the coder is chosen by extension and
 * otherwise the one given to it, and returns the cues sorted by start. Codes such as {y:i} are
 * dropped from the text, and a bar starts a new line.
 */
#include "SubtitlesTestHelpers.h"

#include "subtitles/SUB.h"

using namespace corvane;
using namespace corvane::test;

namespace {
const QString kSub = QStringLiteral("sub");
}

TEST(MicroDvdReader, Cases) {
    // At the default of 24 frames per second, frame 25 is at about 1.0417 s.
    const Time frame25(25.0 / 24.0);
    // Frame numbers may be decimal: +24 and 4.8e1 give 1 and 2 seconds. Unreadable ones count as
    // 0, but negative or infinite ones are refused. A line with nothing after its frames is an
    // error, while one holding just a code is dropped without one.
    checkReadCases(
        kSub, {
                  {"two text lines", "{0}{25}Hello|World", {Cue({}, {}, Time(0.0), frame25, "Hello\nWorld")}},
                  {"a leading code is dropped", "{0}{25}{y:i}Hello", {Cue({}, {}, Time(0.0), frame25, "Hello")}},
                  {"a trailing code is dropped, not glued to the text",
                   "{0}{25}Hello{y:i}",
                   {Cue({}, {}, Time(0.0), frame25, "Hello")}},
                  {"text around braces that are not a code is kept",
                   "{0}{25}Hello {b}World",
                   {Cue({}, {}, Time(0.0), frame25, "Hello {b}World")}},
                  {"codes in later pieces", "{0}{25}{c:$0000FF}A|{y:b}B", {Cue({}, {}, Time(0.0), frame25, "A\nB")}},
                  {"empty piece", "{0}{25}A||B", {Cue({}, {}, Time(0.0), frame25, "A\n\nB")}},
                  {"frame-rate line is an ordinary cue", "{1}{1}23.976", {cue(1.0 / 24, 1.0 / 24, "23.976")}},
                  {"unreadable frame number counts as 0", "{abc}{25}Hi", {Cue({}, {}, Time(0.0), frame25, "Hi")}},
                  {"decimal frame numbers", "{+24}{4.8e1}Hi", {cue(1, 2, "Hi")}},
                  {"blank lines and spaces skipped, CR and CRLF split",
                   "\n   \n{48}{72}B\r\n{0}{24}A\r",
                   {cue(0, 1, "A"), cue(2, 3, "B")}},
                  {"a code alone makes no cue", "{0}{25}{y:i}", {}},
                  {"no text", "{0}{25}", {}, SubTitlesError::invalidFile()},
                  {"no braces", "Hello", {}, SubTitlesError::invalidFile()},
                  {"negative frame", "{-5}{25}Hi", {}, SubTitlesError::invalidFile()},
                  {"infinite frame", "{0}{inf}Hi", {}, SubTitlesError::invalidFile()},
                  {"frame beyond double", "{0}{1e999}Hi", {}, SubTitlesError::invalidFile()},
              });
    // Frame 1 at 24 fps truncates to 41 ms; timeInSeconds keeps the exact quotient.
    const auto one = Subtitles::fromContent("{1}{25}x", kSub).cues[0];
    EXPECT_EQ(one.startTime.millisecond(), 41u);
    EXPECT_EQ(one.startTime.timeInSeconds(), 1.0 / 24.0);
    EXPECT_EQ(one.endTime.second(), 1u);
}

TEST(MicroDvdReader, FrameRateAndWriting) {
    const SubtitlesCoder::SUB at25(25.0);
    EXPECT_EQ(at25.decode(QStringLiteral("{50}{100}Hi")), Subtitles({cue(2, 4, "Hi")}));
    // A rate of 0 can give no finite time, and it meets the same error as an infinite frame.
    EXPECT_EQ(errorOf([] { SubtitlesCoder::SUB(0.0).decode(QStringLiteral("{50}{100}Hi")); }),
              SubTitlesError::invalidFile());
    // Even an empty document is refused, so the refusal doesn't depend on the cues.
    EXPECT_EQ(errorOf([] { Subtitles().text(kSub); }), SubTitlesError::coderDoesntSupportEncoding());
    EXPECT_EQ(errorOf([] { Subtitles({cue(1, 2, "A")}).encode(kSub, TextEncoding::utf8()); }),
              SubTitlesError::coderDoesntSupportEncoding());
}
