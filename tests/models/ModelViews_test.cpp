/*
 * Exercises the widgets of the models pane, and the hint badge of a project row, over a real
 * catalogue. Most tests change a stored record or click a button, then check that the cells, the
 * selection or the record followed. Widgets are never told of a change directly: it goes into the
 * store with setState or through a view model, and the views have to pick it up. Origin addresses,
 * offers, the default locale, the colour scheme and the badge's handler are shared by the whole
 * process, so tests that change them put them back. Tests that send mouse clicks first show the
 * pane and wait until it is exposed.
 */
#include <QApplication>
#include <QPointer>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "ModelsTestSupport.h"
#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/ui/KitTheme.h"
#include "models/ModelButtonColumnView.h"
#include "models/ModelConfTableView.h"
#include "models/ModelConfViewModel.h"
#include "models/ModelDescColumnView.h"
#include "models/ModelOriginsView.h"
#include "models/ModelSources.h"
#include "models/ProjectRowAIModel.h"
#include "support/LocalHttpServer.h"
#include "support/ScreenChecks.h"
#include "support/TestSupport.h"
#include "texts/AppText.h"

using namespace corvane;
using namespace corvane::test;

namespace {

class ModelViewsTest : public CatalogueTest {
protected:
    int rowOf(const ModelConfTableView& pane, const QString& key) { return pane.viewModel()->row(stored(key).key); }
    std::optional<QString> selectedKey(const ModelConfTableView& pane) {
        // Selection is held twice, in the view model and as the table's current row. Each use of
        // this helper also checks that the two agree. Without a selection it returns nullopt
        // before looking at the table.
        const auto key = pane.viewModel()->selection();
        if (!key)
            return std::nullopt;
        const int row = pane.table()->currentIndex().row();
        EXPECT_EQ(row, pane.viewModel()->row(*key)) << "the table shows the view model's selection";
        return pane.viewModel()->model(*key)->modelKey;
    }
};

}  // namespace

TEST_F(ModelViewsTest, PaneSelectsTheNavigatedModelElseTheFirstRow) {
    EXPECT_EQ(selectedKey(ModelConfTableView(QStringLiteral("u2net"))), QStringLiteral("u2net"));
    // A key that no row has falls back to the first row, as does a pane made without a key.
    EXPECT_EQ(selectedKey(ModelConfTableView(QStringLiteral("noSuchModel"))), QStringLiteral("Resr"));
    ModelConfTableView pane;
    EXPECT_EQ(selectedKey(pane), QStringLiteral("Resr"));

    // While shown: on the next turn of the event loop; unknown keys change nothing.
    pane.setNavToModel(QStringLiteral("ZeroDCE"));
    // Right after the call the old row is still selected, which shows that setNavToModel only
    // schedules the change.
    EXPECT_EQ(selectedKey(pane), QStringLiteral("Resr"));
    EXPECT_TRUE(waitUntil([&] { return selectedKey(pane) == QStringLiteral("ZeroDCE"); }));
    pane.setNavToModel(QStringLiteral("noSuchModel"));
    pane.setNavToModel(std::nullopt);
    // Gives a change that was scheduled by mistake the chance to happen; without this turn of the
    // event loop the check below would pass regardless.
    QCoreApplication::processEvents();
    EXPECT_EQ(selectedKey(pane), QStringLiteral("ZeroDCE"));

    // Picking a row in the table selects its record.
    pane.table()->selectRow(rowOf(pane, QStringLiteral("pen1")));
    EXPECT_EQ(selectedKey(pane), QStringLiteral("pen1"));
}

TEST_F(ModelViewsTest, EmptyCatalogueSelectsNothing) {
    QTemporaryDir other;
    // Pointing the shared store at a fresh file gives a catalogue without rows. The folder is
    // declared before the pane and is therefore destroyed after it, so the file is there for as
    // long as the pane uses it.
    MDBHelper::shared().useFile(other.filePath(QStringLiteral("empty.sqlite")));
    ModelConfTableView pane(QStringLiteral("u2net"));
    EXPECT_EQ(pane.table()->model()->rowCount(), 0);
    EXPECT_FALSE(pane.viewModel()->selection().has_value());
}

