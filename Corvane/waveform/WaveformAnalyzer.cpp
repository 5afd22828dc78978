/*
 * Turns the first usable audio stream of a media file into a fixed number of loudness columns and,
 * on request, block spectra. A pass decodes packets to interleaved 16-bit samples and hands each
 * run to a sink, which feeds the envelope and spectrum builders. The column borders depend on the
 * total sample count, so that is settled first, from the duration or by a counting pass. Passes
 * share one file position, so each one has to rewind before it reads. The blocking, future and
 * completion variants all end up in the same extraction.
 */
#include "waveform/WaveformAnalyzer.h"

#include "TesselKit/foundation/AvHandles.h"
#include "waveform/TempiFFT.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <cstdio>
#include <string>

namespace corvane {

namespace {

// Counted in interleaved samples of all channels together, so a stereo block spans 2,048 frames.
constexpr int kSpectrumBlock = 4096;
constexpr float kSpectrumSampleRate = 44100.0f;

// The analyzer's lines go to standard output, not to the application log.
void printLine(const std::string& line) {
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

// Decodes one audio stream to interleaved 16-bit samples at the stream's own
// rate and channel layout, handing each decoded run to a sink.
class PcmReader {
public:
    using Sink = std::function<void(const int16_t*, size_t)>;

    // Borrows the format context, which must outlive the reader. Reading starts wherever the
    // context stands, so the caller rewinds first.
    PcmReader(AVFormatContext* fmt, int stream) : fmt_(fmt), stream_(stream) {}

    // Empty on success (the reader completed), else the status text.
    std::string readAll(const Sink& sink) {
        if (std::string err = openCodec(); !err.empty())
            return err;
        tessel::AvPacketPtr packet(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        for (;;) {
            const int rc = av_read_frame(fmt_, packet.get());
            // The end of the file leaves the loop for the final flush, while other negative codes
            // abort the pass.
            if (rc == AVERROR_EOF)
                break;
            if (rc < 0)
                return "failed: " + tessel::avErrorText(rc);
            if (packet->stream_index == stream_) {
                // A damaged packet is skipped, as the ffmpeg program does.
                const int sent = avcodec_send_packet(codec_.get(), packet.get());
                if (sent < 0 && sent != AVERROR_INVALIDDATA) {
                    av_packet_unref(packet.get());
                    return "failed: " + tessel::avErrorText(sent);
                }
                // Emptying the decoder after each packet makes room for the next one, so sending
                // does not fail with EAGAIN.
                if (std::string err = drain(sink); !err.empty()) {
                    av_packet_unref(packet.get());
                    return err;
                }
            }
            av_packet_unref(packet.get());
        }
        // A null packet starts the flush: decoders may hold back frames, and without this the end
        // of the audio would be lost. The drain then runs until AVERROR_EOF.
        avcodec_send_packet(codec_.get(), nullptr);
        return drain(sink);
    }

private:
    std::string openCodec() {
        const AVCodecParameters* par = fmt_->streams[stream_]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
        if (!decoder)
            return "failed: no decoder for " + std::string(avcodec_get_name(par->codec_id));
        // Each reader opens its own decoder, so a second pass inherits nothing from the flushed
        // decoder of the first.
        codec_.reset(avcodec_alloc_context3(decoder));
        if (!codec_ || avcodec_parameters_to_context(codec_.get(), par) < 0)
            return "failed: decoder parameters";
        if (const int rc = avcodec_open2(codec_.get(), decoder, nullptr); rc < 0)
            return "failed: " + tessel::avErrorText(rc);
        return {};
    }

    std::string drain(const Sink& sink) {
        for (;;) {
            const int rc = avcodec_receive_frame(codec_.get(), frame_.get());
            // EAGAIN means the decoder wants another packet and EOF that the flush is done;
            // neither is an error.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return {};
            // A damaged frame is passed over and the next one is asked for.
            if (rc == AVERROR_INVALIDDATA)
                continue;
            if (rc < 0)
                return "failed: " + tessel::avErrorText(rc);
            std::string err = deliver(sink);
            av_frame_unref(frame_.get());
            if (!err.empty())
                return err;
        }
    }

    std::string deliver(const Sink& sink) {
        const AVFrame* f = frame_.get();
        const int channels = f->ch_layout.nb_channels;
        // Interleaved 16-bit audio goes to the sink without a copy. Planar 16-bit is a different
        // format and takes the conversion below. The pointer is valid only during the sink call,
        // as the frame is released afterwards.
        if (f->format == AV_SAMPLE_FMT_S16) {
            sink(reinterpret_cast<const int16_t*>(f->data[0]), static_cast<size_t>(f->nb_samples) * channels);
            return {};
        }
        // The converter is kept between frames and rebuilt when format, rate or channel count
        // changes within the stream.
        if (!swr_ || f->format != swrFormat_ || f->sample_rate != swrRate_ || channels != swrChannels_) {
            SwrContext* s = nullptr;
            AVChannelLayout layout = f->ch_layout;
            // Rate and layout are the same on both sides, so only the sample format changes:
            // nothing is resampled or mixed down, and the sample count still fits the total.
            if (swr_alloc_set_opts2(&s, &layout, AV_SAMPLE_FMT_S16, f->sample_rate, &layout,
                                    static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr) < 0 ||
                swr_init(s) < 0) {
                swr_free(&s);
                return "failed: sample conversion";
            }
            swr_.reset(s);
            swrFormat_ = f->format;
            swrRate_ = f->sample_rate;
            swrChannels_ = channels;
        }
        // The vector counts single samples, while swr_convert counts frames per channel. A stereo
        // frame of 1,024 with 32 spare frames needs 1,056 * 2 = 2,112 elements, and the result n
        // is multiplied by the channels again below.
        converted_.resize(static_cast<size_t>(f->nb_samples + 32) * channels);
        uint8_t* out = reinterpret_cast<uint8_t*>(converted_.data());
        // extended_data also reaches the planes of planar audio with more channels than the data
        // array has room for.
        const int n = swr_convert(swr_.get(), &out, f->nb_samples + 32, const_cast<const uint8_t**>(f->extended_data),
                                  f->nb_samples);
        if (n < 0)
            return "failed: " + tessel::avErrorText(n);
        sink(converted_.data(), static_cast<size_t>(n) * channels);
        return {};
    }

    AVFormatContext* fmt_;
    int stream_;
    tessel::AvCodecContextPtr codec_;
    tessel::AvFramePtr frame_;
    std::unique_ptr<SwrContext, SwrDeleter> swr_;
    int swrFormat_ = -1, swrRate_ = 0, swrChannels_ = 0;
    std::vector<int16_t> converted_;
};

// Folds the samples into `count` column means of clipped decibels. Column j
// ends at sample floor((j + 1) * total / count), so the columns span the whole
// file; a file shorter than `count` gives one column per sample.
class EnvelopeBuilder {
public:
    // The table holds the clipped decibels of each 16-bit value, sparing a logarithm per sample.
    // Index i stands for sample i - 32768: 16384 gives about -6.02 dB, 0 gives minus infinity and
    // is raised to the floor, and -32768 comes out just above 0 dB and is cut to 0. floorDb must
    // be negative, both for the clamp and for the division in finish().
    EnvelopeBuilder(qint64 total, int count, float floorDb) : total_(total), count_(count), floorDb_(floorDb) {
        table_.resize(65536);
        for (int i = 0; i < 65536; ++i) {
            const double magnitude = std::abs(i - 32768);
            const double db = magnitude > 0 ? 20.0 * std::log10(magnitude / 32767.0) : -INFINITY;
            table_[i] = static_cast<float>(std::clamp(db, static_cast<double>(floorDb), 0.0));
        }
        values_.reserve(count);
        binEnd_ = endOf(0);
    }

    // Splits a run wherever it crosses a column border, so runs may have any length. Once `count`
    // columns are closed, further samples are ignored, which absorbs files that decode to more
    // than the total promised.
    void add(const int16_t* samples, size_t n) {
        size_t i = 0;
        while (i < n && static_cast<int>(values_.size()) < count_) {
            const qint64 room = binEnd_ - seen_;
            const size_t take = static_cast<size_t>(std::min<qint64>(room, static_cast<qint64>(n - i)));
            sum_ += sumOf(samples + i, take);
            seen_ += static_cast<qint64>(take);
            i += take;
            if (seen_ == binEnd_)
                closeBin();
        }
    }

    // Missing samples at the end read as silence (the floor).
    std::vector<float> finish() {
        // Columns still open are filled up to their border, so exactly `count` values result even
        // when decoding ends early.
        while (static_cast<int>(values_.size()) < count_) {
            sum_ += static_cast<double>(floorDb_) * static_cast<double>(binEnd_ - seen_);
            seen_ = binEnd_;
            closeBin();
        }
        // Dividing by the negative floor maps 0 dB to 0 and the floor to 1; with a floor of -50, a
        // mean of -25 becomes 0.5.
        for (float& v : values_)
            v /= floorDb_;
        // The values are moved out, so this is called once, after the last add().
        return std::move(values_);
    }

    qint64 seen() const { return seen_; }

private:
    // Four running sums, so the adds do not wait on one another.
    double sumOf(const int16_t* s, size_t n) const {
        // Points at the entry for sample 0, so negative samples index backwards: t[-32768] is the
        // first element.
        const float* t = table_.data() + 32768;
        double a = 0, b = 0, c = 0, d = 0;
        size_t k = 0;
        for (; k + 4 <= n; k += 4) {
            a += t[s[k]];
            b += t[s[k + 1]];
            c += t[s[k + 2]];
            d += t[s[k + 3]];
        }
        // Up to three samples remain after the groups of four.
        for (; k < n; ++k)
            a += t[s[k]];
        return (a + b) + (c + d);
    }

    // With 10 samples in 4 columns the ends are 2, 5, 7 and 10, so lengths differ by at most one
    // and no remainder piles up. With 3 samples in 5 columns each column takes one sample and the
    // last two become silence.
    qint64 endOf(qint64 j) const {
        if (total_ < count_)
            return j + 1;
        // The product can exceed 64 bits for long files and many columns, hence the 128-bit step.
        return static_cast<qint64>((static_cast<__int128>(j + 1) * total_) / count_);
    }

    void closeBin() {
        const qint64 start = values_.empty() ? 0 : binStart_;
        // The lower limit of 1 keeps the division below from ever dividing by zero.
        const qint64 len = std::max<qint64>(1, binEnd_ - start);
        values_.push_back(static_cast<float>(sum_ / static_cast<double>(len)));
        sum_ = 0;
        binStart_ = binEnd_;
        // The new column is already stored, so the size is the index of the next one.
        binEnd_ = endOf(static_cast<qint64>(values_.size()));
    }

    const qint64 total_;
    const int count_;
    const float floorDb_;
    std::vector<float> table_;
    std::vector<float> values_;
    qint64 seen_ = 0;
    qint64 binStart_ = 0;
    qint64 binEnd_ = 0;
    double sum_ = 0;
};

// Cuts the samples into blocks of 4,096 and keeps the spectrum of each.
class SpectrumBuilder {
public:
    explicit SpectrumBuilder(int bandCount) : bandCount_(bandCount) {}

    // Blocks run on across decoded runs. A remainder shorter than a block gives no spectrum:
    // 10,000 samples yield two and leave 1,808 out.
    void add(const int16_t* samples, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            pending_.push_back(static_cast<float>(samples[i]));
            if (pending_.size() == kSpectrumBlock)
                flushBlock();
        }
    }

    std::vector<std::shared_ptr<TempiFFT>> take() { return std::move(spectra_); }

private:
    void flushBlock() {
        // A fresh object per block, since each one is kept with its results.
        auto fft = std::make_shared<TempiFFT>(kSpectrumBlock, kSpectrumSampleRate);
        fft->windowType = TempiFFTWindowType::hann;
        fft->forwardFFT(pending_);
        fft->computeLinearBands(0.0f, fft->sampleRate / 2.0f, bandCount_);
        spectra_.push_back(std::move(fft));
        pending_.clear();
    }

    const int bandCount_;
    std::vector<float> pending_;
    std::vector<std::shared_ptr<TempiFFT>> spectra_;
};

}  // namespace

// Owns the open file and remembers whether its first pass has been spent.
struct WaveformAnalyzer::Impl {
    AVFormatContext* fmt = nullptr;
    int stream = -1;
    bool used = false;

