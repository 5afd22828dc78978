/*
 * Keeps each settings key in a function-local static, built on the first call of its accessor and
 * handed out by reference from then on. Plain keys carry a default, while optional ones have none,
 * so their readers must handle an absent value. The functions at the end turn raw stored values
 * into the form the program uses.
 */
#include "store/AppSettings.h"

#include <algorithm>

#include "TesselKit/services/TesselApp.h"

namespace corvane {

using tessel::DefaultsKey;
using tessel::OptionalDefaultsKey;

// C++ initialises the static once even if several threads call first. The text is the name the
// value is stored under, so changing it loses sight of what users have saved; this holds for every
// key below.
const OptionalDefaultsKey<QUrl>& AppSettings::cacheFolder() {
    static const OptionalDefaultsKey<QUrl> key(QStringLiteral("cache_folder"));
    return key;
}
const DefaultsKey<bool>& AppSettings::appFloating() {
    static const DefaultsKey<bool> key(QStringLiteral("appFloating"), false);
    return key;
}
const DefaultsKey<qint64>& AppSettings::runnerThreads() {
    static const DefaultsKey<qint64> key(QStringLiteral("runner_threads"), 2);
    return key;
}
const DefaultsKey<qint64>& AppSettings::runnerMemoryMB() {
    static const DefaultsKey<qint64> key(QStringLiteral("runner_memory_mb"), 0);
    return key;
}
const DefaultsKey<ImageQuality>& AppSettings::newprojQuality() {
    static const DefaultsKey<ImageQuality> key(QStringLiteral("newproj_quality_new"), ImageQuality::normal);
    return key;
}
const DefaultsKey<qint64>& AppSettings::newprojNoise() {
    static const DefaultsKey<qint64> key(QStringLiteral("newproj_noise"), 0);
    return key;
}
const DefaultsKey<qint64>& AppSettings::newprojScale() {
    static const DefaultsKey<qint64> key(QStringLiteral("newproj_scale"), 1);
    return key;
}
const DefaultsKey<QString>& AppSettings::newprojModelKey() {
    static const DefaultsKey<QString> key(QStringLiteral("newproj_model_key"), QStringLiteral("Resr"));
    return key;
}
const DefaultsKey<bool>& AppSettings::firstTimeStart() {
    static const DefaultsKey<bool> key(QStringLiteral("firstTimeStart"), true);
    return key;
}
const DefaultsKey<QString>& AppSettings::appCustomLanguage() {
    static const DefaultsKey<QString> key(QStringLiteral("app_custom_language"), QStringLiteral("system"));
    return key;
}
const DefaultsKey<bool>& AppSettings::showStatusbarIcon() {
    static const DefaultsKey<bool> key(QStringLiteral("show_statusbar_icon"), true);
    return key;
}
const OptionalDefaultsKey<QString>& AppSettings::deviceUuidKey() {
    static const OptionalDefaultsKey<QString> key(QStringLiteral("deviceUuid"));
    return key;
}
const DefaultsKey<bool>& AppSettings::quickcutWelcomePage() {
    static const DefaultsKey<bool> key(QStringLiteral("quickcut_welcome_page"), true);
    return key;
}
const DefaultsKey<bool>& AppSettings::quickcutWaveStripedStyle() {
    static const DefaultsKey<bool> key(QStringLiteral("quickcut_wave_striped_style"), false);
    return key;
}
const DefaultsKey<bool>& AppSettings::firstGuide() {
    static const DefaultsKey<bool> key(QStringLiteral("first_guide"), true);
    return key;
}
const DefaultsKey<bool>& AppSettings::tipsContextMenu() {
    static const DefaultsKey<bool> key(QStringLiteral("tips_context_menu"), true);
    return key;
}
const DefaultsKey<bool>& AppSettings::tipsCommandA() {
    static const DefaultsKey<bool> key(QStringLiteral("tips_command_a"), true);
    return key;
}

// A stored 0 gives 1 and 9 gives 5. The explicit qint64 is needed because the bounds are int
// literals and the template takes one type.
qint64 AppSettings::runnerThreadCount() { return std::clamp<qint64>(runnerThreads().get(), 1, 5); }

QString AppSettings::cacheFolderPath() {
    const auto url = cacheFolder().get();
    // An absent value and an empty URL both count as unset.
    if (!url || url->isEmpty())
        return {};
    return url->isLocalFile() ? url->toLocalFile() : url->toString(QUrl::PreferLocalFile);
}

QString AppSettings::deviceUuid() {
    // Tests only whether a value is present, not what it holds.
    if (const auto stored = deviceUuidKey().get())
        return *stored;
    return tessel::TesselApp::hardwareUUID();
}

}  // namespace corvane