TEST_F(ModelViewsTest, CellsFollowTheRecordState) {
    ModelConfTableView pane;
    const int row = rowOf(pane, QStringLiteral("u2net"));
    struct Case {
        ModelState state;
        bool download, stop, remove, progress, badge;
    };
    // `pause` and `error` offer the same buttons as `notDownload`, because the download can be
    // started again from each of them. `embed` offers none, as a built-in model can be neither
    // fetched nor deleted.
    const Case cases[] = {
        {ModelState::notDownload, true, false, false, false, false},
        {ModelState::downloading, false, true, false, true, false},
        {ModelState::downloaded, false, false, true, false, true},
        {ModelState::pause, true, false, false, false, false},
        {ModelState::error, true, false, false, false, false},
        {ModelState::embed, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        // The cells are read straight after the change, without a wait, so they have to follow the
        // store at once. Each state gets the same progress and message, which leaves the state as
        // the only difference between cases.
        setState(QStringLiteral("u2net"), c.state, 0.425f, QStringLiteral("it broke"));
        const ModelButtonColumnView* buttons = pane.buttonCell(row);
        // isHidden is asked and not isVisible: the pane is never shown in this test, and isVisible
        // is false for all children of a window that isn't on screen.
        EXPECT_EQ(!buttons->downloadAButton()->isHidden(), c.download);
        EXPECT_EQ(!buttons->downloadBButton()->isHidden(), c.download);
        EXPECT_EQ(!buttons->stopButton()->isHidden(), c.stop);
        EXPECT_EQ(!buttons->deleteButton()->isHidden(), c.remove);
        EXPECT_EQ(!buttons->progressBar()->isHidden(), c.progress);
        if (c.progress) {
            // The percentage keeps one decimal, so 0.425 must not be rounded to a whole number.
            EXPECT_EQ(buttons->percentLabel()->text(), QStringLiteral("42.5%"));
        }
        const ModelDescColumnView* desc = pane.descCell(row);
        EXPECT_EQ(!desc->badge()->isHidden(), c.badge);
        // A message is stored in all the cases, so the label has to go by the state and not by
        // whether there is a text to show.
        EXPECT_EQ(!desc->errorLabel()->isHidden(), c.state == ModelState::error);
    }
    const ModelDescColumnView* desc = pane.descCell(row);
    EXPECT_EQ(desc->nameLabel()->text(), AppText::get(QStringLiteral("textMName_u2net")));
    EXPECT_EQ(desc->descriptionLabel()->text(), AppText::get(QStringLiteral("textMDesc_u2net")));
    const QAbstractItemModel* model = pane.table()->model();
    EXPECT_EQ(model->index(rowOf(pane, QStringLiteral("Resr")), 1).data().toString(), AppText::textEmbed());
    // Sizes as the default origin lists them; none for a row no origin can give.
    setState(QStringLiteral("u2net"), ModelState::notDownload);
    EXPECT_EQ(model->index(rowOf(pane, QStringLiteral("u2net")), 1).data().toString(),
              ModelSources::offeredSize(QStringLiteral("u2net")));
    EXPECT_TRUE(ModelSources::offeredSize(QStringLiteral("u2net")).endsWith(QLatin1String(" KB")));
    for (const char* key : {"colorizerA", "pen1", "animegan", "StableLLVE"})
        EXPECT_EQ(model->index(rowOf(pane, QString::fromLatin1(key)), 1).data().toString(), QString()) << key;
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), tessel::MText::sysAIModel());
}

