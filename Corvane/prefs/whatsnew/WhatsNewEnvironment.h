#pragma once
// When a what's-new sheet shows and over which window. Two ways to attach one
// to a widget: the manual sheet, bound to an entry the caller holds, and the
// automatic sheet, which asks a WhatsNewEnvironment for the entry due for the
// running version. The application itself uses the manual one only, on the
// first launch (MWhatsNew).

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "prefs/whatsnew/WhatsNew.h"
#include "prefs/whatsnew/WhatsNewVersionStore.h"
#include "prefs/whatsnew/WhatsNewView.h"

namespace corvane {

class WhatsNewCollectionProvider {
public:
    virtual ~WhatsNewCollectionProvider() = default;
    virtual std::vector<WhatsNew> whatsNewCollection() const = 0;
};

class WhatsNewEnvironment {
public:
    WhatsNewEnvironment(WhatsNew::Version currentVersion, std::shared_ptr<WhatsNewVersionStore> store,
                        WhatsNew::Layout defaultLayout, std::vector<WhatsNew> collection);
    // The collection is read once, here.
    WhatsNewEnvironment(WhatsNew::Version currentVersion, std::shared_ptr<WhatsNewVersionStore> store,
                        WhatsNew::Layout defaultLayout, const WhatsNewCollectionProvider& provider);
    virtual ~WhatsNewEnvironment() = default;

    // The entry for the current version, else for its major.minor.0, unless that
    // version was presented already; nothing otherwise.
    virtual std::optional<WhatsNew> pendingWhatsNew() const;

    const WhatsNew::Version& currentVersion() const { return currentVersion_; }
    const std::shared_ptr<WhatsNewVersionStore>& whatsNewVersionStore() const { return store_; }
    const WhatsNew::Layout& defaultLayout() const { return defaultLayout_; }
    const std::vector<WhatsNew>& whatsNewCollection() const { return collection_; }

    // The environment views get unless one is handed to them: the running
    // version, the settings store, the standard layout, no entries. Made once;
    // replaceable for the rest of the process.
    static std::shared_ptr<WhatsNewEnvironment> standard();
    static void setStandard(std::shared_ptr<WhatsNewEnvironment> environment);

private:
    WhatsNew::Version currentVersion_;
    std::shared_ptr<WhatsNewVersionStore> store_;
    WhatsNew::Layout defaultLayout_;
    std::vector<WhatsNew> collection_;
};

// A two-way handle to an optional entry the caller owns.
struct WhatsNewBinding {
    std::function<std::optional<WhatsNew>()> get;
    std::function<void(const std::optional<WhatsNew>&)> set;
};

// Shows the sheet window-modal over the host's window once the host is shown.
class WhatsNewSheetModifier : public QObject {
    Q_OBJECT
public:
    WhatsNewSheetModifier(QWidget* host, std::function<std::optional<WhatsNew>()> pending,
                          std::function<void(const std::optional<WhatsNew>&)> written,
                          std::shared_ptr<WhatsNewVersionStore> store, WhatsNew::Layout layout,
                          std::function<void()> onDismiss);
    // The sheet on screen, if any.
    WhatsNewView* sheet() const { return sheet_; }
    // Evaluates now (the host's first show does it too).
    void evaluate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> host_;
    std::function<std::optional<WhatsNew>()> pending_;
    std::function<void(const std::optional<WhatsNew>&)> written_;
    std::shared_ptr<WhatsNewVersionStore> store_;
    WhatsNew::Layout layout_;
    std::function<void()> onDismiss_;
    QPointer<WhatsNewView> sheet_;
    bool evaluated_ = false;
};

// whatsNewSheet(whatsNew:versionStore:layout:onDismiss:): no sheet while the
// binding holds nothing or the store already has the entry's version.
WhatsNewSheetModifier* whatsNewSheet(QWidget* host, WhatsNewBinding whatsNew,
                                     std::shared_ptr<WhatsNewVersionStore> versionStore,
                                     WhatsNew::Layout layout = WhatsNew::Layout::standard(),
                                     std::function<void()> onDismiss = {});
// automaticWhatsNewSheet(layout:onDismiss:): the environment's pending entry,
// once per host; the sheet records its version in the environment's store.
WhatsNewSheetModifier* automaticWhatsNewSheet(QWidget* host, std::optional<WhatsNew::Layout> layout = std::nullopt,
                                              std::function<void()> onDismiss = {},
                                              std::shared_ptr<WhatsNewEnvironment> environment = nullptr);

// The sheet in a window of its own.
class WhatsNewViewController {
public:
    static std::unique_ptr<WhatsNewView> make(const WhatsNew& whatsNew,
                                              const WhatsNew::Layout& layout = WhatsNew::Layout::standard());
    // None when the store already has the entry's version.
    static std::unique_ptr<WhatsNewView> make(const WhatsNew& whatsNew,
                                              std::shared_ptr<WhatsNewVersionStore> versionStore,
                                              const WhatsNew::Layout& layout = WhatsNew::Layout::standard());
};

}  // namespace corvane
