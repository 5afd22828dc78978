#pragma once
// The facts a probe reports for a two-minute 1080p H.264 clip at 29.97 fps with
// AAC sound: the projects the view tests and the language child show.

#include "store/VProject.h"

namespace corvane::test {

inline void setProbedClipFacts(VProject& p) {
    p.video_size = 48'200'000;
    p.width = 1920;
    p.height = 1080;
    p.rate = QStringLiteral("30000/1001");
    p.duration = 125;
    p.codec_name = QStringLiteral("h264");
    p.audio = 1;
    p.audio_codec_name = QStringLiteral("aac");
    p.audio_fmt = QStringLiteral("fltp");
    p.audio_rate = QStringLiteral("48000");
    p.video_aspect_ratio = QStringLiteral("16:9");
    p.total_frames = 3762;
}

}  // namespace corvane::test