TEST(ModelSizes, OfferedSizesFollowTheLocaleAsEveryOtherSize) {
    OriginManifest manifest;
    // The units count in steps of 1024: 5,452,595 / 1,048,576 is 5.2 and 305,152 / 1024 is 298. In
    // steps of 1000 the results would be about 5.5 and 305, so the expected texts tell the two
    // apart.
    for (const auto& [key, size] : {std::pair{"sizeProbeMB", 5'452'595}, std::pair{"sizeProbeKB", 305'152}}) {
        ManifestEntry entry;
        entry.key = QLatin1String(key);
        entry.file = entry.key + QStringLiteral(".onnx.zip");
        entry.size = size;
        manifest.entries.insert(entry.key, entry);
    }
    // The manifest is handed over directly and nothing is downloaded; names under .invalid are
    // reserved never to resolve.
    ModelSources::noteManifest(QStringLiteral("https://origin.invalid/"), manifest);
    // A QLocale made without arguments is the current default, kept here so that it can be
    // restored after the loop.
    const QLocale before;
    struct Case {
        QLocale locale;
        const char* mb;
        const char* kb;
    };
    // For German and French only the beginning is given. That covers the decimal comma, while the
    // space and the unit word after the number are left to the locale.
    for (const Case& c : {Case{QLocale(QLocale::English, QLocale::UnitedStates), "5.2 MB", "298 KB"},
                          Case{QLocale(QLocale::German, QLocale::Germany), "5,2", "298"},
                          Case{QLocale(QLocale::French, QLocale::France), "5,2", "298"}}) {
        // The manifest was noted once, before any switch, so the size has to be turned into text
        // at each call. A text kept from the first locale would fail for the second.
        QLocale::setDefault(c.locale);
        const QString mb = ModelSources::offeredSize(QStringLiteral("sizeProbeMB"));
        const QString kb = ModelSources::offeredSize(QStringLiteral("sizeProbeKB"));
        SCOPED_TRACE(c.locale.name().toStdString() + ": " + mb.toStdString() + ", " + kb.toStdString());
        EXPECT_TRUE(mb.startsWith(QLatin1String(c.mb)));
        EXPECT_TRUE(kb.startsWith(QLatin1String(c.kb)));
        // The locale's unit words: "Mo" and "ko" in French.
        if (c.locale.language() == QLocale::French) {
            EXPECT_TRUE(mb.endsWith(QLatin1String("Mo")) && kb.endsWith(QLatin1String("ko")));
        }
    }
    // The default locale holds for the whole process, and other tests here compare sizes written
    // the English way, such as "17 MB".
    QLocale::setDefault(before);
}

TEST_F(ModelViewsTest, EachSuperResolutionRowSaysItsOwnFactorEverywhere) {
    ModelConfTableView pane;
    int rows = 0;
    for (const RModel& m : pane.viewModel()->models()) {
        const int factor = superResolutionFactor(m.modelKey);
        if (!factor)
            continue;
        SCOPED_TRACE(m.modelKey.toStdString());
        ++rows;
        // The factor that this row's texts must not mention: 2 for a row of 4, otherwise 4. This
        // catches a text copied from a sibling row and left unchanged.
        const int other = factor == 4 ? 2 : 4;
        const QString name = pane.descCell(rowOf(pane, m.modelKey))->nameLabel()->text();
        const QString picker = AppText::get(QStringLiteral("textMNamePicker_") + m.modelKey);
        const QString description = pane.descCell(rowOf(pane, m.modelKey))->descriptionLabel()->text();
        // The name writes the factor as "x4", the picker and the description as "4x". The loop
        // after these checks looks for the wrong factor in both spellings.
        EXPECT_TRUE(name.contains(QStringLiteral("x%1").arg(factor))) << name.toStdString();
        EXPECT_TRUE(picker.contains(QStringLiteral("%1x").arg(factor))) << picker.toStdString();
        EXPECT_TRUE(description.contains(QStringLiteral("%1x").arg(factor))) << description.toStdString();
        for (const QString& text : {name, picker, description}) {
            EXPECT_FALSE(text.contains(QStringLiteral("x%1").arg(other))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("%1x").arg(other))) << text.toStdString();
        }
    }
    // Guards the loop itself: if superResolutionFactor gave 0 for the rows, each would be skipped
    // and the test would pass without having checked anything.
    EXPECT_EQ(rows, 6);
}

TEST_F(ModelViewsTest, ButtonsRunTheRowsActions) {
    ModelSources::serverB().reset();
    ModelConfTableView pane;
    pane.resize(900, 700);
    pane.show();
    // QTest's clicks go to a position inside the widget, so the window has to be on screen and
    // laid out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    // Origin B without an address: its buttons wait for one and say why, in the
    // user's words; a click does nothing.
    QPushButton* b = pane.buttonCell(rowOf(pane, QStringLiteral("u2net")))->downloadBButton();
    EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(b->toolTip(), QStringLiteral("No second model origin is set"));
    // The button is disabled and must swallow the click. The turn of the event loop afterwards
    // lets a queued alert or download come to light before the checks.
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(stored(QStringLiteral("u2net")).state, ModelState::notDownload);

    // A record left downloading by an earlier run: Stop pauses it.
    setState(QStringLiteral("u2net"), ModelState::downloading, 0.3f);
    // No transfer belongs to this row, so the stop has only the record to change, and the row must
    // then offer its download buttons again.
    pane.buttonCell(rowOf(pane, QStringLiteral("u2net")))->stopButton()->click();
    EXPECT_EQ(stored(QStringLiteral("u2net")).state, ModelState::pause);
    EXPECT_FALSE(pane.buttonCell(rowOf(pane, QStringLiteral("u2net")))->downloadAButton()->isHidden());

    setState(QStringLiteral("ZeroDCE"), ModelState::downloaded, 1);
    alerts.shown.clear();
    // No answer is set for the alert, yet the deletion goes through, so this also relies on the
    // recorded alerts answering with the confirming button unless told otherwise.
    pane.buttonCell(rowOf(pane, QStringLiteral("ZeroDCE")))->deleteButton()->click();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].messageText, tessel::MText::sysAreYouSure());
    EXPECT_EQ(stored(QStringLiteral("ZeroDCE")).state, ModelState::notDownload);
}

