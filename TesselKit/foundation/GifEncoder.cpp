/*
 * Turns one picture into the bytes of a single-frame GIF. encodeGif brings the picture to 8-bit
 * BGRA, lets chooseColours pick the palette, writes each pixel as a palette index found by
 * nearest, then passes the frame through the encoder and joins its packets. When some pixel counts
 * as transparent, the colours get one slot fewer so that the transparent entry still fits into
 * 256. The palette must be final before the pixels are mapped, because the indices refer to its
 * order.
 */
#include "TesselKit/foundation/GifEncoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "TesselKit/foundation/AvHandles.h"
#include "TesselKit/foundation/PixelDepth.h"

namespace tessel {

namespace {

constexpr int kSampleLimit = 20000;  // colours the palette is chosen from

bool opaque(const cv::Vec4b& p) { return p[3] >= 128; }
// Packs a colour as 0xRRGGBB: blue 3, green 2, red 1 give 0x010203. Alpha is left out, so pixels
// that differ only in alpha share one entry.
std::uint32_t key(const cv::Vec4b& p) { return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]; }

// The picture's own colours when they are few enough; else k-means centres over
// an even sample of its opaque pixels.
std::vector<cv::Vec3b> chooseColours(const cv::Mat& bgra, int maxColours) {
    std::unordered_set<std::uint32_t> distinct;
    std::size_t opaqueCount = 0;
    for (int y = 0; y < bgra.rows; ++y)
        for (int x = 0; x < bgra.cols; ++x) {
            const cv::Vec4b& p = bgra.at<cv::Vec4b>(y, x);
            if (!opaque(p))
                continue;
            ++opaqueCount;
            // The set stops growing at maxColours + 1 entries, which is enough to know there are
            // too many and keeps it small for photographs. opaqueCount still runs on, as the
            // sampling step needs the full count.
            if (distinct.size() <= std::size_t(maxColours))
                distinct.insert(key(p));
        }
    std::vector<cv::Vec3b> colours;
    if (distinct.size() <= std::size_t(maxColours)) {
        for (std::uint32_t k : distinct)
            colours.emplace_back(uchar(k), uchar(k >> 8), uchar(k >> 16));
        // The set's iteration order is unspecified; sorting by blue, green, red gives a stable
        // palette order.
        std::sort(colours.begin(), colours.end(), [](const cv::Vec3b& a, const cv::Vec3b& b) {
            return std::lexicographical_compare(a.val, a.val + 3, b.val, b.val + 3);
        });
        return colours;
    }
    // The division rounds down, so the limit is approximate: 39,999 opaque pixels give step 1 and
    // are all taken, 40,000 give step 2 and 20,000 samples.
    const std::size_t step = std::max<std::size_t>(1, opaqueCount / kSampleLimit);
    cv::Mat samples(0, 3, CV_32F);
    std::size_t seen = 0;
    for (int y = 0; y < bgra.rows; ++y)
        for (int x = 0; x < bgra.cols; ++x) {
            const cv::Vec4b& p = bgra.at<cv::Vec4b>(y, x);
            if (opaque(p) && seen++ % step == 0) {
                const float row[3] = {float(p[0]), float(p[1]), float(p[2])};
                // push_back copies the values, so the matrix may wrap the local array. Each sample
                // is one row of three floats, the layout kmeans takes.
                samples.push_back(cv::Mat(1, 3, CV_32F, const_cast<float*>(row)));
            }
        }
    cv::Mat labels, centres;
    cv::theRNG().state = 0x5eed;  // the same picture gets the same palette
    // kmeans needs at least as many samples as clusters, hence the min. It makes one attempt of at
    // most 12 rounds.
    cv::kmeans(samples, std::min(maxColours, samples.rows), labels,
               cv::TermCriteria(cv::TermCriteria::EPS | cv::TermCriteria::MAX_ITER, 12, 0.5), 1, cv::KMEANS_PP_CENTERS,
               centres);
    for (int i = 0; i < centres.rows; ++i)
        colours.emplace_back(cv::saturate_cast<uchar>(centres.at<float>(i, 0)),
                             cv::saturate_cast<uchar>(centres.at<float>(i, 1)),
                             cv::saturate_cast<uchar>(centres.at<float>(i, 2)));
    return colours;
}

// Index of the closest palette colour; on a tie the lower index wins. The largest distance is 9 *
// 255 * 255 = 585,225, well within an int. An empty list would give 0, so the caller makes sure
// there is an entry.
int nearest(const std::vector<cv::Vec3b>& colours, const cv::Vec4b& p) {
    int best = 0, bestDistance = INT32_MAX;
    for (int i = 0; i < int(colours.size()); ++i) {
        const int db = colours[i][0] - p[0], dg = colours[i][1] - p[1], dr = colours[i][2] - p[2];
        const int d = 2 * dr * dr + 4 * dg * dg + 3 * db * db;  // weighted as the eye sees
        if (d < bestDistance)
            bestDistance = d, best = i;
    }
    return best;
}

}  // namespace

