#pragma once
// The coder registry: SubRip, WebVTT, SBV, the JSON form and MicroDVD, chosen by extension.

#include "subtitles/SubtitlesCodable.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace corvane {

class SubtitlesCoder {
public:
    class SRT;
    class VTT;
    class SBV;
    class JSON;
    class SUB;

    struct Entry {
        QString fileExtension;
        std::function<std::unique_ptr<SubtitlesCodable>()> create;
    };
    // In lookup order; built once, never changed.
    static const QList<Entry>& coders();
    // A new coder for the extension (any case), or null.
    static std::unique_ptr<SubtitlesCodable> coder(const QString& fileExtension);
};

}  // namespace corvane
