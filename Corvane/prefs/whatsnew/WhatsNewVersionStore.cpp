/*
 * Keeps presented versions as text entries in the settings or the cloud key-value store, or as a
 * set in memory. The two persistent stores build their keys the same way, so writing and removing
 * a version meet at the same entry, and reading parses the stored text back into a version.
 * isVersionPresented() works on any of them through the reading interface.
 */
#include "prefs/whatsnew/WhatsNewVersionStore.h"

#include <QSettings>

#include "TesselKit/services/Defaults.h"

namespace corvane {

namespace {

// Every key of the settings file that begins with the record prefix.
QStringList recordKeys() {
    tessel::Defaults& defaults = tessel::Defaults::shared();
    // The keys are listed by a separate QSettings object over the same file, so the settings are
    // synchronised first; otherwise recent changes might be missing from the list.
    defaults.sync();
    QSettings file(defaults.fileName(), QSettings::IniFormat);
    QStringList keys;
    for (const QString& key : file.allKeys()) {
        if (key.startsWith(UserDefaultsWhatsNewVersionStore::recordPrefix()))
            keys << key;
    }
    return keys;
}

}  // namespace

QList<WhatsNew::Version> UserDefaultsWhatsNewVersionStore::storedVersions() const {
    QList<WhatsNew::Version> versions;
    for (const QString& key : recordKeys()) {
        const QVariant value = tessel::Defaults::shared().value(key);
        // Entries under the prefix that hold no string are passed over instead of being read as
        // 0.0.0.
        if (value.typeId() == QMetaType::QString)
            versions << WhatsNew::Version::parse(value.toString());
    }
    return versions;
}

void UserDefaultsWhatsNewVersionStore::recordPresented(const WhatsNew::Version& version) {
    // The version is part of the key, so recording 1.2.0 twice rewrites "whatsnew.1.2.0" and adds
    // no duplicate.
    tessel::Defaults::shared().setValue(recordKey(version), version.description());
}

void UserDefaultsWhatsNewVersionStore::removeVersion(const WhatsNew::Version& version) {
    tessel::Defaults::shared().remove(recordKey(version));
}

void UserDefaultsWhatsNewVersionStore::removeAllVersions() {
    // The list is complete before the first removal, so deleting entries does not disturb the
    // loop.
    for (const WhatsNew::Version& v : storedVersions())
        removeVersion(v);
}

QList<WhatsNew::Version> NSUbiquitousKeyValueWhatsNewVersionStore::storedVersions() const {
    QList<WhatsNew::Version> versions;
    const QVariantMap all = store_.dictionaryRepresentation();
    for (auto it = all.begin(); it != all.end(); ++it) {
        // The representation may hold unrelated entries, so both the key prefix and the value type
        // are tested.
        if (it.key().startsWith(UserDefaultsWhatsNewVersionStore::recordPrefix()) &&
            it.value().typeId() == QMetaType::QString)
            versions << WhatsNew::Version::parse(it.value().toString());
    }
    return versions;
}

void NSUbiquitousKeyValueWhatsNewVersionStore::recordPresented(const WhatsNew::Version& version) {
    store_.setString(UserDefaultsWhatsNewVersionStore::recordKey(version), version.description());
}

void NSUbiquitousKeyValueWhatsNewVersionStore::removeVersion(const WhatsNew::Version& version) {
    store_.removeObject(UserDefaultsWhatsNewVersionStore::recordKey(version));
}

void NSUbiquitousKeyValueWhatsNewVersionStore::removeAllVersions() {
    for (const WhatsNew::Version& v : storedVersions())
        removeVersion(v);
}

InMemoryWhatsNewVersionStore& InMemoryWhatsNewVersionStore::sharedStore() {
    // Never deleted, so its versions last until the process ends.
    static InMemoryWhatsNewVersionStore* store = new InMemoryWhatsNewVersionStore();
    return *store;
}

bool isVersionPresented(const WhatsNew::Version& version, const ReadableWhatsNewVersionStore& store) {
    const QList<WhatsNew::Version> stored = store.storedVersions();
    // All three numbers must match: a stored 1.2.0 does not cover 1.2.1. The store is read anew on
    // each call.
    return std::find(stored.begin(), stored.end(), version) != stored.end();
}

bool isVersionPresented(const WhatsNew& whatsNew, const ReadableWhatsNewVersionStore& store) {
    return isVersionPresented(whatsNew.version, store);
}

}  // namespace corvane
