/*
 * Reads and writes numbered subtitle cues as text. Reading is a state machine over trimmed lines:
 * a number, a time line, then text up to a blank line or the end of the input; the cues are sorted
 * by start time at the end. Writing keeps the stored order and leaves out text lines that the
 * reader would take as the end of a cue. The two directions must agree on what counts as blank, so
 * a change to one has to reach the other.
 */
#include "subtitles/SRT.h"

#include "subtitles/SubTitlesError.h"
#include "subtitles/SubtitleLines.h"
#include "time/TimeHelper.h"

#include <limits>

namespace corvane {
namespace {

using namespace subtitle_lines;

const QRegularExpression& timeLinePattern() {
    // Groups 1 to 4 are the start and 5 to 8 the end, which is how decode hands them to
    // timeFromGroups. The pattern has no anchors, so other text around the times is tolerated as
    // long as there is a single match.
    static const QRegularExpression pattern(
        QStringLiteral(R"((\d+):(\d{1,2}):(\d{1,2}),(\d{3})\s-->\s(\d+):(\d{2}):(\d{1,2}),(\d{3}))"));
    return pattern;
}

// An optional sign, then decimal digits, fitting 64 bits.
std::optional<qint64> parseSigned(QStringView text) {
    const bool negative = text.startsWith(u'-');
    const auto magnitude = TimeHelper::parseUnsigned(negative ? text.mid(1) : text);
    if (!magnitude || (negative && text.size() > 1 && !text[1].isDigit()))
        return std::nullopt;  // "-+5" is not a number
    constexpr auto kMax = quint64(std::numeric_limits<qint64>::max());
    // The negative range reaches one further than the positive. For "-9223372036854775808" the
    // magnitude is kMax + 1, and subtracting it from 0 in unsigned arithmetic gives the right bits
    // without signed overflow.
    if (negative)
        return *magnitude <= kMax + 1 ? std::optional<qint64>(qint64(0 - *magnitude)) : std::nullopt;
    return *magnitude <= kMax ? std::optional<qint64>(qint64(*magnitude)) : std::nullopt;
}

enum class Phase { expectingNumber, expectingTime, readingText };

struct OpenCue {
    std::optional<qint64> number;
    std::optional<SubtitlesTime> start, end;
    QString text;
};

bool isBlankAfterTrim(QStringView line) { return trimHorizontal(line).isEmpty(); }

}  // namespace

Subtitles SubtitlesCoder::SRT::decode(const QString& text) const {
    const QList<QStringView> lines = subtitle_lines::split(text);
    Subtitles subtitles;
    Phase phase = Phase::expectingNumber;
    OpenCue open;
    // Dereferences start and end, so it may run only once both are set. Resetting the open cue
    // keeps its text and times from leaking into the next one.
    const auto close = [&] {
        subtitles.cues.append(Subtitles::Cue(std::nullopt, open.number, *open.start, *open.end, open.text));
        open = OpenCue{};
        phase = Phase::expectingNumber;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView t = subtitle_lines::trimHorizontal(lines[i]);
        if (t.isEmpty()) {
            if (phase == Phase::expectingNumber)
                continue;
            // A blank line between the number and the time line ends up here.
            if (phase != Phase::readingText || !open.start || !open.end)
                throw SubTitlesError::invalidFile();
            if (open.text.isEmpty())
                throw SubTitlesError::missingText(i);
            close();
            continue;
        }
        switch (phase) {
            case Phase::readingText:
                if (!open.text.isEmpty())
                    open.text += u'\n';
                open.text += t;
                break;
            case Phase::expectingTime: {
                const auto match = subtitle_lines::uniqueMatch(timeLinePattern(), t);
                const auto start = match ? subtitle_lines::timeFromGroups(*match, 1) : std::nullopt;
                const auto end = match ? subtitle_lines::timeFromGroups(*match, 5) : std::nullopt;
                if (!start || !end)
                    throw SubTitlesError::invalidTime(i);
                open.start = start;
                open.end = end;
                phase = Phase::readingText;
                break;
            }
            case Phase::expectingNumber:
                open.number = parseSigned(t);
                if (!open.number)
                    throw SubTitlesError::invalidPosition(i + 1);
                phase = Phase::expectingTime;
                break;
        }
    }
    if (phase != Phase::expectingNumber) {
        // The input ended right after a number line; there is no time line to point at, so the
        // payload is -1.
        if (!open.start || !open.end)
            throw SubTitlesError::invalidTime(-1);
        close();
    }
    subtitles.sortByStartTime();
    return subtitles;
}

QString SubtitlesCoder::SRT::encode(const Subtitles& subtitles) const {
    QString out;
    qint64 lastNumber = 0;
    for (qsizetype k = 0; k < subtitles.cues.size(); ++k) {
        const Subtitles::Cue& cue = subtitles.cues[k];
        // A blank line inside the text would end the cue early and make the rest of the file
        // unreadable, and an empty text is refused by the reader: leave out the one, refuse the other.
        const QString body = subtitle_lines::writableText(cue.text, isBlankAfterTrim);
        if (body.isEmpty())
            throw SubTitlesError::missingText(k);
        if (!out.isEmpty())
            out += u'\n';
        // Past the largest number, cues keep that number (the reader accepts duplicates).
        const qint64 next = lastNumber == std::numeric_limits<qint64>::max() ? lastNumber : lastNumber + 1;
        // A stored position wins and the numbering goes on from it: positions none, 7, none are
        // written as 1, 7, 8.
        lastNumber = cue.position.value_or(next);
        out += QString::number(lastNumber) + u'\n';
        out += subtitle_lines::timeText(cue.startTime, ',') + QStringLiteral(" --> ") +
               subtitle_lines::timeText(cue.endTime, ',') + u'\n';
        out += body + u'\n';
    }
    return out;
}

}  // namespace corvane
