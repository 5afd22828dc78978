// Stored enumerations and the computed members of the records.
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "store/Store.h"
#include "StoreFixture.h"

namespace corvane::test {
namespace {

TEST(StoredEnums, RawValuesNotPositionsAreStoredAndCompared) {
    // Stored files hold these numbers, so changing one would give existing projects another state.
    EXPECT_EQ(fromRaw<ProjectState>(4), ProjectState::error);
    EXPECT_EQ(fromRaw<ProjectState>(5), ProjectState::pause);
    EXPECT_EQ(fromRaw<ProjectState>(6), ProjectState::stop);
    // A number that belongs to no state gives an empty optional, not a nearby state.
    EXPECT_FALSE(fromRaw<ProjectState>(7));
    EXPECT_EQ(fromRaw<ModelState>(1), ModelState::embed);
    EXPECT_EQ(fromRaw<OrderGroup>(0), OrderGroup::unknow);
    // The group numbers have gaps, and each gap must be refused as well.
    for (int raw : {2, 3, 6, 7})
        EXPECT_FALSE(fromRaw<OrderGroup>(raw)) << raw;
    EXPECT_GT(ProjectState::pause, ProjectState::error);
    std::vector<ProjectState> states{ProjectState::stop, ProjectState::pause, ProjectState::error};
    std::sort(states.begin(), states.end());
    // Sorting follows the raw values 4, 5 and 6, whatever order the states are declared in.
    EXPECT_EQ(states, (std::vector{ProjectState::error, ProjectState::pause, ProjectState::stop}));
    // `embed` has the raw value 1 and still comes last, so this list does not follow the raw
    // values.
    EXPECT_EQ(allCases<ModelState>().back(), ModelState::embed);
    EXPECT_EQ(description(AnimeStyleModel::ochre), QStringLiteral("ochre"));
    EXPECT_EQ(description(OutputFileType::mov), QStringLiteral("mov"));
}

TEST(StoredEnums, GroupAndIconOfEachState) {
    struct Case {
        ProjectState state;
        OrderGroup group;
        StateIcon::Kind icon;
    };
    // The expected group and icon for each state. Six states that still have work to do share the
    // runnable group, while a deleted project falls into `unknow`.
    const Case cases[] = {
        {ProjectState::created, OrderGroup::runnable, StateIcon::Kind::none},
        {ProjectState::extract, OrderGroup::runnable, StateIcon::Kind::none},
        {ProjectState::running, OrderGroup::runnable, StateIcon::Kind::spinner},
        {ProjectState::framed, OrderGroup::runnable, StateIcon::Kind::spinner},
        {ProjectState::pause, OrderGroup::runnable, StateIcon::Kind::none},
        {ProjectState::combine, OrderGroup::runnable, StateIcon::Kind::symbol},
        {ProjectState::stop, OrderGroup::stop, StateIcon::Kind::symbol},
        {ProjectState::error, OrderGroup::error, StateIcon::Kind::symbol},
        {ProjectState::finish, OrderGroup::finish, StateIcon::Kind::symbol},
        {ProjectState::deleted, OrderGroup::unknow, StateIcon::Kind::none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orderGroup(c.state), c.group) << rawValue(c.state);
        // Runnable must mean exactly the states of the runnable group; if the two drifted apart,
        // the queue and its sorting would disagree.
        EXPECT_EQ(isRunnable(c.state), c.group == OrderGroup::runnable) << rawValue(c.state);
        EXPECT_EQ(stateIcon(c.state).kind, c.icon) << rawValue(c.state);
    }
    EXPECT_EQ(stateIcon(ProjectState::finish).symbol, QStringLiteral("checkmark.circle.fill"));
    EXPECT_FALSE(stateIcon(ProjectState::combine).helpText.isEmpty());
}

// A new project as the store gives it back: every persisted field survives the
// file (the quality as the text "0.9", the enums as their raw values, absent
// dates as absent), and what a new project starts with is what users see.
TEST_F(StoreTest, ANewProjectRoundTripsThroughTheFileWithItsDefaults) {
    VProject fresh;
    fresh.pid = tessel_dateId();
    {
        // The block ends the transaction, so the project is stored before the file is opened
        // again.
        WriteTransaction txn(db());
        txn.add(fresh);
    }
    MDBHelper::shared().useFile(tempPath(QStringLiteral("default.sqlite")));  // read from the file, not a cache
    const auto back = db().projectByPid(fresh.pid);
    ASSERT_TRUE(back.has_value());
    // Compares the two copies only with each other, so a wrong default would pass here. The checks
    // below therefore pin the values themselves.
    EXPECT_TRUE(back->samePersistedFields(fresh));
    EXPECT_EQ(back->quality, QStringLiteral("0.9"));
    EXPECT_EQ(back->ui_scale, 1);
    EXPECT_EQ(back->ui_cartoonSize, AnimeStyleSize::normal);
    EXPECT_EQ(back->state, ProjectState::created);
    EXPECT_EQ(back->order_group, OrderGroup::runnable);
    EXPECT_TRUE(back->create_time.isValid());
    // Joined with "or", so a single optional that came back filled fails the check.
    EXPECT_FALSE(back->finish_time || back->start_time || back->cover || back->bg_replace || back->aiModel);
}

TEST(VProjectRecord, ProgressTexts) {
    struct Case {
        qint64 finished, real;
        ProjectState state;
        QString text;
    };
    // With no real frame count the text is empty while nothing is finished; once something is, the
    // share is taken as 0.9999. At most one decimal is shown and a zero decimal is dropped: 50 of
    // 200 gives "25%", 1 of 3 gives "33.3%".
    const Case cases[] = {
        {0, 0, ProjectState::running, QString()},
        {5, 0, ProjectState::running, QStringLiteral("100%")},  // 0.9999 shown with one digit
        {5, 0, ProjectState::finish, QStringLiteral("100%")},
        {50, 200, ProjectState::running, QStringLiteral("25%")},
        {1, 3, ProjectState::running, QStringLiteral("33.3%")},
    };
    for (const Case& c : cases) {
        VProject p;
        p.finish_frames = c.finished;
        p.real_frames = c.real;
        p.state = c.state;
        EXPECT_EQ(p.progressText(0), c.text) << c.finished << "/" << c.real;
    }
    VProject p;
    p.finish_frames = 50;
    p.real_frames = 200;
    // The argument is the least number of decimals, so here the zero stays.
    EXPECT_EQ(p.progressText(1), QStringLiteral("25.0%"));
    // No frame is combined yet but the total of 200 is known, which gives a real zero; without a
    // total the text is empty.
    EXPECT_EQ(p.combineProgressText(), QStringLiteral("0%"));
    p.real_frames = 0;
    EXPECT_EQ(p.combineProgressText(), QString());

    VProject e;
    e.extract_frames = 10;
    e.duration = 2;
    // The share is extracted frames over duration times frame rate. 0/0 is not a number, so no
    // text appears. 30/0 is infinite, and 10 over infinity shows as "0%". At 10/1 it is 10 / (2 ×
    // 10), or "50%". A duration of 0 leaves nothing to divide by, so the text is empty again.
    e.rate = QStringLiteral("0/0");
    EXPECT_EQ(e.extractProgressText(), QString());
    e.rate = QStringLiteral("30/0");
    EXPECT_EQ(e.extractProgressText(), QStringLiteral("0%"));
    e.rate = QStringLiteral("10/1");
    EXPECT_EQ(e.extractProgressText(), QStringLiteral("50%"));
    e.duration = 0;
    EXPECT_EQ(e.extractProgressText(), QString());
}

TEST(VProjectRecord, FrameRateAndNames) {
    // A rate needs exactly two parts around one slash, otherwise it counts as 0, even for "30". A
    // part that is no number counts as 1, so "x/2" gives 0.5.
    const std::pair<const char*, double> rates[] = {
        {"", 0}, {"30", 0}, {"1/2/3", 0}, {"x/2", 0.5}, {"25/1", 25}, {"30000/1001", 30000.0 / 1001},
    };
    for (const auto& [rate, fps] : rates) {
        VProject p;
        p.rate = QString::fromLatin1(rate);
        EXPECT_DOUBLE_EQ(p.fps(), fps) << rate;
    }
    VProject p;
    p.rate = QStringLiteral("0/0");
    // Checked apart from the table, since NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(p.fps()));
    p.total_frames = 1500;
    // The width is the number of digits in the total: 1500 has four, so 7 becomes "0007". A number
    // with more digits is not cut.
    EXPECT_EQ(p.paddedFrameName(7), QStringLiteral("0007"));
    EXPECT_EQ(p.paddedFrameName(12345), QStringLiteral("12345"));
    p.avg_conv_time = 1.256;
    // A default-made locale copies the current default, which is put back below so that later
    // tests format numbers as before.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(p.avgConvTimeText(), QStringLiteral("1.26/f"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(p.avgConvTimeText(), QStringLiteral("1,26/f"));
    QLocale::setDefault(before);
    p.video_url = QStringLiteral("file:///videos/my%20clip%3F.mp4");
    // The name is split off before decoding, as the encoded question mark ends up in it and does
    // not start a query.
    EXPECT_EQ(p.displayName(), QStringLiteral("my clip?.mp4"));
    p.video_url = QStringLiteral("%%zz");
    EXPECT_EQ(p.displayName(), QString());
}

TEST(VProjectRecord, SettingsAndModelDependentMembers) {
    VProject p;
    p.state = ProjectState::pause;
    p.finish_frames = 3;
    EXPECT_FALSE(p.canEditSettings());
    p.state = ProjectState::stop;
    p.finish_frames = 0;
    // Editing needs a suitable state as well as no finished frames: stop with 0 allows it, while
    // error with 0 does not.
    EXPECT_TRUE(p.canEditSettings());
    p.state = ProjectState::error;
    EXPECT_FALSE(p.canEditSettings());

    p.ui_scale = 4;
    // The chosen scale alone gives no suffix. Without a model it is empty, and of the two models
    // tried only "ResrAni" adds "@4X".
    EXPECT_EQ(p.scaleSuffix(), QString());
    p.aiModel = RModel(QStringLiteral("ResrNDN"), ModelState::embed, {}, {}, ModelProcessType::freeInOut, 0);
    EXPECT_EQ(p.scaleSuffix(), QString());
    p.aiModel->modelKey = QStringLiteral("ResrAni");
    EXPECT_EQ(p.scaleSuffix(), QStringLiteral("@4X"));

    p.out_file = QStringLiteral("/out/my clip?#1.mp4");
    const auto url = p.outFileURL();
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->toString(QUrl::FullyEncoded).contains(QStringLiteral("my%20clip")));
    EXPECT_EQ(url->toLocalFile(), p.out_file) << "a '?' or '#' stays part of the path";
    p.out_file.clear();
    EXPECT_FALSE(p.outFileURL());
}

TEST(VProjectRecord, FoldersFollowTheCacheFolderSetting) {
    QTemporaryDir cache;
    VProject p;
    p.pid = QStringLiteral("20240101-abcdefghij");
    // Three digits in the total make frame names three digits wide, so frame 7 is looked up as
    // 007.
    p.total_frames = 120;
    AppSettings::cacheFolder().set(std::nullopt);
    EXPECT_FALSE(p.cacheFolderURL());
    EXPECT_FALSE(p.lastFrameURL());
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(cache.path()));
    // The project's folder is named although it has not been created yet, whereas the last frame
    // is given only if its file exists.
    ASSERT_TRUE(p.cacheFolderURL());
    EXPECT_EQ(QDir::cleanPath(p.cacheFolderURL()->toLocalFile()), cache.filePath(p.pid));
    EXPECT_FALSE(p.lastFrameURL()) << "frame 000 does not exist";
    QDir().mkpath(cache.filePath(p.pid));
    p.finish_frames = 7;
    QFile(cache.filePath(p.pid + QStringLiteral("/007.jpg"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(p.lastFrameURL());
    EXPECT_TRUE(p.lastFrameURL()->toLocalFile().endsWith(QStringLiteral("/007.jpg")));
    // The same frame number is now looked up with another suffix, so the JPEG on disk no longer
    // counts.
    p.ui_quality = ImageQuality::ultra;
    EXPECT_FALSE(p.lastFrameURL()) << "ultra frames are PNG";
    AppSettings::cacheFolder().set(std::nullopt);
}

TEST(RModelRecord, PathsSizesAndAvailability) {
    const RModel plain;
    // A record made without arguments has a width of 512, while the constructor used below leaves
    // it at 0.
    EXPECT_EQ(plain.fixedWidth, 512);
    EXPECT_EQ(plain.state, ModelState::notDownload);
    EXPECT_EQ(plain.processType, ModelProcessType::code);
    RModel m(QStringLiteral("pen1"), ModelState::notDownload, QStringLiteral("pen1.onnx"), QStringLiteral("165 MB"),
             ModelProcessType::code, 0);
    EXPECT_EQ(m.fixedWidth, 0);
    EXPECT_EQ(m.fileSizeText(), QStringLiteral("165 MB"));
    EXPECT_TRUE(m.compiledModelPath().endsWith(QStringLiteral("/models/pen1.onnxc")));
    EXPECT_TRUE(m.archivePath().endsWith(QStringLiteral("/models/pen1.onnx.zip")));
    EXPECT_EQ(m.downloadURL(QStringLiteral("https://host/m")).toString(),
              QStringLiteral("https://host/m/pen1.onnx.zip"));
    // A trailing slash on the base address must not lead to a double slash in the result.
    EXPECT_EQ(m.downloadURL(QStringLiteral("https://host/m/")).toString(),
              QStringLiteral("https://host/m/pen1.onnx.zip"));
    EXPECT_FALSE(m.downloadURL(QStringLiteral("not a url")).isValid());
    // This stored word is a marker and not a size, so users must be shown some other text. Only
    // the difference is checked, not the wording.
    m.fileSize = QStringLiteral("Embed");
    EXPECT_NE(m.fileSizeText(), QStringLiteral("Embed"));
    m.fileSize.clear();
    EXPECT_EQ(m.fileSizeText(), QString());
    // Goes through the whole list, so a state added later is expected to be unavailable until this
    // check says otherwise.
    for (ModelState s : allCases<ModelState>()) {
        m.state = s;
        EXPECT_EQ(m.isAvailable(), s == ModelState::downloaded || s == ModelState::embed) << rawValue(s);
    }
}

TEST(Settings, DefaultsAndClampedThreads) {
    // These reads rely on no earlier test leaving a value behind, which is why tests that change a
    // setting put it back.
    EXPECT_EQ(AppSettings::runnerThreads().get(), 2);
    EXPECT_EQ(AppSettings::newprojModelKey().get(), QStringLiteral("Resr"));
    EXPECT_EQ(AppSettings::newprojScale().get(), 1);
    EXPECT_EQ(AppSettings::newprojQuality().get(), ImageQuality::normal);
    EXPECT_FALSE(AppSettings::cacheFolder().get());
    EXPECT_TRUE(AppSettings::firstGuide().get());
    // The stored number is held between 1 and 5 when used: 0 and -3 become 1, and 64 becomes 5.
    const std::pair<qint64, qint64> threads[] = {{0, 1}, {-3, 1}, {3, 3}, {5, 5}, {64, 5}};
    for (const auto& [stored, used] : threads) {
        AppSettings::runnerThreads().set(stored);
        EXPECT_EQ(AppSettings::runnerThreadCount(), used) << stored;
    }
    // Written past the typed setting, which takes only numbers, to put text under the same key.
    tessel::Defaults::shared().setValue(QStringLiteral("runner_threads"), QStringLiteral("many"));
    EXPECT_EQ(AppSettings::runnerThreadCount(), 2) << "an unreadable value reads as the default";
    AppSettings::runnerThreads().reset();
}

}  // namespace
}  // namespace corvane::test
