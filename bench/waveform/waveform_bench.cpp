// Analysis speed against a bare libav decode of the same file: one hour of
// 16 kHz mono WAV (the quick-cut editor's extracted audio) into the editor's
// column count at its widest zoom, and one hour of 48 kHz stereo AAC.
//   build/bench/waveform/waveform_bench [--keep DIR]
// The test media are made with ffmpeg in a temporary folder (or DIR, reused).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>

#include "waveform/WaveformAnalyzer.h"

namespace {

// 1,200 points of strip at zoom 8 on a 2x screen.
constexpr int kColumns = 19200;

bool makeMedia(const QString& path, const QStringList& codecArgs, int rate, int channels) {
    if (QFileInfo::exists(path))
        return true;
    QStringList args{
        "-nostdin",  "-y",
        "-loglevel", "error",
        "-f",        "lavfi",
        "-i",        QStringLiteral("anoisesrc=color=pink:amplitude=0.3:sample_rate=%1:duration=3600").arg(rate),
        "-ac",       QString::number(channels)};
    args << codecArgs << path;
    QProcess p;
    p.start(QStringLiteral(CORVANE_FFMPEG), args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "ffmpeg failed: %s\n", p.readAllStandardError().constData());
    return p.exitCode() == 0;
}

// Decodes every packet of the first audio stream and touches each frame.
long long bareDecode(const QString& path) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return -1;
    avformat_find_stream_info(fmt, nullptr);
    const int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const AVCodec* decoder = avcodec_find_decoder(fmt->streams[stream]->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, fmt->streams[stream]->codecpar);
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    long long samples = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            samples += frame->nb_samples;
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(fmt, packet) >= 0) {
        if (packet->stream_index == stream) {
            avcodec_send_packet(codec, packet);
            drain();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(codec, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&fmt);
    return samples;
}

double seconds(const std::function<void()>& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Best of three runs of each, so a cold cache does not count against either side.
void compare(const char* label, const QString& path) {
    double bare = 1e9, analysis = 1e9;
    for (int run = 0; run < 3; ++run) {
        bare = std::min(bare, seconds([&] { bareDecode(path); }));
        analysis = std::min(analysis, seconds([&] {
                                auto analyzer = corvane::WaveformAnalyzer::create(path);
                                if (!analyzer || analyzer->samples(kColumns).size() != kColumns)
                                    std::fprintf(stderr, "analysis failed\n");
                            }));
    }
    std::printf("%-28s bare decode %7.3f s   analysis (%d columns) %7.3f s   ratio %.2fx\n", label, bare, kColumns,
                analysis, analysis / bare);
}

}  // namespace

int main(int argc, char** argv) {
    av_log_set_level(AV_LOG_ERROR);
    QTemporaryDir temp;
    QString dir = temp.path();
    if (argc == 3 && QByteArray(argv[1]) == "--keep") {
        dir = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(dir);
    }
    const QString wav = dir + "/hour-16k-mono.wav";
    const QString aac = dir + "/hour-48k-stereo.m4a";
    std::printf("making test media in %s ...\n", qPrintable(dir));
    std::fflush(stdout);
    if (!makeMedia(wav, {"-c:a", "pcm_s16le"}, 16000, 1) || !makeMedia(aac, {"-c:a", "aac", "-b:a", "128k"}, 48000, 2))
        return 1;
    compare("60 min 16 kHz mono WAV", wav);
    compare("60 min 48 kHz stereo AAC", aac);
    return 0;
}
