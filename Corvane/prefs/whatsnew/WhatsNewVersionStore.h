#pragma once
// Where the versions whose what's-new sheet was shown are remembered: the
// settings (one entry per version under "whatsnew.<version>"), the cloud
// key-value store (not available here: it holds nothing) or memory.

#include <QList>
#include <QSet>

#include "TesselKit/services/CloudKeyValueStore.h"
#include "prefs/whatsnew/WhatsNew.h"

namespace corvane {

class ReadableWhatsNewVersionStore {
public:
    virtual ~ReadableWhatsNewVersionStore() = default;
    virtual QList<WhatsNew::Version> storedVersions() const = 0;
};

class WriteableWhatsNewVersionStore {
public:
    virtual ~WriteableWhatsNewVersionStore() = default;
    virtual void recordPresented(const WhatsNew::Version& version) = 0;
};

class WhatsNewVersionStore : public ReadableWhatsNewVersionStore, public WriteableWhatsNewVersionStore {
public:
    virtual void removeVersion(const WhatsNew::Version& version) = 0;
    virtual void removeAllVersions() = 0;
};

// Over the application's settings (tessel::Defaults); every read goes to them.
class UserDefaultsWhatsNewVersionStore : public WhatsNewVersionStore {
public:
    static QString recordPrefix() { return QStringLiteral("whatsnew"); }
    static QString recordKey(const WhatsNew::Version& v) { return recordPrefix() + QLatin1Char('.') + v.description(); }

    QList<WhatsNew::Version> storedVersions() const override;
    void recordPresented(const WhatsNew::Version& version) override;
    void removeVersion(const WhatsNew::Version& version) override;
    void removeAllVersions() override;
};

// Over the account's cloud key-value store, one entry per version under the
// same keys as the settings store. The platform has no such store, so it reads
// no version and keeps none; the application creates none of it.
class NSUbiquitousKeyValueWhatsNewVersionStore : public WhatsNewVersionStore {
public:
    explicit NSUbiquitousKeyValueWhatsNewVersionStore(
        tessel::CloudKeyValueStore& store = tessel::CloudKeyValueStore::shared())
        : store_(store) {}

    QList<WhatsNew::Version> storedVersions() const override;
    void recordPresented(const WhatsNew::Version& version) override;
    void removeVersion(const WhatsNew::Version& version) override;
    void removeAllVersions() override;

private:
    tessel::CloudKeyValueStore& store_;
};

// For one thread; forgets everything when released.
class InMemoryWhatsNewVersionStore : public WhatsNewVersionStore {
public:
    static InMemoryWhatsNewVersionStore& sharedStore();

    QList<WhatsNew::Version> storedVersions() const override { return versions.values(); }
    void recordPresented(const WhatsNew::Version& version) override { versions.insert(version); }
    void removeVersion(const WhatsNew::Version& version) override { versions.remove(version); }
    void removeAllVersions() override { versions.clear(); }

    QSet<WhatsNew::Version> versions;
};

bool isVersionPresented(const WhatsNew::Version& version, const ReadableWhatsNewVersionStore& store);
bool isVersionPresented(const WhatsNew& whatsNew, const ReadableWhatsNewVersionStore& store);

}  // namespace corvane
