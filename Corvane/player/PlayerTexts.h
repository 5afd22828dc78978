#pragma once
// The player's own alert texts, keyed "alert.<key>". They move to the kit's text
// catalogue once it carries them; placeholders are QString::arg markers (%1, %2...).

#include <QCoreApplication>
#include <QString>

namespace corvane::PlayerTexts {

inline QString alertText(const QString& key) {
    if (key == QLatin1String("mpv_error"))
        return QCoreApplication::translate("Player", "The player could not apply the setting \"%3\": %1 (code %2).");
    if (key == QLatin1String("error_open"))
        return QCoreApplication::translate("Player", "The file could not be opened: it is not a media file the player can read.");
    if (key == QLatin1String("sleep"))
        return QCoreApplication::translate("Player", "The display cannot be kept awake during playback (error %1).");
    return {};
}

inline QString suppressionCheckText() { return QCoreApplication::translate("Player", "Do not show this message again"); }

}  // namespace corvane::PlayerTexts
