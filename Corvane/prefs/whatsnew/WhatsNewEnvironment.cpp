/*
 * Decides which what's-new entry is due and puts its sheet over a host widget. An environment
 * picks the entry by comparing its version and collection with the store of presented versions. A
 * sheet modifier watches the host for its show event, asks a callback for the entry and opens the
 * sheet at most once. The manual and automatic functions differ in the callbacks they give that
 * modifier, and the view controller builds a sheet without a host.
 */
#include "prefs/whatsnew/WhatsNewEnvironment.h"

#include <QEvent>
#include <QTimer>
#include <mutex>

namespace corvane {

namespace {

// With several entries of the same version the earliest in the collection wins.
std::optional<WhatsNew> firstWithVersion(const std::vector<WhatsNew>& collection, const WhatsNew::Version& v) {
    for (const WhatsNew& entry : collection) {
        if (entry.version == v)
            return entry;
    }
    return std::nullopt;
}

struct StandardEnvironment {
    std::mutex mutex;
    std::shared_ptr<WhatsNewEnvironment> environment;
};

StandardEnvironment& standardEnvironment() {
    static StandardEnvironment* s = new StandardEnvironment();
    return *s;
}

}  // namespace

WhatsNewEnvironment::WhatsNewEnvironment(WhatsNew::Version currentVersion, std::shared_ptr<WhatsNewVersionStore> store,
                                         WhatsNew::Layout defaultLayout, std::vector<WhatsNew> collection)
    : currentVersion_(currentVersion),
      store_(std::move(store)),
      defaultLayout_(defaultLayout),
      collection_(std::move(collection)) {}

WhatsNewEnvironment::WhatsNewEnvironment(WhatsNew::Version currentVersion, std::shared_ptr<WhatsNewVersionStore> store,
                                         WhatsNew::Layout defaultLayout, const WhatsNewCollectionProvider& provider)
    : WhatsNewEnvironment(currentVersion, std::move(store), defaultLayout, provider.whatsNewCollection()) {}

std::optional<WhatsNew> WhatsNewEnvironment::pendingWhatsNew() const {
    // Without a store nothing counts as presented.
    const QList<WhatsNew::Version> presented = store_ ? store_->storedVersions() : QList<WhatsNew::Version>();
    if (presented.contains(currentVersion_))
        return std::nullopt;
    // An exact entry is returned even when the minor version was presented before; that test
    // guards only the fallback below.
    if (auto exact = firstWithVersion(collection_, currentVersion_))
        return exact;
    // For 4.2.1 without an entry of its own this looks for 4.2.0, so a patch release still shows
    // the notes of its minor version if they were not seen. For 4.2.0 both versions are the same
    // and the second search finds nothing either.
    const WhatsNew::Version minorVersion{currentVersion_.major, currentVersion_.minor, 0};
    if (presented.contains(minorVersion))
        return std::nullopt;
    return firstWithVersion(collection_, minorVersion);
}

std::shared_ptr<WhatsNewEnvironment> WhatsNewEnvironment::standard() {
    StandardEnvironment& s = standardEnvironment();
    std::lock_guard lock(s.mutex);
    // Made under the lock, so two threads cannot each build one. The default layout is copied at
    // this moment and later changes to it do not reach this environment. After setStandard() with
    // null, the next call builds a new default.
    if (!s.environment) {
        s.environment = std::make_shared<WhatsNewEnvironment>(WhatsNew::Version::bundleVersion(),
                                                              std::make_shared<UserDefaultsWhatsNewVersionStore>(),
                                                              WhatsNew::Layout::standard(), std::vector<WhatsNew>());
    }
    return s.environment;
}

void WhatsNewEnvironment::setStandard(std::shared_ptr<WhatsNewEnvironment> environment) {
    StandardEnvironment& s = standardEnvironment();
    std::lock_guard lock(s.mutex);
    s.environment = std::move(environment);
}

// The host becomes the QObject parent and so deletes the modifier; callers need not keep the
// returned pointer. pending must be callable, while written and onDismiss may be empty.
WhatsNewSheetModifier::WhatsNewSheetModifier(QWidget* host, std::function<std::optional<WhatsNew>()> pending,
                                             std::function<void(const std::optional<WhatsNew>&)> written,
                                             std::shared_ptr<WhatsNewVersionStore> store, WhatsNew::Layout layout,
                                             std::function<void()> onDismiss)
    : QObject(host),
      host_(host),
      pending_(std::move(pending)),
      written_(std::move(written)),
      store_(std::move(store)),
      layout_(layout),
      onDismiss_(std::move(onDismiss)) {
    host->installEventFilter(this);
    // A host already on screen may send no further show event, so the evaluation is queued here.
    // With this as the context, the timer does nothing if the modifier is deleted first.
    if (host->isVisible())
        QTimer::singleShot(0, this, &WhatsNewSheetModifier::evaluate);
}

bool WhatsNewSheetModifier::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::Show && !evaluated_)
        // After the host's window is on screen, so the sheet has a parent to sit on.
        QTimer::singleShot(0, this, &WhatsNewSheetModifier::evaluate);
    // The event is only observed and goes on to the host as usual.
    return QObject::eventFilter(watched, event);
}

