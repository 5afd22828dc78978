#pragma once
// A subtitle document: its cues, the queries by time, the sorts, the serial (JSON) form and
// the entry points that read and write files, texts and data through the coder registry.

#include "subtitles/TextEncoding.h"
#include "time/SubtitlesTime.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace corvane {

class SubtitlesCoder;

class Subtitles {
public:
    using Time = SubtitlesTime;
    using Coder = SubtitlesCoder;

    struct Cue {
        std::optional<QString> identifier;  // only the WebVTT reader fills it
        std::optional<qint64> position;     // the SubRip number, the SBV running number
        Time startTime;
        Time endTime;
        QString text;  // lines joined with "\n", none at the end

        Cue() = default;
        Cue(std::optional<QString> identifier, std::optional<qint64> position, Time startTime, Time endTime,
            QString text);
        // The end is the time of startTime.timeInSeconds() + duration.
        static Cue withDuration(std::optional<QString> identifier, std::optional<qint64> position, Time startTime,
                                double duration, QString text);
        static Cue withDuration(std::optional<QString> identifier, std::optional<qint64> position,
                                double startTimeInSeconds, double duration, QString text);

        double duration() const { return endTime.timeInSeconds() - startTime.timeInSeconds(); }
        // Both bounds inclusive.
        bool contains(double timeInSeconds) const;
        bool contains(const Time& time) const { return contains(time.timeInSeconds()); }

        bool operator==(const Cue&) const = default;

        QJsonObject toJson() const;
        // Throws SubtitlesJSONError for a missing key or a value of the wrong type.
        static Cue fromJson(const QJsonObject& object);
    };

    struct CueTypeResult {
        bool isInsideCue = false;
        qsizetype cueIndex = 0;
        bool operator==(const CueTypeResult&) const = default;
    };

    QList<Cue> cues;

    Subtitles() = default;
    explicit Subtitles(QList<Cue> cues) : cues(std::move(cues)) {}
    bool operator==(const Subtitles&) const = default;

    // The first cue (in array order) that contains t.
    std::optional<Cue> cue(double atSeconds) const;
    std::optional<Cue> cue(const Time& at) const { return cue(at.timeInSeconds()); }
    // The cue just after the gap that holds t: 0 before the first cue, i when t lies strictly
    // between the end of cue i - 1 and the start of cue i.
    std::optional<qsizetype> nextCueIndex(double atSeconds) const;
    std::optional<CueTypeResult> cueType(double atSeconds) const;

    // Stable sorts by start time; the second orders equal starts by position (absent as 0).
    void sortByStartTime();
    static QList<Cue> sortedByStartTime(QList<Cue> cues);
    static QList<Cue> sortedByStartTimeThenPosition(QList<Cue> cues);

    QJsonObject toJson() const;
    static Subtitles fromJson(const QJsonObject& object);

    // Entry points through the registry. Failures: SubTitlesError (unsupportedFileType with the
    // extension as given, or the coder's own), SubtitlesIOError, SubtitlesJSONError.
    static Subtitles fromFile(const QString& path, const TextEncoding& encoding);
    static Subtitles fromContent(const QString& content, const QString& expectedExtension);
    static Subtitles fromData(const QByteArray& data, const QString& expectedExtension, const TextEncoding& encoding);
    QString text(const QString& fileExtension) const;
    static QString text(const Subtitles& subtitles, const QString& fileExtension) {
        return subtitles.text(fileExtension);
    }
    QByteArray encode(const QString& fileExtension, const TextEncoding& encoding) const;
    static QByteArray encode(const Subtitles& subtitles, const QString& fileExtension, const TextEncoding& encoding) {
        return subtitles.encode(fileExtension, encoding);
    }
};

size_t qHash(const Subtitles::CueTypeResult& result, size_t seed = 0);

}  // namespace corvane
