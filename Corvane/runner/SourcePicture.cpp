/*
 * Turns ffprobe's stream description and a field detection report into colour and field names, and
 * builds ffmpeg filters and tags from them. A description starts from defaults chosen by picture
 * size, and each usable tag of the stream replaces one. Names from a stream or from a project's
 * JSON file are checked against the tables below before they are accepted. The extraction filter
 * and the output conversion are two ends of one path and must agree on the frame files between
 * them.
 */
#include "runner/SourcePicture.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <array>

namespace corvane {

namespace {

// A matrix as ffprobe and the output tags name it, and as the scaler does.
struct Matrix {
    const char* name;
    // Differs from `name` where the scale filter has its own spelling: bt470bg becomes bt470,
    // bt2020nc becomes bt2020.
    const char* scaler;
};
constexpr std::array<Matrix, 6> matrices{{{"bt709", "bt709"},
                                          {"smpte170m", "smpte170m"},
                                          {"bt470bg", "bt470"},
                                          {"bt2020nc", "bt2020"},
                                          {"smpte240m", "smpte240m"},
                                          {"fcc", "fcc"}}};
constexpr std::array<const char*, 9> knownPrimaries{"bt709", "bt470m", "bt470bg",  "smpte170m", "smpte240m",
                                                    "film",  "bt2020", "smpte431", "smpte432"};
// Transfers of standard dynamic range an 8-bit output can carry as they are.
constexpr std::array<const char*, 11> sdrTransfers{"bt709",     "gamma22",   "gamma28",      "smpte170m",
                                                   "smpte240m", "linear",    "iec61966-2-1", "iec61966-2-4",
                                                   "bt1361e",   "bt2020-10", "bt2020-12"};
constexpr std::array<const char*, 2> hdrTransfers{"smpte2084", "arib-std-b67"};
// What the tone mapping starts from.
constexpr std::array<const char*, 2> hdrMatrices{"bt2020nc", "bt709"};
// bt709 is in both HDR lists, so an HDR stream tagged that way keeps its tag instead of being
// taken for BT.2020.
constexpr std::array<const char*, 3> hdrPrimaries{"bt2020", "smpte432", "bt709"};

template <size_t N>
bool oneOf(const QString& value, const std::array<const char*, N>& names) {
    for (const char* n : names)
        if (value == QLatin1String(n))
            return true;
    return false;
}

// Points into the static table, so the result stays valid; null for an unknown or empty name,
// which callers also use as a validity test.
const Matrix* matrixNamed(const QString& name) {
    for (const Matrix& m : matrices)
        if (name == QLatin1String(m.name))
            return &m;
    return nullptr;
}

// Falls back to bt709, so the filter text gets a matrix name in every case.
QString scalerMatrix(const QString& name) {
    const Matrix* m = matrixNamed(name);
    return QLatin1String(m ? m->scaler : "bt709");
}

QString text(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toString(); }

// These words are also the stored form: fromJson compares against them, so changing one makes
// project files already written unreadable.
const char* fieldsName(SourcePicture::Fields f) {
    switch (f) {
        case SourcePicture::Fields::flagged:
            return "flagged";
        case SourcePicture::Fields::topFirst:
            return "tff";
        case SourcePicture::Fields::bottomFirst:
            return "bff";
        default:
            return "progressive";
    }
}

// Woven fields found on most of the sample, far more often than progressive frames.
SourcePicture::Fields detectedFields(const QString& report) {
    static const QRegularExpression counts(QStringLiteral(
        "Multi frame "
        "detection:\\s*TFF:\\s*(\\d+)\\s*BFF:\\s*(\\d+)\\s*Progressive:\\s*(\\d+)\\s*Undetermined:\\s*(\\d+)"));
    const auto m = counts.match(report);
    // An empty or unexpected report counts as progressive, which leaves the pictures without
    // deinterlacing.
    if (!m.hasMatch())
        return SourcePicture::Fields::progressive;
    const qint64 tff = m.captured(1).toLongLong(), bff = m.captured(2).toLongLong();
    const qint64 progressive = m.captured(3).toLongLong(), undetermined = m.captured(4).toLongLong();
    const qint64 woven = tff + bff;
    // Both tests must pass. With 70 woven, 30 progressive and 20 undetermined frames, 140 > 120
    // and 70 > 60, so the source is woven; with 40 progressive and 10 undetermined, 70 <= 80 makes
    // it progressive. All counts at zero also end here.
    if (woven * 2 <= woven + progressive + undetermined || woven <= 2 * progressive)
        return SourcePicture::Fields::progressive;
    return tff >= bff ? SourcePicture::Fields::topFirst : SourcePicture::Fields::bottomFirst;
}

}  // namespace

// For example, 1280x720 gets bt709 throughout, while 720x576 gets smpte170m with bt470bg
// primaries. A size of 0 x 0, as describe passes when the stream names none, takes the 525-line
// branch.
SourcePicture SourcePicture::untagged(qint64 width, qint64 height) {
    SourcePicture p;
    p.sourceRange = QStringLiteral("tv");
    // What players take an untagged stream for: BT.709 from HD on, BT.601 below
    // (625-line primaries for 576 lines, 525-line ones otherwise).
    if (width >= 1280 || height > 576) {
        p.sourceMatrix = p.primaries = p.transfer = p.matrix = QStringLiteral("bt709");
    } else {
        p.sourceMatrix = p.matrix = p.transfer = QStringLiteral("smpte170m");
        p.primaries = height == 576 || height == 288 ? QStringLiteral("bt470bg") : QStringLiteral("smpte170m");
    }
    p.sourcePrimaries = p.primaries;
    return p;
}

// A missing field_order reads as empty text and counts as unmarked.
bool SourcePicture::marksFields(const QJsonObject& stream) {
    const QString order = text(stream, "field_order");
    return order == QLatin1String("tt") || order == QLatin1String("bb") || order == QLatin1String("tb") ||
           order == QLatin1String("bt");
}

// Decodes at most 120 frames of the first video stream into the null muxer, so no file is written;
// the result is the summary idet logs at the end, which describe takes as its report.
QStringList SourcePicture::fieldDetection() {
    // A stricter bar for a woven frame than the filter's own: fine horizontal
    // detail of progressive pictures passes its default as woven.
    return {QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-frames:v"),
            QStringLiteral("120"),  QStringLiteral("-vf"),   QStringLiteral("idet=intl_thres=1.5"),
            QStringLiteral("-an"),  QStringLiteral("-sn"),   QStringLiteral("-dn"),
            QStringLiteral("-f"),   QStringLiteral("null"),  QStringLiteral("-")};
}

SourcePicture SourcePicture::describe(const QJsonObject& stream, const QString& fieldReport) {
    SourcePicture p =
        untagged(stream.value(QLatin1String("width")).toInteger(), stream.value(QLatin1String("height")).toInteger());
    // The stream's own marking wins; the report is then not looked at.
    p.fields = marksFields(stream) ? Fields::flagged : detectedFields(fieldReport);
    // An explicit range beats the pixel format: yuvj420p without a range tag gives pc, but with
    // the tag tv it stays tv.
    const QString range = text(stream, "color_range");
    if (range == QLatin1String("pc") || range == QLatin1String("tv"))
        p.sourceRange = range;
    else if (text(stream, "pix_fmt").startsWith(QLatin1String("yuvj")))
        p.sourceRange = QStringLiteral("pc");
    // A name outside the table, such as "unknown", leaves the default for the picture size in
    // place.
    if (const QString m = text(stream, "color_space"); matrixNamed(m))
        p.sourceMatrix = p.matrix = m;
    if (const QString prim = text(stream, "color_primaries"); oneOf(prim, knownPrimaries))
        p.sourcePrimaries = p.primaries = prim;
    const QString transfer = text(stream, "color_transfer");
    if (oneOf(transfer, sdrTransfers)) {
        p.transfer = transfer;
    } else if (oneOf(transfer, hdrTransfers)) {
        // The tests below read the stream's tags and not `p`: an untagged HD stream already has
        // bt709 in p.sourceMatrix, which would pass for a real tag.
        p.hdrTransfer = transfer;
        // HDR is mastered in BT.2020 (or P3) unless the stream says otherwise.
        if (!oneOf(text(stream, "color_space"), hdrMatrices))
            p.sourceMatrix = QStringLiteral("bt2020nc");
        if (!oneOf(text(stream, "color_primaries"), hdrPrimaries))
            p.sourcePrimaries = QStringLiteral("bt2020");
        // Overrides the tags copied above, because the extraction tone-maps to BT.709. A PQ stream
        // in bt2020 thus keeps bt2020 as its source primaries while its output is described as
        // bt709.
        p.primaries = p.transfer = p.matrix = QStringLiteral("bt709");
    }
    return p;
}

// The order of steps matters: deinterlacing comes first, before a conversion can blend chroma
// lines of two fields. send_frame gives one frame per input frame, so the frame count holds. An
// SDR source found top field first, in bt709 and tv, gives for PNG
// "bwdif=mode=send_frame:parity=tff:deint=all,scale=in_color_matrix=bt709:in_range=tv:out_range=pc,format=rgb24".
QString SourcePicture::extractionFilter(bool png) const {
    QStringList steps;
    if (fields == Fields::flagged)
        steps << QStringLiteral("bwdif=mode=send_frame:parity=auto:deint=interlaced");
    else if (fields != Fields::progressive)
        steps << QStringLiteral("bwdif=mode=send_frame:parity=%1:deint=all")
                     .arg(fields == Fields::topFirst ? QLatin1String("tff") : QLatin1String("bff"));
    // Read as RGB with the source's matrix and range: in RGB (tone-mapped
    // light already is) the colours out of BT.709's gamut are clipped once.
    QString read = QStringLiteral("in_color_matrix=%1:in_range=%2:").arg(scalerMatrix(sourceMatrix), sourceRange);
    // zscale takes ffprobe's matrix names as they are (min=bt2020nc), unlike scale, which needs
    // scalerMatrix.
    if (!hdrTransfer.isEmpty()) {
        // Linear light, the primaries brought to BT.709, the highlights
        // compressed (Hable's curve), then BT.709's transfer.
        steps << QStringLiteral("zscale=tin=%1:pin=%2:min=%3:rin=%4:t=linear:npl=100")
                     .arg(hdrTransfer, sourcePrimaries, sourceMatrix, sourceRange)
              << QStringLiteral("format=gbrpf32le") << QStringLiteral("zscale=p=bt709")
              << QStringLiteral("tonemap=tonemap=hable:desat=0") << QStringLiteral("zscale=t=bt709")
              << QStringLiteral("format=gbrp");
        // zscale has already applied the source's matrix and range and the frames are RGB now, so
        // the scale step must not name them again.
        read.clear();
    }
    if (png)
        steps << QStringLiteral("scale=") + read + QStringLiteral("out_range=pc") << QStringLiteral("format=rgb24");
    else
        // The chroma resolution nearest the source's, as the JPEG writer takes them.
        steps << QStringLiteral("scale=") + read + QStringLiteral("out_color_matrix=bt601:out_range=pc")
              << QStringLiteral("format=yuvj444p|yuvj422p|yuvj420p");
    return steps.join(QLatin1Char(','));
}

// PNG frames are RGB and need no input matrix. For JPEG and a bt2020nc output the result is
// "scale=in_color_matrix=bt601:in_range=pc:out_color_matrix=bt2020:out_range=tv,format=yuv420p".
QString SourcePicture::outputConversion(bool png) const {
    const QString out = QStringLiteral("out_color_matrix=%1:out_range=tv,format=yuv420p").arg(scalerMatrix(matrix));
    // The frame workers write JPEG as every JPEG writer does: BT.601, full range.
    return png ? QStringLiteral("scale=") + out : QStringLiteral("scale=in_color_matrix=bt601:in_range=pc:") + out;
}

// Tags only label the pixels; the fixed tv and the matrix must match what outputConversion
// produces.
QStringList SourcePicture::outputTags() const {
    return {QStringLiteral("-color_primaries"), primaries, QStringLiteral("-color_trc"),   transfer,
            QStringLiteral("-colorspace"),      matrix,    QStringLiteral("-color_range"), QStringLiteral("tv")};
}

QJsonObject SourcePicture::toJson() const {
    return {{QStringLiteral("fields"), QLatin1String(fieldsName(fields))},
            {QStringLiteral("hdrTransfer"), hdrTransfer},
            {QStringLiteral("sourceMatrix"), sourceMatrix},
            {QStringLiteral("sourceRange"), sourceRange},
            {QStringLiteral("sourcePrimaries"), sourcePrimaries},
            {QStringLiteral("primaries"), primaries},
            {QStringLiteral("transfer"), transfer},
            {QStringLiteral("matrix"), matrix}};
}

std::optional<SourcePicture> SourcePicture::fromJson(const QJsonObject& o) {
    // The project folder is outside data: only the names this code writes get
    // into a filter or an option.
    SourcePicture p;
    const QString fields = text(o, "fields");
    // Needed because p.fields starts as progressive: an unknown word would otherwise pass as that.
    bool knownFields = false;
    for (Fields f : {Fields::progressive, Fields::flagged, Fields::topFirst, Fields::bottomFirst})
        if (fields == QLatin1String(fieldsName(f))) {
            p.fields = f;
            knownFields = true;
        }
    // A missing or non-text value reads as empty. Only here is empty accepted, meaning SDR; in the
    // other fields it fails the check below.
    p.hdrTransfer = text(o, "hdrTransfer");
    p.sourceMatrix = text(o, "sourceMatrix");
    p.sourceRange = text(o, "sourceRange");
    p.sourcePrimaries = text(o, "sourcePrimaries");
    p.primaries = text(o, "primaries");
    p.transfer = text(o, "transfer");
    p.matrix = text(o, "matrix");
    const bool valid = knownFields && (p.hdrTransfer.isEmpty() || oneOf(p.hdrTransfer, hdrTransfers)) &&
                       matrixNamed(p.sourceMatrix) &&
                       (p.sourceRange == QLatin1String("tv") || p.sourceRange == QLatin1String("pc")) &&
                       oneOf(p.sourcePrimaries, knownPrimaries) && oneOf(p.primaries, knownPrimaries) &&
                       oneOf(p.transfer, sdrTransfers) && matrixNamed(p.matrix);
    // One bad value rejects the whole description; nothing is repaired or replaced by a default.
    return valid ? std::optional(p) : std::nullopt;
}

std::optional<SourcePicture> SourcePicture::read(const QString& path) {
    QFile file(path);
    // The size is checked before reading, so a huge file is never loaded.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4096)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    return doc.isObject() ? fromJson(doc.object()) : std::nullopt;
}

bool SourcePicture::write(const QString& path, QString* error) const {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file that replaces `path` only on commit, so a failure at
    // any of the three steps leaves an earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(toJson()).toJson()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace corvane
