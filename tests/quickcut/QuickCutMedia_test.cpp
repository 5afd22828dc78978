// The editor on real media made with ffmpeg's test sources: opening, the
// waveform audio, the probe, cuts, merges, chunk audio and projects.
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "QuickCutTestSupport.h"
#include "TesselKit/foundation/KitHelpers.h"
#include "app/GlobalViewModel.h"
#include "runner/CorvaneKit.h"
#include "runner/RunnerServices.h"
#include "store/MDBHelper.h"
#include "store/ModelDBHelper.h"
#include "store/Database.h"
#include "texts/AppText.h"

namespace corvane::test {
namespace {

QJsonObject probe(const QString& path) { return QJsonDocument::fromJson(probeJson(path)).object(); }

double durationOf(const QString& path) { return probe(path)["format"].toObject()["duration"].toString().toDouble(); }

class QuickCutMedia : public QuickCutTest {
protected:
    void SetUp() override {
        QuickCutTest::SetUp();
        ASSERT_TRUE(media_.isValid());
    }
    // An 8 s clip with a key frame every second (stream copy cuts snap to them).
    QString makeClip(const QString& name, bool audio = true) {
        const QString path = media_.filePath(name);
        const auto r = runProgram(QStringLiteral(CORVANE_FFMPEG),
                                  {"-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                   "testsrc2=size=160x120:rate=25:duration=8", "-f", "lavfi", "-i",
                                   "sine=frequency=440:sample_rate=44100:duration=8", "-map", "0:v",
                                   audio ? "-map" : "-an", audio ? "1:a" : "-an", "-c:v", "libx264", "-g", "25",
                                   "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return path;
    }
    bool open(const QString& path) {
        model->setMediaPicker([path] { return QList<QUrl>{QUrl::fromLocalFile(path)}; });
        if (!model->openMediaFile())
            return false;
        return waitUntil([&] { return model->wavState() == CutMediaWavState::wavDone; }, std::chrono::seconds(60));
    }
    QString folderOf(const QString& base) const { return cachePath(base); }
    bool waitAction() {
        return waitUntil([&] { return model->actionState() != ActionState::running; }, std::chrono::seconds(60));
    }

    QTemporaryDir media_;
};

TEST_F(QuickCutMedia, openingExtractsTheWaveformAudioAndProbes) {
    const QString clip = makeClip("my talk's.final.mp4");
    ASSERT_TRUE(open(clip));
    EXPECT_FALSE(model->isShowManual());
    EXPECT_NEAR(model->mediaDuration(), 8.0, 0.1);
    EXPECT_EQ(model->lastPoint()->cutOnSecond, model->mediaDuration());
    const QString wav = folderOf("my talk's.final") + "/audio.wav";
    ASSERT_EQ(model->mediaWavURL(), QUrl::fromLocalFile(wav));
    const QJsonObject audio = probe(wav)["streams"].toArray()[0].toObject();
    EXPECT_EQ(audio["sample_rate"].toString(), "16000");
    EXPECT_EQ(audio["channels"].toInt(), 1);
    EXPECT_EQ(audio["codec_name"].toString(), "pcm_s16le");
    EXPECT_GE(model->wavExtractPercent(), 0.9);

    QStringList names;
    for (const QCProbeInfo& row : model->mediaProbeInfos())
        names << row.name;
    EXPECT_EQ(names, (QStringList{AppText::textDuration(), AppText::textSize(), AppText::textTracks(),
                                  AppText::textVideoCodec(), AppText::textResolution(), AppText::textRatio(),
                                  AppText::textFrameRate(), AppText::textAudioCodec(), AppText::textSampleRate(),
                                  AppText::textAudioChannel()}));
    EXPECT_EQ(model->mediaProbeInfos()[4].value, "160 * 120");
    EXPECT_EQ(model->mediaProbeInfos()[6].value, "25");
    EXPECT_EQ(model->mediaProbeInfos()[9].value, "mono");

    QFile readme(folderOf("my talk's.final") + "/README.md");
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    EXPECT_TRUE(text.startsWith("file://" + clip + "\n\n{")) << text.left(200).toStdString();
    EXPECT_FALSE(text.endsWith('\n'));
}

TEST_F(QuickCutMedia, reopeningReusesTheAudioAndRestoresTheCuts) {
    const QString clip = makeClip("reopen.mp4");
    ASSERT_TRUE(open(clip));
    model->addCutPoint(3);
    model->addCutPoint(5);
    const QString wav = folderOf("reopen") + "/audio.wav";
    const QDateTime written = QFileInfo(wav).lastModified();

    model = std::make_unique<QuickCutViewModel>();
    model->setPlayerControl(std::make_unique<FakePlayer>());
    ASSERT_TRUE(open(clip));
    ASSERT_TRUE(waitUntil([&] { return model->cutPoints().size() == 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(QFileInfo(wav).lastModified(), written);
    EXPECT_EQ(model->chunks().size(), 3);
    EXPECT_EQ(model->cutPointsIdx(), 1);
}

TEST_F(QuickCutMedia, aSecondFileInTheWindowKeepsTheHistoryBelow) {
    ASSERT_TRUE(open(makeClip("first.mp4")));
    model->addCutPoint(2);
    auto* fake = player;
    ASSERT_TRUE(open(makeClip("second.mp4")));
    EXPECT_EQ(fake->opened.size(), 1);
    EXPECT_TRUE(model->cutPoints().isEmpty());
    EXPECT_EQ(model->cutPointsHistory().size(), 3);
    EXPECT_TRUE(model->cutPointsHistory()[1].size() == 1);
}

TEST_F(QuickCutMedia, aFileThatIsNotMediaShowsTheNoAudioState) {
    const QString path = media_.filePath("notes.mp4");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a video");
    f.close();
    ASSERT_TRUE(open(path));
    EXPECT_TRUE(model->waveformNoAudioChannel());
    EXPECT_EQ(model->waveformState(), WaveformState::drawDone);
    EXPECT_TRUE(model->mediaProbeInfos().isEmpty());
    EXPECT_FALSE(model->mediaWavURL());
    // No partial audio is left behind to be taken for a finished one next time.
    EXPECT_TRUE(QDir(folderOf("notes")).entryList({"*.wav"}, QDir::Files).isEmpty());
}

TEST_F(QuickCutMedia, refusedNamesAndNoCacheFolder) {
    const QString quoted = media_.filePath("say \"hi\".mp4");
    EXPECT_FALSE(model->openMedia(QUrl::fromLocalFile(quoted)));
    EXPECT_FALSE(model->mediaURL());
    AppSettings::cacheFolder().set(std::nullopt);
    bool asked = false;
    model->setMediaPicker([&] {
        asked = true;
        return QList<QUrl>{};
    });
    EXPECT_FALSE(model->openMediaFile());
    EXPECT_FALSE(asked);
}

TEST_F(QuickCutMedia, exportCutsTheCheckedChunksByStreamCopy) {
    ASSERT_TRUE(open(makeClip("-talk.mp4")));
    model->addCutPoint(2);
    model->addCutPoint(5);
    model->chunks()[1]->setIsProcess(false);
    QStringList descs;
    QObject::connect(model.get(), &QuickCutViewModel::actionChanged, [&] { descs << model->actionStateDesc(); });
    model->exportCheckedChunks(nullptr, CurrentQCAction::outChunks);
    ASSERT_TRUE(waitAction());
    EXPECT_EQ(model->actionState(), ActionState::finished);
    EXPECT_FALSE(model->actionType());
    EXPECT_EQ(descs, (QStringList{"2 " + AppText::textChunks(), "0/2", "1/2", ""}));
    const QString folder = folderOf("-talk");
    const QString first = folder + "/-talk-00.00.00.000-00.00.02.000-seg1.mp4";
    const QString third = folder + "/-talk-00.00.05.000-00.00.08.000-seg3.mp4";
    ASSERT_TRUE(QFile::exists(first));
    ASSERT_TRUE(QFile::exists(third));
    EXPECT_NEAR(durationOf(first), 2.0, 0.35);
    EXPECT_NEAR(durationOf(third), 3.0, 0.35);
    EXPECT_EQ(workspace.shown, (QList<QUrl>{QUrl::fromLocalFile(first), QUrl::fromLocalFile(third)}));

    // One given chunk is exported even when unchecked, and named by its own index.
    model->exportCheckedChunks(model->chunks()[1], CurrentQCAction::outChunks);
    ASSERT_TRUE(waitAction());
    EXPECT_TRUE(QFile::exists(folder + "/-talk-00.00.02.000-00.00.05.000-seg2.mp4"));
}

TEST_F(QuickCutMedia, mergeJoinsTheSegmentsAndRemovesThem) {
    ASSERT_TRUE(open(makeClip("merge me.mp4")));
    model->addCutPoint(2);
    model->addCutPoint(6);
    model->chunks()[1]->setIsProcess(false);
    model->exportCheckedChunks(nullptr, CurrentQCAction::outChunksMerge);
    ASSERT_TRUE(waitAction());
    EXPECT_EQ(model->actionState(), ActionState::finished);
    const QDir folder(folderOf("merge me"));
    const QStringList merged = folder.entryList({"merge me-merge-*.mp4"}, QDir::Files);
    ASSERT_EQ(merged.size(), 1);
    EXPECT_NEAR(durationOf(folder.filePath(merged[0])), 4.0, 0.3);
    EXPECT_TRUE(folder.entryList({"*-seg*.mp4"}, QDir::Files).isEmpty());
    EXPECT_TRUE(folder.exists("merge.txt"));
}

// Two cuts at one second make an empty middle chunk, whose cut is refused.
TEST_F(QuickCutMedia, failedCutsAreReportedAndNeverMergedAway) {
    ASSERT_TRUE(open(makeClip("gap.mp4")));
    model->addCutPoint(2);
    model->addCutPoint(2);
    ASSERT_EQ(model->chunks().size(), 3);
    const QString oneOfThree = AppText::get("textSomeChunksCouldNotBeCut").arg(1).arg(3);
    const QDir folder(folderOf("gap"));

    model->exportCheckedChunks(nullptr, CurrentQCAction::outChunks);
    ASSERT_TRUE(waitAction());
    EXPECT_EQ(model->actionState(), ActionState::finished);
    EXPECT_EQ(workspace.shown.size(), 2);
    EXPECT_EQ(alerts.messages, QStringList{oneOfThree});

    // A merge missing a chunk is not made; its parts go with it.
    alerts.messages.clear();
    model->exportCheckedChunks(nullptr, CurrentQCAction::outChunksMerge);
    ASSERT_TRUE(waitAction());
    EXPECT_EQ(model->actionState(), ActionState::normal);
    EXPECT_FALSE(model->actionType());
    EXPECT_EQ(alerts.messages, QStringList{oneOfThree});
    EXPECT_TRUE(folder.entryList({"gap-merge-*"}, QDir::Files).isEmpty());
    EXPECT_TRUE(folder.entryList({".merge-*"}, QDir::Dirs | QDir::Hidden).isEmpty());

    // Nothing cut at all is no success either.
    alerts.messages.clear();
    workspace.shown.clear();
    model->exportCheckedChunks(model->chunks()[1], CurrentQCAction::outChunks);
    ASSERT_TRUE(waitAction());
    EXPECT_EQ(model->actionState(), ActionState::normal);
    EXPECT_TRUE(workspace.shown.isEmpty());
    EXPECT_EQ(alerts.messages, QStringList{AppText::get("textSomeChunksCouldNotBeCut").arg(1).arg(1)});
}

TEST_F(QuickCutMedia, aMergeWithAnUnreadablePartFailsAndKeepsTheParts) {
    const QString good = makeClip("part.mp4");
    const QString list = media_.filePath("merge.txt");
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QuickCutViewModel::mergeListText({good, media_.filePath("gone.mp4")}).toUtf8());
    f.close();
    try {
        MediaKit::mergeFiles(list, media_.filePath("out.mp4"), 16);
        ADD_FAILURE() << "merge reported success";
    } catch (const tessel::DomainError& e) {
        EXPECT_EQ(e.code(), MediaKit::errorMerge);
    }
    EXPECT_TRUE(QFile::exists(good));
}

TEST_F(QuickCutMedia, equalTimesAreRefusedBeforeFfmpegRuns) {
    const QString clip = makeClip("same.mp4");
    bool result = true, called = false;
    MediaKit::cutVideo(clip, "00:00:02.000", "00:00:02.000", 0, media_.filePath("x.mp4"), model.get(), [&](bool ok) {
        result = ok;
        called = true;
    });
    ASSERT_TRUE(waitUntil([&] { return called; }));
    EXPECT_FALSE(result);
    EXPECT_FALSE(QFile::exists(media_.filePath("x.mp4")));
}

TEST_F(QuickCutMedia, selectedChunkAudioIsCutFromTheWaveformAudio) {
    ASSERT_TRUE(open(makeClip("voice.mp4")));
    model->addCutPoint(3);
    model->toggleChunkSelection(1);
    model->exportSelectedChunk();
    ASSERT_TRUE(waitAction());
    EXPECT_EQ(model->actionState(), ActionState::finished);
    const QString out = folderOf("voice") + "/voice-00.00.03.000-00.00.08.000-seg2.wav";
    ASSERT_TRUE(QFile::exists(out));
    EXPECT_NEAR(durationOf(out), 5.0, 0.05);
}

class QuickCutSend : public QuickCutMedia {
protected:
    void SetUp() override {
        QuickCutMedia::SetUp();
        ASSERT_TRUE(db_.isValid());
        MDBHelper::shared().useFile(db_.filePath("default.sqlite"));
        CorvaneKit::setPrograms(QStringLiteral(CORVANE_FFMPEG), QStringLiteral(CORVANE_FFPROBE));
        installRunnerServices();
        ModelDBHelper::initAIModels();
    }
    QTemporaryDir db_;
};

TEST_F(QuickCutSend, checkedChunksBecomeProjectsLastFirst) {
    ASSERT_TRUE(open(makeClip("send.mp4")));
    model->addCutPoint(2);
    model->addCutPoint(5);
    model->chunks()[1]->setIsProcess(false);
    model->sendChunksToProject(nullptr);
    ASSERT_TRUE(waitAction());
    EXPECT_EQ(model->actionState(), ActionState::finished);
    const auto projects = MDBHelper::shared().database().projects();
    ASSERT_EQ(projects.size(), 2u);
    GlobalViewModel& global = GlobalViewModel::shared();
    const QString seg1 = folderOf("send") + "/send-00.00.00.000-00.00.02.000-seg1.mp4";
    EXPECT_EQ(global.selectedVideo(), QUrl::fromLocalFile(seg1));
    ASSERT_TRUE(global.selectedProject());
    EXPECT_EQ(global.selectedProject()->video_url, QUrl::fromLocalFile(seg1).toString());
    EXPECT_TRUE(QFile::exists(seg1));
}

TEST_F(QuickCutSend, aProjectsSourceOutlivesLaterExportsAndMerges) {
    ASSERT_TRUE(open(makeClip("keep.mp4")));
    model->addCutPoint(3);
    model->chunks()[1]->setIsProcess(false);
    model->sendChunksToProject(nullptr);
    ASSERT_TRUE(waitAction());
    const QString seg1 = folderOf("keep") + "/keep-00.00.00.000-00.00.03.000-seg1.mp4";
    ASSERT_TRUE(QFile::exists(seg1));
    const QDateTime written = QFileInfo(seg1).lastModified();

    model->exportCheckedChunks(nullptr, CurrentQCAction::outChunksMerge);
    ASSERT_TRUE(waitAction());
    EXPECT_EQ(model->actionState(), ActionState::finished);
    model->exportCheckedChunks(nullptr, CurrentQCAction::outChunks);
    ASSERT_TRUE(waitAction());
    EXPECT_EQ(workspace.shown.last(), QUrl::fromLocalFile(folderOf("keep") + "/keep-00.00.00.000-00.00.03.000-seg1-2.mp4"));
    ASSERT_TRUE(QFile::exists(seg1));
    EXPECT_EQ(QFileInfo(seg1).lastModified(), written);
}

}  // namespace
}  // namespace corvane::test
