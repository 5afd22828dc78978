#pragma once
// The application's settings keys (the kit's and the player's keys live with
// them). Each key is made on first use and kept; making it registers its default.
//   AppSettings::runnerThreads().get(), AppSettings::cacheFolder().set(url),
//   AppSettings::newprojModelKey().observe(this, [](QString key) { ... })

#include <QString>
#include <QUrl>

#include "TesselKit/services/Defaults.h"
#include "store/StoredEnums.h"

namespace corvane {

class AppSettings {
public:
    AppSettings() = delete;

    static const tessel::OptionalDefaultsKey<QUrl>& cacheFolder();  // "cache_folder"
    static const tessel::DefaultsKey<bool>& appFloating();          // "appFloating", false
    static const tessel::DefaultsKey<qint64>& runnerThreads();      // "runner_threads", 2
    // Memory a conversion pass may use, in MB; 0: half of what is available at its start.
    static const tessel::DefaultsKey<qint64>& runnerMemoryMB();        // "runner_memory_mb", 0
    static const tessel::DefaultsKey<ImageQuality>& newprojQuality();  // "newproj_quality_new", normal
    static const tessel::DefaultsKey<qint64>& newprojNoise();          // "newproj_noise", 0
    static const tessel::DefaultsKey<qint64>& newprojScale();          // "newproj_scale", 1
    static const tessel::DefaultsKey<QString>& newprojModelKey();      // "newproj_model_key", "Resr"
    static const tessel::DefaultsKey<bool>& firstTimeStart();          // "firstTimeStart", true
    // The interface language's raw text; "system" by default.
    static const tessel::DefaultsKey<QString>& appCustomLanguage();      // "app_custom_language"
    static const tessel::DefaultsKey<bool>& showStatusbarIcon();         // "show_statusbar_icon", true
    static const tessel::OptionalDefaultsKey<QString>& deviceUuidKey();  // "deviceUuid", no default
    static const tessel::DefaultsKey<bool>& quickcutWelcomePage();       // "quickcut_welcome_page", true
    static const tessel::DefaultsKey<bool>& quickcutWaveStripedStyle();  // "quickcut_wave_striped_style", false
    static const tessel::DefaultsKey<bool>& firstGuide();                // "first_guide", true
    static const tessel::DefaultsKey<bool>& tipsContextMenu();           // "tips_context_menu", true
    static const tessel::DefaultsKey<bool>& tipsCommandA();              // "tips_command_a", true

    // "runner_threads" as the runner uses it: a stored value outside 1 to 5 (the
    // settings file is user-editable) is clamped into that range.
    static qint64 runnerThreadCount();
    // "cache_folder" as a local path; empty when unset.
    static QString cacheFolderPath();
    // "deviceUuid": the stored text, else the machine identifier computed at each
    // read (nothing is stored).
    static QString deviceUuid();
};

}  // namespace corvane
