/*
 * Cuts text into lines, matches time lines and turns them into times, and does the reverse for the
 * writers. The line views point into the caller's string, which must outlive them. writableText
 * uses the same split as the readers, so both sides agree on where a line ends.
 */
#include "subtitles/SubtitleLines.h"

#include "time/TimeHelper.h"

namespace corvane::subtitle_lines {
namespace {

constexpr qsizetype kLongestTimeLine = 4096;
constexpr qsizetype kLongestDigitRun = 64;

bool isTerminator(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar(0x0085) || c == QChar(0x2028) || c == QChar(0x2029);
}

bool isHorizontalSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

bool hasLongDigitRun(QStringView line) {
    qsizetype run = 0;
    for (const QChar c : line) {
        // Any other character restarts the count, so 64 digits in a row pass and 65 are refused.
        run = (c >= u'0' && c <= u'9') ? run + 1 : 0;
        if (run > kLongestDigitRun)
            return true;
    }
    return false;
}

}  // namespace

QList<QStringView> split(QStringView text) {
    if (text.startsWith(QChar(0xFEFF)))
        text = text.mid(1);
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isTerminator(text[i]))
            continue;
        lines.append(text.mid(start, i - start));
        // CRLF is one terminator; taken as two it would add an empty line, which the SRT and SBV
        // readers treat as the end of a cue.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QStringView trimHorizontal(QStringView line) {
    qsizetype begin = 0, end = line.size();
    while (begin < end && isHorizontalSpace(line[begin]))
        ++begin;
    while (end > begin && isHorizontalSpace(line[end - 1]))
        --end;
    return line.mid(begin, end - begin);
}

QStringView trimWhiteSpace(QStringView line) { return line.trimmed(); }

std::optional<QRegularExpressionMatch> uniqueMatch(const QRegularExpression& pattern, QStringView line) {
    if (line.size() > kLongestTimeLine || hasLongDigitRun(line))
        return std::nullopt;
    auto it = pattern.globalMatch(line);
    if (!it.hasNext())
        return std::nullopt;
    QRegularExpressionMatch first = it.next();
    // Two time ranges in one line are ambiguous, so neither is taken.
    if (it.hasNext())
        return std::nullopt;
    return first;
}

std::optional<quint64> unsignedGroup(const QRegularExpressionMatch& match, int group) {
    return TimeHelper::parseUnsigned(match.capturedView(group));
}

std::optional<SubtitlesTime> timeFromGroups(const QRegularExpressionMatch& match, int firstGroup) {
    quint64 parts[4];
    for (int i = 0; i < 4; ++i) {
        const auto value = unsignedGroup(match, firstGroup + i);
        if (!value)
            return std::nullopt;
        parts[i] = *value;
    }
    return SubtitlesTime::fromParts(parts[0], parts[1], parts[2], parts[3]);
}

// The widths are minimums: 1 h 2 min 5 s 40 ms with ',' gives "01:02:05,040", while 100 hours keep
// their three digits.
QString timeText(const SubtitlesTime& time, char separator) {
    return QString::asprintf("%02llu:%02llu:%02llu%c%03llu", static_cast<unsigned long long>(time.hour()),
                             static_cast<unsigned long long>(time.minute()),
                             static_cast<unsigned long long>(time.second()), separator,
                             static_cast<unsigned long long>(time.millisecond()));
}

QString writableText(QStringView text, bool (*isBlank)(QStringView line)) {
    QString out;
    for (const QStringView line : split(text)) {
        if (isBlank(line))
            continue;
        // Lines "a", blank, "b" become "a" and "b" with one line break between them. If every line
        // is blank the result is empty, which the SRT and SBV writers refuse.
        if (!out.isEmpty())
            out += u'\n';
        out += line;
    }
    return out;
}

}  // namespace corvane::subtitle_lines
