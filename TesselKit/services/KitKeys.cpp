/*
 * Defines the accessors of the kit's settings keys through two macros, one for keys with a default
 * and one for keys without. Each accessor owns one static key and returns a reference to it, so
 * callers share the same object for the life of the process.
 */
#include "TesselKit/services/KitKeys.h"

namespace tessel {

// The key is built at the first call, so code running during static initialization can use it too.
// `name` must be a string literal, as QStringLiteral requires.
#define TESSEL_KEY(type, fn, name, def)                                \
    const DefaultsKey<type>& KitKeys::fn() {                           \
        static const DefaultsKey<type> key(QStringLiteral(name), def); \
        return key;                                                    \
    }
// Takes no default.
#define TESSEL_OPTIONAL_KEY(type, fn, name)                               \
    const OptionalDefaultsKey<type>& KitKeys::fn() {                      \
        static const OptionalDefaultsKey<type> key(QStringLiteral(name)); \
        return key;                                                       \
    }

// This line defines KitKeys::tesselStartup(), with the key "tessel_startup" and default 0. Type
// and function must match the declaration in KitKeys.h, or it won't compile.
TESSEL_KEY(qint64, tesselStartup, "tessel_startup", 0)
TESSEL_KEY(bool, tesselRated, "tessel_rated", false)
TESSEL_OPTIONAL_KEY(QDateTime, tesselRatedRequestDate, "tessel_rated_request_date")
TESSEL_KEY(bool, colorSchemeLight, "color_scheme_light", false)
TESSEL_OPTIONAL_KEY(QUrl, debugTestDir, "debug_test_dir")
TESSEL_KEY(bool, sysDevTester, "sys_dev_tester", false)
TESSEL_KEY(qint64, sysEasyReuseCount, "sys_easy_reuse_count", 0)
TESSEL_KEY(bool, sysDevKitActive, "sys_dev_kit_active", false)
TESSEL_KEY(QStringList, developerMachines, "tessel_developer_machines", QStringList())
TESSEL_KEY(QString, storeLookupURL, "tessel_store_lookup_url", QString())
TESSEL_KEY(QString, storeProductPagePrefix, "tessel_store_product_page_prefix", QString())
TESSEL_KEY(QString, issueTrackerURL, "tessel_issue_tracker_url", QString())
TESSEL_KEY(QString, searchEngineURL, "tessel_search_engine_url", QString())
TESSEL_KEY(QString, developerPageURL, "tessel_developer_page_url", QString())
TESSEL_KEY(QString, contactMail, "tessel_contact_mail", QString())

#undef TESSEL_KEY
#undef TESSEL_OPTIONAL_KEY

}  // namespace tessel
