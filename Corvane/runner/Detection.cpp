/*
 * Ranks scored boxes and labels and thins them out: a box is dropped when it overlaps a better one
 * too much. Boxes are handled through their indices, so results point into the caller's vector and
 * every index passed in must be valid for it. The class-by-class form collects one class's
 * candidates, hands them to the plain suppression and ranks the survivors together. No state is
 * kept between calls.
 */
#include "runner/Detection.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Width and height may be negative, so the edges are found by comparing both ends: x = 10 with
// width -4 spans 6 to 10.
double minX(const Rect& r) { return std::min(r.x, r.x + r.width); }
double maxX(const Rect& r) { return std::max(r.x, r.x + r.width); }
double minY(const Rect& r) { return std::min(r.y, r.y + r.height); }
double maxY(const Rect& r) { return std::max(r.y, r.y + r.height); }

// Stable, so boxes of equal score stay in the order the indices came in.
void sortByScore(std::vector<long>& indices, const std::vector<BoundingBox>& boxes) {
    std::stable_sort(indices.begin(), indices.end(),
                     [&boxes](long a, long b) { return boxes[size_t(a)].score > boxes[size_t(b)].score; });
}

}  // namespace

float intersectionOverUnion(const Rect& a, const Rect& b) {
    const double areaA = std::abs(a.width * a.height), areaB = std::abs(b.width * b.height);
    // Written as a negation so that a NaN area also ends here; it keeps the division below from 0
    // / 0.
    if (!(areaA > 0) || !(areaB > 0))
        return 0;
    const double w = std::max(0.0, std::min(maxX(a), maxX(b)) - std::max(minX(a), minX(b)));
    const double h = std::max(0.0, std::min(maxY(a), maxY(b)) - std::max(minY(a), minY(b)));
    const double inter = w * h;
    // Two 10 x 10 squares shifted by 5 along x share 50 of 100 + 100 - 50 = 150, which gives 0.33.
    return static_cast<float>(inter / (areaA + areaB - inter));
}

std::vector<long> suppressOverlaps(const std::vector<BoundingBox>& boxes, long limit, float threshold) {
    std::vector<long> all(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i)
        all[i] = static_cast<long>(i);
    return suppressOverlaps(boxes, all, limit, threshold);
}

std::vector<long> suppressOverlaps(const std::vector<BoundingBox>& boxes, const std::vector<long>& indices, long limit,
                                   float threshold) {
    std::vector<long> sorted = indices;
    sortByScore(sorted, boxes);
    std::vector<long> kept;
    if (sorted.empty() || limit <= 0)
        return kept;
    // Greedy from the best score down: a candidate is compared with kept boxes alone, so a box
    // already dropped can't drop another.
    for (long candidate : sorted) {
        const bool overlaps = std::any_of(kept.begin(), kept.end(), [&](long k) {
            return intersectionOverUnion(boxes[size_t(candidate)].rect, boxes[size_t(k)].rect) > threshold;
        });
        if (!overlaps)
            kept.push_back(candidate);
        if (static_cast<long>(kept.size()) >= limit)
            break;
    }
    return kept;
}

// Boxes of different classes never suppress each other. A class index outside 0 to classCount - 1
// matches no pass and is left out.
std::vector<long> suppressOverlapsByClass(long classCount, const std::vector<BoundingBox>& boxes, float scoreThreshold,
                                          float iouThreshold, long maxPerClass, long maxTotal) {
    std::vector<long> kept;
    for (long c = 0; c < classCount; ++c) {
        std::vector<long> candidates;
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].classIndex == c && boxes[i].score > scoreThreshold)
                candidates.push_back(static_cast<long>(i));
        const auto classKept = suppressOverlaps(boxes, candidates, maxPerClass, iouThreshold);
        kept.insert(kept.end(), classKept.begin(), classKept.end());
    }
    sortByScore(kept, boxes);
    // A negative maxTotal counts as 0 and yields an empty result.
    kept.resize(std::min(kept.size(), static_cast<size_t>(std::max(0L, maxTotal))));
    return kept;
}

std::vector<std::pair<QString, double>> topScores(long k, const std::vector<std::pair<QString, double>>& scores) {
    auto sorted = scores;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    sorted.resize(std::min(sorted.size(), static_cast<size_t>(std::max(0L, k))));
    return sorted;
}

// Takes the first k in the order given, without sorting, so they are the best ones just when the
// observations arrive best first.
std::vector<std::pair<QString, double>> topClassifications(long k, const std::vector<Classification>& observations) {
    std::vector<std::pair<QString, double>> out;
    for (size_t i = 0; i < observations.size() && static_cast<long>(i) < k; ++i)
        out.emplace_back(observations[i].identifier, static_cast<double>(observations[i].confidence));
    return out;
}

}  // namespace corvane