// One download at a time: while one runs, the other rows' buttons wait and
// their tip says why; once it ends they are usable again.
TEST_F(ModelViewsTest, ASecondDownloadWaitsForTheFirstWithAWordWhy) {
    LocalHttpServer server;
    // The manifest's route stalls, so the ZeroDCE download stays in progress until it is stopped.
    // A route that answered could end it before the other buttons are looked at.
    server.route("/corvane/manifest.json", HttpRoute{200, {}, {}, {}, true});
    // The setting takes the address without its final slash. B's base address then adds
    // "/corvane", the path under which the manifest is served above.
    ModelSources::serverB().set(server.url("/").toString().chopped(1));
    ModelConfTableView pane;
    pane.resize(900, 700);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QTest::mouseClick(pane.buttonCell(rowOf(pane, QStringLiteral("ZeroDCE")))->downloadBButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return stored(QStringLiteral("ZeroDCE")).state == ModelState::downloading; }));
    for (QPushButton* other : {pane.buttonCell(rowOf(pane, QStringLiteral("u2net")))->downloadAButton(),
                               pane.buttonCell(rowOf(pane, QStringLiteral("u2net")))->downloadBButton()}) {
        EXPECT_FALSE(other->isEnabled());
        EXPECT_EQ(other->toolTip(), AppText::textCurrentHasUnfinishDownl());
        QTest::mouseClick(other, Qt::LeftButton);
    }
    QCoreApplication::processEvents();
    // A second download() on the view model would answer with an alert. None appears, so the
    // disabled buttons let no click through.
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(stored(QStringLiteral("u2net")).state, ModelState::notDownload);
    QTest::mouseClick(pane.buttonCell(rowOf(pane, QStringLiteral("ZeroDCE")))->stopButton(), Qt::LeftButton);
    // The other rows become usable again some time after the stop, once the download has really
    // ended, so this is waited for rather than checked at once.
    ASSERT_TRUE(waitUntil(
        [&] { return pane.buttonCell(rowOf(pane, QStringLiteral("u2net")))->downloadAButton()->isEnabled(); }));
    EXPECT_TRUE(pane.buttonCell(rowOf(pane, QStringLiteral("u2net")))->downloadBButton()->isEnabled());
    ModelSources::serverB().reset();
}

