/*
 * Builds the fixed list of coders once and hands out a new coder for each successful lookup.
 */
#include "subtitles/SubtitlesCoder.h"

#include "subtitles/JSON.h"
#include "subtitles/SBV.h"
#include "subtitles/SRT.h"
#include "subtitles/SUB.h"
#include "subtitles/VTT.h"

namespace corvane {
namespace {

template <typename Coder>
SubtitlesCoder::Entry entry() {
    // The temporary coder only supplies its extension; the lambda makes the one the caller will
    // own.
    return {Coder().fileExtension(), [] { return std::unique_ptr<SubtitlesCodable>(std::make_unique<Coder>()); }};
}

}  // namespace

const QList<SubtitlesCoder::Entry>& SubtitlesCoder::coders() {
    static const QList<Entry> registry = {entry<SRT>(), entry<VTT>(), entry<SBV>(), entry<JSON>(), entry<SUB>()};
    return registry;
}

std::unique_ptr<SubtitlesCodable> SubtitlesCoder::coder(const QString& fileExtension) {
    const QString wanted = fileExtension.toLower();
    // "VTT" is lowered to "vtt" and matches; the first match in the list wins.
    for (const Entry& e : coders()) {
        if (e.fileExtension == wanted)
            return e.create();
    }
    return nullptr;
}

}  // namespace corvane
