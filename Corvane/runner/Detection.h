#pragma once
// Post-processing of detection and classification outputs: the overlap of two
// rectangles, non-maximum suppression (over all boxes or class by class) and the
// best k entries of a classification.

#include <QString>
#include <map>
#include <utility>
#include <vector>

namespace corvane {

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
};

struct BoundingBox {
    long classIndex = 0;
    float score = 0;
    Rect rect;
};

struct Classification {
    QString identifier;
    float confidence = 0;
};

float intersectionOverUnion(const Rect& a, const Rect& b);
// Indices of the kept boxes, best score first.
std::vector<long> suppressOverlaps(const std::vector<BoundingBox>& boxes, long limit, float threshold);
std::vector<long> suppressOverlaps(const std::vector<BoundingBox>& boxes, const std::vector<long>& indices, long limit,
                                   float threshold);
std::vector<long> suppressOverlapsByClass(long classCount, const std::vector<BoundingBox>& boxes, float scoreThreshold,
                                          float iouThreshold, long maxPerClass, long maxTotal);
// Up to k (label, score) pairs, best first; equal scores keep their order.
std::vector<std::pair<QString, double>> topScores(long k, const std::vector<std::pair<QString, double>>& scores);
std::vector<std::pair<QString, double>> topClassifications(long k, const std::vector<Classification>& observations);

}  // namespace corvane
