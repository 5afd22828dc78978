#pragma once
// What the extraction makes of a source's pictures. The frame workers see
// progressive 8-bit SDR frames in one colour form (JPEG: BT.601 full range, as
// every JPEG reader takes it; PNG: RGB), so the extraction deinterlaces woven
// fields, tone-maps PQ and HLG to BT.709 and converts from the source's matrix;
// the combination converts back to the output's matrix and tags the output
// with the colour description its pixels then have.
//
// Decided once per extraction from the source (its stream description and a
// field detection on a sample) and kept in the project folder, so a resumed
// extraction writes the same frames and a later combination tags the same.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvane {

struct SourcePicture {
    enum class Fields {
        progressive,
        flagged,      // the stream marks its interlaced frames: those are deinterlaced
        topFirst,     // found woven on a sample though not marked: every frame is
        bottomFirst,  // deinterlaced, in the field order found
    };
    Fields fields = Fields::progressive;
    // The source's transfer when it is HDR ("smpte2084" PQ, "arib-std-b67" HLG), else empty.
    QString hdrTransfer;
    // How the scaler reads the source: its matrix ("bt709", "smpte170m", ...)
    // and range ("tv", "pc"); the primaries the tone mapping starts from.
    QString sourceMatrix;
    QString sourceRange;
    QString sourcePrimaries;
    // The output's colour description, in ffmpeg's names; the range is always "tv".
    QString primaries;
    QString transfer;
    QString matrix;

    // The description of a width x height stream that says nothing of its colours.
    static SourcePicture untagged(qint64 width, qint64 height);
    // From ffprobe's description of the first video stream and, when the
    // stream doesn't mark its fields, the report of a field detection on a
    // sample (ffmpeg's "idet", see fieldDetection()).
    static SourcePicture describe(const QJsonObject& stream, const QString& fieldReport);
    // True when the stream marks interlaced fields: no detection is needed.
    static bool marksFields(const QJsonObject& stream);
    // The ffmpeg arguments after the input that detect woven fields on a sample.
    static QStringList fieldDetection();

    // The extraction's filter, ending in the frame files' pixel format.
    QString extractionFilter(bool png) const;
    // The combination's conversion of the converted frames to the output's matrix and range.
    QString outputConversion(bool png) const;
    // The output's colour tags (ffmpeg's output options).
    QStringList outputTags() const;

    QJsonObject toJson() const;
    static std::optional<SourcePicture> fromJson(const QJsonObject& o);
    // Kept as a small JSON file; none when it is missing or not one of ours.
    static std::optional<SourcePicture> read(const QString& path);
    // False, with the reason in `error`, when it could not be written whole.
    bool write(const QString& path, QString* error) const;

    bool operator==(const SourcePicture&) const = default;
};

}  // namespace corvane
