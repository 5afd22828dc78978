// The media information rows and the probe record "README.md".
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <cstdlib>
#include <utility>

#include "TesselKit/foundation/NumberTexts.h"
#include "TesselKit/services/MacOSKit.h"
#include "projects/DetailInfoBox.h"
#include "quickcut/MediaKit.h"
#include "quickcut/QuickCutViewModel.h"
#include "store/LogMan.h"
#include "store/MSandbox.h"
#include "texts/AppText.h"
#include "time/TimeHelper.h"

namespace corvane {

namespace {

// ffprobe writes some numbers as text.
double number(const QJsonValue& v) {
    if (v.isDouble())
        return v.toDouble();
    // A missing value or text that is no number gives 0, so "12.5" becomes 12.5 and "N/A" becomes
    // 0.
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok ? d : 0;
}

QString text(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    // 17 significant digits keep a double exact, while whole values stay plain: 48000 gives
    // "48000".
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    return {};
}

// Leaves out untouched when the text is no number.
bool isNumber(const QString& t, double& out) {
    const auto v = TimeHelper::parseDouble(t);
    if (v)
        out = *v;
    return v.has_value();
}

}  // namespace

void QuickCutViewModel::probeMediaInfo() {
    if (!mediaURL_ || !MSandbox::shared().startAccessing(*mediaURL_))
        return;
    // Only captured, not raised: prepareWaveformAudio() has already set the number for this
    // opening. An answer that arrives after another opening began is ignored.
    const quint64 generation = openingGeneration_;
    MediaKit::probeMedia(openingJobs_, mediaURL_->toLocalFile(), [this, generation](std::optional<QJsonObject> probe) {
        if (generation == openingGeneration_)
            showMediaProbe(probe);
    });
}

// Announces a change of the playable media, including its removal. An equal URL does nothing, so
// the same file isn't opened twice in a row.
void QuickCutViewModel::setPlayableURL(const std::optional<QUrl>& url) {
    if (playableURL_ == url)
        return;
    playableURL_ = url;
    emit playableURLChanged();
    if (!url)
        return;
    // The first URL is only announced by the signal; later ones are also opened in the player
    // here. The exchange stands first so that the flag is set even while no player is attached.
    if (std::exchange(playerHadMedia_, true) && player_)
        player_->openFile(*url);
}

// Takes the probe's answer and decides whether the media may be played. A missing probe and one
// without streams both end in an alert, and the playable URL stays empty as openMedia() left it.
void QuickCutViewModel::showMediaProbe(const std::optional<QJsonObject>& probe) {
    const QJsonArray streams = probe ? probe->value(QLatin1String("streams")).toArray() : QJsonArray();
    if (streams.isEmpty()) {
        // Not played either: what the guarded probe refuses, the player never opens.
        LogMan::shared().error(
            (probe ? QStringLiteral("media streams count is zero ") : QStringLiteral("can't get media base info ")) +
            mediaURL_->toString());
        tessel::MacOSKit::showAlert(QString(), AppText::textNotAMediaFile().arg(mediaURL_->toLocalFile()));
        return;
    }
    setPlayableURL(mediaURL_);
    const QJsonObject format = probe->value(QLatin1String("format")).toObject();
    mediaProbeInfos_.clear();
    mediaProbeInfos_.append(
        {AppText::textDuration(), tessel::abbreviatedDurationText(number(format.value("duration")))});
    mediaProbeInfos_.append(
        {AppText::textSize(), tessel::fileByteCountText(static_cast<std::int64_t>(number(format.value("size"))))});
    mediaProbeInfos_.append({AppText::textTracks(), QString::number(streams.size())});
    // Shared by the calls below so that only the first audio stream gets rows. One video and two
    // audio streams count as 3 tracks but show one audio codec.
    bool audioDone = false;
    for (const QJsonValue& s : streams)
        appendStreamInfos(s.toObject(), audioDone);
    // Sent once all rows are in place, since the inspector rebuilds its whole content on it.
    emit mediaProbeInfosChanged();

    const auto folder = workFolder(*mediaURL_);
    // The rows are already shown; without a work folder only the record is left out.
    if (!folder)
        return;
    QString content = QUrl::fromPercentEncoding(mediaURL_->toEncoded());
    const QByteArray json = QJsonDocument(*probe).toJson(QJsonDocument::Indented);
    // Indented JSON ends with a line break, which is cut off here.
    if (!json.isEmpty())
        content += QStringLiteral("\n\n") + QString::fromUtf8(json).chopped(json.endsWith('\n') ? 1 : 0);
    const QString path = QDir(*folder).filePath(QStringLiteral("README.md"));
    LogMan::shared().info(QStringLiteral("README.md write to ") + path);
    // QSaveFile replaces the old record only on commit, so a failed write leaves the earlier one
    // whole.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(content.toUtf8());
        file.commit();
    }
}

// Adds the rows of one stream; types other than video and audio add none. A video stream also sets
// the frame length used by the editor.
void QuickCutViewModel::appendStreamInfos(const QJsonObject& stream, bool& audioDone) {
    const QString type = text(stream.value("codec_type"));
    if (type == QLatin1String("video")) {
        mediaProbeInfos_.append({AppText::textVideoCodec(), text(stream.value("codec_name"))});
        const qint64 w = qint64(number(stream.value("width")));
        const qint64 h = qint64(number(stream.value("height")));
        mediaProbeInfos_.append({AppText::textResolution(), QStringLiteral("%1 * %2").arg(w).arg(h)});
        // By its common name, as the detail panel shows it (ffprobe reduces 1280x720 with a
        // sample aspect a hair off 1:1 to "12803:7200").
        mediaProbeInfos_.append(
            {AppText::textRatio(), DetailInfoBox::aspectRatioName(text(stream.value("display_aspect_ratio")))});
        const QStringList rate = text(stream.value("r_frame_rate")).split(QLatin1Char('/'));
        double num = 0, den = 0;
        // The rate is a fraction: "30000/1001" is about 29.97 frames per second and gives
        // frameSeconds_ of about 0.0334. "0/0" fails the test, which avoids a division by zero,
        // adds no row and keeps the earlier frame length.
        if (rate.size() == 2 && isNumber(rate[0], num) && isNumber(rate[1], den) && num > 0 && den > 0) {
            mediaProbeInfos_.append({AppText::textFrameRate(), tessel::fixed0Text(num / den)});
            frameSeconds_ = den / num;
        }
    } else if (type == QLatin1String("audio") && !audioDone) {
        mediaProbeInfos_.append({AppText::textAudioCodec(), text(stream.value("codec_name"))});
        mediaProbeInfos_.append({AppText::textSampleRate(), text(stream.value("sample_rate"))});
        const QString layout = text(stream.value("channel_layout"));
        const qint64 channels = qint64(number(stream.value("channels")));
        // The stereo text is given the channel count, so a stream with a layout and 6 channels
        // passes 6.
        mediaProbeInfos_.append({AppText::textAudioChannel(), layout.isEmpty() || channels < 2
                                                                  ? AppText::textAudioMono()
                                                                  : AppText::textAudioStereo().arg(channels)});
        audioDone = true;
    }
}

}  // namespace corvane
