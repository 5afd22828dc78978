#pragma once
// The one naming rule of a project folder: numbered source frames, converted
// frames beside them ("." becomes "_."), "audio.flac" and the output video named
// after the source. The runner, the workers, the media jobs and the frame-result
// viewer all name their files through here.

#include <QString>
#include <optional>
#include <vector>

namespace corvane {

// Which of frames 1...n a project folder holds, from one listing of it.
struct FrameInventory {
    std::vector<char> source;     // [n]: the source frame exists (index 0 unused)
    std::vector<char> converted;  // [n]: the converted frame exists
    qint64 convertedCount = 0;
    // Frames with neither file: they can't be converted until extracted again.
    qint64 lostCount = 0;
};

class ProjectFiles {
public:
    ProjectFiles(QString folder, qint64 totalFrames, bool ultra);

    // Digits of a non-negative count: 1 for 0 to 9, 2 for 10 to 99, ...
    static int decimalDigitCount(qint64 n);
    // "png" for ultra quality, else "jpg".
    static QString frameExtension(bool ultra);
    // 0042.jpg -> 0042_.jpg: every "." of the name becomes "_.".
    static QString convertedName(const QString& sourceName);
    // The output's base name: the source's file name without its last extension,
    // percent-decoded; empty when the name could leave the project folder.
    static QString outputBaseName(const QString& videoUrl);
    // The local path of a project's `video_url` (a file URL or a plain path).
    static QString localPath(const QString& videoUrl);
    // "%" doubled, so that a folder name can't change an ffmpeg image pattern.
    static QString escapePattern(const QString& text);

    const QString& folder() const { return folder_; }
    const QString& extension() const { return ext_; }
    int digits() const { return digits_; }

    QString frameName(qint64 n) const;
    QString framePath(qint64 n) const;
    QString convertedPath(qint64 n) const;
    QString audioPath() const;
    // When each extracted frame is shown (a timecode list written by the extraction).
    QString timesPath() const;
    // The combination's list of converted frames with their durations.
    QString frameListPath() const;
    // What the extraction made of the source's pictures (SourcePicture).
    QString picturePath() const;
    // ffmpeg patterns of the source and converted frames ("%" of the folder escaped).
    QString framePattern() const;
    QString convertedPattern() const;
    // True for a source frame's name ("0042.jpg"), false for converted or other files.
    bool isSourceFrameName(const QString& name) const;
    // Source frames in the folder.
    qint64 countSourceFrames() const;
    FrameInventory inventory(qint64 frames) const;
    // True when source frame n (n > 1) holds exactly the bytes of frame n - 1:
    // the same decoded picture, whose conversion is the same file. Frames of
    // different sizes are told apart without reading them.
    bool repeatsPrevious(qint64 n) const;
    // Makes converted frame `to` the very file of converted frame `from` (a hard
    // link, else a copy), replacing it at once; false when neither works.
    [[nodiscard]] bool shareConverted(qint64 from, qint64 to) const;
    // Removes the source and converted frames (and files left by an interrupted
    // write) and the audio; keeps everything else, the output among them.
    void removeFrameFiles() const;

private:
    QString folder_;
    QString ext_;
    int digits_;
};

}  // namespace corvane
