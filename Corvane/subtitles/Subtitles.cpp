/*
 * Implements the cue list's operations: lookup by time, sorting, the JSON form, and the entry
 * points that read or write a whole document. The entry points pick a coder by extension, and
 * those that work on strings also demand a text coder. Faults in the JSON structure are thrown as
 * SubtitlesJSONError, a failed choice of coder as SubTitlesError. Lookups scan the cues in stored
 * order and do not sort first, so their answers depend on that order.
 */
#include "subtitles/Subtitles.h"

#include "subtitles/SubTitlesError.h"
#include "subtitles/SubtitlesCoder.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonValue>
#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

namespace corvane {
namespace {

QJsonValue member(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    // A key that holds null is not undefined and passes here; the type checks in the callers
    // refuse it.
    if (value.isUndefined())
        throw SubtitlesJSONError(QStringLiteral("missing key \"%1\"").arg(QLatin1String(key)));
    return value;
}

QString stringMember(const QJsonObject& object, const char* key) {
    const QJsonValue value = member(object, key);
    if (!value.isString())
        throw SubtitlesJSONError(QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key)));
    return value.toString();
}

SubtitlesTime timeMember(const QJsonObject& object, const char* key) {
    const QJsonValue value = member(object, key);
    if (!value.isObject())
        throw SubtitlesJSONError(QStringLiteral("\"%1\" is not an object").arg(QLatin1String(key)));
    QString error;
    const auto time = SubtitlesTime::fromJson(value.toObject(), &error);
    if (!time)
        throw SubtitlesJSONError(QStringLiteral("\"%1\": %2").arg(QLatin1String(key), error));
    return *time;
}

std::unique_ptr<SubtitlesCodable> requireCoder(const QString& fileExtension) {
    auto coder = SubtitlesCoder::coder(fileExtension);
    if (!coder)
        throw SubTitlesError::unsupportedFileType(fileExtension);
    return coder;
}

// The reference points into the coder itself, so the caller has to keep the coder alive while
// using it.
const SubtitlesTextCodable& requireTextCoder(const SubtitlesCodable& coder) {
    const auto* text = dynamic_cast<const SubtitlesTextCodable*>(&coder);
    if (!text)
        throw SubTitlesError::coderGeneratesBinaryContent();
    return *text;
}

// Sorts an order of indices and moves each cue once (cheaper than swapping cues around).
template <typename Less>
QList<Subtitles::Cue> stableSorted(QList<Subtitles::Cue> cues, Less less) {
    std::vector<qsizetype> order(cues.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return less(cues[a], cues[b]); });
    QList<Subtitles::Cue> sorted;
    sorted.reserve(cues.size());
    // All comparisons are finished by now, so the cues may be moved from, and each index occurs
    // once. Starts 5, 2, 5 give the order 1, 0, 2: equal starts stay as they were stored.
    for (const qsizetype i : order)
        sorted.append(std::move(cues[i]));
    return sorted;
}

}  // namespace

Subtitles::Cue::Cue(std::optional<QString> identifier, std::optional<qint64> position, Time startTime, Time endTime,
                    QString text)
    : identifier(std::move(identifier)),
      position(position),
      startTime(startTime),
      endTime(endTime),
      text(std::move(text)) {}

Subtitles::Cue Subtitles::Cue::withDuration(std::optional<QString> identifier, std::optional<qint64> position,
                                            Time startTime, double duration, QString text) {
    // A cue keeps its end, not its duration: start 10 with duration 2.5 ends at 12.5.
    const Time end(startTime.timeInSeconds() + duration);
    return Cue(std::move(identifier), position, startTime, end, std::move(text));
}

Subtitles::Cue Subtitles::Cue::withDuration(std::optional<QString> identifier, std::optional<qint64> position,
                                            double startTimeInSeconds, double duration, QString text) {
    return withDuration(std::move(identifier), position, Time(startTimeInSeconds), duration, std::move(text));
}

// Both ends count. Where one cue ends at 4 and the next starts at 4, both contain 4, and cue()
// returns the one stored first.
bool Subtitles::Cue::contains(double timeInSeconds) const {
    return startTime.timeInSeconds() <= timeInSeconds && timeInSeconds <= endTime.timeInSeconds();
}

QJsonObject Subtitles::Cue::toJson() const {
    QJsonObject object;
    // Absent values are left out rather than written as null; fromJson accepts either form.
    if (identifier)
        object.insert(QStringLiteral("identifier"), *identifier);
    if (position)
        object.insert(QStringLiteral("position"), QJsonValue(qint64(*position)));
    object.insert(QStringLiteral("startTime"), startTime.toJson());
    object.insert(QStringLiteral("endTime"), endTime.toJson());
    object.insert(QStringLiteral("text"), text);
    return object;
}

Subtitles::Cue Subtitles::Cue::fromJson(const QJsonObject& object) {
    Cue cue;
    const QJsonValue identifier = object.value(QLatin1String("identifier"));
    if (identifier.isString())
        cue.identifier = identifier.toString();
    else if (!identifier.isUndefined() && !identifier.isNull())
        throw SubtitlesJSONError(QStringLiteral("\"identifier\" is not a string"));
    const QJsonValue position = object.value(QLatin1String("position"));
    if (!position.isUndefined() && !position.isNull()) {
        // Marks a failed conversion: toInteger returns it when the number is not whole, so 3.0
        // reads as 3 while 2.5 is refused.
        constexpr qint64 kNotInteger = std::numeric_limits<qint64>::min();
        const qint64 number = position.isDouble() ? position.toInteger(kNotInteger) : kNotInteger;
        if (number == kNotInteger)
            throw SubtitlesJSONError(QStringLiteral("\"position\" is not an integer"));
        cue.position = number;
    }
    cue.startTime = timeMember(object, "startTime");
    cue.endTime = timeMember(object, "endTime");
    cue.text = stringMember(object, "text");
    return cue;
}

