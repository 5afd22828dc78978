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
// The most boxes read in one file: a movie's few tracks hold a few boxes each,
// while a movie box of tiny boxes would hold millions.
constexpr int maxBoxes = 10000;

struct Box {
    qint64 offset = 0;  // of the header, in the buffer or file
    qint64 header = 8;
    qint64 size = 0;  // header included, never past its container
    quint32 type = 0;
    qint64 body() const { return offset + header; }
    qint64 bodySize() const { return size - header; }
    qint64 end() const { return offset + size; }
};

constexpr quint32 fourcc(const char (&t)[5]) {
    return quint32(quint8(t[0])) << 24 | quint32(quint8(t[1])) << 16 | quint32(quint8(t[2])) << 8 | quint8(t[3]);
}

quint32 u32(const char* p) { return qFromBigEndian<quint32>(p); }
quint64 u64(const char* p) { return qFromBigEndian<quint64>(p); }

// The box whose header starts at `at` within [at, limit), from the `available`
// bytes at `p`. Sizes are compared as `size > limit - at`: no sum can overflow.
std::optional<Box> readBox(const char* p, qint64 available, qint64 at, qint64 limit) {
    if (available < 8 || limit - at < 8)
        return std::nullopt;
    Box box{at, 8, qint64(u32(p)), u32(p + 4)};
    if (box.size == 1) {
        if (available < 16 || limit - at < 16)
            return std::nullopt;
        const quint64 size = u64(p + 8);
        if (size > quint64(limit - at))
            return std::nullopt;
        box.header = 16;
        box.size = qint64(size);
    } else if (box.size == 0) {
        box.size = limit - at;
    }
    if (box.size < box.header || box.size > limit - at)
        return std::nullopt;
    return box;
}

// A version-dependent field: its offset in the buffer and its width.
struct Field {
    qint64 at;
    bool wide;
    quint64 read(const QByteArray& b) const { return wide ? u64(b.constData() + at) : u32(b.constData() + at); }
    void write(QByteArray& b, quint64 v) const {
        wide ? qToBigEndian<quint64>(v, b.data() + at) : qToBigEndian<quint32>(quint32(v), b.data() + at);
    }
};

// The movie box in memory, read box by box up to maxBoxes.
class Movie {
public:
    explicit Movie(QByteArray& data) : d_(data) {}

    // The first child of `parent` of that type; none when missing, unreadable
    // or past the cap of boxes read.
    std::optional<Box> child(const Box& parent, quint32 type) {
        std::optional<Box> found;
        eachChild(parent, [&](const Box& b) {
            if (b.type == type)
                found = b;
            return !found;
        });
        return found;
    }
    // Calls `visit` with each child in order while it answers true; false when
    // the cap of boxes read is passed.
    template <class Visit>
    bool eachChild(const Box& parent, Visit visit) {
        for (qint64 at = parent.body(); parent.end() - at >= 8;) {
            if (++read_ > maxBoxes)
                return false;
            const auto box = readBox(d_.constData() + at, d_.size() - at, at, parent.end());
            if (!box || !visit(*box))
                break;
            at = box->end();
        }
        return read_ <= maxBoxes;
    }
    bool overCap() const { return read_ > maxBoxes; }
    // A full box's version (0 or 1) when its body holds at least `v0` bytes in
    // version 0 and `v1` in version 1; none otherwise.
    std::optional<bool> wideWith(const Box& box, qint64 v0, qint64 v1) const {
        if (box.bodySize() < 4)
            return std::nullopt;
        const quint8 version = quint8(d_[box.body()]);
        if (version > 1 || box.bodySize() < (version ? v1 : v0))
            return std::nullopt;
        return version == 1;
    }
    QByteArray& data() { return d_; }

private:
    QByteArray& d_;
    int read_ = 0;
};

// Cuts the track's edits to `limit` movie ticks; the presented length after it, or none without edits.
std::optional<quint64> trimTrack(Movie& m, const Box& trak, quint64 limit) {
    const auto edts = m.child(trak, fourcc("edts"));
    const auto elst = edts ? m.child(*edts, fourcc("elst")) : std::nullopt;
    const auto w = elst ? m.wideWith(*elst, 8, 8) : std::nullopt;
    if (!w)
        return std::nullopt;
    QByteArray& d = m.data();
    const qint64 entrySize = *w ? 20 : 12;
    const quint32 count = u32(d.constData() + elst->body() + 4);
    if (qint64(count) > (elst->bodySize() - 8) / entrySize)
        return std::nullopt;
    quint64 total = 0;
    for (quint32 i = 0; i < count; ++i) {
        const Field duration{elst->body() + 8 + qint64(i) * entrySize, *w};
        const quint64 kept = std::min(duration.read(d), limit - total);
        duration.write(d, kept);
        total += kept;
    }
    return total;
}

// mvhd: version and flags, the two dates, the time scale, the duration.
// tkhd: version and flags, the two dates, the track number, a reserved word, the duration.
bool trimMovie(QByteArray& d, const Box& moov, double seconds) {
    Movie m(d);
    const auto mvhd = m.child(moov, fourcc("mvhd"));
    const auto movieWide = mvhd ? m.wideWith(*mvhd, 20, 32) : std::nullopt;
    if (!movieWide)
        return false;
    const qint64 scale = u32(d.constData() + mvhd->body() + (*movieWide ? 20 : 12));
    const double ticks = seconds * double(scale);
    if (scale <= 0 || !(ticks < 9.0e18))
        return false;
    const auto limit = quint64(std::llround(ticks));
    bool trimmed = false;
    quint64 longest = 0;
    const bool read = m.eachChild(moov, [&](const Box& trak) {
        if (trak.type != fourcc("trak"))
            return true;
        const auto tkhd = m.child(trak, fourcc("tkhd"));
        const auto trackWide = tkhd ? m.wideWith(*tkhd, 24, 36) : std::nullopt;
        if (!trackWide)
            return !m.overCap();
        const Field duration{tkhd->body() + (*trackWide ? 28 : 20), *trackWide};
        quint64 length = duration.read(d);
        if (const auto presented = trimTrack(m, trak, limit)) {
            length = std::min(length, *presented);
            duration.write(d, length);
            trimmed = true;
        }
        longest = std::max(longest, length);
        return !m.overCap();
    });
    // Past the cap the buffer is dropped: the file stays as it was.
    if (!read || m.overCap())
        return false;
    const Field total{mvhd->body() + (*movieWide ? 24 : 16), *movieWide};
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
    int boxes = 0;
    for (qint64 at = 0; length - at >= 8 && ++boxes <= maxBoxes;) {
        if (!file.seek(at))
            return false;
        const QByteArray header = file.read(16);
        const auto box = readBox(header.constData(), header.size(), at, length);
        if (!box)
            return false;
        if (box->type != fourcc("moov")) {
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
