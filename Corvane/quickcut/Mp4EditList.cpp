#include "quickcut/Mp4EditList.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <optional>

#include "store/LogMan.h"

namespace corvane {

namespace {

// The largest movie box read: far above the index of hours of video.
constexpr qint64 maxMovieBox = 256LL * 1024 * 1024;

struct Box {
    qint64 offset = 0;  // of the header, in the buffer or file
    qint64 header = 8;
    qint64 size = 0;  // header included
    QByteArray type;
    qint64 body() const { return offset + header; }
    qint64 end() const { return offset + size; }
};

quint32 u32(const QByteArray& b, qint64 at) { return qFromBigEndian<quint32>(b.constData() + at); }
quint64 u64(const QByteArray& b, qint64 at) { return qFromBigEndian<quint64>(b.constData() + at); }
void put32(QByteArray& b, qint64 at, quint32 v) { qToBigEndian(v, b.data() + at); }
void put64(QByteArray& b, qint64 at, quint64 v) { qToBigEndian(v, b.data() + at); }

// The box whose header starts at `at` within [at, limit), as far as the bytes hold it.
std::optional<Box> readBox(const QByteArray& header, qint64 at, qint64 limit) {
    if (header.size() < 8)
        return std::nullopt;
    Box box{at, 8, u32(header, 0), header.mid(4, 4)};
    if (box.size == 1) {
        if (header.size() < 16)
            return std::nullopt;
        box.header = 16;
        box.size = qint64(u64(header, 8));
    } else if (box.size == 0) {
        box.size = limit - at;
    }
    if (box.size < box.header || box.end() > limit)
        return std::nullopt;
    return box;
}

QList<Box> children(const QByteArray& data, const Box& parent) {
    QList<Box> boxes;
    for (qint64 at = parent.body(); at + 8 <= parent.end();) {
        const auto box = readBox(data.mid(at, 16), at, parent.end());
        if (!box)
            break;
        boxes << *box;
        at = box->end();
    }
    return boxes;
}

std::optional<Box> child(const QByteArray& data, const Box& parent, const char* type) {
    for (const Box& b : children(data, parent))
        if (b.type == type)
            return b;
    return std::nullopt;
}

// A version-dependent duration field: its offset in the box and its width.
struct Field {
    qint64 at;
    bool wide;
    quint64 read(const QByteArray& b) const { return wide ? u64(b, at) : u32(b, at); }
    void write(QByteArray& b, quint64 v) const { wide ? put64(b, at, v) : put32(b, at, quint32(v)); }
};

bool wide(const QByteArray& data, const Box& box) { return quint8(data[box.body()]) == 1; }

// mvhd and tkhd: version and flags, then the two dates, then (mvhd) the time
// scale or (tkhd) the track number and a reserved word, then the duration.
Field movieDuration(const QByteArray& d, const Box& mvhd) {
    return wide(d, mvhd) ? Field{mvhd.body() + 24, true} : Field{mvhd.body() + 16, false};
}
qint64 movieTimescale(const QByteArray& d, const Box& mvhd) {
    return u32(d, wide(d, mvhd) ? mvhd.body() + 20 : mvhd.body() + 12);
}
Field trackDuration(const QByteArray& d, const Box& tkhd) {
    return wide(d, tkhd) ? Field{tkhd.body() + 28, true} : Field{tkhd.body() + 20, false};
}

// Cuts the track's edits to `limit` movie ticks; the presented length after it, or none without edits.
std::optional<quint64> trimTrack(QByteArray& d, const Box& trak, quint64 limit) {
    const auto edts = child(d, trak, "edts");
    const auto elst = edts ? child(d, *edts, "elst") : std::nullopt;
    if (!elst || elst->size < elst->header + 8)
        return std::nullopt;
    const bool w = wide(d, *elst);
    const qint64 entrySize = w ? 20 : 12;
    const quint32 count = u32(d, elst->body() + 4);
    if (elst->header + 8 + qint64(count) * entrySize > elst->size)
        return std::nullopt;
    quint64 total = 0;
    for (quint32 i = 0; i < count; ++i) {
        const Field duration{elst->body() + 8 + qint64(i) * entrySize, w};
        const quint64 kept = std::min(duration.read(d), limit - total);
        duration.write(d, kept);
        total += kept;
    }
    return total;
}

bool trimMovie(QByteArray& d, const Box& moov, double seconds) {
    const auto mvhd = child(d, moov, "mvhd");
    if (!mvhd || mvhd->size < mvhd->header + 28)
        return false;
    const qint64 scale = movieTimescale(d, *mvhd);
    if (scale <= 0)
        return false;
    const auto limit = quint64(std::llround(seconds * double(scale)));
    bool trimmed = false;
    quint64 longest = 0;
    for (const Box& trak : children(d, moov)) {
        if (trak.type != "trak")
            continue;
        const auto tkhd = child(d, trak, "tkhd");
        if (!tkhd || tkhd->size < tkhd->header + 36)
            continue;
        const Field duration = trackDuration(d, *tkhd);
        quint64 length = duration.read(d);
        if (const auto presented = trimTrack(d, trak, limit)) {
            length = std::min(length, *presented);
            duration.write(d, length);
            trimmed = true;
        }
        longest = std::max(longest, length);
    }
    const Field total = movieDuration(d, *mvhd);
    if (trimmed)
        total.write(d, std::min(total.read(d), longest));
    return trimmed;
}

}  // namespace

bool Mp4EditList::supports(const QString& path) {
    static const QStringList kinds{"mp4", "m4v", "m4a", "mov", "3gp", "3g2"};
    return kinds.contains(QFileInfo(path).suffix().toLower());
}

bool Mp4EditList::trimTo(const QString& path, double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 length = file.size();
    for (qint64 at = 0; at + 8 <= length;) {
        if (!file.seek(at))
            return false;
        const auto box = readBox(file.read(16), at, length);
        if (!box)
            return false;
        if (box->type != "moov") {
            at = box->end();
            continue;
        }
        if (box->size > maxMovieBox || !file.seek(at))
            return false;
        QByteArray data = file.read(box->size);
        if (data.size() != box->size)
            return false;
        const Box moov{0, box->header, box->size, box->type};
        if (!trimMovie(data, moov, seconds))
            return false;
        if (!file.seek(at) || file.write(data) != data.size())
            return false;
        return file.flush();
    }
    LogMan::shared().info(QStringLiteral("No movie box to trim in ") + path);
    return false;
}

}  // namespace corvane
