/*
 * Fetches libmpv properties as typed values and assembles a track from those under one track-list
 * position. The mpvprop helpers drop libmpv's error code, so a caller cannot tell a failed numeric
 * read from a real 0. MPVTrack::read() builds on them: the type text decides whether there is a
 * track at all, then the other properties follow one call at a time.
 */
#include "player/MPVTrack.h"

namespace corvane {

std::optional<QString> mpvprop::string(mpv_handle* mpv, const QByteArray& name) {
    if (!mpv)
        return std::nullopt;
    char* text = mpv_get_property_string(mpv, name.constData());
    if (!text)
        return std::nullopt;
    // The text belongs to the caller until mpv_free(), so it is copied first.
    QString result = QString::fromUtf8(text);
    mpv_free(text);
    return result;
}

qint64 mpvprop::int64(mpv_handle* mpv, const QByteArray& name) {
    int64_t v = 0;
    if (mpv)
        mpv_get_property(mpv, name.constData(), MPV_FORMAT_INT64, &v);
    return v;
}

double mpvprop::number(mpv_handle* mpv, const QByteArray& name) {
    double v = 0;
    if (mpv)
        mpv_get_property(mpv, name.constData(), MPV_FORMAT_DOUBLE, &v);
    return v;
}

bool mpvprop::flag(mpv_handle* mpv, const QByteArray& name) {
    // MPV_FORMAT_FLAG writes an int; a bool would be too small to receive it.
    int v = 0;
    if (mpv)
        mpv_get_property(mpv, name.constData(), MPV_FORMAT_FLAG, &v);
    return v > 0;
}

std::optional<MPVTrack::TrackType> MPVTrack::typeFromText(const QString& text) {
    // Searches through typeText(), so the names stay in one place; a type left out of this list is
    // not recognised.
    for (TrackType t : {TrackType::audio, TrackType::video, TrackType::sub, TrackType::secondSub})
        if (typeText(t) == text)
            return t;
    return std::nullopt;
}

QString MPVTrack::typeText(TrackType type) {
    switch (type) {
        case TrackType::audio:
            return QStringLiteral("audio");
        case TrackType::video:
            return QStringLiteral("video");
        case TrackType::sub:
            return QStringLiteral("sub");
        case TrackType::secondSub:
            return QStringLiteral("secondSub");
    }
    return {};
}

std::optional<MPVTrack> MPVTrack::read(mpv_handle* mpv, int index) {
    const QByteArray base = "track-list/" + QByteArray::number(index);
    const auto typeName = mpvprop::string(mpv, base + "/type");
    // Covers a null handle and a position past the end before any other read is made.
    if (!typeName)
        return std::nullopt;
    const auto type = typeFromText(*typeName);
    if (!type)
        return std::nullopt;
    MPVTrack t(mpvprop::int64(mpv, base + "/id"), *type, mpvprop::flag(mpv, base + "/default"),
               mpvprop::flag(mpv, base + "/forced"), mpvprop::flag(mpv, base + "/selected"),
               mpvprop::flag(mpv, base + "/external"));
    // The numeric optionals filled from here on hold a value even if libmpv has none: it is then
    // 0.
    t.srcId = mpvprop::int64(mpv, base + "/src-id");
    t.title = mpvprop::string(mpv, base + "/title");
    t.lang = mpvprop::string(mpv, base + "/lang");
    t.codec = mpvprop::string(mpv, base + "/codec");
    t.externalFilename = mpvprop::string(mpv, base + "/external-filename");
    // An absent text compares unequal to "yes", so a missing property gives false.
    t.isAlbumart = mpvprop::string(mpv, base + "/albumart") == QStringLiteral("yes");
    t.decoderDesc = mpvprop::string(mpv, base + "/decoder-desc");
    t.demuxW = mpvprop::int64(mpv, base + "/demux-w");
    t.demuxH = mpvprop::int64(mpv, base + "/demux-h");
    t.demuxFps = mpvprop::number(mpv, base + "/demux-fps");
    t.demuxChannelCount = mpvprop::int64(mpv, base + "/demux-channel-count");
    t.demuxChannels = mpvprop::string(mpv, base + "/demux-channels");
    t.demuxSamplerate = mpvprop::int64(mpv, base + "/demux-samplerate");
    return t;
}

}  // namespace corvane