TEST_F(ModelViewsTest, RowBadgeHintsUntilTheModelIsUsable) {
    std::vector<std::pair<QString, QString>> calls;
    ProjectRowAIModel::setShowModelHandler(
        [&](const QString& tab, const QString& key) { calls.emplace_back(tab, key); });
    ProjectRowAIModel badge(stored(QStringLiteral("u2net")));
    // `notDownload` stands at both ends of the list, so the hint must also come back after a
    // usable state, as when a model is deleted again.
    const struct {
        ModelState state;
        bool hint;
    } cases[] = {{ModelState::notDownload, true}, {ModelState::pause, true},  {ModelState::downloading, true},
                 {ModelState::error, true},       {ModelState::embed, false}, {ModelState::downloaded, false},
                 {ModelState::notDownload, true}};
    for (const auto& c : cases) {
        // The badge was made from a record read before the loop, and it isn't handed a new one; it
        // has to notice each change in the store by itself.
        setState(QStringLiteral("u2net"), c.state);
        EXPECT_EQ(badge.isHintShown(), c.hint) << int(c.state);
        EXPECT_EQ(!badge.downloadButton()->isHidden(), c.hint) << int(c.state);
    }
    EXPECT_EQ(badge.hintLabel()->text(), QStringLiteral("\u2728 ") + AppText::textPleaseDownloadAiModelFirst());
    EXPECT_EQ(badge.downloadButton()->text(), tessel::MText::sysDownload());
    // The button doesn't download anything itself. It asks the handler to open the tab named
    // prefModels at this model's row.
    badge.downloadButton()->click();
    EXPECT_EQ(calls,
              (std::vector<std::pair<QString, QString>>{{QStringLiteral("prefModels"), QStringLiteral("u2net")}}));
    // The handler is static and holds a reference to the local `calls`, so it has to be taken out
    // before the test returns; a later click on some badge would otherwise write to a list that is
    // gone.
    ProjectRowAIModel::setShowModelHandler({});

    // A badge made with nullopt belongs to a row that has no model, so there is nothing to ask the
    // user for.
    ProjectRowAIModel none(std::nullopt);
    EXPECT_FALSE(none.isHintShown());
}

TEST_F(ModelViewsTest, DownloadOutlivesThePaneThatStartedIt) {
    LocalHttpServer server;
    const QByteArray archive = makeZip({{QStringLiteral("ZeroDCE.onnx"), tinyModel()}});
    server.route("/corvane/ZeroDCE.onnx.zip", HttpRoute{200, archive, {}, {}});
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex());
    server.route(
        "/corvane/manifest.json",
        HttpRoute{
            200, manifestJson({{QStringLiteral("ZeroDCE"), QStringLiteral("ZeroDCE.onnx.zip"), digest}}), {}, {}});
    auto* pane = new ModelConfTableView();
    // A QPointer becomes null when its object is deleted, so the test can follow the view model's
    // life without owning it.
    QPointer<ModelConfViewModel> vm = pane->viewModel();
    vm->download(stored(QStringLiteral("ZeroDCE")), server.url("/corvane").toString());
    delete pane;
    // The pane is gone while its download is still under way. Had the view model been deleted
    // along with it, the pointer would be null here and the transfer would have no owner.
    ASSERT_TRUE(vm);
    EXPECT_TRUE(waitUntil([&] { return stored(QStringLiteral("ZeroDCE")).state == ModelState::downloaded; }));
    // Its view model goes once the download has ended.
    EXPECT_TRUE(waitUntil([&] { return vm.isNull(); }));
}

