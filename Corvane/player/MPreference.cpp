/*
 * Holds the default settings and reads single settings back with a fixed type. registerDefaults()
 * copies the table into the shared settings store, and the typed reads ask that store, not the
 * table. A key that is neither registered nor written therefore reads as false, 0 or absent.
 */
#include "player/MPreference.h"

#include "TesselKit/services/Defaults.h"
#include "store/LogMan.h"

namespace corvane {

const QList<QPair<MPreference::Key, QVariant>>& MPreference::defaultPreference() {
    // A local static is built at the first call, not during static initialisation, when the Key
    // objects it copies might not exist yet.
    static const QList<QPair<Key, QVariant>> table{
        {softVolume, 100},
        {pauseWhenOpen, true},
        {pauseWhenGoesToSleep, true},
        {playlistAutoAdd, false},
        {playlistAutoPlayNext, false},
        {usePhysicalResolution, true},
        {timeDisplayPrecision, 0},
        {videoThreads, 0},
        {hardwareDecoder, 1},
        {forceDedicatedGPU, false},
        {loadIccProfile, true},
        {enableHdrSupport, true},
        {toneMappingTargetPeak, 0},
        {toneMappingAlgorithm, QStringLiteral("auto")},
        {audioThreads, 0},
        {audioLanguage, QStringLiteral("")},
        {maxVolume, 100},
        {spdifAC3, false},
        {spdifDTS, false},
        {spdifDTSHD, false},
        {audioDevice, QStringLiteral("auto")},
        {audioDeviceDesc, QStringLiteral("Autoselect device")},
        {defaultEncoding, QStringLiteral("auto")},
        {useMpvOsd, false},
        {keepOpenOnFileEnd, true},
        {watchProperties, QStringList()},
        {suppressCannotPreventDisplaySleep, false},
    };
    return table;
}

void MPreference::registerDefaults() {
    auto& defaults = tessel::Defaults::shared();
    // The raw text of the key is the name in the store, so changing it cuts off values already
    // saved.
    for (const auto& [key, value] : defaultPreference())
        defaults.registerDefault(key.rawValue, value);
    LogMan::shared().trace(QStringLiteral("MPV inited"));
}

bool MPreference::boolValue(const Key& key) {
    return tessel::detail::fromVariant<bool>(tessel::Defaults::shared().value(key.rawValue), false);
}

qint64 MPreference::intValue(const Key& key) {
    return tessel::detail::fromVariant<qint64>(tessel::Defaults::shared().value(key.rawValue), 0);
}

std::optional<QString> MPreference::stringValue(const Key& key) {
    const QVariant v = tessel::Defaults::shared().value(key.rawValue);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    // Other types are converted: a stored number 100 comes back as "100".
    return v.toString();
}

}  // namespace corvane
