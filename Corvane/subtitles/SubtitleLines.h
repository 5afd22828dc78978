#pragma once
// Helpers shared by the text readers and writers of this directory.

#include "time/SubtitlesTime.h"

#include <QList>
#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QString>
#include <QStringView>
#include <optional>

namespace corvane::subtitle_lines {

// Lines split at LF, CR, CRLF, U+0085, U+2028 and U+2029, without terminators; a final
// terminator makes no empty last line; a leading byte-order mark is dropped.
QList<QStringView> split(QStringView text);
// Without spaces and tabs (tab and the Unicode space separators) at either end.
QStringView trimHorizontal(QStringView line);
// Without any white space or line break at either end.
QStringView trimWhiteSpace(QStringView line);

// The single match of a time-line pattern in the line, or none (no match, or several).
// Lines longer than any time line, or with absurdly long digit runs, are refused without
// matching: the patterns' free digit runs backtrack quadratically on such lines.
std::optional<QRegularExpressionMatch> uniqueMatch(const QRegularExpression& pattern, QStringView line);

// The captured group as an unsigned number, or none when empty or unreadable.
std::optional<quint64> unsignedGroup(const QRegularExpressionMatch& match, int group);
// A time from four groups that must all read; none when one doesn't or the total overflows.
std::optional<SubtitlesTime> timeFromGroups(const QRegularExpressionMatch& match, int firstGroup);

// "%02llu:%02llu:%02llu<sep>%03llu" of the time's parts.
QString timeText(const SubtitlesTime& time, char separator);

// The text's lines as a writer emits them: split like a reader does, lines that a reader
// would take as blank (per `isBlank`) left out, joined with "\n".
QString writableText(QStringView text, bool (*isBlank)(QStringView line));

}  // namespace corvane::subtitle_lines
