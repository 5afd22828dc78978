#pragma once
// Checked conversions from doubles to integers. A plain cast of NaN, an
// infinity or an out-of-range value is undefined behaviour in C++; these give
// no value instead, and each caller picks its own orderly fallback.

#include <cmath>
#include <cstdint>
#include <optional>

namespace tessel {

// x truncated toward zero, when -2^63 <= x < 2^63.
inline std::optional<std::int64_t> truncatedInt64(double x) {
    if (!std::isfinite(x) || x < -9223372036854775808.0 || x >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(x);
}

// x truncated toward zero, when 0 <= x < 2^64 (a value in (-1, 0) gives 0).
inline std::optional<std::uint64_t> truncatedUInt64(double x) {
    if (!std::isfinite(x) || x <= -1.0 || x >= 18446744073709551616.0)
        return std::nullopt;
    return x < 0 ? 0u : static_cast<std::uint64_t>(x);
}

// A pixel count of one side: x truncated, when 1 <= x < 2^20. Two such sides
// can still make an area of up to 2^40 pixels, far more than memory holds, so a
// buffer's size is checked with pixelAreaFits as well.
inline std::optional<int> pixelCount(double x) {
    if (!std::isfinite(x) || x < 1.0 || x >= 1048576.0)
        return std::nullopt;
    return static_cast<int>(x);
}

// The largest buffer an image operation makes: 2^28 pixels (1 GiB of 8-bit
// RGBA), many times an 8K frame.
inline constexpr std::int64_t maxPixelArea = std::int64_t(1) << 28;

inline bool pixelAreaFits(int width, int height) {
    return width > 0 && height > 0 && std::int64_t(width) * height <= maxPixelArea;
}

}  // namespace tessel
