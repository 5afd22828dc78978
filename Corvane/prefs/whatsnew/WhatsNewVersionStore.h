#pragma once
// Where the versions whose what's-new sheet was shown are remembered: the
// settings (one entry per version under "whatsnew.<version>") or memory. The
// platform has no cloud key-value store; nothing would use one.

#include <QList>
#include <QSet>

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