std::optional<QByteArray> encodeGif(const cv::Mat& picture) {
    if (picture.empty() || picture.cols > 65535 || picture.rows > 65535)
        return std::nullopt;  // GIF sides are 16-bit
    const cv::Mat bgra = toBGRA8(picture);
    bool anyTransparent = false;
    for (int y = 0; y < bgra.rows && !anyTransparent; ++y)
        for (int x = 0; x < bgra.cols && !anyTransparent; ++x)
            anyTransparent = !opaque(bgra.at<cv::Vec4b>(y, x));
    std::vector<cv::Vec3b> colours = chooseColours(bgra, anyTransparent ? 255 : 256);
    // A fully transparent picture yields no colours; the black entry keeps the palette non-empty
    // and puts the transparent index at 1.
    if (colours.empty())
        colours.emplace_back(0, 0, 0);
    const int transparentIndex = anyTransparent ? int(colours.size()) : -1;

    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
    if (!codec)
        return std::nullopt;
    AvCodecContextPtr ctx(avcodec_alloc_context3(codec));
    AvFramePtr frame(av_frame_alloc());
    AvPacketPtr packet(av_packet_alloc());
    if (!ctx || !frame || !packet)
        return std::nullopt;
    ctx->width = bgra.cols;
    ctx->height = bgra.rows;
    ctx->pix_fmt = AV_PIX_FMT_PAL8;
    ctx->time_base = AVRational{1, 25};
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0)
        return std::nullopt;
    frame->format = AV_PIX_FMT_PAL8;
    frame->width = bgra.cols;
    frame->height = bgra.rows;
    frame->pts = 0;
    // In a PAL8 frame, data[0] holds the indices and data[1] the palette of 256 32-bit entries.
    if (av_frame_get_buffer(frame.get(), 0) < 0 || !frame->data[1])
        return std::nullopt;

    auto* palette = reinterpret_cast<std::uint32_t*>(frame->data[1]);
    // Unused entries become opaque black, so that no entry but the transparent one has alpha 0.
    std::fill(palette, palette + 256, 0xFF000000u);
    for (int i = 0; i < int(colours.size()); ++i)
        palette[i] =
            0xFF000000u | std::uint32_t(colours[i][2]) << 16 | std::uint32_t(colours[i][1]) << 8 | colours[i][0];
    if (transparentIndex >= 0)
        palette[transparentIndex] = 0;  // alpha 0 marks the transparent entry
    // Remembers the index of each colour met, so the palette search runs once per distinct colour
    // and not once per pixel.
    std::unordered_map<std::uint32_t, uint8_t> mapped;
    for (int y = 0; y < bgra.rows; ++y) {
        // Rows are linesize bytes apart, which can exceed the width because of alignment padding.
        uint8_t* row = frame->data[0] + std::ptrdiff_t(y) * frame->linesize[0];
        for (int x = 0; x < bgra.cols; ++x) {
            const cv::Vec4b& p = bgra.at<cv::Vec4b>(y, x);
            if (!opaque(p)) {
                row[x] = uint8_t(transparentIndex);
                continue;
            }
            const auto [it, fresh] = mapped.try_emplace(key(p), uint8_t(0));
            if (fresh)
                it->second = uint8_t(nearest(colours, p));
            row[x] = it->second;
        }
    }

    QByteArray out;
    // Appends every packet that is ready. EAGAIN (the encoder wants more input) and EOF (fully
    // flushed) both end the loop as success.
    const auto drain = [&]() -> bool {
        for (;;) {
            const int rc = avcodec_receive_packet(ctx.get(), packet.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return false;
            out.append(reinterpret_cast<const char*>(packet->data), packet->size);
            av_packet_unref(packet.get());
        }
    };
    if (avcodec_send_frame(ctx.get(), frame.get()) < 0 || !drain())
        return std::nullopt;
    // A null frame tells the encoder that no more input comes, so it releases whatever it still
    // holds.
    if (avcodec_send_frame(ctx.get(), nullptr) < 0 || !drain())
        return std::nullopt;
    if (!out.startsWith("GIF8"))
        return std::nullopt;
    if (!out.endsWith(';'))
        out.append(';');  // the trailer: the encoder leaves it to a muxer
    return out;
}

}  // namespace tessel