    // Closing accepts a null context, so the early returns in create() need no cleanup of their
    // own.
    ~Impl() { avformat_close_input(&fmt); }

    // Back to the start for a second pass over the same file.
    bool rewind() {
        // The first pass needs no seek, because packets read while probing the streams are
        // buffered and delivered again. A file that cannot seek can thus still be read once.
        if (!used) {
            used = true;
            return true;
        }
        // The second seek call is a fallback for when the first is refused.
        return avformat_seek_file(fmt, stream, INT64_MIN, 0, 0, AVSEEK_FLAG_BACKWARD) >= 0 ||
               av_seek_frame(fmt, stream, 0, AVSEEK_FLAG_BACKWARD) >= 0;
    }
};

WaveformAnalyzer::WaveformAnalyzer(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
WaveformAnalyzer::~WaveformAnalyzer() = default;

std::shared_ptr<WaveformAnalyzer> WaveformAnalyzer::create(const QString& path) {
    // This level applies to the whole process, not just to this file.
    av_log_set_level(AV_LOG_ERROR);
    auto impl = std::make_unique<Impl>();
    const QByteArray file = path.toUtf8();
    if (const int rc = avformat_open_input(&impl->fmt, file.constData(), nullptr, nullptr); rc < 0) {
        printLine("ERROR loading asset " + tessel::avErrorText(rc) + " (" + file.toStdString() + ")");
        return nullptr;
    }
    if (const int rc = avformat_find_stream_info(impl->fmt, nullptr); rc < 0) {
        printLine("ERROR loading asset " + tessel::avErrorText(rc) + " (" + file.toStdString() + ")");
        return nullptr;
    }
    for (unsigned i = 0; i < impl->fmt->nb_streams; ++i) {
        const AVCodecParameters* par = impl->fmt->streams[i]->codecpar;
        // A stream without a known channel count is passed over, as the sample totals are
        // multiplied by it.
        if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->ch_layout.nb_channels > 0) {
            impl->stream = static_cast<int>(i);
            break;
        }
    }
    if (impl->stream < 0) {
        printLine("ERROR loading asset track");
        return nullptr;
    }
    // The constructor is private, which std::make_shared could not call.
    return std::shared_ptr<WaveformAnalyzer>(new WaveformAnalyzer(std::move(impl)));
}

// Prefers the stream's duration over the container's. For example, 2.5 s of stereo at 44,100 Hz
// gives 110,250 frames and 220,500 samples.
std::optional<qint64> WaveformAnalyzer::totalSamples() {
    const AVStream* st = d_->fmt->streams[d_->stream];
    const AVCodecParameters* par = st->codecpar;
    // NaN marks that neither duration is known and leads to the counting pass.
    double seconds = NAN;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        seconds = static_cast<double>(st->duration) * av_q2d(st->time_base);
    else if (d_->fmt->duration != AV_NOPTS_VALUE && d_->fmt->duration > 0)
        seconds = static_cast<double>(d_->fmt->duration) / AV_TIME_BASE;
    if (std::isfinite(seconds) && par->sample_rate > 0) {
        const double frames = std::trunc(seconds * par->sample_rate);
        // Checked in floating point before the cast, since the product has to fit a signed 64-bit
        // integer.
        if (frames * par->ch_layout.nb_channels < 9.0e18)
            return static_cast<qint64>(frames) * par->ch_layout.nb_channels;
        printLine("failed to load due to: the duration is too long");
        return std::nullopt;
    }
    // No duration in the container: count the samples by decoding once.
    if (!d_->rewind())
        return std::nullopt;
    qint64 total = 0;
    PcmReader reader(d_->fmt, d_->stream);
    if (const std::string status = reader.readAll([&](const int16_t*, size_t n) { total += static_cast<qint64>(n); });
        !status.empty()) {
        printLine("failed to load due to: " + status);
        return std::nullopt;
    }
    return total;
}

std::optional<WaveformAnalyzer::Extraction> WaveformAnalyzer::extract(int count, int bandCount,
                                                                      const Progress& progress) {
    if (count < 1)
        return std::nullopt;
    // The lock spans the counting and the reading pass, as both move the same file position. The
    // mutex is not recursive, so nothing called from here may lock it again.
    std::lock_guard lock(mutex_);
    const std::optional<qint64> total = totalSamples();
    if (!total)
        return std::nullopt;
    if (!d_->rewind()) {
        printLine("ERROR: reading waveform audio data has failed failed: cannot rewind");
        return std::nullopt;
    }

    // A total taken from the duration can differ from what is decoded; the builder pads or cuts to
    // fit.
    EnvelopeBuilder envelope(*total, count, noiseFloorDecibelCutoff);
    std::optional<SpectrumBuilder> spectrum;
    if (bandCount > 0)
        spectrum.emplace(bandCount);
    // Reports come about every hundredth: 1,000,000 samples give a step of 10,000. The minimum of
    // 1 keeps the step from being zero for totals under 100.
    const qint64 step = std::max<qint64>(1, *total / 100);
    qint64 nextReport = step;
    PcmReader reader(d_->fmt, d_->stream);
    const std::string status = reader.readAll([&](const int16_t* samples, size_t n) {
        envelope.add(samples, n);
        if (spectrum)
            spectrum->add(samples, n);
        if (progress && envelope.seen() >= nextReport) {
            progress(std::min(1.0, static_cast<double>(envelope.seen()) / static_cast<double>(*total)));
            // Counted on from the current position, so one long run causes one report, not
            // several.
            nextReport = envelope.seen() + step;
        }
    });
    if (!status.empty()) {
        printLine("ERROR: reading waveform audio data has failed " + status);
        return std::nullopt;
    }
    Extraction result;
    result.amplitudes = envelope.finish();
    if (spectrum)
        result.spectra = spectrum->take();
    // The steps need not land on the end, so completion is reported separately, and only after a
    // successful read.
    if (progress)
        progress(1.0);
    return result;
}

std::vector<float> WaveformAnalyzer::samples(int count, const Progress& progress) {
    if (count < 1)
        throw AnalyzeError();
    // extract() reports failure by an empty result, which becomes an exception here.
    std::optional<Extraction> result = extract(count, 0, progress);
    if (!result)
        throw AnalyzeError();
    return std::move(result->amplitudes);
}

QFuture<std::vector<float>> WaveformAnalyzer::samplesAsync(int count, Progress progress) {
    // The bad count is reported through the future, so callers handle failure in one place.
    if (count < 1)
        return QtFuture::makeExceptionalFuture<std::vector<float>>(AnalyzeError());
    // Holding `self` keeps the analyzer alive until the task ends. This requires that it is owned
    // by a shared_ptr, as create() ensures.
    return QtConcurrent::run([self = shared_from_this(), count, progress] { return self->samples(count, progress); });
}

void WaveformAnalyzer::samples(int count, Completion completion, Progress progress) {
    if (count < 1) {
        completion(std::nullopt);
        return;
    }
    (void)QtConcurrent::run([self = shared_from_this(), count, completion = std::move(completion), progress] {
        // Calls extract() directly, so a failed read reaches the completion as an empty value and
        // not as an exception.
        std::optional<Extraction> result = self->extract(count, 0, progress);
        completion(result ? std::optional(std::move(result->amplitudes)) : std::nullopt);
    });
}

}  // namespace corvane