void WhatsNewSheetModifier::evaluate() {
    if (evaluated_ || !host_)
        return;
    // Set before the entry is asked for, so the one evaluation is used up whatever the answer, and
    // several queued timers cannot open a second sheet.
    evaluated_ = true;
    const std::optional<WhatsNew> entry = pending_();
    if (!entry)
        return;
    if (store_ && isVersionPresented(*entry, *store_))
        return;
    sheet_ = new WhatsNewView(*entry, store_, layout_, host_->window());
    sheet_->setWindowModality(Qt::WindowModal);
    // The sheet deletes itself on closing; sheet_ is a QPointer and then reads null, so sheet()
    // never returns a dangling pointer.
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    // The entry is cleared before onDismiss_ runs, so that callback already sees the state after
    // dismissal.
    connect(sheet_, &QDialog::finished, this, [this] {
        if (written_)
            written_(std::nullopt);
        if (onDismiss_)
            onDismiss_();
    });
    sheet_->show();
}

// The getter is kept and asked when the modifier evaluates, not here, so the caller may still fill
// the entry before the host is shown.
WhatsNewSheetModifier* whatsNewSheet(QWidget* host, WhatsNewBinding whatsNew,
                                     std::shared_ptr<WhatsNewVersionStore> versionStore, WhatsNew::Layout layout,
                                     std::function<void()> onDismiss) {
    // The manual sheet writes nothing back into the caller's entry.
    return new WhatsNewSheetModifier(host, std::move(whatsNew.get), {}, std::move(versionStore), layout,
                                     std::move(onDismiss));
}

WhatsNewSheetModifier* automaticWhatsNewSheet(QWidget* host, std::optional<WhatsNew::Layout> layout,
                                              std::function<void()> onDismiss,
                                              std::shared_ptr<WhatsNewEnvironment> environment) {
    if (!environment)
        environment = WhatsNewEnvironment::standard();
    // Shared by both lambdas below: the one sets it when the sheet finishes, the other reads it. A
    // plain bool captured by value would give each its own copy.
    auto dismissed = std::make_shared<bool>(false);
    // Holds the environment by shared pointer, so it outlives a later replacement of the standard
    // one.
    auto pending = [environment, dismissed]() -> std::optional<WhatsNew> {
        if (*dismissed)
            return std::nullopt;
        return environment->pendingWhatsNew();
    };
    auto written = [dismissed](const std::optional<WhatsNew>& value) { *dismissed = !value.has_value(); };
    // The environment's pending test already skipped presented versions; the
    // sheet only records into its store.
    return new WhatsNewSheetModifier(host, pending, written, environment->whatsNewVersionStore(),
                                     layout.value_or(environment->defaultLayout()), std::move(onDismiss));
}

// No store is passed, so the sheet is made whether or not its version was presented. The caller
// owns it.
std::unique_ptr<WhatsNewView> WhatsNewViewController::make(const WhatsNew& whatsNew, const WhatsNew::Layout& layout) {
    return std::make_unique<WhatsNewView>(whatsNew, nullptr, layout);
}

std::unique_ptr<WhatsNewView> WhatsNewViewController::make(const WhatsNew& whatsNew,
                                                           std::shared_ptr<WhatsNewVersionStore> versionStore,
                                                           const WhatsNew::Layout& layout) {
    // Must come before the store is moved into the view, which leaves this pointer null.
    if (versionStore && isVersionPresented(whatsNew, *versionStore))
        return nullptr;
    return std::make_unique<WhatsNewView>(whatsNew, std::move(versionStore), layout);
}

}  // namespace corvane
