#pragma once
// The record of one project: its source video, the probed media facts, the
// user's options and the progress of its run. A VProject is a plain value: one
// read from the database is a frozen snapshot that any thread may read; to
// change the stored project, thaw it on the main thread (Database::thaw) and
// write it back inside a WriteTransaction.

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <optional>

#include "store/RModel.h"
#include "store/StoredEnums.h"

namespace corvane {

struct VProject {
    // The database's object key (the views' identity): never reused, 0 while the
    // project is not stored.
    qint64 key = 0;

    // Persisted fields, in schema order.
    QString pid;        // primary key: "yyyyMMdd-" and ten of [a-z0-9]
    QString video_url;  // the source as an absolute file URL text
    qint64 video_size = 0;
    QDateTime create_time = QDateTime::currentDateTimeUtc();
    std::optional<QDateTime> finish_time;
    std::optional<QDateTime> start_time;
    std::optional<QString> cover;  // file path of the cover image
    qint64 width = 0;
    qint64 height = 0;
    QString rate;                             // "num/den" as the probe writes it
    QString quality = QStringLiteral("0.9");  // "0.8", "0.9" or "1.0"
    OrderGroup order_group = OrderGroup::runnable;
    qint64 order_num = 0;
    ProjectState state = ProjectState::created;
    double duration = 0;
    qint64 audio = 0;
    double avg_conv_time = 0;
    double used_time = 0;
    QString estimate_time;
    qint64 finish_frames = 0;
    qint64 real_frames = 0;
    qint64 total_frames = 0;
    qint64 extract_frames = 0;
    qint64 combine_frames = 0;
    qint64 cache_size = 0;
    QString codec_name;
    QString codec_tag;
    QString audio_codec_name;
    QString audio_fmt;
    QString audio_rate;
    QString video_aspect_ratio;
    QString pix_fmt;
    QString out_file;                   // output video path once combined
    std::optional<QString> bg_replace;  // replacement background (URL text or path)
    float bg_blur_radius = 0;
    SketchThicknessMode ui_sketch = SketchThicknessMode::auto_;
    AnimeStyleModel ui_cartoonStyle = AnimeStyleModel::a;
    AnimeStyleSize ui_cartoonSize = AnimeStyleSize::normal;
    qint64 ui_scale = 1;
    qint64 ui_noise = 0;
    ImageQuality ui_quality = ImageQuality::normal;
    // The linked model as it stood when this value was read; stored as its key.
    std::optional<RModel> aiModel;
    bool demo = false;
    OutputFileType output_filetype = OutputFileType::mp4;

    // Not persisted.
    std::optional<qint64> extModel;

    qint64 id() const { return key; }
    // A row of the list for a file whose probe runs: not stored, a negative key.
    bool isProbing() const { return key < 0; }

    bool isClassicCartoonStyle() const;
    // The source file's name, percent-decoded; empty when `video_url` is no URL.
    QString displayName() const;
    // finish_frames / real_frames as a percentage ("25%"), at most one fraction digit.
    QString progressText(int minFractionDigits) const;
    // <cache_folder>/<pid>; absent without a cache folder.
    std::optional<QUrl> cacheFolderURL() const;
    // The output video as a file URL; absent while `out_file` is empty.
    std::optional<QUrl> outFileURL() const;
    QString avgConvTimeText() const;  // "1.25/f", in the locale's digits ("1,25/f")
    bool canEditSettings() const;
    double fps() const;
    // The frame number zero-padded to the digit count of `total_frames`.
    QString paddedFrameName(qint64 frame) const;
    // The extracted frame matching the conversion progress, when it exists.
    std::optional<QUrl> lastFrameURL() const;
    QString scaleSuffix() const;  // "@2X" for Resr and ResrAni, else empty
    QString combineProgressText() const;
    QString extractProgressText() const;

    // Equality of the persisted fields (the linked model by key).
    bool samePersistedFields(const VProject& other) const;
};

// True when `pid` has the form createProject gives it: "yyyyMMdd-" and ten of
// [a-z0-9]. Folders and files named after any other text are never deleted.
bool isProjectKey(const QString& pid);

// Percent style, en_US, "" when the value is no number.
QString percentString(double ratio, int minFractionDigits, int maxFractionDigits);

}  // namespace corvane
