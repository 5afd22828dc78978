#include "subtitles/VTT.h"

#include "subtitles/SubTitlesError.h"
#include "subtitles/SubtitleLines.h"
#include "time/TimeHelper.h"

namespace corvane {
namespace {

using namespace subtitle_lines;

const QRegularExpression& timeLinePattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:(\d*):)?(?:(\d*):)(\d*)\.(\d{3})\s-->\s(?:(\d*):)?(?:(\d*):)(\d*)\.(\d{3}))"));
    return pattern;
}

struct Line {
    QStringView text;
    qsizetype number;
};

// Hours and minutes may be left out (0); digits that are there must fit.
std::optional<quint64> optionalGroup(const QRegularExpressionMatch& match, int group) {
    if (match.capturedView(group).isEmpty())
        return 0;
    return unsignedGroup(match, group);
}

std::optional<SubtitlesTime> timeAt(const QRegularExpressionMatch& match, int firstGroup) {
    const auto hours = optionalGroup(match, firstGroup);
    const auto minutes = optionalGroup(match, firstGroup + 1);
    const auto seconds = unsignedGroup(match, firstGroup + 2);
    const auto ms = unsignedGroup(match, firstGroup + 3);
    if (!hours || !minutes || !seconds || !ms)
        return std::nullopt;
    return SubtitlesTime::fromParts(*hours, *minutes, *seconds, *ms);
}

std::optional<std::pair<SubtitlesTime, SubtitlesTime>> parseTimeLine(QStringView line) {
    const auto match = uniqueMatch(timeLinePattern(), line);
    if (!match)
        return std::nullopt;
    const auto start = timeAt(*match, 1);
    const auto end = timeAt(*match, 5);
    if (!start || !end)
        return std::nullopt;
    return std::pair{*start, *end};
}

bool opensSkippedBlock(QStringView first) {
    return first.contains(u"WEBVTT") || first.startsWith(u"NOTE") || first.startsWith(u"STYLE") ||
           first.startsWith(u"REGION");
}

Subtitles::Cue readCue(const QList<Line>& block) {
    qsizetype textFrom = 1;
    std::optional<QString> identifier;
    auto times = parseTimeLine(block[0].text);
    if (!times) {
        if (block.size() == 1)
            throw SubTitlesError::unexpectedEndOfCue(block[0].number);
        identifier = block[0].text.toString();
        times = parseTimeLine(block[1].text);
        if (!times)
            throw SubTitlesError::invalidTime(block[1].number);
        textFrom = 2;
    }
    if (textFrom >= block.size())
        throw SubTitlesError::unexpectedEndOfCue(block[0].number);
    QString text;
    for (qsizetype i = textFrom; i < block.size(); ++i) {
        if (i > textFrom)
            text += u'\n';
        text += block[i].text;
    }
    return Subtitles::Cue(identifier, std::nullopt, times->first, times->second, text);
}

bool isBlankAfterTrim(QStringView line) { return trimHorizontal(line).isEmpty(); }

}  // namespace

Subtitles SubtitlesCoder::VTT::decode(const QString& text) const {
    const QList<QStringView> raw = split(text);
    if (raw.isEmpty() || !trimHorizontal(raw[0]).contains(u"WEBVTT"))
        throw SubTitlesError::invalidFile();
    QList<QList<Line>> blocks;
    bool inBlock = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QStringView t = trimHorizontal(raw[i]);
        if (t.isEmpty()) {
            inBlock = false;
            continue;
        }
        if (!inBlock)
            blocks.append(QList<Line>());
        blocks.last().append(Line{t, i});
        inBlock = true;
    }
    Subtitles subtitles;
    for (qsizetype b = 0; b < blocks.size(); ++b) {
        const QList<Line>& block = blocks[b];
        // The header block goes whole. A later block that opens with a skip word is a comment,
        // style or region, unless a time line follows it: then the word is a cue's identifier.
        if (b == 0)
            continue;
        if (opensSkippedBlock(block[0].text) && !(block.size() > 1 && parseTimeLine(block[1].text)))
            continue;
        subtitles.cues.append(readCue(block));
    }
    subtitles.sortByStartTime();
    return subtitles;
}

QString SubtitlesCoder::VTT::encode(const Subtitles& subtitles) const {
    QString out = QStringLiteral("WEBVTT\n\n");
    for (qsizetype k = 0; k < subtitles.cues.size(); ++k) {
        const Subtitles::Cue& cue = subtitles.cues[k];
        // A blank line would split the cue's block and an empty text leaves the block without
        // text; both make the reader refuse the file.
        const QString body = writableText(cue.text, isBlankAfterTrim);
        if (body.isEmpty())
            throw SubTitlesError::missingText(k);
        if (cue.identifier) {
            // One line, or the identifier's second line would be taken for the time line.
            out += writableText(*cue.identifier, isBlankAfterTrim).replace(u'\n', u' ');
        }
        out += u'\n';
        out += timeText(cue.startTime, '.') + QStringLiteral(" --> ") + timeText(cue.endTime, '.') + u'\n';
        out += body + QStringLiteral("\n\n");
    }
    return out;
}

}  // namespace corvane
