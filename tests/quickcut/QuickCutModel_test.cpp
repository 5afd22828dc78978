// The editor model without media jobs: chunks, the chunk file, undo, navigation.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>
#include <cmath>

#include "QuickCutTestSupport.h"
#include "runner/MediaJob.h"
#include "TesselKit/foundation/KitHelpers.h"
#include "texts/AppText.h"

namespace corvane::test {
namespace {

// These tests edit a cut list through the model and then compare what it leaves behind: points,
// chunks, the chunk file's text, the undo history and the seeks a fake player recorded. A new cut
// goes into the sorted points, the chunks are rebuilt from them, the chunk file is written and a
// snapshot joins the history, so one edit can be checked at several places. Cases that need a
// model run on a fixture that gives it a media URL, a duration and a last point first. The others
// call the plain functions for chunks, parsing, names and tool arguments directly.
QCCutPoints points(std::initializer_list<double> seconds) {
    QCCutPoints list;
    for (double s : seconds)
        list << std::make_shared<QCCutPoint>(s);
    return list;
}

TEST(QCChunks, buildChunksGivesStartsSharesAndPositions) {
    const QCChunks chunks = buildChunks(points({10, 25, 60}));
    ASSERT_EQ(chunks.size(), 3);
    // The last point, 60, is the whole length. Shares are 10/60, 15/60 and 35/60; positions are
    // where each chunk ends, 10/60, 25/60 and 60/60.
    const double t0[] = {0, 10, 25}, t1[] = {10, 25, 60}, share[] = {1.0 / 6, 1.0 / 4, 7.0 / 12},
                 position[] = {1.0 / 6, 5.0 / 12, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chunks[i]->idx, i);
        EXPECT_DOUBLE_EQ(chunks[i]->t0, t0[i]);
        EXPECT_DOUBLE_EQ(chunks[i]->t1, t1[i]);
        EXPECT_DOUBLE_EQ(chunks[i]->duration, t1[i] - t0[i]);
        EXPECT_NEAR(chunks[i]->percent, share[i], 1e-12);
        EXPECT_NEAR(chunks[i]->positionPercent(), position[i], 1e-12);
    }
    // Without a point there is no total length to divide by, so no chunk may come out.
    EXPECT_TRUE(buildChunks({}).isEmpty());
}

TEST(QCChunks, typeLivesOnTheEndPoint) {
    QCCutPoints list = points({10, 60});
    // The type is set on the point before any chunk exists, and the chunk that ends there must
    // report it.
    list[0]->leftChunkType = QCChunkType::ignore;
    QCChunks chunks = buildChunks(list);
    EXPECT_FALSE(chunks[0]->isProcess());
    EXPECT_EQ(chunks[0]->type, QCChunkType::ignore);
    // A chunk shares its end point with the list. Writing through the chunk therefore changes
    // list[1], and the choice outlives the chunk objects when they are built anew.
    chunks[1]->setIsProcess(false);
    EXPECT_EQ(list[1]->leftChunkType, QCChunkType::ignore);
    chunks = buildChunks(list);
    EXPECT_FALSE(chunks[1]->isProcess());
}

TEST(QCChunks, aCopyIsEqualButSeparate) {
    QCCutPoint source(12);
    source.isSelected = true;
    const QCCutPointPtr copy = QCCutPoint::copy(source);
    // Equality is checked before the edits, then each edit of the copy must leave the source as it
    // was. The undo snapshots need this separation.
    EXPECT_TRUE(*copy == source);
    EXPECT_TRUE(copy->isSelected);
    copy->cutOnSecond = 20;
    copy->isSelected = false;
    EXPECT_EQ(source.cutOnSecond, 12);
    EXPECT_TRUE(source.isSelected);
}

TEST_F(QuickCutTest, constructionTakesOneEmptySnapshot) {
    EXPECT_EQ(model->cutPointsHistory().size(), 1);
    // The first snapshot is the state undo can go back to. It is empty although a last point
    // exists, because that point is kept beside the cut points and not among them.
    EXPECT_TRUE(model->cutPointsHistory().first().isEmpty());
    EXPECT_EQ(model->cutPointsIdx(), 0);
    // Until a duration is known the last point stands at a placeholder second far beyond real
    // media.
    EXPECT_EQ(model->lastPoint()->cutOnSecond, QCCutPoint::virtualLastSecond);
    EXPECT_TRUE(model->lastPoint()->isLast);
}

TEST_F(QuickCutTest, eachMediaHasItsOwnFoldersNamedReadably) {
    const QUrl talk = QUrl::fromLocalFile("/Movies/talk.final.mp4");
    const auto out = QuickCutViewModel::quickCutFolder(talk);
    const auto work = QuickCutViewModel::workFolder(talk);
    ASSERT_TRUE(out && work);
    // The folder must exist on return, since callers write into it without making it.
    EXPECT_TRUE(QFileInfo(*out).isDir());
    EXPECT_TRUE(QFileInfo(*work).isDir());
    EXPECT_NE(*out, *work);
    EXPECT_EQ(QFileInfo(*out).dir().path(), QDir::cleanPath(cachePath()));
    // Just the last suffix is dropped, so "talk.final.mp4" keeps "talk.final"; what follows the
    // hyphen tells equal names apart.
    EXPECT_TRUE(QFileInfo(*out).fileName().startsWith("talk.final-")) << out->toStdString();
    EXPECT_EQ(QFileInfo(*work).fileName(), QFileInfo(*out).fileName());

    // Same base name, other places: other folders. The same file: the same folder.
    const QStringList paths{"/Movies/talk.final.mp4", "/Other/talk.final.mp4", "/Movies/talk.final.mkv",
                            "/Movies/x/../talk.final.mp4"};
    QStringList names;
    for (const QString& p : paths)
        names << QuickCutViewModel::folderName(QUrl::fromLocalFile(p));
    EXPECT_NE(names[0], names[1]);
    // Two containers of one talk share the base name and the directory, so the extension has to
    // count in the folder name too.
    EXPECT_NE(names[0], names[2]);
    // The path is cleaned before it is named: "/Movies/x/../" and "/Movies/" must lead to one
    // folder, or earlier work would not be found again.
    EXPECT_EQ(names[0], names[3]);

    // Names that are only dots stay inside the cache folder.
    for (const char* odd : {"/Movies/..mp4", "/Movies/...mp4", "/Movies/.mp4"}) {
        // Without the last suffix these names become ".", ".." and an empty string. Used bare as a
        // folder name they would mean the cache folder itself or its parent.
        const auto f = QuickCutViewModel::quickCutFolder(QUrl::fromLocalFile(odd));
        ASSERT_TRUE(f) << odd;
        EXPECT_EQ(QFileInfo(*f).dir().path(), QDir::cleanPath(cachePath())) << odd;
    }
    // A remote URL and an unset cache folder both give an empty optional, so a caller has to test
    // the result before using it.
    EXPECT_FALSE(QuickCutViewModel::quickCutFolder(QUrl(QStringLiteral("https://example.org/a.mp4"))));
    AppSettings::cacheFolder().set(std::nullopt);
    EXPECT_FALSE(QuickCutViewModel::quickCutFolder(QUrl::fromLocalFile("/Movies/talk.mp4")));
}

// Adds an opened talk of 61.2 seconds to the base fixture. No media file is made on disk; the
// tests need just its URL and its length.
class QuickCutEditing : public QuickCutTest {
protected:
    void SetUp() override {
        // The base set-up comes first: it sets the cache folder and creates the model that the
        // next lines use.
        QuickCutTest::SetUp();
        model->setMediaURL(QUrl::fromLocalFile(QStringLiteral("/Movies/talk.mp4")));
        model->setMediaDuration(61.2);
        // The duration and the last point are separate values, so both are set here. With the last
        // point left at its placeholder, the final chunk would end there and not at 61.2.
        model->lastPoint()->cutOnSecond = 61.2;
        // Dereferencing is fine here because the cache folder and a local media URL are both set
        // by now.
        chunkFile = *QuickCutViewModel::workFolder(*model->mediaURL()) + "/chunks.txt";
    }
    // Lists the cut points without the last point, so an expected list such as {12.5, 30} leaves
    // out 61.2.
    QList<double> seconds() const {
        QList<double> s;
        for (const auto& p : model->cutPoints())
            s << p->cutOnSecond;
        return s;
    }
    QString chunkFile;
};

TEST_F(QuickCutEditing, chunkFileIsWrittenOnEveryRebuild) {
    model->addCutPoint(30);
    model->addCutPoint(12.5);
    EXPECT_EQ(seconds(), (QList<double>{12.5, 30}));
    model->chunks()[1]->setIsProcess(false);
    // The flag was set on the chunk and not through the model, so the test asks for the save
    // itself.
    model->saveChunkFile();
    // Each entry is the end of a chunk and its flag, 1 for process and 0 for ignore. "30.0=0" thus
    // ignores the stretch from 12.5 to 30, and the closing entry is the last point.
    EXPECT_EQ(fileText(chunkFile), "12.5=1&30.0=0&61.2=1");
    EXPECT_EQ(model->chunks().size(), 3);
}

TEST_F(QuickCutEditing, chunkFileBeforeTheDurationEndsWithTheVirtualPoint) {
    model->lastPoint()->cutOnSecond = QCCutPoint::virtualLastSecond;
    model->addCutPoint(5);
    EXPECT_EQ(model->chunkFileText(), "5.0=1&9999999999.0=1");
}

TEST_F(QuickCutEditing, noDurationMeansNoChunksAndNoFile) {
    // The duration alone decides here: the last point still stands at 61.2, yet no chunks are
    // built and no file appears.
    model->setMediaDuration(-1);
    model->addCutPoint(5);
    EXPECT_TRUE(model->chunks().isEmpty());
    EXPECT_FALSE(QFile::exists(chunkFile));
}

TEST_F(QuickCutEditing, aCutWhereOneStandsIsRefusedAndOtherChunksStay) {
    ASSERT_TRUE(model->addCutPoint(30));
    const QCChunkPtr left = model->chunks()[0];
    ASSERT_TRUE(model->addCutPoint(40));
    // The chunk before the new point is the same object: its views stay.
    EXPECT_EQ(model->chunks()[0], left);
    ASSERT_TRUE(model->addCutPoint(10));
    // A refused cut must not take a snapshot, or the next undo would appear to do nothing.
    const int steps = model->cutPointsIdx();
    for (double taken : {10.0, 10.0004, 30.0, 61.2})
        EXPECT_FALSE(model->addCutPoint(taken)) << taken;
    EXPECT_EQ(seconds(), (QList<double>{10, 30, 40}));
    EXPECT_EQ(model->cutPointsIdx(), steps);
    // Cuts closer than about a millisecond count as the same place: 10.0004 is refused beside 10,
    // while 10.002 is far enough. The last point, 61.2, is taken as well.
    EXPECT_TRUE(model->addCutPoint(10.002));
}

TEST_F(QuickCutEditing, clearingEveryPointIsSavedToo) {
    model->addCutPoint(5);
    model->clearCutPoints();
    // One remaining stretch, the whole media, is not shown as a chunk once the points are cleared.
    // The file must still be rewritten, or the cut at 5 would return on the next restore.
    EXPECT_TRUE(model->chunks().isEmpty());
    // With only the last point left, a reopening restores nothing.
    EXPECT_EQ(fileText(chunkFile), "61.2=1");
}

TEST(QCChunkFile, parseCases) {
    struct Case {
        const char* text;
        QList<double> seconds;
        QList<QCChunkType> types;
    };
    using T = QCChunkType;
    // An entry needs exactly one "=" and a finite second that is not negative; otherwise it is
    // skipped and its neighbours survive. Numbers are read strictly: " 5.0" and "6s" fail, "1e1"
    // is 10. A flag that does not read as 1 means ignore, which is why "2" and "1" with a line
    // break both keep their point but ignore its chunk.
    const Case cases[] = {
        {"12.5=1&30.0=0&61.2=1", {12.5, 30, 61.2}, {T::process, T::ignore, T::process}},
        {"12.5=1&bad&30.0=0&61.2=1", {12.5, 30, 61.2}, {T::process, T::ignore, T::process}},
        {"5.0=2&60.0=1", {5, 60}, {T::ignore, T::process}},
        {" 5.0=1&60.0=1", {60}, {T::process}},
        {"5.0=1&60.0=1\n", {5, 60}, {T::process, T::ignore}},
        {"1e1=+1&6s=1&7=1=1", {10}, {T::process}},
        {"nan=1&inf=1&-5=1&20.0=1", {20}, {T::process}},
    };
    for (const Case& c : cases) {
        const QCCutPoints got = QuickCutViewModel::parseChunkFile(QString::fromUtf8(c.text));
        QList<double> s;
        QList<QCChunkType> t;
        for (const auto& p : got) {
            s << p->cutOnSecond;
            t << p->leftChunkType;
            // The parser marks no point as last, not even the final entry; that role is given out
            // when the points are restored.
            EXPECT_FALSE(p->isLast);
        }
        EXPECT_EQ(s, c.seconds) << c.text;
        EXPECT_EQ(t, c.types) << c.text;
    }
}

TEST_F(QuickCutEditing, restoreReplacesPointsAndTakesASnapshot) {
    QFile f(chunkFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("12.5=1&bad&30.0=0&61.2=0");
    // Closing flushes the text to disk before the model reads it.
    f.close();
    model->restoreChunkFile();
    EXPECT_EQ(seconds(), (QList<double>{12.5, 30}));
    // The file's final entry passes its flag to the last point and does not become a cut of its
    // own.
    EXPECT_EQ(model->lastPoint()->cutOnSecond, 61.2);
    EXPECT_EQ(model->lastPoint()->leftChunkType, QCChunkType::ignore);
    EXPECT_EQ(model->chunks().size(), 3);
    // Index 0 is the empty start and the restored list is index 1, so a restore can be undone.
    EXPECT_EQ(model->cutPointsIdx(), 1);
    // The restored state is written back at once, now without the entry that could not be read.
    EXPECT_EQ(fileText(chunkFile), "12.5=1&30.0=0&61.2=0");

    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("60.0=1");
    f.close();
    // A single entry describes just the last point, so there are no cuts to restore and the
    // current ones stay.
    model->restoreChunkFile();
    EXPECT_EQ(seconds(), (QList<double>{12.5, 30}));
}

TEST_F(QuickCutEditing, undoRedoAndTheCutHistory) {
    // At index 0 there is nothing earlier, and undo must leave the index there.
    model->undoCutPoints();
    EXPECT_EQ(model->cutPointsIdx(), 0);
    model->addCutPoint(10);
    model->addCutPoint(20);
    model->undoCutPoints();
    EXPECT_EQ(seconds(), (QList<double>{10}));
    model->addCutPoint(30);
    // The history was empty, {10}, {10, 20} with the index back at 1. Adding 30 drops {10, 20} and
    // appends {10, 30}: three snapshots again, index 2, and no redo to the dropped list.
    ASSERT_EQ(model->cutPointsHistory().size(), 3);
    EXPECT_EQ(model->cutPointsIdx(), 2);
    EXPECT_EQ(seconds(), (QList<double>{10, 30}));
    model->redoCutPoints();
    EXPECT_EQ(model->cutPointsIdx(), 2);
    model->undoCutPoints();
    model->redoCutPoints();
    EXPECT_EQ(seconds(), (QList<double>{10, 30}));
}

TEST_F(QuickCutEditing, editsAfterUndoLeaveTheHistoryAlone) {
    model->addCutPoint(10);
    model->addCutPoint(20);
    model->undoCutPoints();
    model->redoCutPoints();
    // Redo has to hand the model copies of the snapshot's points. If they were shared, this edit
    // would turn the stored 10 into 15 and later undo steps would show it.
    model->cutPoints()[0]->cutOnSecond = 15;
    model->cutPoints()[0]->isSelected = true;
    EXPECT_EQ(model->cutPointsHistory()[2][0]->cutOnSecond, 10);
    EXPECT_FALSE(model->cutPointsHistory()[2][0]->isSelected);
}

TEST_F(QuickCutEditing, selectionSeeksAndMovesWithTheKeys) {
    model->addCutPoint(10);
    model->addCutPoint(25);
    model->toggleChunkSelection(1);
    // Selecting chunk 1 seeks to where it ends, 25, and not to its start at 10.
    EXPECT_EQ(player->seeks, (QList<double>{25}));
    model->toggleChunkSelection(0);
    // One chunk is selected at a time: choosing chunk 0 clears chunk 1.
    EXPECT_FALSE(model->cutPoints()[1]->isSelected);
    EXPECT_TRUE(model->cutPoints()[0]->isSelected);
    model->toggleChunkSelection(0);
    EXPECT_FALSE(model->cutPoints()[0]->isSelected);
    EXPECT_EQ(player->seeks.size(), 2);  // clearing does not seek

    // A new cut leaves the selection on the old end point.
    model->toggleChunkSelection(1);
    model->addCutPoint(5);
    // The cut at 5 shifts the indexes, so the chunk ending at 25 goes from 1 to 2. The selection
    // is stored on the end point and not by index, and so it follows.
    EXPECT_FALSE(model->cutPoints()[0]->isSelected);
    EXPECT_TRUE(model->selectedChunk()->endCutPoint->cutOnSecond == 25);

    // M moves the selected point; it passes its neighbour and the points stay sorted.
    player->current = 40;
    model->moveSelectedCutPointToCurrentTime();
    EXPECT_EQ(seconds(), (QList<double>{5, 10, 40}));
    // The moved point is still selected, so this removes the one now at 40.
    model->removeSelectedCutPoints();
    EXPECT_EQ(seconds(), (QList<double>{5, 10}));
}

TEST_F(QuickCutEditing, deletingTheVirtualPointOnlyWarns) {
    model->addCutPoint(10);
    // With one cut at 10, chunk 1 runs to the last point, which closes the list and cannot be
    // deleted.
    model->toggleChunkSelection(1);
    model->removeSelectedCutPoints();
    EXPECT_EQ(seconds(), (QList<double>{10}));
    // The alert may arrive later through the event loop, so the test waits before it compares the
    // text.
    EXPECT_TRUE(waitUntil([&] { return !alerts.informativeTexts().isEmpty(); }));
    EXPECT_EQ(alerts.informativeTexts(), QStringList{AppText::textLastCutPointIsAnVirtualPoin()});
}

TEST_F(QuickCutEditing, movePlayPositionTargets) {
    model->addCutPoint(10);
    model->addCutPoint(25);
    model->lastPoint()->cutOnSecond = 60;
    // Writing to the last point directly does not rebuild the chunks, and the jumps below need the
    // end at 60.
    model->updateChunks();
    struct Case {
        double at;
        int step;
        bool byChunk;
        double target;
    };
    // By chunk, step 0 goes to the next boundary and 2 to the previous one, with stops at 0, 10,
    // 25 and 60. A boundary half a second away counts as reached: 24.5 goes on to 60, and 10.5
    // goes back to 0. Otherwise the steps are +0.1, +5, -0.1 and -5 seconds for 0 to 3, so 0.05
    // less 0.1 is held at 0.
    const Case cases[] = {
        {12, 0, true, 25},  {24.5, 0, true, 60}, {59.5, 0, true, 60}, {12, 2, true, 10},
        {10.5, 2, true, 0}, {0.5, 2, true, 0},   {10, 0, true, 25},   {12, 0, false, 12.1},
        {12, 1, false, 17}, {12, 3, false, 7},   {0.05, 2, false, 0},  // never a negative seek
    };
    for (const Case& c : cases) {
        // The fake player adds each seek to its list and jumps there, so both are reset for every
        // case.
        player->seeks.clear();
        player->current = c.at;
        model->movePlayPosition(c.step, false, c.byChunk);
        ASSERT_EQ(player->seeks.size(), 1) << c.at << " step " << c.step;
        EXPECT_NEAR(player->seeks[0], c.target, 1e-9) << c.at << " step " << c.step;
    }
    // While a file is loading, a step must not reach the player at all.
    player->loading = true;
    player->seeks.clear();
    model->movePlayPosition(0, false, false);
    EXPECT_TRUE(player->seeks.isEmpty());
}

TEST_F(QuickCutEditing, moveSelectedFollowsThePausedPlayer) {
    model->addCutPoint(20);
    model->toggleChunkSelection(0);
    player->current = 20;
    model->movePlayPosition(1, true, false);
    // The seek comes first and the point follows a little later, taking the player's time: 20 plus
    // 5 gives 25.
    EXPECT_TRUE(waitUntil([&] { return model->cutPoints()[0]->cutOnSecond == 25; }));
    player->paused = false;
    model->movePlayPosition(1, true, false);
    // A move of the point would read the player 100 ms later: a timer of that
    // length started now runs out after it.
    bool due = false;
    QTimer::singleShot(100, model.get(), [&] { due = true; });
    ASSERT_TRUE(waitUntil([&] { return due; }));
    // The player was running for the second step, so the selected point stays. Had it followed, it
    // would have left 25.
    EXPECT_EQ(model->cutPoints()[0]->cutOnSecond, 25);
}

TEST_F(QuickCutEditing, selectNextChunkWraps) {
    model->addCutPoint(10);
    // With nothing selected the first chunk is taken, and after the last one the choice starts
    // over.
    model->selectNextChunk();
    EXPECT_TRUE(model->chunks()[0]->isSelected());
    model->selectNextChunk();
    EXPECT_TRUE(model->chunks()[1]->isSelected());
    EXPECT_FALSE(model->chunks()[0]->isSelected());
    model->selectNextChunk();
    EXPECT_TRUE(model->chunks()[0]->isSelected());
    // Each choice seeks to the end of its chunk: 10, then the last point at 61.2, then 10 again.
    EXPECT_EQ(player->seeks, (QList<double>{10, 61.2, 10}));
}

TEST_F(QuickCutTest, zoomAndSpeedStepWithinTheirLists) {
    model->stepZoomLevel(true);
    // The levels are 1, 4 and 8. Stepping with true goes towards 1 and with false towards 8, and a
    // step past either end changes nothing.
    EXPECT_EQ(model->waveformZoomLevel(), 1);
    model->setZoomLevel(2);
    EXPECT_EQ(model->waveformZoomLevel(), 8);
    model->stepZoomLevel(false);
    EXPECT_EQ(model->waveformZoomLevel(), 8);
    // Index 3 is beyond the three levels, so the call is ignored and 8 stays.
    model->setZoomLevel(3);
    EXPECT_EQ(model->waveformZoomLevel(), 8);
    model->stepZoomLevel(true);
    EXPECT_EQ(model->waveformZoomLevel(), 4);
    for (int i = 0; i < 4; ++i)
        model->stepSpeed(false);
    EXPECT_EQ(model->currentSpeed(), 8);
    // Four steps were asked for, but the list ends at 8. The player hears of real changes alone,
    // so the fourth call sends nothing.
    EXPECT_EQ(player->speedsSet, (QList<double>{2, 4, 8}));
}

TEST_F(QuickCutTest, clicksAndTypedTimesSeek) {
    model->clickOnWaveform(150, 600);
    // The click's x over the width gives the share: 150 of 600 is 25 percent.
    EXPECT_EQ(player->percentSeeks, (QList<double>{25}));
    model->setIsTextFieldFocused(true);
    const bool mark = model->currentPosFocusMark();
    model->clickOnWaveform(150, 600);
    EXPECT_EQ(player->percentSeeks.size(), 1);
    // While a text field has the focus, a click on the waveform does not seek. It changes this
    // mark instead, and it is the change that counts, not the value.
    EXPECT_NE(model->currentPosFocusMark(), mark);

    model->changePlayPosition(QStringLiteral("  00:01:02.500 \n"));
    // Blanks and line breaks around the text are trimmed; one minute and 2.5 seconds make 62.5.
    EXPECT_EQ(player->seeks, (QList<double>{62.5}));
    model->changePlayPosition(QStringLiteral("1:2"));
    // Two parts are not a full time, so the player stays where it is and the user gets an alert.
    EXPECT_EQ(player->seeks.size(), 1);
    EXPECT_TRUE(waitUntil([&] { return !alerts.informativeTexts().isEmpty(); }));
    EXPECT_EQ(alerts.informativeTexts(), QStringList{AppText::textSubtitleTimeFormatError()});
}

TEST(MediaKitTimecode, parseCases) {
    using TC = MediaKit::Timecode;
    // Empty parts between colons are skipped, and a comma works like a point. The fraction is
    // decimal, not a count of milliseconds: "5" is 500 and "05" is 50. Text after a second
    // separator is dropped, so "3,4,5" is 3 seconds and 400 milliseconds.
    const std::pair<const char*, TC> good[] = {
        {"01:02:03.456", {1, 2, 3, 456}}, {"1:2:3", {1, 2, 3, 0}},        {"1::2:3", {1, 2, 3, 0}},
        {":1:2:3", {1, 2, 3, 0}},         {"1:2:3,4,5", {1, 2, 3, 400}},  {"00:00:03.500", {0, 0, 3, 500}},
        {"00:00:03.5", {0, 0, 3, 500}},   {"00:00:03.05", {0, 0, 3, 50}},
    };
    for (const auto& [text, want] : good)
        EXPECT_EQ(MediaKit::parseTimecode(QString::fromLatin1(text)), want) << text;
    // Exactly three unsigned numbers are needed, and a separator must have digits after it.
    for (const char* bad : {"1:2", "1:2:3:4", "a:2:3", "-1:2:3", "1:2:3,", "1:2:3.", "1:2:3.x", ""}) {
        try {
            MediaKit::parseTimecode(QString::fromLatin1(bad));
            // Reached when the bad text was parsed without an exception, which is the failure
            // here.
            ADD_FAILURE() << bad;
        } catch (const tessel::DomainError& e) {
            EXPECT_EQ(e.code(), MediaKit::errorTimecode) << bad;
            EXPECT_EQ(e.domain(), "MediaKit");
        }
    }
}

TEST(MediaKitNames, segmentNamesTimesAndQuoting) {
    auto point = std::make_shared<QCCutPoint>(75.25);
    QCChunk chunk(point);
    // The index counts from zero and the name from one, so 2 becomes "seg3".
    chunk.idx = 2;
    chunk.t0 = 62.5;
    chunk.t1 = 75.25;
    // The chunk's times go into the name with dots for colons: 62.5 seconds is 00.01.02.500.
    EXPECT_EQ(QuickCutViewModel::segmentFileName(QUrl::fromLocalFile("/a/talk.mp4"), chunk),
              "talk-00.01.02.500-00.01.15.250-seg3.mp4");
    // A CAF source is cut into a WAV, whatever the case of its extension. Other extensions are
    // kept as written, as "MP4" shows below.
    EXPECT_EQ(QuickCutViewModel::segmentFileName(QUrl::fromLocalFile("/a/clip.CAF"), chunk),
              "clip-00.01.02.500-00.01.15.250-seg3.wav");
    EXPECT_EQ(QuickCutViewModel::segmentFileName(QUrl::fromLocalFile("/a/my.talk.MP4"), chunk),
              "my.talk-00.01.02.500-00.01.15.250-seg3.MP4");
    // Milliseconds are cut off and not rounded: 1.0009 stays at .000.
    EXPECT_EQ(QuickCutViewModel::timeText(1.0009), "00:00:01.000");
    // 3725.29 has no exact binary form, and a plain cut could show .289. The text must still read
    // .290.
    EXPECT_EQ(QuickCutViewModel::timeText(3725.29), "01:02:05.290");
    EXPECT_TRUE(MediaKit::isQuoteFree(QUrl::fromLocalFile("/a/it's a.mp4")));
    EXPECT_FALSE(MediaKit::isQuoteFree(QUrl::fromLocalFile("/a/say \"hi\".mp4")));
}

// A cut starts on the key frame it names, never a hair before it (the key frame before).
TEST(MediaKitKeyframes, seekTextsAndTheLatestKeyFrame) {
    EXPECT_EQ(MediaKit::seekText(2.0), "2.000001");
    // A microsecond is added and the result has six decimals: 4.0039996 becomes 4.0040006, written
    // as 4.004001. Zero needs no such push and stays "0".
    EXPECT_EQ(MediaKit::seekText(4.0039996), "4.004001");
    EXPECT_EQ(MediaKit::seekText(0), "0");
    // Each line holds a packet's time and its flags, with K for a key frame. The times are not
    // sorted, 0.16 comes before 0.08, so the search must not rely on order.
    const QByteArray packets = "0.000000,K_\n0.160000,__\n0.080000,__\n2.000000,K_\n2.080000,__\n4.000000,K_\n";
    struct Case {
        double second;
        std::optional<double> keyframe;
    };
    // A key frame a hair after the asked second still counts: 1.9998 finds 2.0, while 1.99 is too
    // far off and falls back to 0.0.
    const Case cases[] = {{2.5, 2.0}, {2.0, 2.0}, {1.9998, 2.0}, {1.99, 0.0}, {5.0, 4.0}, {0.0, 0.0}};
    for (const Case& c : cases)
        EXPECT_EQ(MediaKit::latestKeyframe(packets, c.second), c.keyframe) << c.second;
    // With no key frame listed the result is empty, which differs from a key frame at 0.
    EXPECT_FALSE(MediaKit::latestKeyframe("0.160000,__\n", 1.0));
}

TEST(MediaKitArguments, namesStayNames) {
    // A source is read as a local file in a container we accept, like every input.
    const QStringList local{"-protocol_whitelist", "file", "-format_whitelist", MediaJob::acceptedFormats(), "-i"};
    EXPECT_EQ(MediaKit::cutArguments("/m/-y.mp4", "00:00:01.000", "00:00:02.000", "/c/out.mp4"),
              QStringList({"-y", "-ss", "00:00:01.000", "-to", "00:00:02.000"}) + local +
                  QStringList({"file:/m/-y.mp4", "-c", "copy", "file:/c/out.mp4"}));
    // From CAF to WAV the container changes, so "-c copy" is left out and the sound is encoded for
    // the new file.
    EXPECT_EQ(MediaKit::cutArguments("/m/a.caf", "00:00:01.000", "00:00:02.000", "/c/a.wav"),
              QStringList({"-y", "-ss", "00:00:01.000", "-to", "00:00:02.000"}) + local +
                  QStringList({"file:/m/a.caf", "file:/c/a.wav"}));
    // Each interval is a seek into the source, named as a file like the cut's.
    const QStringList merge = MediaKit::mergeArguments(
        "/m/-y.mp4", {{"00:00:00.000", "00:00:03.300"}, {"00:00:11.700", "00:00:20.000"}}, {true, true}, "/c/m.mp4");
    // With this option ffmpeg stops at an error instead of carrying on with a damaged result.
    EXPECT_TRUE(merge.contains("-xerror"));
    // The source is opened once per interval, so its name and its format list appear twice for two
    // intervals.
    EXPECT_EQ(merge.count("file:/m/-y.mp4"), 2);
    EXPECT_EQ(merge.count("-format_whitelist"), 2);
    // The filter takes picture and sound of each input in turn. n is the number of intervals, and
    // the capital V passes over attached pictures such as a cover.
    EXPECT_EQ(merge[merge.indexOf("-filter_complex") + 1], "[0:V:0][0:a:0][1:V:0][1:a:0]concat=n=2:v=1:a=1[v][a]");
    EXPECT_EQ(merge.last(), "file:/c/m.mp4");
    // Sound alone joins sound alone, in the format's own codec.
    const QStringList sound =
        MediaKit::mergeArguments("/m/a.wav", {{"00:00:01.000", "00:00:02.000"}}, {false, true}, "/c/m.wav");
    // The flags say no video but audio, so v=0 and no video label may appear.
    EXPECT_EQ(sound[sound.indexOf("-filter_complex") + 1], "[0:a:0]concat=n=1:v=0:a=1[a]");
    EXPECT_FALSE(sound.contains("-c:v"));
}

// The open panel lists media by type: the video and audio kinds an extension
// list leaves out are offered, text and playlists are not.
TEST(QCOpenPanel, theMediaFilterFollowsTheMediaTypes) {
    // Qt separates the entries of a file dialog's filter with two semicolons.
    const QStringList filters = QuickCutViewModel::openPanelFilter().split(QStringLiteral(";;"));
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters[1], AppText::textFileFilterAll() + QStringLiteral(" (*)"));
    const QString media = filters[0];
    ASSERT_TRUE(media.startsWith(AppText::textFileFilterMedia() + QStringLiteral(" (")) && media.endsWith(')'))
        << media.toStdString();
    // Skips the label and the two characters " (", then drops the closing bracket, which leaves
    // the patterns separated by spaces.
    const QStringList patterns =
        media.mid(AppText::textFileFilterMedia().size() + 2).chopped(1).split(' ', Qt::SkipEmptyParts);
    auto offered = [&](const QString& file) {
        return std::any_of(patterns.begin(), patterns.end(), [&](const QString& p) {
            // The converted pattern is anchored at both ends, so "*.mp4" has to fit the whole file
            // name.
            return QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(file).hasMatch();
        });
    };
    // Some playlists carry an audio media type, .m3u among them, so choosing by "audio" alone
    // would let them in.
    const struct {
        const char* file;
        bool offered;
    } cases[] = {
        {"camcorder.mts", true}, {"voice.oga", true},  {"clip.mp4", true},
        {"song.flac", true},     {"notes.txt", false}, {"radio.m3u", false},
        {"stations.pls", false}, {"list.asx", false},  {"cover.jpg", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(offered(QString::fromLatin1(c.file)), c.offered) << c.file;
}

}  // namespace
}  // namespace corvane::test
