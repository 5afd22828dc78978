/*
 * Derives display texts, file locations and edit rules from a project's stored fields, without
 * changing the project. The percentage texts share percentString, which gives an empty text for
 * NaN and infinity. lastFrameURL combines cacheFolderURL with paddedFrameName, and
 * extractProgressText estimates its total through fps. Results are worked out anew on each call,
 * and the folder-based ones also depend on the current settings and, for the last frame, on the
 * disk.
 */
#include "store/VProject.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

#include "store/AppSettings.h"

namespace corvane {

namespace {
int decimalDigitCount(qint64 n) {
    int digits = 1;
    // The sign is not counted and 0 has one digit: 999 gives 3, 1000 gives 4.
    for (n = n < 0 ? -n : n; n >= 10; n /= 10)
        ++digits;
    return digits;
}
}  // namespace

QString percentString(double ratio, int minFractionDigits, int maxFractionDigits) {
    if (std::isnan(ratio) || std::isinf(ratio))
        return {};
    // The fixed US locale guarantees the "." that the trimming below searches for, whatever the
    // interface language.
    QString text = QLocale(QLocale::English, QLocale::UnitedStates).toString(ratio * 100, 'f', maxFractionDigits);
    if (maxFractionDigits > minFractionDigits && text.contains(QLatin1Char('.'))) {
        int keep = text.size();
        const int point = text.indexOf(QLatin1Char('.'));
        // Drops trailing zeros down to the minimum. For a ratio of 0.25 with digits 0 to 1, "25.0"
        // becomes "25." here and "25" below; with a minimum of 1 it stays "25.0".
        while (keep - point - 1 > minFractionDigits && text.at(keep - 1) == QLatin1Char('0'))
            --keep;
        if (keep - point - 1 == 0)
            --keep;  // no digits left after the point
        text.truncate(keep);
    }
    // A small negative ratio can round to "-0.0" and be trimmed to "-0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text + QLatin1Char('%');
}

bool isProjectKey(const QString& pid) {
    static const QRegularExpression form(QStringLiteral("^[0-9]{8}-[a-z0-9]{10}$"));
    return form.match(pid).hasMatch();
}

bool VProject::isClassicCartoonStyle() const {
    return ui_cartoonStyle == AnimeStyleModel::a || ui_cartoonStyle == AnimeStyleModel::b ||
           ui_cartoonStyle == AnimeStyleModel::c;
}

QString VProject::displayName() const {
    // StrictMode leaves malformed text invalid, where the default mode would try to repair it.
    const QUrl url(video_url, QUrl::StrictMode);
    if (video_url.isEmpty() || !url.isValid())
        return {};
    return url.fileName(QUrl::FullyDecoded);
}

QString VProject::progressText(int minFractionDigits) const {
    double ratio = static_cast<double>(finish_frames) / static_cast<double>(real_frames);
    // Floating-point 0 / 0 is NaN, so a project without frame counts yields an empty text.
    if (std::isnan(ratio))
        return {};
    if (ratio > 1)
        ratio = state == ProjectState::finish ? 1.0 : 0.9999;
    return percentString(ratio, minFractionDigits, 1);
}

std::optional<QUrl> VProject::cacheFolderURL() const {
    const QString folder = AppSettings::cacheFolderPath();
    if (folder.isEmpty())
        return std::nullopt;
    // The trailing slash marks the URL as a folder, so relative names resolve inside it rather
    // than beside it.
    return QUrl::fromLocalFile(QDir(folder).filePath(pid) + QLatin1Char('/'));
}

std::optional<QUrl> VProject::outFileURL() const {
    if (out_file.isEmpty())
        return std::nullopt;
    // From the path itself, so that "?" or "#" in a file name stays part of the path.
    const QUrl url = QUrl::fromLocalFile(out_file);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// With the interface language's decimal sign ("0,85/f" in German).
QString VProject::avgConvTimeText() const { return QLocale().toString(avg_conv_time, 'f', 2) + QStringLiteral("/f"); }

bool VProject::canEditSettings() const {
    // One finished frame locks the settings even when the project is paused or stopped; the state
    // counts only while no frame is done.
    if (finish_frames > 0)
        return false;
    return state == ProjectState::created || state == ProjectState::pause || state == ProjectState::stop;
}

double VProject::fps() const {
    // "30000/1001" gives about 29.97. A rate without exactly two non-empty parts, such as "25",
    // gives 0.
    const QStringList parts = rate.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return 0;
    auto number = [](const QString& s) {
        bool ok = false;
        const qlonglong n = s.toLongLong(&ok);
        // A part that is no integer counts as 1, so "25/x" gives 25. A literal "0/0" still divides
        // to NaN, which callers must expect.
        return ok ? static_cast<double>(n) : 1.0;
    };
    return number(parts[0]) / number(parts[1]);
}

QString VProject::paddedFrameName(qint64 frame) const {
    const QString text = QString::number(frame);
    const int width = decimalDigitCount(total_frames);
    // With 1200 total frames, frame 7 becomes "0007", so names sort in frame order. A number
    // already longer than the width is kept whole.
    return text.size() < width ? QString(width - text.size(), QLatin1Char('0')) + text : text;
}

std::optional<QUrl> VProject::lastFrameURL() const {
    const auto folder = cacheFolderURL();
    if (!folder)
        return std::nullopt;
    // The extension and the padding must both match the files on disk, otherwise the lookup below
    // finds nothing.
    const QString ext = ui_quality == ImageQuality::ultra ? QStringLiteral("png") : QStringLiteral("jpg");
    const QString path = QDir(folder->toLocalFile()).filePath(paddedFrameName(finish_frames) + QLatin1Char('.') + ext);
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

QString VProject::scaleSuffix() const {
    if (!aiModel || !namesScaleInOutput(aiModel->modelKey))
        return {};
    return QStringLiteral("@%1X").arg(ui_scale);
}

QString VProject::combineProgressText() const {
    // Guards the division: without real frames there is no percentage to show.
    if (real_frames < 1)
        return {};
    return percentString(static_cast<double>(combine_frames) / static_cast<double>(real_frames), 0, 1);
}

QString VProject::extractProgressText() const {
    // The total is estimated from rate and duration: "25/1" over 10 seconds expects 250 frames, so
    // 50 extracted ones show "20%". An unusable rate makes the estimate 0 or NaN, and both give an
    // empty text.
    const double expected = fps() * duration;
    if (std::isnan(expected) || !(expected > 0))
        return {};
    return percentString(static_cast<double>(extract_frames) / expected, 0, 1);
}

bool VProject::samePersistedFields(const VProject& o) const {
    // No linked model compares as key 0. Only the link counts, so a change inside the model's own
    // row does not make two projects differ.
    const qint64 model = aiModel ? aiModel->key : 0;
    const qint64 otherModel = o.aiModel ? o.aiModel->key : 0;
    // The object key and extModel are left out, as they are not persisted fields. A newly
    // persisted field must be added to this chain, or changes to it go unnoticed by callers.
    return pid == o.pid && video_url == o.video_url && video_size == o.video_size && create_time == o.create_time &&
           finish_time == o.finish_time && start_time == o.start_time && cover == o.cover && width == o.width &&
           height == o.height && rate == o.rate && quality == o.quality && order_group == o.order_group &&
           order_num == o.order_num && state == o.state && duration == o.duration && audio == o.audio &&
           avg_conv_time == o.avg_conv_time && used_time == o.used_time && estimate_time == o.estimate_time &&
           finish_frames == o.finish_frames && real_frames == o.real_frames && total_frames == o.total_frames &&
           extract_frames == o.extract_frames && combine_frames == o.combine_frames && cache_size == o.cache_size &&
           codec_name == o.codec_name && codec_tag == o.codec_tag && audio_codec_name == o.audio_codec_name &&
           audio_fmt == o.audio_fmt && audio_rate == o.audio_rate && video_aspect_ratio == o.video_aspect_ratio &&
           pix_fmt == o.pix_fmt && out_file == o.out_file && bg_replace == o.bg_replace &&
           bg_blur_radius == o.bg_blur_radius && ui_sketch == o.ui_sketch && ui_cartoonStyle == o.ui_cartoonStyle &&
           ui_cartoonSize == o.ui_cartoonSize && ui_scale == o.ui_scale && ui_noise == o.ui_noise &&
           ui_quality == o.ui_quality && model == otherModel && demo == o.demo && output_filetype == o.output_filetype;
}

}  // namespace corvane
