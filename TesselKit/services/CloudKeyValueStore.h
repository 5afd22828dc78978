#pragma once
// The cloud key-value store of an account: there is none on this platform, so
// the shared store reports "not available", holds nothing and ignores writes,
// and its callers behave as on a machine signed out of the cloud. A backend
// can be installed (tests do), which the store then reads and writes.

#include <QString>
#include <QVariantMap>
#include <memory>

namespace tessel {

class CloudKeyValueBackend {
public:
    virtual ~CloudKeyValueBackend() = default;
    virtual QVariantMap dictionaryRepresentation() const = 0;
    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void removeObject(const QString& key) = 0;
};

class CloudKeyValueStore {
public:
    static CloudKeyValueStore& shared();

    bool isAvailable() const { return backend_ != nullptr; }
    // Every entry; empty while not available.
    QVariantMap dictionaryRepresentation() const;
    void setString(const QString& key, const QString& value);
    void removeObject(const QString& key);

    // Installs a backend (none: not available again).
    void setBackend(std::shared_ptr<CloudKeyValueBackend> backend) { backend_ = std::move(backend); }

private:
    std::shared_ptr<CloudKeyValueBackend> backend_;
};

}  // namespace tessel