TEST_F(ModelViewsTest, OriginsAreEditedAndTestedOnThePaneAndNameTheDownloadButtons) {
    ModelSources::serverA().reset();
    ModelSources::serverB().reset();
    // Offers noted by earlier tests would mark rows as available and change both the labels and
    // the lists checked below.
    ModelSources::resetOffers();
    // The manifest lists pen1 with a digest that only has the right form. No archive is served for
    // it, since this test reads the list and never starts the download.
    LocalHttpServer server;
    server.route(
        "/corvane/manifest.json",
        HttpRoute{
            200, manifestJson({{QStringLiteral("pen1"), QStringLiteral("pen1.onnx.zip"), QString(64, 'a')}}), {}, {}});
    ModelConfTableView pane;
    pane.resize(900, 700);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    ModelOriginsView* origins = pane.origins();
    // This cell is kept for the whole test and must follow the changes of the origins; its button
    // texts are compared again after B has been given an address.
    const ModelButtonColumnView* u2net = pane.buttonCell(rowOf(pane, QStringLiteral("u2net")));

    // The rows without a model in this build say so, with the reason in the tip.
    for (const char* key : {"colorizerA", "pen1", "animegan", "StableLLVE"}) {
        SCOPED_TRACE(key);
        const ModelButtonColumnView* cell = pane.buttonCell(rowOf(pane, QString::fromLatin1(key)));
        EXPECT_FALSE(cell->unavailableLabel()->isHidden());
        EXPECT_EQ(cell->unavailableLabel()->text(), AppText::get(QStringLiteral("textModelNotAvailableInBuild")));
        // The same reason is read from ModelSources and from the label's tip, so the pane can't
        // show an explanation of its own.
        EXPECT_EQ(cell->unavailableLabel()->toolTip(), ModelSources::unavailableReason(QString::fromLatin1(key)));
        EXPECT_FALSE(cell->unavailableLabel()->toolTip().isEmpty());
        EXPECT_TRUE(cell->downloadAButton()->isHidden());
    }
    EXPECT_TRUE(u2net->unavailableLabel()->isHidden());

    // Origin A, unset, is the build's model folder: its test lists what it offers.
    EXPECT_EQ(origins->field(ModelSource::a)->placeholderText(), ModelSources::defaultOrigin());
    EXPECT_EQ(u2net->downloadAButton()->text(), AppText::get(QStringLiteral("textModelOriginThisComputer")));
    QTest::mouseClick(origins->testButton(ModelSource::a), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return origins->answer(ModelSource::a)->text().contains(QLatin1String("ZeroDCE")); }));
    // The text takes the number of models and then their keys. They are in alphabetical order
    // without regard to case, which puts MMRealSRGAN between bsrgan and u2net.
    EXPECT_EQ(origins->answer(ModelSource::a)->text(),
              AppText::get(QStringLiteral("textModelOriginOffers"))
                  .arg(5)
                  .arg(QStringLiteral("aesrgan, bsrgan, MMRealSRGAN, u2net, ZeroDCE")));

    // Origin B typed in: stored when editing ends, the button takes its host,
    // and a test that finds pen1 there makes that row downloadable like any other.
    QTest::mouseClick(origins->field(ModelSource::b), Qt::LeftButton);
    QTest::keyClicks(origins->field(ModelSource::b), server.url("/").toString().chopped(1));
    // Return ends the editing, and that is what stores the address: the setting is read on the
    // next line without a wait.
    QTest::keyClick(origins->field(ModelSource::b), Qt::Key_Return);
    EXPECT_EQ(ModelSources::serverB().get(), server.url("/").toString().chopped(1));
    // The button shows the host alone; the port that the typed address contains is left out.
    EXPECT_EQ(u2net->downloadBButton()->text(), QStringLiteral("127.0.0.1"));
    QTest::mouseClick(origins->testButton(ModelSource::b), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return origins->answer(ModelSource::b)->text().contains(QLatin1String("pen1")); }));
    const ModelButtonColumnView* pen1 = pane.buttonCell(rowOf(pane, QStringLiteral("pen1")));
    // This is the row found unavailable further up. An offer noted from B is enough to lift that,
    // although the build's own folder still has no such model.
    EXPECT_TRUE(pen1->unavailableLabel()->isHidden());
    EXPECT_EQ(pane.table()->model()->index(rowOf(pane, QStringLiteral("pen1")), 1).data().toString(),
              QStringLiteral("17 MB"));
    EXPECT_FALSE(pen1->downloadBButton()->isHidden());

    // An origin that can't be used says why, in one sentence.
    origins->field(ModelSource::a)->clear();
    QTest::mouseClick(origins->field(ModelSource::a), Qt::LeftButton);
    // No Return is pressed this time. The click on the test button has to take the typed address
    // over by itself, and the setting checked at the end shows that it did.
    QTest::keyClicks(origins->field(ModelSource::a), QStringLiteral("file:///nonexistent/models"));
    QTest::mouseClick(origins->testButton(ModelSource::a), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return origins->answer(ModelSource::a)->text().contains(QLatin1String("nonexistent")); }));
    EXPECT_TRUE(origins->answer(ModelSource::a)->text().contains(QLatin1String("doesn't exist")))
        << origins->answer(ModelSource::a)->text().toStdString();
    // The address stays stored although the test of it failed: testing an origin reports on it and
    // doesn't turn the entry down.
    EXPECT_EQ(ModelSources::serverA().get(), QStringLiteral("file:///nonexistent/models"));
    ModelSources::serverA().reset();
    ModelSources::serverB().reset();
    ModelSources::resetOffers();
}

