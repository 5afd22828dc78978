#pragma once
// The kit's own settings keys, and the outside addresses the kit uses (settings,
// empty by default: nothing is contacted until an address is configured).

#include <QDateTime>
#include <QStringList>
#include <QUrl>

#include "TesselKit/services/Defaults.h"

namespace tessel {

class KitKeys {
public:
    KitKeys() = delete;

    static const DefaultsKey<qint64>& tesselStartup();  // "tessel_startup", launch counter
    static const DefaultsKey<bool>& tesselRated();      // "tessel_rated"
    static const OptionalDefaultsKey<QDateTime>& tesselRatedRequestDate();
    static const DefaultsKey<bool>& colorSchemeLight();      // "color_scheme_light": true = light
    static const OptionalDefaultsKey<QUrl>& debugTestDir();  // "debug_test_dir"
    static const DefaultsKey<bool>& sysDevTester();          // "sys_dev_tester": developer mode
    static const DefaultsKey<qint64>& sysEasyReuseCount();
    static const DefaultsKey<bool>& sysDevKitActive();

    // Machine identifiers (TesselApp::hardwareUUID() form) of the maker's own machines.
    static const DefaultsKey<QStringList>& developerMachines();  // "tessel_developer_machines"

    // Addresses.
    static const DefaultsKey<QString>& storeLookupURL();          // lookup service; "/lookup?bundleId=" is appended
    static const DefaultsKey<QString>& storeProductPagePrefix();  // ends with "/app/id"
    static const DefaultsKey<QString>& issueTrackerURL();         // this application's issue tracker
    static const DefaultsKey<QString>& searchEngineURL();         // opened for an unset application
    static const DefaultsKey<QString>& developerPageURL();
    static const DefaultsKey<QString>& contactMail();  // a plain address, without "mailto:"
};

}  // namespace tessel
