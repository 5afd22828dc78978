#pragma once
// The end of a stream-copied MP4 or QuickTime segment. Stream copy has to keep
// the frames a cut's last shown frame depends on, and its edit lists then run
// to the last copied frame; shortening every track's edit list (and the track
// and movie durations with it) to the cut's length makes players stop at the
// cut. The start needs no help: ffmpeg's edit list already begins at it.

#include <QString>

namespace corvane {

class Mp4EditList {
public:
    Mp4EditList() = delete;

    // The file's container (by extension) keeps edit lists.
    static bool supports(const QString& path);
    // Shortens the presentation of `path` to `seconds` in place (never
    // lengthens it); false, with the file unchanged, when it holds no movie
    // box with an edit list that could be read.
    [[nodiscard]] static bool trimTo(const QString& path, double seconds);
};

}  // namespace corvane
