// The edit-list rewriter edits files in place, so it must hold on any input:
// real segments, movie boxes of either version with several tracks and edits,
// and sizes made to overflow or to make it read without end.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include "quickcut/Mp4EditList.h"
#include "support/TestSupport.h"

namespace corvane::test {
namespace {

QByteArray be32(quint32 v) {
    QByteArray b(4, 0);
    qToBigEndian(v, b.data());
    return b;
}
QByteArray be64(quint64 v) {
    QByteArray b(8, 0);
    qToBigEndian(v, b.data());
    return b;
}
QByteArray box(const char* type, const QByteArray& body) { return be32(quint32(8 + body.size())) + type + body; }
QByteArray version(int v) { return be32(quint32(v) << 24); }
QByteArray wordOf(int v, quint64 value) { return v == 1 ? be64(value) : be32(quint32(value)); }

// mvhd: the dates, the time scale, the duration, then the rest of a real one.
QByteArray mvhd(int v, quint32 scale, quint64 duration) {
    return box("mvhd",
               version(v) + wordOf(v, 1) + wordOf(v, 2) + be32(scale) + wordOf(v, duration) + QByteArray(80, '\x01'));
}
// tkhd: the dates, the track number, a reserved word, the duration, the rest.
QByteArray tkhd(int v, quint64 duration) {
    return box("tkhd", version(v) + wordOf(v, 1) + wordOf(v, 2) + be32(1) + be32(0) + wordOf(v, duration) +
                           QByteArray(60, '\x02'));
}
struct Edit {
    quint64 duration;
    quint64 mediaTime;
};
QByteArray elst(int v, const QList<Edit>& edits) {
    QByteArray body = version(v) + be32(quint32(edits.size()));
    for (const Edit& e : edits)
        body += wordOf(v, e.duration) + wordOf(v, e.mediaTime) + be32(0x00010000);
    return box("edts", box("elst", body));
}
QByteArray trak(const QByteArray& header, const QByteArray& edits) {
    return box("trak", header + edits + box("mdia", QByteArray(40, '\x03')));
}
QByteArray file(const QByteArray& movie) {
    return box("ftyp", "isom" + be32(0x200)) + box("moov", movie) + box("mdat", QByteArray(64, '\x04'));
}

class Mp4EditListTrim : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes) {
        const QString path = dir_.filePath("segment.mp4");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return path;
    }
    QTemporaryDir dir_;
};

// The end of a real segment is set in its movie box: shortened, never lengthened.
TEST_F(Mp4EditListTrim, aRealSegmentEndsWhereAsked) {
    const QString movie = dir_.filePath("clip.mp4");
    makeVideo(movie, {160, 120, "25", 2.0, true, "mp4"});
    auto duration = [&] {
        const QJsonObject format = QJsonDocument::fromJson(probeJson(movie)).object()["format"].toObject();
        return format["duration"].toString().toDouble();
    };
    const double whole = duration();
    EXPECT_TRUE(Mp4EditList::trimTo(movie, 100));
    EXPECT_NEAR(duration(), whole, 0.001);
    EXPECT_TRUE(Mp4EditList::trimTo(movie, 1.2));
    EXPECT_NEAR(duration(), 1.2, 0.001);
    EXPECT_TRUE(Mp4EditList::supports("/a/b.MOV"));
    EXPECT_FALSE(Mp4EditList::supports("/a/b.mkv"));
}

// Two tracks, the first with two edits, in each version of each box: every
// edit, track and the movie end at 4 s of a 1000-tick scale.
TEST_F(Mp4EditListTrim, everyTrackAndEditOfEitherVersionIsCut) {
    const struct { int movie, track, edits; } versions[] = {{0, 0, 0}, {1, 1, 1}, {1, 0, 1}, {0, 1, 0}};
    for (const auto& v : versions) {
        SCOPED_TRACE(testing::Message() << v.movie << v.track << v.edits);
        const auto movie = [&](quint64 total, quint64 track1, QList<Edit> edits1, quint64 track2, quint64 edit2) {
            return file(mvhd(v.movie, 1000, total) + trak(tkhd(v.track, track1), elst(v.edits, edits1)) +
                        trak(tkhd(v.track, track2), elst(v.edits, {{edit2, 0}})));
        };
        const QString path = write(movie(10000, 10000, {{3000, 0}, {7000, 5000}}, 9000, 9000));
        ASSERT_TRUE(Mp4EditList::trimTo(path, 4.0));
        EXPECT_EQ(fileBytes(path).toHex(), movie(4000, 4000, {{3000, 0}, {1000, 5000}}, 4000, 4000).toHex());
    }
}

// Each is refused and the file left as it was: boxes too short for their
// version, sizes near 2^63, edit counts past their box, and a movie box of
// tiny boxes (read up to a cap, not for seconds and gigabytes).
TEST_F(Mp4EditListTrim, hostileBoxesAreRefusedAndLeftAlone) {
    const QByteArray track = trak(tkhd(0, 10000), elst(0, {{10000, 0}}));
    QByteArray shortMvhd = mvhd(1, 1000, 10000).left(8 + 28);
    qToBigEndian<quint32>(quint32(shortMvhd.size()), shortMvhd.data());
    QByteArray shortTkhd = tkhd(1, 10000).left(8 + 32);
    qToBigEndian<quint32>(quint32(shortTkhd.size()), shortTkhd.data());
    const QByteArray huge = be32(1) + "free" + be64(0x7ffffffffffffff0ULL);
    QByteArray countPastBox = elst(1, {{10000, 0}});
    qToBigEndian<quint32>(0xffffffffU, countPastBox.data() + 8 + 8 + 4);
    QByteArray tiny;
    for (int i = 0; i < 20000; ++i)
        tiny += box("free", {});
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"version-1 mvhd cut short", file(track + shortMvhd + box("free", QByteArray(8, '\x05')))},
        {"version-1 tkhd cut short", file(mvhd(0, 1000, 10000) + trak(shortTkhd, elst(0, {{10000, 0}})))},
        {"mvhd of version 2", file(mvhd(2, 1000, 10000) + track)},
        {"64-bit size near 2^63 at the top", box("ftyp", "isom") + huge + box("moov", mvhd(0, 1000, 1) + track)},
        {"64-bit size near 2^63 in the movie", file(mvhd(0, 1000, 10000) + huge + track)},
        {"64-bit size near 2^63 in a track", file(mvhd(0, 1000, 10000) + box("trak", tkhd(0, 10000) + huge))},
        {"edit count past its box", file(mvhd(0, 1000, 10000) + trak(tkhd(0, 10000), countPastBox))},
        {"a movie box of tiny boxes", file(mvhd(0, 1000, 10000) + track + tiny)},
        {"a file of tiny boxes", box("ftyp", "isom") + tiny + box("moov", mvhd(0, 1000, 10000) + track)},
        {"empty", {}},
        {"no movie", "this is not a movie at all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.bytes);
        EXPECT_FALSE(Mp4EditList::trimTo(path, 4.0));
        EXPECT_EQ(fileBytes(path), c.bytes);
    }
}

}  // namespace
}  // namespace corvane::test
