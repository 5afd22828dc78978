#include "subtitles/SUB.h"

#include "subtitles/SubTitlesError.h"
#include "subtitles/SubtitleLines.h"

#include <charconv>
#include <cmath>

namespace corvane {
namespace {

using namespace subtitle_lines;

// The brace parts of a piece: "{" is dropped, "}" ends a non-empty part.
QStringList braceParts(QStringView piece) {
    QStringList parts;
    QString current;
    for (const QChar c : piece) {
        if (c == u'{')
            continue;
        if (c == u'}') {
            if (!current.isEmpty())
                parts.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.isEmpty())
        parts.append(current);
    return parts;
}

// A frame number in the C locale; a part that is not one counts as 0. A number that no
// time can hold (negative, infinite, beyond double) gives none.
std::optional<double> frameNumber(QStringView part) {
    if (part.startsWith(u'+'))
        part = part.mid(1);
    for (const QChar c : part) {
        if (c.unicode() > 0x7f)
            return 0.0;
    }
    const QByteArray bytes = part.toLatin1();
    const char* const last = bytes.constData() + bytes.size();
    double value = 0;
    const auto [end, error] = std::from_chars(bytes.constData(), last, value);
    if (error == std::errc::result_out_of_range)
        return std::nullopt;
    if (error != std::errc() || end != last || std::isnan(value))
        return 0.0;
    return value;
}

std::optional<SubtitlesTime> timeOfFrame(double frame, double framerate) {
    const double seconds = frame / framerate;
    // The time value holds 0 up to 2^64 milliseconds.
    if (!std::isfinite(seconds) || seconds < 0 || seconds * 1000.0 >= 18446744073709551616.0)
        return std::nullopt;
    return SubtitlesTime(seconds);
}

// Formatting codes such as {y:i}, {c:$0000FF} or {f:Arial}: one ASCII letter and a colon.
bool opensControlCode(QStringView piece, qsizetype open) {
    return open + 2 < piece.size() && piece[open + 1].unicode() < 0x80 && piece[open + 1].isLetter() &&
           piece[open + 2] == u':';
}

// The text of a piece without its formatting codes; other braces and text stay as written.
QString pieceText(QStringView piece) {
    QString text;
    // The next "}" is looked up again only once passed, so a line of unclosed codes stays linear.
    qsizetype nextClose = -2;  // -2: not looked up yet; -1: there is none
    for (qsizetype i = 0; i < piece.size(); ++i) {
        if (piece[i] == u'{' && opensControlCode(piece, i)) {
            if (nextClose != -1 && nextClose < i)
                nextClose = piece.indexOf(u'}', i);
            if (nextClose > i) {
                i = nextClose;
                continue;
            }
        }
        text += piece[i];
    }
    return text;
}

// Where the text of the first piece begins: after the "}" that closes the second part.
qsizetype afterFrames(QStringView piece) {
    int closedParts = 0;
    bool inPart = false;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        if (piece[i] == u'{')
            continue;
        if (piece[i] == u'}') {
            if (inPart && ++closedParts == 2)
                return i + 1;
            inPart = false;
            continue;
        }
        inPart = true;
    }
    return piece.size();
}

}  // namespace

Subtitles SubtitlesCoder::SUB::decode(const QString& text) const {
    Subtitles subtitles;
    for (const QStringView raw : split(text)) {
        const QStringView line = trimWhiteSpace(raw);
        if (line.isEmpty())
            continue;
        const QList<QStringView> pieces = line.split(u'|');
        const QStringList frames = braceParts(pieces[0]);
        if (frames.size() < 3)
            throw SubTitlesError::invalidFile();
        const auto startFrame = frameNumber(frames[0]);
        const auto endFrame = frameNumber(frames[1]);
        const auto start = startFrame ? timeOfFrame(*startFrame, framerate) : std::nullopt;
        const auto end = endFrame ? timeOfFrame(*endFrame, framerate) : std::nullopt;
        if (!start || !end)
            throw SubTitlesError::invalidFile();
        QString cueText = pieceText(pieces[0].mid(afterFrames(pieces[0])));
        for (qsizetype p = 1; p < pieces.size(); ++p)
            cueText += u'\n' + pieceText(pieces[p]);
        if (!cueText.isEmpty())
            subtitles.cues.append(Subtitles::Cue(std::nullopt, std::nullopt, *start, *end, cueText));
    }
    subtitles.sortByStartTime();
    return subtitles;
}

QString SubtitlesCoder::SUB::encode(const Subtitles&) const { throw SubTitlesError::coderDoesntSupportEncoding(); }

QByteArray SubtitlesCoder::SUB::encode(const Subtitles&, const TextEncoding&) const {
    throw SubTitlesError::coderDoesntSupportEncoding();
}

}  // namespace corvane