// The pane with a model in every state, drawn on the X display for review.
TEST_F(ModelViewsTest, ScreenshotOfThePaneInEveryState) {
    setState(QStringLiteral("pen1"), ModelState::downloading, 0.425f);
    setState(QStringLiteral("u2net"), ModelState::pause, 0.3f);
    setState(QStringLiteral("ZeroDCE"), ModelState::downloaded, 1);
    setState(QStringLiteral("animegan"), ModelState::error, 0,
             QStringLiteral("The model animegan can't be used: compile ai model animeganA failed: not an ONNX model"));
    tessel::KitTheme::followSetting();  // as the application does at start
    const QString folder = QStringLiteral(CORVANE_BUILD_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The pane made on one side and switched to the other, as the setting does.
    tessel::KitKeys::colorSchemeLight().set(false);
    ModelConfTableView pane(QStringLiteral("pen1"));
    pane.resize(760, 720);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    // The dark picture is taken first, in the scheme the pane was made with. The light one then
    // shows whether a pane that already exists takes on the other colours completely.
    for (bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        tessel::KitKeys::colorSchemeLight().set(light);
        QCoreApplication::sendPostedEvents();  // pending layouts and updates
        const QImage shot = pane.grab().toImage();
        ASSERT_TRUE(
            shot.save(folder + (light ? QStringLiteral("/models-pane.png") : QStringLiteral("/models-pane-dark.png"))));
        // grab() works in device pixels, so the picture is the pane's size times the display's
        // ratio: at a ratio of 2, a pane of 760 by 720 gives 1520 by 1440.
        EXPECT_EQ(shot.size(), pane.size() * pane.devicePixelRatio());
        // What the picture shows: the rows, the running download's bar, and every
        // text whole and readable on the theme's background (the selected row's
        // on the highlight).
        EXPECT_TRUE(drewSomething(shot, &pane, pane.table()->viewport()));
        const int downloading = rowOf(pane, QStringLiteral("pen1"));
        // Checked by itself because drawn rows alone wouldn't prove it: the bar exists only in the
        // cell of the row that is downloading.
        EXPECT_TRUE(drewSomething(shot, &pane, pane.buttonCell(downloading)->progressBar()));
        EXPECT_TRUE(drewSomething(shot, &pane, pane.descCell(rowOf(pane, QStringLiteral("animegan")))->errorLabel()));
        EXPECT_TRUE(textsAreReadable(shot, &pane));
        EXPECT_TRUE(paletteContrastHolds(&pane));
    }
    // The scheme is a stored setting, so it goes back to its default and the tests that follow
    // don't inherit the light one.
    tessel::KitKeys::colorSchemeLight().reset();
}
