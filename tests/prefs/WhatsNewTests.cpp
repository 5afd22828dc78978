// What's-new: version texts and order, the stores, the choice of the pending
// entry, the sheet's buttons and recording, and the application's entry.

#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include "PrefsTestSupport.h"
#include "support/TestSupport.h"
#include "TesselKit/services/Defaults.h"
#include "app/MWinKit.h"
#include "models/ModelSources.h"
#include "prefs/MWhatsNew.h"
#include "prefs/whatsnew/WhatsNewEnvironment.h"

namespace corvane::test {
namespace {

using V = WhatsNew::Version;

// The smallest entry the tests need: version, title and primary button. It sets no features and no
// secondary action, which the sheet test relies on when it expects no secondary button.
WhatsNew entry(const QString& version, const QString& title = QStringLiteral("t")) {
    WhatsNew w;
    w.version = V::parse(version);
    w.title = WhatsNew::Title(title);
    w.primaryAction.title = WhatsNew::Text("Continue");
    return w;
}

TEST(WhatsNewVersion, ParsesLeniently) {
    // Parts that are no whole number are dropped and the later ones move up: "1.x.3" gives 1.3.0,
    // and " 1.2" gives 2.0.0 because the blank spoils its first part. A number too large for the
    // type is dropped likewise. Missing parts become 0, a fourth is ignored, and a sign is
    // accepted.
    const std::vector<std::pair<QString, V>> cases{
        {"1.2", {1, 2, 0}},   {"1.2.3.4", {1, 2, 3}}, {"", {0, 0, 0}},     {"+1.2.3", {1, 2, 3}},
        {"1.x.3", {1, 3, 0}}, {"-1.2.3", {-1, 2, 3}}, {" 1.2", {2, 0, 0}}, {"99999999999999999999.1", {1, 0, 0}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(V::parse(text), expected) << text.toStdString();
    EXPECT_EQ(V({2, 1, 0}).description(), "2.1.0");
    // A value that is no text and a missing value both give the zero version instead of an error.
    EXPECT_EQ(V::fromInfo(QVariant(42)), V{});
    EXPECT_EQ(V::fromInfo(QVariant()), V{});
}

TEST(WhatsNewVersion, OrdersDigitRunsByValue) {
    // Compared as text, 1.10.0 would come before 1.9.0 and 10.0.0 before 2.0.0.
    EXPECT_GT(V::parse("1.10.0"), V::parse("1.9.0"));
    EXPECT_LT(V::parse("2.0.0"), V::parse("10.0.0"));
    // Equal versions are neither less nor greater, as sorting and ordered containers require.
    EXPECT_FALSE(V::parse("1.2.3") < V::parse("1.2.3"));
    EXPECT_FALSE(V::parse("1.2.3") > V::parse("1.2.3"));
    EXPECT_LE(V::parse("1.2.3"), V::parse("1.2.3"));
}

TEST(WhatsNewModel, FeatureEqualityIgnoresImageTitleColourCounts) {
    // The two features differ only in their image, so equality must rest on the texts. The hash
    // has to leave the image out as well, since equal keys with different hashes would break QHash
    // and QSet.
    WhatsNew::Feature a{WhatsNew::Feature::Image::systemName("scissors"), "A", "B"};
    WhatsNew::Feature b{WhatsNew::Feature::Image::fromImage(QImage()), "A", "B"};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(WhatsNew::Title(WhatsNew::Text("x"), Qt::red), WhatsNew::Title(WhatsNew::Text("x"), Qt::blue));
    EXPECT_EQ(WhatsNew::Layout(), WhatsNew::Layout::standard());
    EXPECT_EQ(WhatsNew::Layout().footerVisualEffectViewPadding.top(), -10);
    // Empty optionals are skipped and the order of the others is kept: four calls give two
    // entries, with 2.0.0 at index 1.
    const auto built =
        WhatsNewCollectionBuilder().add(std::nullopt).add(entry("1.0.0")).add(std::nullopt).add(entry("2.0.0")).build();
    ASSERT_EQ(built.size(), 2u);
    EXPECT_EQ(built[1].version, V::parse("2.0.0"));
}

TEST(WhatsNewStore, SettingsStoreRecordsReadsAndRemoves) {
    UserDefaultsWhatsNewVersionStore store;
    // The settings are shared by the whole program, so entries left by earlier runs must go before
    // anything is counted.
    store.removeAllVersions();
    store.recordPresented(V::parse("2.1.0"));
    // Recording twice writes the same key again, so the count below stays at 1.
    store.recordPresented(V::parse("2.1.0"));
    EXPECT_EQ(tessel::Defaults::shared().value("whatsnew.2.1.0").toString(), "2.1.0");
    EXPECT_EQ(store.storedVersions().size(), 1);
    EXPECT_TRUE(isVersionPresented(V::parse("2.1.0"), store));
    EXPECT_FALSE(isVersionPresented(V::parse("2.1.1"), store));

    // Non-text values are skipped; a key with the prefix but no full stop still counts.
    tessel::Defaults::shared().setValue("whatsnew.bytes", QByteArray("\x01\x02", 2));
    tessel::Defaults::shared().setValue("whatsnewLegacy", "3.0.0");
    tessel::Defaults::shared().setValue("whatsnew.odd", "4.0.0");  // does not parse back to its key
    auto versions = store.storedVersions();
    EXPECT_TRUE(versions.contains(V::parse("3.0.0")));
    // 2.1.0, 3.0.0 and 4.0.0; the bytes do not count.
    EXPECT_EQ(versions.size(), 3);
    store.removeAllVersions();
    versions = store.storedVersions();
    EXPECT_FALSE(versions.contains(V::parse("2.1.0")));
    // Removal goes by the key that belongs to a version. 4.0.0 lies under whatsnew.odd and not
    // under whatsnew.4.0.0, so it survives.
    EXPECT_TRUE(versions.contains(V::parse("4.0.0")));
    // The planted keys are removed by name, because removeAllVersions cannot be relied on for keys
    // that do not match their version.
    tessel::Defaults::shared().remove("whatsnew.odd");
    tessel::Defaults::shared().remove("whatsnew.bytes");
    tessel::Defaults::shared().remove("whatsnewLegacy");
}

namespace {
// A cloud account held in memory. The map is open to the test, so it can plant values that
// setString could not write, and dictionaryRepresentation hands out everything: choosing the
// relevant keys is left to the store.
struct MapBackend : tessel::CloudKeyValueBackend {
    QVariantMap entries;
    QVariantMap dictionaryRepresentation() const override { return entries; }
    void setString(const QString& k, const QString& v) override { entries.insert(k, v); }
    void removeObject(const QString& k) override { entries.remove(k); }
};
}  // namespace

// Without a cloud the store keeps nothing and every version counts as not shown;
// over a store that holds entries it reads and writes them as the settings store does.
TEST(WhatsNewStore, CloudStoreIsNotAvailableHereAndKeepsNothing) {
    tessel::CloudKeyValueStore& cloud = tessel::CloudKeyValueStore::shared();
    // The first half only means something while the shared store has no backend.
    ASSERT_FALSE(cloud.isAvailable());
    NSUbiquitousKeyValueWhatsNewVersionStore none;
    none.recordPresented(V::parse("2.1.0"));
    EXPECT_TRUE(none.storedVersions().isEmpty());
    EXPECT_FALSE(isVersionPresented(V::parse("2.1.0"), none));
    EXPECT_NO_THROW(none.removeAllVersions());

    // A separate key-value store takes the backend, so the shared one stays unavailable for other
    // tests.
    tessel::CloudKeyValueStore account;
    auto backend = std::make_shared<MapBackend>();
    backend->entries.insert("whatsnew.bytes", QByteArray("\x01", 1));
    // The value would parse as a version, so only the key can keep it out of the result.
    backend->entries.insert("other", "9.0.0");
    account.setBackend(backend);
    NSUbiquitousKeyValueWhatsNewVersionStore store(account);
    store.recordPresented(V::parse("2.1.0"));
    EXPECT_EQ(backend->entries.value("whatsnew.2.1.0").toString(), "2.1.0");
    // Comparing the whole list shows that both planted entries were passed over.
    EXPECT_EQ(store.storedVersions(), QList<V>{V::parse("2.1.0")});
    store.removeAllVersions();
    EXPECT_TRUE(store.storedVersions().isEmpty());
    // Clearing the versions must leave the account's unrelated keys alone.
    EXPECT_TRUE(backend->entries.contains("other"));
}

TEST(WhatsNewEnvironment, PendingEntryFollowsVersionAndStore) {
    struct Case {
        QString current;
        QStringList collection;
        QStringList presented;
        std::optional<QString> chosen;
    };
    // An entry for the exact version comes first, then the one for the same major and minor
    // version with patch 0: 1.2.3 falls back to 1.2.0, but not to 1.2.1. Once the exact entry has
    // been presented there is no fallback, so the third case gives nothing although 1.2.0 was not
    // shown. An older minor version or a later patch is not chosen either.
    const std::vector<Case> cases{
        {"1.2.3", {"1.2.0", "1.2.3"}, {}, "1.2.3"},
        {"1.2.3", {"1.2.0"}, {}, "1.2.0"},
        {"1.2.3", {"1.2.0", "1.2.3"}, {"1.2.3"}, std::nullopt},
        {"1.2.3", {"1.2.0"}, {"1.2.0"}, std::nullopt},
        {"1.2.0", {"1.1.0", "1.2.1"}, {}, std::nullopt},
        {"1.2.3", {"1.2.1", "1.3.0"}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case gets its own store, so versions presented in one do not hide entries in the
        // next.
        auto store = std::make_shared<InMemoryWhatsNewVersionStore>();
        for (const QString& p : c.presented)
            store->recordPresented(V::parse(p));
        std::vector<WhatsNew> collection;
        for (const QString& v : c.collection)
            collection.push_back(entry(v));
        WhatsNewEnvironment env(V::parse(c.current), store, {}, collection);
        const auto pending = env.pendingWhatsNew();
        // Checked with ASSERT because the chosen version is dereferenced below.
        ASSERT_EQ(pending.has_value(), c.chosen.has_value()) << c.current.toStdString();
        if (pending) {
            EXPECT_EQ(pending->version, V::parse(*c.chosen));
        }
    }
    // Two entries for the current version: the first wins.
    WhatsNewEnvironment twice(V::parse("1.0.0"), nullptr, {}, {entry("1.0.0", "first"), entry("1.0.0", "second")});
    // With a null store no version counts as presented, so the entry is still pending.
    EXPECT_EQ(twice.pendingWhatsNew()->title.text.plain(), "first");
}

TEST(WhatsNewSheet, ManualSheetRespectsStoreAndRecordsOnClose) {
    auto store = std::make_shared<InMemoryWhatsNewVersionStore>();
    store->recordPresented(V::parse("1.0.0"));
    QWidget host;
    auto* skipped = whatsNewSheet(&host, {[] { return std::optional<WhatsNew>(entry("1.0.0")); }, {}}, store);
    host.show();
    // Nothing signals that a sheet was not opened, so the events that could open it get two rounds
    // before the check.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(skipped->sheet(), nullptr);

    // A host of its own, while the store is the same: 1.0.0 is presented there and 2.0.0 is not,
    // which is the only difference that matters between the two sheets.
    QWidget host2;
    int dismissed = 0;
    auto* shown = whatsNewSheet(&host2, {[] { return std::optional<WhatsNew>(entry("2.0.0")); }, {}}, store, {},
                                [&] { ++dismissed; });
    host2.show();
    ASSERT_TRUE(waitUntil([&] { return shown->sheet() && shown->sheet()->isVisible(); }));
    EXPECT_EQ(shown->sheet()->secondaryButton(), nullptr);
    // Return acts as the primary button, closing the sheet from the keyboard.
    QTest::keyClick(shown->sheet(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dismissed == 1; }));
    // Closing the sheet is what records the version; the test itself did not record 2.0.0.
    EXPECT_TRUE(isVersionPresented(V::parse("2.0.0"), *store));

    // Without a store the view records nothing.
    WhatsNewView plain(entry("3.0.0"), nullptr, {});
    plain.show();
    plain.close();
    EXPECT_FALSE(isVersionPresented(V::parse("3.0.0"), *store));
}

TEST(WhatsNewSheet, PrimaryDismissesThenRunsActionSecondaryCustomKeepsOpen) {
    WhatsNew w = entry("1.0.0");
    // Starts as true, so an action that does not run fails the check as well as one that runs
    // while the sheet is still visible.
    bool visibleWhenRun = true;
    // The action must be in the entry before the view is built from it, so the lambda reaches the
    // view through this pointer, filled in once the view exists.
    WhatsNewView* viewPtr = nullptr;
    w.primaryAction.onDismiss = [&] { visibleWhenRun = viewPtr->isVisible(); };
    int customCalls = 0;
    w.secondaryAction = WhatsNew::SecondaryAction{
        "More", Qt::blue, std::nullopt, WhatsNew::SecondaryAction::Action::custom([&](auto&) { ++customCalls; })};
    WhatsNewView view(w, nullptr, {});
    viewPtr = &view;
    view.show();
    view.secondaryButton()->click();
    EXPECT_EQ(customCalls, 1);
    EXPECT_TRUE(view.isVisible());
    view.primaryButton()->click();
    EXPECT_FALSE(visibleWhenRun);

    // The ready-made open-address action with no address does nothing (and does not crash).
    auto open = WhatsNew::SecondaryAction::Action::openURL(std::nullopt);
    WhatsNew::PresentationMode mode;
    // The ready-made action is itself a custom one: std::get throws if the variant holds another
    // kind.
    std::get<WhatsNew::SecondaryAction::Action::Custom>(open.kind).run(mode);
}

// Scrolled to its end with the wheel, at the sheet's own size and a small one,
// the last row is clear of the buttons that lie over the list's end.
TEST_F(PrefsTest, TheApplicationSheetShowsAScrollBarAndItsLastRowClearOfTheButtons) {
    for (const QSize size : {QSize(480, 360), QSize(560, 640)}) {
        SCOPED_TRACE(size.height());
        WhatsNewView view(MWhatsNew::applicationEntry(), nullptr, MWhatsNew::sheetLayout());
        view.resize(size);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        auto* scroll = view.findChild<QScrollArea*>("whatsNewScroll");
        auto* footer = view.findChild<QWidget*>("whatsNewFooter");
        ASSERT_NE(scroll, nullptr);
        ASSERT_NE(footer, nullptr);
        // A maximum above 0 means the content is taller than the viewport; it is known only once
        // the layout has run.
        ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 0; }));
        EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
        QScrollBar* bar = scroll->verticalScrollBar();
        // The bound ends the loop when the wheel has no effect, and the check after it then fails
        // instead of the test hanging.
        for (int turn = 0; turn < 100 && bar->value() < bar->maximum(); ++turn) {
            const QPoint at = scroll->viewport()->rect().center();
            // An angle of 120 is one notch of an ordinary wheel, and the negative sign scrolls
            // down.
            QWheelEvent wheel(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(scroll->viewport(), &wheel);
        }
        ASSERT_EQ(bar->value(), bar->maximum());
        QCoreApplication::processEvents();
        QWidget* content = scroll->widget();
        // Viewport, footer and label have different parents, so all three rectangles are mapped to
        // the view before they are compared.
        const QRect viewport(scroll->viewport()->mapTo(&view, QPoint(0, 0)), scroll->viewport()->size());
        const QRect buttons(footer->mapTo(&view, QPoint(0, 0)), footer->size());
        const auto labels = content->findChildren<QLabel*>();
        ASSERT_FALSE(labels.isEmpty());
        // findChildren returns labels in object order, not by position, so the last row is found
        // as the label whose bottom edge lies lowest in the content.
        QLabel* last = labels.front();
        for (QLabel* l : labels)
            if (l->mapTo(content, QPoint(0, l->height())).y() > last->mapTo(content, QPoint(0, last->height())).y())
                last = l;
        const QRect lastRect(last->mapTo(&view, QPoint(0, 0)), last->size());
        EXPECT_TRUE(viewport.contains(lastRect)) << "the last row is cut off";
        EXPECT_LE(lastRect.bottom(), buttons.top()) << "the last row lies under the buttons";
    }
}

TEST_F(PrefsTest, ApplicationEntryLeadsToPreferencesWithoutCacheFolder) {
    const WhatsNew app = MWhatsNew::applicationEntry();
    EXPECT_TRUE(app.title.text.plain().startsWith("Corvane V"));
    EXPECT_EQ(app.features.size(), 5u);
    EXPECT_FALSE(app.secondaryAction.has_value());

    int created = 0;
    // The factory counts how often the preferences are created and returns an empty window in
    // place of the real one.
    MWinKit::setPrefWinFactory(
        [&] {
            ++created;
            return new QWidget(nullptr, Qt::Window);
        },
        {});
    // With a cache folder set, closing the sheet must not lead to the preferences.
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(path("cache")));
    MWhatsNew::dismissed();
    // A showing of the preferences would come on a timer started above; one
    // started now, a little longer, fires after it.
    bool marked = false;
    QTimer::singleShot(1200, Qt::PreciseTimer, qApp, [&] { marked = true; });
    ASSERT_TRUE(waitUntil([&] { return marked; }));
    EXPECT_EQ(created, 0);
    AppSettings::cacheFolder().set(std::nullopt);
    MWhatsNew::dismissed();
    // Without a folder the same call opens them, a little later, hence the wait. The count of
    // exactly 1 also shows that the first call created nothing.
    ASSERT_TRUE(waitUntil([&] { return created == 1; }));
    MWinKit::prefWin()->hide();
}

// The sheet, the desktop entry and the software-centre text promise only what
// this build can run: no word of a model no origin of the build offers.
TEST(WhatsNewSheet, ThePromisesNameNoModelThisBuildLacks) {
    // Ties a model's key to the words that would promise it. They are matched anywhere in a text
    // and without regard to case, so the stem "coloriz" covers colorize, colorizer and
    // colorization.
    struct Family {
        const char* key;
        QStringList words;
    };
    const Family families[] = {{"colorizerA", {"coloriz", "grayscale"}},
                               {"pen1", {"sketch", "drawing"}},
                               {"animegan", {"anime"}},
                               {"StableLLVE", {"flicker"}}};
    QStringList texts;
    for (const WhatsNew::Feature& f : MWhatsNew::applicationEntry().features)
        texts << f.title.plain() << f.subtitle.plain();
    const QString desktop = fileText(QStringLiteral(CORVANE_SOURCE_DIR "/resources/desktop/corvane.desktop"));
    // Takes what follows the first "Keywords=" up to the end of that line. Without such a line the
    // result is empty, which the assertion catches before an empty text could pass every check.
    const QString keywords = desktop.section(QStringLiteral("Keywords="), 1).section(QLatin1Char('\n'), 0, 0);
    ASSERT_FALSE(keywords.isEmpty());
    const QString metainfo =
        fileText(QStringLiteral(CORVANE_SOURCE_DIR "/resources/desktop/app.corvane.Corvane.metainfo.xml"));
    texts << keywords
          << metainfo.section(QStringLiteral("<description>"), 1).section(QStringLiteral("</description>"), 0, 0);
    int lacking = 0;
    for (const Family& family : families) {
        // A family the build can run may be named freely; only the others are checked.
        if (ModelSources::isAvailableHere(QString::fromLatin1(family.key)))
            continue;
        ++lacking;
        for (const QString& text : texts)
            for (const QString& word : family.words)
                EXPECT_FALSE(text.contains(word, Qt::CaseInsensitive)) << family.key << ": " << text.toStdString();
    }
    // All four families are expected to be lacking, so the loop cannot pass by skipping them.
    // Making one of these models available means lowering this number.
    EXPECT_EQ(lacking, 4);
}

}  // namespace
}  // namespace corvane::test
