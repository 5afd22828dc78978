#pragma once
// What the media probe reads of a video: the values a new project is built from.

#include <QString>

namespace corvane {

struct VInfo {
    qint64 width = 0;
    qint64 height = 0;
    qint64 frames = 0;
    QString avg_frame_rate;
    QString codec_name;
    QString codec_tag;
    QString pix_fmt;
    double duration = 0;
    qint64 audio = 0;
    QString audio_codec_name;
    QString audio_fmt;
    QString audio_rate;
    QString video_aspect_ratio;
};

}  // namespace corvane
