#pragma once
// The player's 27 settings, their registered defaults and typed reads.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace corvane {

struct MPreference {
    MPreference() = delete;

    struct Key {
        QString rawValue;
        bool operator==(const Key& o) const { return rawValue == o.rawValue; }
    };

    // Keys in the order of the defaults table.
    static inline const Key softVolume{QStringLiteral("softVolume")};
    static inline const Key pauseWhenOpen{QStringLiteral("pauseWhenOpen")};
    static inline const Key pauseWhenGoesToSleep{QStringLiteral("pauseWhenGoesToSleep")};
    static inline const Key playlistAutoAdd{QStringLiteral("playlistAutoAdd")};
    static inline const Key playlistAutoPlayNext{QStringLiteral("playlistAutoPlayNext")};
    static inline const Key usePhysicalResolution{QStringLiteral("usePhysicalResolution")};
    static inline const Key timeDisplayPrecision{QStringLiteral("timeDisplayPrecision")};
    static inline const Key videoThreads{QStringLiteral("videoThreads")};
    static inline const Key hardwareDecoder{QStringLiteral("hardwareDecoder")};
    static inline const Key forceDedicatedGPU{QStringLiteral("forceDedicatedGPU")};
    static inline const Key loadIccProfile{QStringLiteral("loadIccProfile")};
    static inline const Key enableHdrSupport{QStringLiteral("enableHdrSupport")};
    static inline const Key toneMappingTargetPeak{QStringLiteral("toneMappingTargetPeak")};
    static inline const Key toneMappingAlgorithm{QStringLiteral("toneMappingAlgorithm")};
    static inline const Key audioThreads{QStringLiteral("audioThreads")};
    static inline const Key audioLanguage{QStringLiteral("audioLanguage")};
    static inline const Key maxVolume{QStringLiteral("maxVolume")};
    static inline const Key spdifAC3{QStringLiteral("spdifAC3")};
    static inline const Key spdifDTS{QStringLiteral("spdifDTS")};
    static inline const Key spdifDTSHD{QStringLiteral("spdifDTSHD")};
    static inline const Key audioDevice{QStringLiteral("audioDevice")};
    static inline const Key audioDeviceDesc{QStringLiteral("audioDeviceDesc")};
    static inline const Key defaultEncoding{QStringLiteral("defaultEncoding")};
    static inline const Key useMpvOsd{QStringLiteral("useMpvOsd")};
    static inline const Key keepOpenOnFileEnd{QStringLiteral("keepOpenOnFileEnd")};
    static inline const Key watchProperties{QStringLiteral("watchProperties")};
    static inline const Key suppressCannotPreventDisplaySleep{QStringLiteral("suppressCannotPreventDisplaySleep")};
    // Read by the core but not registered: false unless written.
    static inline const Key useExactSeek{QStringLiteral("useExactSeek")};

    // The defaults table, in order; built once.
    static const QList<QPair<Key, QVariant>>& defaultPreference();
    // Registers every default with the settings store in one pass, then logs
    // "MPV inited" at trace. Called once at launch, before any player core exists.
    static void registerDefaults();

    static bool boolValue(const Key& key);
    static qint64 intValue(const Key& key);
    static std::optional<QString> stringValue(const Key& key);  // absent when no text is stored
};

}  // namespace corvane
