#include "subtitles/SBV.h"

#include "subtitles/SubTitlesError.h"
#include "subtitles/SubtitleLines.h"

namespace corvane {
namespace {

using namespace subtitle_lines;

const QRegularExpression& timeLinePattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d+):(\d{1,2}):(\d{1,2})\.(\d{3}),(\d+):(\d{2}):(\d{1,2})\.(\d{3})$)"));
    return pattern;
}

// SBV lines are taken as they stand: only an empty line is blank.
bool isEmptyLine(QStringView line) { return line.isEmpty(); }

}  // namespace

Subtitles SubtitlesCoder::SBV::decode(const QString& text) const {
    const QList<QStringView> lines = split(text);
    Subtitles subtitles;
    qint64 number = 1;
    qsizetype next = 0;
    while (true) {
        while (next < lines.size() && lines[next].isEmpty())
            ++next;
        if (next >= lines.size())
            break;
        const qsizetype i = next;
        const auto match = uniqueMatch(timeLinePattern(), lines[i]);
        const auto start = match ? timeFromGroups(*match, 1) : std::nullopt;
        const auto end = match ? timeFromGroups(*match, 5) : std::nullopt;
        if (!start || !end)
            throw SubTitlesError::invalidTime(i);
        if (!(end->timeInSeconds() > start->timeInSeconds()))
            throw SubTitlesError::startTimeAfterEndTime(i);
        if (i + 1 >= lines.size())
            throw SubTitlesError::unexpectedEOF();
        if (lines[i + 1].isEmpty())
            throw SubTitlesError::missingText(i + 1);
        QString cueText;
        for (next = i + 1; next < lines.size() && !lines[next].isEmpty(); ++next) {
            if (next > i + 1)
                cueText += u'\n';
            cueText += lines[next];
        }
        subtitles.cues.append(Subtitles::Cue(std::nullopt, number++, *start, *end, cueText));
    }
    subtitles.sortByStartTime();
    return subtitles;
}

QString SubtitlesCoder::SBV::encode(const Subtitles& subtitles) const {
    QString out;
    for (qsizetype k = 0; k < subtitles.cues.size(); ++k) {
        const Subtitles::Cue& cue = subtitles.cues[k];
        // An empty line inside the text would end the cue and leave its rest where a time line
        // belongs; it is left out. A text with nothing else is refused, as the reader would.
        const QString body = writableText(cue.text, isEmptyLine);
        if (body.isEmpty())
            throw SubTitlesError::missingText(k);
        if (!(cue.endTime.timeInSeconds() > cue.startTime.timeInSeconds()))
            throw SubTitlesError::startTimeAfterEndTime(k);
        out += timeText(cue.startTime, '.') + u',' + timeText(cue.endTime, '.') + u'\n';
        out += body + QStringLiteral("\n\n");
    }
    return out;
}

}  // namespace corvane
