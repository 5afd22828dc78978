#pragma once
// One entry of libmpv's track list: an audio, video or subtitle stream.

#include <QString>
#include <mpv/client.h>
#include <optional>

namespace corvane {

class MPVTrack {
public:
    enum class TrackType { audio, video, sub, secondSub };
    static std::optional<TrackType> typeFromText(const QString& text);  // exact, case-sensitive
    static QString typeText(TrackType type);

    MPVTrack(qint64 id, TrackType type, bool isDefault, bool isForced, bool isSelected, bool isExternal)
        : id(id),
          type(type),
          isDefault(isDefault),
          isForced(isForced),
          isSelected(isSelected),
          isExternal(isExternal) {}

    // Reads "track-list/<index>/..." from the handle; nothing when the position
    // has no known type. Numbers libmpv lacks read as 0, texts as absent.
    static std::optional<MPVTrack> read(mpv_handle* mpv, int index);

    qint64 id;
    TrackType type;
    std::optional<qint64> srcId;
    std::optional<QString> title;
    std::optional<QString> lang;
    bool isDefault;
    bool isForced;
    bool isSelected;
    bool isExternal;
    std::optional<QString> externalFilename;
    std::optional<QString> codec;
    std::optional<qint64> demuxW;
    std::optional<qint64> demuxH;
    std::optional<qint64> demuxChannelCount;
    std::optional<QString> demuxChannels;
    std::optional<qint64> demuxSamplerate;
    std::optional<double> demuxFps;
    bool isAlbumart = false;
    std::optional<qint64> ffIndex;  // not part of the track list; stays absent
    std::optional<QString> decoderDesc;
};

// Typed property reads shared by the player: a failed read gives 0 or nothing.
namespace mpvprop {
std::optional<QString> string(mpv_handle* mpv, const QByteArray& name);
qint64 int64(mpv_handle* mpv, const QByteArray& name);
double number(mpv_handle* mpv, const QByteArray& name);
bool flag(mpv_handle* mpv, const QByteArray& name);
}  // namespace mpvprop

}  // namespace corvane