std::optional<Subtitles::Cue> Subtitles::cue(double atSeconds) const {
    for (const Cue& c : cues) {
        if (c.contains(atSeconds))
            return c;
    }
    return std::nullopt;
}

// Finds the cue that follows the gap around a time, comparing only neighbours in stored order.
// With cues 1 to 2 and 4 to 5, time 0.5 gives 0 and time 3 gives 1. Time 2 gives none because the
// comparisons are strict, and time 6 gives none because no cue follows.
std::optional<qsizetype> Subtitles::nextCueIndex(double atSeconds) const {
    if (cues.isEmpty())
        return std::nullopt;
    if (cues.first().startTime.timeInSeconds() > atSeconds)
        return 0;
    for (qsizetype i = 1; i < cues.size(); ++i) {
        if (atSeconds > cues[i - 1].endTime.timeInSeconds() && atSeconds < cues[i].startTime.timeInSeconds())
            return i;
    }
    return std::nullopt;
}

std::optional<Subtitles::CueTypeResult> Subtitles::cueType(double atSeconds) const {
    // Containment has to be tested first, because a gap between neighbours can lie inside an
    // earlier, longer cue. With cues 1 to 10, 2 to 3 and 12 to 13, time 5 is inside cue 0, yet
    // nextCueIndex would answer 2.
    for (qsizetype i = 0; i < cues.size(); ++i) {
        if (cues[i].contains(atSeconds))
            return CueTypeResult{true, i};
    }
    if (const auto gap = nextCueIndex(atSeconds))
        return CueTypeResult{false, *gap};
    return std::nullopt;
}

void Subtitles::sortByStartTime() { cues = sortedByStartTime(std::move(cues)); }

QList<Subtitles::Cue> Subtitles::sortedByStartTime(QList<Cue> cues) {
    return stableSorted(std::move(cues), [](const Cue& a, const Cue& b) {
        return a.startTime.timeInSeconds() < b.startTime.timeInSeconds();
    });
}

QList<Subtitles::Cue> Subtitles::sortedByStartTimeThenPosition(QList<Cue> cues) {
    // The less important key is sorted first: the second sort is stable and so keeps the position
    // order among equal starts. A missing position counts as 0.
    cues = stableSorted(std::move(cues),
                        [](const Cue& a, const Cue& b) { return a.position.value_or(0) < b.position.value_or(0); });
    return sortedByStartTime(std::move(cues));
}

QJsonObject Subtitles::toJson() const {
    QJsonArray array;
    for (const Cue& c : cues)
        array.append(c.toJson());
    return QJsonObject{{QStringLiteral("cues"), array}};
}

Subtitles Subtitles::fromJson(const QJsonObject& object) {
    const QJsonValue array = member(object, "cues");
    if (!array.isArray())
        throw SubtitlesJSONError(QStringLiteral("\"cues\" is not an array"));
    Subtitles subtitles;
    // Cues keep the order of the array, with no sorting here, and one bad cue fails the whole
    // document.
    for (const QJsonValue& value : array.toArray()) {
        if (!value.isObject())
            throw SubtitlesJSONError(QStringLiteral("a cue is not an object"));
        subtitles.cues.append(Cue::fromJson(value.toObject()));
    }
    return subtitles;
}

Subtitles Subtitles::fromFile(const QString& path, const TextEncoding& encoding) {
    // Only the part after the last dot counts, so "film.en.srt" asks for "srt". An unsupported
    // extension fails before the file is read.
    const auto coder = requireCoder(QFileInfo(path).suffix());
    if (const auto* textCoder = dynamic_cast<const SubtitlesTextCodable*>(coder.get())) {
        // The detected encoding goes first; whatever goes wrong with it, the caller's
        // encoding gets its own attempt, and only that attempt's failure is reported.
        try {
            // A read failure is swallowed here just like a parse failure. Control also falls
            // through when no encoding is detected or the bytes do not decode in it; decodeFile
            // then starts again from the path.
            const QByteArray data = readSubtitleFile(path);
            if (const auto detected = TextEncoding::detect(data)) {
                if (const auto text = detected->decode(data))
                    return textCoder->decode(*text);
            }
        } catch (const std::exception&) {}
    }
    return coder->decodeFile(path, encoding);
}

Subtitles Subtitles::fromContent(const QString& content, const QString& expectedExtension) {
    const auto coder = requireCoder(expectedExtension);
    return requireTextCoder(*coder).decode(content);
}

Subtitles Subtitles::fromData(const QByteArray& data, const QString& expectedExtension, const TextEncoding& encoding) {
    return requireCoder(expectedExtension)->decode(data, encoding);
}

QString Subtitles::text(const QString& fileExtension) const {
    const auto coder = requireCoder(fileExtension);
    return requireTextCoder(*coder).encode(*this);
}

QByteArray Subtitles::encode(const QString& fileExtension, const TextEncoding& encoding) const {
    return requireCoder(fileExtension)->encode(*this, encoding);
}

size_t qHash(const Subtitles::CueTypeResult& result, size_t seed) {
    // Both fields go in, so being inside cue 2 and being in the gap before cue 2 are hashed from
    // different input.
    return qHashMulti(seed, quint8(result.isInsideCue ? 1 : 0), result.cueIndex);
}

}  // namespace corvane
