/*
 * Forwards reads and writes to the installed backend; without one, reads give an empty map and
 * writes are dropped.
 */
#include "TesselKit/services/CloudKeyValueStore.h"

namespace tessel {

CloudKeyValueStore& CloudKeyValueStore::shared() {
    // Created on first use and never deleted, so it stays usable during static destruction.
    static CloudKeyValueStore* store = new CloudKeyValueStore();
    return *store;
}

QVariantMap CloudKeyValueStore::dictionaryRepresentation() const {
    return backend_ ? backend_->dictionaryRepresentation() : QVariantMap();
}

void CloudKeyValueStore::setString(const QString& key, const QString& value) {
    if (backend_)
        backend_->setString(key, value);
}

void CloudKeyValueStore::removeObject(const QString& key) {
    if (backend_)
        backend_->removeObject(key);
}

}  // namespace tessel
