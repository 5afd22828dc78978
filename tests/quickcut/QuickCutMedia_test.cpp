// The editor on real media made with ffmpeg's test sources: opening, the
// waveform audio, the probe, cuts, merges, chunk audio and projects.
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QPointer>
#include <QScrollArea>

#include <QTemporaryDir>
#include <QTest>

#include "../player/PlayerTestSupport.h"
#include "QuickCutTestSupport.h"
#include "TesselKit/ui/HUDManager.h"
#include "support/FfmpegStandIn.h"
#include "support/NumberedFrames.h"
#include "player/MPVController.h"
#include "player/MPreference.h"
#include "quickcut/MediaKit.h"
#include "quickcut/QuickCutWin.h"
#include "quickcut/views/InspectorChunkView.h"
#include "quickcut/views/MediaChunksListView.h"
#include "quickcut/views/QCViewStyle.h"
#include "quickcut/views/QuickCutBatchActions.h"
#include "TesselKit/foundation/FileURL.h"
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

// Drives the editor's view model on clips generated by ffmpeg and measures the files it writes
// with ffprobe and ffmpeg, by their frames, sound and time stamps. The free helpers turn the
// tools' output into lists of numbers that tests compare with the known times of flashes, beeps
// and numbered frames. The fixtures build on QuickCutMedia, whose open and waitAction turn queued
// work into plain steps: open a clip, wait for its audio, add cut points, start an action, wait
// for its end. Tests that look at reopening replace the model, so that what they find must have
// come from disk.
QJsonObject probe(const QString& path) { return QJsonDocument::fromJson(probeJson(path)).object(); }

// ffprobe writes the duration as a JSON string, so it is read as text and then converted. A file
// that cannot be probed gives 0, which fails the comparisons with real lengths.
double durationOf(const QString& path) { return probe(path)["format"].toObject()["duration"].toString().toDouble(); }

// The first frame time of each run of bright frames.
QList<double> flashTimes(const QString& path) {
    // signalstats gives each frame's mean brightness, printed as one line of time and value. The
    // path stands between single quotes in the filter graph, so it must not contain an apostrophe.
    const auto r = runProgram(QStringLiteral(CORVANE_FFPROBE),
                              {"-v", "error", "-f", "lavfi", "-i", "movie='" + path + "',signalstats", "-show_entries",
                               "frame=pts_time:frame_tags=lavfi.signalstats.YAVG", "-of", "csv=p=0"});
    QList<double> times;
    bool bright = false;
    for (const QByteArray& line : r.out.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        // The output ends in a line break, and the empty piece after it has one field.
        if (f.size() < 2)
            continue;
        // The marked clip's dark grey has a brightness of about 43 and its white about 235, so 128
        // separates them clearly.
        const bool on = f[1].toDouble() > 128;
        // A time is taken only when a bright frame follows a dark one. At 25 frames/s a flash
        // covers the frames at 3.00 and 3.04 and still counts once, as 3.00.
        if (on && !bright)
            times << f[0].toDouble();
        bright = on;
    }
    return times;
}

// Where the sound starts after each silence.
QList<double> beepTimes(const QString& path) {
    // silencedetect reports through ffmpeg's log, so the log level stays at its default and the
    // times are read from the error output. A silence must last 0.2 s to count, so a 0.1 s beep
    // between two silences gives one end of silence.
    const auto r = runProgram(QStringLiteral(CORVANE_FFMPEG), {"-nostdin", "-hide_banner", "-i", path, "-vn", "-af",
                                                               "silencedetect=n=-30dB:d=0.2", "-f", "null", "-"});
    QList<double> times;
    static const QRegularExpression end(QStringLiteral("silence_end: ([0-9.]+)"));
    for (auto it = end.globalMatch(QString::fromUtf8(r.err)); it.hasNext();)
        times << it.next().captured(1).toDouble();
    // The silence that runs to the end of the sound is closed there too: no sound starts.
    double soundEnd = 0;
    // The end of the sound is its start time plus its length, since a stream need not start at 0.
    for (const QJsonValue& stream : probe(path)["streams"].toArray())
        if (stream["codec_type"].toString() == "audio")
            soundEnd = stream["start_time"].toString().toDouble() + stream["duration"].toString().toDouble();
    // In an 8 s clip with a beep at 6.5 s, the closing silence is reported as ending near 8.0,
    // which is later than 7.9 and is dropped; the 6.5 stays.
    if (!times.isEmpty() && times.last() > soundEnd - 0.1)
        times.removeLast();
    return times;
}

// Every stream's decoding time stamps rise, and the whole file decodes without an error.
void expectCleanTimeline(const QString& path) {
    // Packets are listed in file order with the streams interleaved, so the last time stamp is
    // kept per stream. Equal stamps fail as well as falling ones.
    const auto packets =
        runProgram(QStringLiteral(CORVANE_FFPROBE),
                   {"-v", "error", "-show_entries", "packet=stream_index,dts_time", "-of", "csv=p=0", path});
    QMap<int, double> last;
    int count = 0;
    for (const QByteArray& line : packets.out.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() < 2 || f[1] == "N/A")
            continue;
        const int stream = f[0].toInt();
        const double dts = f[1].toDouble();
        if (last.contains(stream)) {
            EXPECT_GT(dts, last[stream]) << "stream " << stream << " packet " << count;
        }
        last[stream] = dts;
        ++count;
    }
    // One picture and one sound stream are expected, so a file that lost its sound on the way
    // fails here.
    EXPECT_EQ(last.size(), 2);
    // ffmpeg can meet damaged data, carry on and still exit with 0. At log level "error" it prints
    // nothing for a good file, so the output must be empty too.
    const auto decode =
        runProgram(QStringLiteral(CORVANE_FFMPEG), {"-nostdin", "-v", "error", "-i", path, "-f", "null", "-"});
    EXPECT_EQ(decode.exitCode, 0);
    EXPECT_TRUE(decode.err.trimmed().isEmpty()) << decode.err.left(400).toStdString();
}

// Clips whose frames carry their number (NumberedFrames.h), 320x240 at 30 frames/s for
// 20 s, key frames every `keySeconds` with B-frames between, AAC 48 kHz stereo
// that is silent but for a 1 kHz beep at 5.0 s and at 14.0 s.
constexpr int numberedFps = 30;
// readFrames splits raw video by this size, 320 * 240 = 76800 bytes a frame, so the clips and the
// reader must share it.
constexpr int numberedWidth = 320, numberedHeight = 240;
// The same two times are written out in the sound expression of makeNumberedClip and must change
// together with it.
const double numberedBeeps[] = {5.0, 14.0};

// Fixture for tests on real files. Clips are made in `media_`, and the helpers find a clip's
// folders again from its file name.
class QuickCutMedia : public QuickCutTest {
protected:
    // A fatal failure in SetUp keeps googletest from running the test body, so no test starts
    // without its folder.
    void SetUp() override {
        QuickCutTest::SetUp();
        ASSERT_TRUE(media_.isValid());
    }
    // An 8 s clip with a key frame every second (stream copy cuts snap to them).
    QString makeClip(const QString& name, bool audio = true) {
        // The picture is input 0 and the tone input 1, hence the two -map options. Without sound
        // the tone is still an input, but only the picture is mapped.
        const QString path = media_.filePath(name);
        QStringList args{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=8", "-map", "0:v"};
        args << (audio ? QStringList{"-map", "1:a"} : QStringList{"-an"});
        args << QStringLiteral("-c:v libx264 -g 25 -pix_fmt yuv420p -c:a aac -shortest").split(' ');
        writeFromLavfi(path, "testsrc2=size=160x120:rate=25:duration=8", args);
        return path;
    }
    // The fixture of cuts off key frames: 8 s, a key frame every 2 s (B-frames
    // between), and a white flash with a 1 kHz beep at 3.0 s and at 6.5 s, so a
    // merge shows whether picture and sound still meet.
    QString makeMarkedClip(const QString& name, bool sound = true) {
        const QString path = media_.filePath(name);
        // The sum of the two between() calls is non-zero during a beep and 0 elsewhere, which
        // selects the tone or silence. The quotes keep the commas of the expression from being
        // read as filter separators.
        const QStringList beeps{
            "-f", "lavfi", "-i",
            "aevalsrc='if(between(t,3,3.1)+between(t,6.5,6.6),0.8*sin(2*PI*1000*t),0)':s=44100:d=8"};
        // -g 50 at 25 frames/s puts a key frame every 2 s. With -sc_threshold 0 the sudden white
        // frame is not taken for a scene change, which could add a key frame at the flash and make
        // a cut near it easier than intended.
        writeFromLavfi(path,
                       "color=c=0x202020:size=160x120:rate=25:duration=8,"
                       "drawbox=enable='between(t,3,3.07)+between(t,6.5,6.57)':color=white:t=fill",
                       (sound ? beeps : QStringList{}) +
                           QStringLiteral("-c:v libx264 -preset veryfast -g 50 -keyint_min 50 -sc_threshold 0 "
                                          "-pix_fmt yuv420p")
                               .split(' ') +
                           (sound ? QStringList{"-c:a", "aac", "-shortest"} : QStringList{"-an"}));
        return path;
    }
    QString makeNumberedClip(const QString& name, int keySeconds) {
        const QString path = media_.filePath(name);
        // The key frame distance in frames: 4 s give 120, 10 s give 300. One arg() call fills both
        // places marked %1, so the smallest and largest distance are equal and the key frames
        // evenly spaced.
        const QString gop = QString::number(keySeconds * numberedFps);
        writeFromLavfi(path, numberedFramesGraph(numberedWidth, numberedHeight, numberedFps, 20),
                       QStringList{"-f", "lavfi", "-i",
                                   "aevalsrc='if(between(t,5,5.1)+between(t,14,14.1),0.8*sin(2*PI*1000*t),0)':"
                                   "s=48000:d=20"} +
                           QStringLiteral("-c:v libx264 -preset veryfast -bf 2 -g %1 -keyint_min %1 -sc_threshold 0 "
                                          "-pix_fmt yuv420p -c:a aac -ar 48000 -ac 2 -shortest")
                               .arg(gop)
                               .split(' '));
        return path;
    }
    // Opens a clip through the picker, as a user would, and returns once its audio is done. A file
    // without usable sound reaches the same state, so true does not mean that there is a waveform;
    // false means refused or too slow.
    bool open(const QString& path) {
        // The path is captured by value because the picker stays in the model after this function
        // has returned.
        model->setMediaPicker([path] { return QList<QUrl>{QUrl::fromLocalFile(path)}; });
        if (!model->openMediaFile())
            return false;
        if (!waitUntil([&] { return model->wavState() == CutMediaWavState::wavDone; }, std::chrono::seconds(60)))
            return false;
        // The saved cut points are read in a call posted with the audio's end:
        // the opening is over once it ran.
        QCoreApplication::sendPostedEvents();
        return true;
    }
    // The folders of a clip made by makeClip: the user's results, the editor's files.
    QString outOf(const QString& name) const {
        // An empty string stands for a folder that the view model does not give. Paths built on it
        // then point at nothing the test made.
        return QuickCutViewModel::quickCutFolder(QUrl::fromLocalFile(media_.filePath(name))).value_or(QString());
    }
    QString workOf(const QString& name) const {
        return QuickCutViewModel::workFolder(QUrl::fromLocalFile(media_.filePath(name))).value_or(QString());
    }
    // Waits for the running state to end, whatever the outcome. A failed or cancelled action ends
    // in `normal` and a successful one in `finished`, so tests check the state afterwards.
    bool waitAction() {
        if (!waitUntil([&] { return model->actionState() != ActionState::running; }, std::chrono::seconds(60)))
            return false;
        // The action's alerts are queued to the main thread before it ends: deliver them.
        QCoreApplication::sendPostedEvents();
        return true;
    }

    QTemporaryDir media_;
};

// Runs the argument lists of MediaKit directly with the real tools, without a view model, so that
// each list is shown to refuse the playlist by itself.
TEST(QuickCutJobs, APlaylistUnderAMediasNameReachesNoOtherFile) {
    QTemporaryDir dir;
    const QString other = dir.filePath("private.m4a");
    ASSERT_TRUE(writeFromLavfi(other, "sine=duration=1", {"-c:a", "aac"}));
    const QString playlist = dir.filePath("talk.mp3");
    QFile f(playlist);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The playlist's one segment is a valid audio file that exists and can be read, so a refusal
    // cannot come from a broken target. The tools probe a file's content, so the .mp3 in the name
    // does not by itself make this one audio.
    f.write("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:1,\n" + other.toUtf8() + "\n#EXT-X-ENDLIST\n");
    f.close();
    const QString wav = dir.filePath("audio.wav");
    for (const QStringList& probe : {MediaKit::probeArguments(playlist), MediaKit::durationArguments(playlist),
                                     MediaKit::keyframeArguments(playlist, 0, 1)})
        EXPECT_NE(runProgram(QStringLiteral(CORVANE_FFPROBE), probe).exitCode, 0) << probe.join(' ').toStdString();
    // The extraction must fail and also leave no output, since a leftover file could pass for
    // finished audio.
    EXPECT_NE(runProgram(QStringLiteral(CORVANE_FFMPEG), MediaKit::extractWavArguments(playlist, wav)).exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(wav));
}

// The opening's probes all run guarded: a playlist saved as "talk.mp3" is
// refused by the duration probe and by nothing after it read through.
TEST_F(QuickCutMedia, aPlaylistUnderAMediasNameIsProbedOnlyGuarded) {
    const QString other = media_.filePath("private.m4a");
    ASSERT_TRUE(writeFromLavfi(other, "sine=duration=1", {"-c:a", "aac"}));
    const QString playlist = media_.filePath("talk.mp3");
    QFile f(playlist);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:1,\n" + other.toUtf8() + "\n#EXT-X-ENDLIST\n");
    f.close();
    // Started after both files were written, so a line that names the other file can come only
    // from the opening.
    SelfTrace trace(media_.filePath("trace.txt"));
    ASSERT_TRUE(trace.attached());
    model->setMediaPicker([&] { return QList<QUrl>{QUrl::fromLocalFile(playlist)}; });
    // Opening is accepted at first; the refusal comes later from the duration probe, as an alert.
    ASSERT_TRUE(model->openMediaFile());
    ASSERT_TRUE(waitUntil([&] { return model->wavState() == CutMediaWavState::wavDone; }));
    const QString refused = AppText::textNotAMediaFile().arg(playlist);
    // Alerts are queued to the main thread, so posted events are delivered on each round before
    // the texts are searched.
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents();
        return alerts.texts().join('\n').contains(refused);
    })) << alerts.texts().join('\n').toStdString();
    // Nothing of the refused file goes further: it has no duration and no playable address, and
    // the player was handed nothing.
    EXPECT_LE(model->mediaDuration(), 0);
    EXPECT_FALSE(model->playableURL());
    EXPECT_TRUE(player->opened.isEmpty());
    EXPECT_EQ(trace.linesNaming(other), QStringList{});
}

// In a shared cache (1777) another user makes the editor's folders before it
// does, with links named like its files to files of the user's outside the
// cache. Both folders are refused, saying why, and nothing is written through.
TEST_F(QuickCutMedia, foldersAnotherUserMadeInASharedCacheAreRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root, as CI runs the tests";
    QTemporaryDir shared(QStringLiteral("/tmp/corvane-shared-cache-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    // Mode 1777 is that of /tmp: everyone may create entries, but the sticky bit lets a user
    // remove or rename only their own.
    ASSERT_TRUE(::chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(shared.path()));
    const QString clip = makeClip("holiday.mp4");
    const QUrl media = QUrl::fromLocalFile(clip);
    const QString mine = media_.filePath("mine.txt"), alsoMine = media_.filePath("also mine.txt");
    // Both files get known contents in a folder outside the cache. Writing through a planted link
    // would change them, which the comparisons below would show.
    for (const QString& path : {mine, alsoMine}) {
        QFile victim(path);
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
        victim.write("the user's own");
    }
    // Makes the folder and the link as another user. A folder that exists already is accepted. The
    // chmod follows because mkdir's mode is reduced by the umask, and the folder has to be open to
    // everyone.
    const auto plant = [](const QString& folder, const QString& link, const QString& target) {
        return asUnprivilegedUser([=] {
            const QByteArray f = QFile::encodeName(folder);
            return (::mkdir(f.constData(), 0777) == 0 || errno == EEXIST) && ::chmod(f.constData(), 0777) == 0 &&
                   ::symlink(QFile::encodeName(target).constData(),
                             QFile::encodeName(folder + '/' + link).constData()) == 0;
        });
    };
    // The working folder of a media lies inside the hidden .quickcut folder, while the results
    // folder made further down lies directly in the cache.
    const QString quickcut = shared.filePath(".quickcut");
    const QString work = quickcut + '/' + QuickCutViewModel::folderName(media);
    ASSERT_TRUE(plant(quickcut, "placeholder", "/nonexistent"));
    // Named like the file that the extraction writes before it is complete, so the first write of
    // the opening would go through the link.
    ASSERT_TRUE(plant(work, "audio.partial.wav", mine));
    const QString notOwn = AppText::get("textProjectFolderNotOwn");

    // The opening refuses their working folder: no audio goes through the link.
    model->setMediaPicker([&] { return QList<QUrl>{media}; });
    ASSERT_TRUE(model->openMediaFile());
    // Refused at once; a folder taken would have the audio written through the link.
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents();
        return alerts.texts().join('\n').contains(notOwn.arg(quickcut)) ||
               model->wavState() == CutMediaWavState::wavDone;
    }));
    EXPECT_TRUE(alerts.texts().join('\n').contains(notOwn.arg(quickcut))) << alerts.texts().join('\n').toStdString();
    EXPECT_FALSE(QuickCutViewModel::workFolder(media));
    EXPECT_EQ(fileText(mine), "the user's own");

    // Once theirs is gone, the editor's own folders are closed to others; the
    // results folder they then make with a link named like the first segment is refused.
    ASSERT_TRUE(QDir(quickcut).removeRecursively());
    // With the other user's folder gone the same clip opens normally, which shows that the refusal
    // hung on the folder and not on the media.
    ASSERT_TRUE(open(clip));
    const auto workFolder = QuickCutViewModel::workFolder(media);
    ASSERT_TRUE(workFolder);
    for (const QString& folder : {quickcut, *workFolder})
        EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::WriteOther | QFileDevice::ReadOther |
                                                     QFileDevice::WriteGroup | QFileDevice::ReadGroup),
                  QFileDevice::Permissions())
            << folder.toStdString();
    ASSERT_TRUE(model->addCutPoint(4));
    const QString results = shared.filePath(QuickCutViewModel::folderName(media));
    // The segment's name is asked of the view model for the first chunk, so the link lies exactly
    // where the export would write.
    ASSERT_TRUE(plant(results, QuickCutViewModel::segmentFileName(media, *model->chunks()[0]), alsoMine));
    // The earlier refusal is cleared, so the message found below must come from the export.
    alerts.shown.clear();
    model->exportCheckedChunks(nullptr, CurrentQCAction::outChunks);
    ASSERT_TRUE(waitAction());
    EXPECT_TRUE(alerts.texts().join('\n').contains(notOwn.arg(results))) << alerts.texts().join('\n').toStdString();
    EXPECT_EQ(fileText(alsoMine), "the user's own");
    // The planted link is the single entry left in the folder. QDir::System makes the listing show
    // broken links as well.
    EXPECT_EQ(QDir(results).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 1);
    EXPECT_EQ(QDir(media_.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"also mine.txt", "holiday.mp4", "mine.txt"}));
}

TEST_F(QuickCutMedia, theMediaInfoNamesTheAspectAsTheDetailPanelDoes) {
    // 1280x720 whose pixels are a hair off square: ffprobe says "12803:7200".
    const QString path = media_.filePath("wide.mp4");
    // 1280 * 12803 to 720 * 12800 reduces to 12803:7200, or 1.7782, against 1.7778 for 16:9. The
    // raised max lets the filter keep so large a fraction instead of rounding it to a simpler one.
    writeFromLavfi(
        path, "testsrc2=size=1280x720:rate=25:duration=2,setsar=sar=12803/12800:max=20000",
        QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-map", "0:v", "-map",
                    "1:a"} +
            QStringLiteral("-c:v libx264 -preset ultrafast -g 50 -pix_fmt yuv420p -c:a aac -shortest").split(' '));
    // Fixes the premise: if ffprobe itself said 16:9, the check below would prove nothing.
    ASSERT_EQ(probe(path)["streams"].toArray()[0].toObject()["display_aspect_ratio"].toString(), "12803:7200");
    ASSERT_TRUE(open(path));
    // The ratio is read from index 5, so at least six rows must be there.
    ASSERT_GE(model->mediaProbeInfos().size(), 6);
    EXPECT_EQ(model->mediaProbeInfos()[5].name, AppText::textRatio());
    EXPECT_EQ(model->mediaProbeInfos()[5].value, "16:9");
}

TEST_F(QuickCutMedia, openingExtractsTheWaveformAudioAndProbes) {
    // The name has a space, an apostrophe and a second dot, which test the quoting and the split
    // into base name and suffix.
    const QString clip = makeClip("my talk's.final.mp4");
    ASSERT_TRUE(open(clip));
    EXPECT_FALSE(model->isShowManual());
    EXPECT_NEAR(model->mediaDuration(), 8.0, 0.1);
    // Compared exactly: the last cut point is the media's own end, not a second measurement of it.
    EXPECT_EQ(model->lastPoint()->cutOnSecond, model->mediaDuration());
    const QString wav = workOf("my talk's.final.mp4") + "/audio.wav";
    ASSERT_EQ(model->mediaWavURL(), QUrl::fromLocalFile(wav));
    // The waveform's audio is reduced to one channel of 16-bit samples at 16 kHz, whatever the
    // clip holds. The clip's own sound is 44.1 kHz AAC.
    const QJsonObject audio = probe(wav)["streams"].toArray()[0].toObject();
    EXPECT_EQ(audio["sample_rate"].toString(), "16000");
    EXPECT_EQ(audio["channels"].toInt(), 1);
    EXPECT_EQ(audio["codec_name"].toString(), "pcm_s16le");
    EXPECT_GE(model->wavExtractPercent(), 0.9);

    // The probe runs beside the extraction and may end after it.
    ASSERT_TRUE(waitUntil([&] { return !model->mediaProbeInfos().isEmpty(); }));
    QStringList names;
    for (const QCProbeInfo& row : model->mediaProbeInfos())
        names << row.name;
    // The order of the rows is part of the contract, since the checks below read them by index: 4
    // is the resolution, 6 the frame rate and 9 the channels.
    EXPECT_EQ(names, (QStringList{AppText::textDuration(), AppText::textSize(), AppText::textTracks(),
                                  AppText::textVideoCodec(), AppText::textResolution(), AppText::textRatio(),
                                  AppText::textFrameRate(), AppText::textAudioCodec(), AppText::textSampleRate(),
                                  AppText::textAudioChannel()}));
    EXPECT_EQ(model->mediaProbeInfos()[4].value, "160 * 120");
    EXPECT_EQ(model->mediaProbeInfos()[6].value, "25");
    EXPECT_EQ(model->mediaProbeInfos()[9].value, "mono");

    QFile readme(workOf("my talk's.final.mp4") + "/README.md");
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
    const QString wav = workOf("reopen.mp4") + "/audio.wav";
    // If the audio were extracted again, the file would get a later time of change.
    const QDateTime written = QFileInfo(wav).lastModified();

    // A new model knows nothing of the first opening, so the two cuts it shows must have been read
    // from disk.
    model = std::make_unique<QuickCutViewModel>();
    model->setPlayerControl(std::make_unique<FakePlayer>());
    ASSERT_TRUE(open(clip));
    ASSERT_TRUE(waitUntil([&] { return model->cutPoints().size() == 2; }));
    EXPECT_EQ(QFileInfo(wav).lastModified(), written);
    // Two cuts divide the clip into three chunks: 0 to 3, 3 to 5 and 5 to 8 s.
    EXPECT_EQ(model->chunks().size(), 3);
    EXPECT_EQ(model->cutPointsIdx(), 1);
}

TEST_F(QuickCutMedia, cutsMadeWhileTheMediaOpensAreSaved) {
    const QString clip = makeClip("early.mp4");
    // The audio's extraction waits until the cut is made.
    FfmpegStandIn ffmpeg(media_.path(), FfmpegStandIn::Pace::asFastAsItCan);
    ffmpeg.hold();
    // ffprobe stays the real one, so the duration arrives and cuts can be made while the audio is
    // held back.
    MediaKit::setPrograms(ffmpeg.program(), QStringLiteral(CORVANE_FFPROBE));
    model->setMediaPicker([clip] { return QList<QUrl>{QUrl::fromLocalFile(clip)}; });
    ASSERT_TRUE(model->openMediaFile());
    ASSERT_TRUE(waitUntil([&] { return model->mediaDuration() > 0; }));
    // Makes sure that the cut really falls before the end of the opening.
    ASSERT_NE(model->wavState(), CutMediaWavState::wavDone);
    model->addCutPoint(3);
    ffmpeg.release();
    ASSERT_TRUE(waitUntil([&] { return model->wavState() == CutMediaWavState::wavDone; }, std::chrono::seconds(60)));
    QCoreApplication::sendPostedEvents();
    // The file lists each chunk as its end time and a 1 or 0 for checked, joined by "&". One cut
    // at 3 s in 8 s gives chunks that end at 3.0 and 8.0.
    EXPECT_EQ(tessel::textContents(workOf("early.mp4") + "/chunks.txt"), "3.0=1&8.0=1");
}

TEST_F(QuickCutMedia, aSecondFileInTheWindowKeepsTheHistoryBelow) {
    ASSERT_TRUE(open(makeClip("first.mp4")));
    // The first media plays in the player the preview makes once the probe accepted it.
    ASSERT_TRUE(waitUntil([&] { return model->playableURL().has_value(); }));
    model->addCutPoint(2);
    auto* fake = player;
    ASSERT_TRUE(open(makeClip("second.mp4")));
    // Handed to the player once the probe accepted it.
    EXPECT_TRUE(waitUntil([&] { return fake->opened.size() == 1; }));
    EXPECT_TRUE(model->cutPoints().isEmpty());
    // The history goes on across the two media: the cut at 2 s stays at index 1, and the second
    // clip's empty list comes after it.
    EXPECT_EQ(model->cutPointsHistory().size(), 3);
    EXPECT_TRUE(model->cutPointsHistory()[1].size() == 1);
}

TEST_F(QuickCutMedia, openingAnotherMediaNeverOverwritesItsSavedCutPoints) {
    const QString first = makeClip("first.mp4"), second = makeClip("second.mp4");
    ASSERT_TRUE(open(second));
    model->addCutPoint(2);
    model->addCutPoint(5);
    const QString secondFile = workOf("second.mp4") + "/chunks.txt";
    ASSERT_EQ(tessel::textContents(secondFile), "2.0=1&5.0=1&8.0=1");

    model = std::make_unique<QuickCutViewModel>();
    model->setPlayerControl(std::make_unique<FakePlayer>());
    ASSERT_TRUE(open(first));
    // The first clip's cut is still in the model when the second clip is opened next, so it could
    // end up in the wrong file.
    model->addCutPoint(3);
    ASSERT_TRUE(open(second));
    // Restored cuts arrive in a posted call, so the test waits for them before it compares the
    // files.
    ASSERT_TRUE(waitUntil([&] { return model->cutPoints().size() == 2; }));
    EXPECT_EQ(tessel::textContents(secondFile), "2.0=1&5.0=1&8.0=1");
    EXPECT_EQ(tessel::textContents(workOf("first.mp4") + "/chunks.txt"), "3.0=1&8.0=1");
    // Clearing them on purpose is saved.
    model->clearCutPoints();
    // With the cuts gone, one chunk remains that ends at 8 s.
    EXPECT_EQ(tessel::textContents(secondFile), "8.0=1");
}

TEST_F(QuickCutMedia, twoMediaOfOneNameKeepTheirOwnAudioAndCuts) {
    const QString longer = makeClip("talk.mp4");
    ASSERT_TRUE(QDir(media_.path()).mkdir("other"));
    const QString shorter = media_.filePath("other/talk.mp4");
    // The second talk.mp4 lasts 3 s instead of 8, so the durations tell which clip's audio was
    // used.
    makeVideo(shorter, {160, 120, "25", 3.0, true, "mp4"});
    ASSERT_TRUE(open(longer));
    model->addCutPoint(2);

    model = std::make_unique<QuickCutViewModel>();
    model->setPlayerControl(std::make_unique<FakePlayer>());
    ASSERT_TRUE(open(shorter));
    EXPECT_NEAR(model->mediaDuration(), 3.0, 0.1);
    ASSERT_TRUE(model->mediaWavURL());
    EXPECT_NEAR(durationOf(model->mediaWavURL()->toLocalFile()), 3.0, 0.1);
    // The two files share a name but not a folder, so the working folder must depend on more than
    // the file name.
    EXPECT_NE(model->mediaWavURL()->toLocalFile(), workOf("talk.mp4") + "/audio.wav");
    // Gives cuts restored by mistake the chance to arrive before the list is expected to be empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->cutPoints().isEmpty());
    EXPECT_EQ(model->lastPoint()->cutOnSecond, model->mediaDuration());
}

TEST_F(QuickCutMedia, aFileThatIsNotMediaShowsTheNoAudioState) {
    const QString path = media_.filePath("notes.mp4");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a video");
    f.close();
    // Opening succeeds even here: the work ends as done, without sound, instead of leaving the
    // editor waiting.
    ASSERT_TRUE(open(path));
    EXPECT_TRUE(model->waveformNoAudioChannel());
    EXPECT_EQ(model->waveformState(), WaveformState::drawDone);
    EXPECT_TRUE(model->mediaProbeInfos().isEmpty());
    EXPECT_FALSE(model->mediaWavURL());
    // No partial audio is left behind to be taken for a finished one next time.
    EXPECT_TRUE(QDir(workOf("notes.mp4")).entryList({"*.wav"}, QDir::Files).isEmpty());
}

TEST_F(QuickCutMedia, refusedNamesAndNoCacheFolder) {
    const QString quoted = media_.filePath("say \"hi\".mp4");
    // A name with double quotes is refused at once, and the model keeps no media address.
    EXPECT_FALSE(model->openMedia(QUrl::fromLocalFile(quoted)));
    EXPECT_FALSE(model->mediaURL());
    // Without a cache folder there is nowhere to work, so the opening must stop before it asks the
    // user for a file; the picker records whether it was called.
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
    // A name that starts with a dash would be read as an option if it reached a command line bare.
    ASSERT_TRUE(open(makeClip("-talk.mp4")));
    model->addCutPoint(2);
    model->addCutPoint(5);
    model->chunks()[1]->setIsProcess(false);
    QStringList descs;
    // Connected before the export so that the first text is caught too. The list shows the whole
    // run: the number of chunks, 0/2, 1/2, and an empty text at the end.
    QObject::connect(model.get(), &QuickCutViewModel::actionChanged, [&] { descs << model->actionStateDesc(); });
    model->exportCheckedChunks(nullptr, CurrentQCAction::outChunks);
    ASSERT_TRUE(waitAction());
    EXPECT_EQ(model->actionState(), ActionState::finished);
    EXPECT_FALSE(model->actionType());
    EXPECT_EQ(descs, (QStringList{"2 " + AppText::textChunks(), "0/2", "1/2", ""}));
    const QString folder = outOf("-talk.mp4");
    // Names carry the start, the end and the chunk's place among all chunks, so leaving out the
    // second one gives seg1 and seg3, not seg1 and seg2.
    const QString first = folder + "/-talk-00.00.00.000-00.00.02.000-seg1.mp4";
    const QString third = folder + "/-talk-00.00.05.000-00.00.08.000-seg3.mp4";
    ASSERT_TRUE(QFile::exists(first));
    ASSERT_TRUE(QFile::exists(third));
    // The tolerance of 0.35 s leaves room for a stream copy, which cannot cut between packets.
    EXPECT_NEAR(durationOf(first), 2.0, 0.35);
    EXPECT_NEAR(durationOf(third), 3.0, 0.35);
    EXPECT_EQ(workspace.shown, (QList<QUrl>{QUrl::fromLocalFile(first), QUrl::fromLocalFile(third)}));

    // One given chunk is exported even when unchecked, and named by its own index.
    // A desktop that can't show it interrupts nothing: the heads-up display
    // names the folder, and no alert waits for an answer.
    workspace.showWorks = false;
    QStringList notes;
    // The signal comes for showing and hiding alike; the message is noted only when the display
    // comes up.
    QObject::connect(model->hudManager(), &tessel::HUDManager::isPresentedChanged, [&](bool up) {
        if (up)
            notes << model->hudManager()->message();
    });
    model->exportCheckedChunks(model->chunks()[1], CurrentQCAction::outChunks);
    ASSERT_TRUE(waitAction());
    EXPECT_TRUE(QFile::exists(folder + "/-talk-00.00.02.000-00.00.05.000-seg2.mp4"));
    EXPECT_TRUE(alerts.shown.empty()) << alerts.shown.front().messageText.toStdString();
    EXPECT_EQ(notes, QStringList{AppText::textFileManagerCantShow().arg(folder)});
}

TEST_F(QuickCutMedia, mergeJoinsTheChunksAndLeavesNoSegments) {
    ASSERT_TRUE(open(makeClip("merge me.mp4")));
    model->addCutPoint(2);
    model->addCutPoint(6);
    model->chunks()[1]->setIsProcess(false);
    // The checked chunks are 0 to 2 and 6 to 8 s, so the merged file must last 4 s.
    model->exportCheckedChunks(nullptr, CurrentQCAction::outChunksMerge);
    ASSERT_TRUE(waitAction());
    EXPECT_EQ(model->actionState(), ActionState::finished);
    const QDir folder(outOf("merge me.mp4"));
    const QStringList merged = folder.entryList({"merge me-merge-*.mp4"}, QDir::Files);
    ASSERT_EQ(merged.size(), 1);
    EXPECT_NEAR(durationOf(folder.filePath(merged[0])), 4.0, 0.3);
    // The segments are a means to the merge, so the results folder keeps the merged file and no
    // pieces.
    EXPECT_TRUE(folder.entryList({"*-seg*.mp4"}, QDir::Files).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(workOf("merge me.mp4") + "/merge.txt"));
}

// Cuts at 2.5 s and 5.5 s, between the key frames at 2, 4 and 6 s.
TEST_F(QuickCutMedia, aMergeOfCutsOffKeyFramesPlaysInSync) {
    ASSERT_TRUE(open(makeMarkedClip("marked.mp4")));
    ASSERT_TRUE(model->addCutPoint(2.5));
    ASSERT_TRUE(model->addCutPoint(5.5));
    model->exportCheckedChunks(nullptr, CurrentQCAction::outChunksMerge);
    ASSERT_TRUE(waitAction());
    ASSERT_EQ(model->actionState(), ActionState::finished) << alerts.informativeTexts().join('|').toStdString();

    const QDir out(outOf("marked.mp4"));
    // Hidden files are listed too, so a working file with a leading dot would be counted and fail
    // the test.
    const QStringList merged = out.entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(merged.size(), 1) << merged.join(' ').toStdString();
    EXPECT_TRUE(merged[0].startsWith("marked-merge-")) << merged[0].toStdString();
    const QString file = out.filePath(merged[0]);
    // Two frames of 0.04 s are allowed, one for each join.
    EXPECT_NEAR(durationOf(file), 8.0, 2 * 0.04);
    expectCleanTimeline(file);

    // Each flash still sounds with its beep.
    const QList<double> flashes = flashTimes(file), beeps = beepTimes(file);
    // Fatal, because both lists are read by index below.
    ASSERT_EQ(flashes.size(), 2) << flashes.size();
    auto text = [](const QList<double>& l) {
        QStringList t;
        for (double v : l)
            t << QString::number(v);
        return t.join(' ').toStdString();
    };
    ASSERT_EQ(beeps.size(), 2) << text(beeps) << " / " << text(flashes);
    // Slightly more than one frame of 0.04 s, as the picture can place the flash no more finely
    // than a frame.
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(flashes[i], beeps[i], 0.045) << i;

    // The working files stay out of the folder of results.
    EXPECT_TRUE(QFileInfo::exists(workOf("marked.mp4") + "/audio.wav"));
}

// What a file shows, read from its pixels, beside when it shows it. Entry i of both lists belongs
// to the same frame, which expectContinuousAndInSync makes sure of by comparing their lengths
// first.
struct Frames {
    QList<int> numbers;  // in the order shown
    QList<double> times;
};

// Decodes the file twice: once with ffmpeg to raw grey pictures, from which the painted numbers
// are read, and once with ffprobe for the times.
Frames readFrames(const QString& path) {
    Frames f;
    // "passthrough" hands on each decoded frame once. A constant frame rate would repeat or drop
    // frames to fill gaps and hide the faults that the numbers are to show.
    const auto raw =
        runProgram(QStringLiteral(CORVANE_FFMPEG), {"-nostdin", "-v", "error", "-i", path, "-map", "0:v:0", "-fps_mode",
                                                    "passthrough", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    const int size = numberedWidth * numberedHeight;
    // One byte a pixel makes each frame 76800 bytes. An incomplete frame at the end is left out.
    for (qsizetype at = 0; at + size <= raw.out.size(); at += size) {
        // The image borrows the bytes and copies nothing, so it may not outlive `raw`. The line
        // length is given because QImage would otherwise assume lines padded to 4 bytes.
        const QImage frame(reinterpret_cast<const uchar*>(raw.out.constData() + at), numberedWidth, numberedHeight,
                           numberedWidth, QImage::Format_Grayscale8);
        f.numbers << numberedFrameAt(frame, frame.rect());
    }
    const auto times =
        runProgram(QStringLiteral(CORVANE_FFPROBE), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                     "frame=best_effort_timestamp_time", "-of", "csv=p=0", path});
    for (const QByteArray& line : times.out.split('\n'))
        if (!line.trimmed().isEmpty())
            f.times << line.trimmed().toDouble();
    return f;
}

// The source frames shown in [from, to).
QList<int> framesOf(double from, double to) {
    // Frame i is shown at i / 30 s. The small 1e-6 keeps a product just above a whole number from
    // being rounded up. From 3.3 to 11.7 s gives frames 99 to 350, which are 252 frames or 8.4 s,
    // and the next span starts at 351, so neighbours share no frame and lose none.
    QList<int> n;
    for (int i = int(std::ceil(from * numberedFps - 1e-6)); i < int(std::ceil(to * numberedFps - 1e-6)); ++i)
        n << i;
    return n;
}

// Frames follow each other one frame apart, joins included, and each beep
// sounds with the frame it sounded with in the source.
void expectContinuousAndInSync(const QString& path, const Frames& f) {
    ASSERT_EQ(f.times.size(), f.numbers.size());
    // The 0.002 s allow for time stamps rounded to the container's units. A repeated or dropped
    // frame would be off by 0.033 s.
    for (qsizetype i = 1; i < f.times.size(); ++i)
        EXPECT_NEAR(f.times[i] - f.times[i - 1], 1.0 / numberedFps, 0.002) << "frame " << i;
    // The expected beep times come from the picture: beeps at 5 and 14 s belong to frames 150 and
    // 420. With chunks 0 and 2 merged, frame 150 is cut out and expects no beep, while 420 stands
    // at place 99 + 420 - 351 = 168, so its beep is due at 5.6 s.
    QList<double> want;
    for (double beep : numberedBeeps)
        if (const qsizetype at = f.numbers.indexOf(int(std::lround(beep * numberedFps))); at >= 0)
            want << f.times[at];
    const QList<double> beeps = beepTimes(path);
    // Fatal, as the loop below reads both lists with one index.
    ASSERT_EQ(beeps.size(), want.size()) << path.toStdString();
    for (qsizetype i = 0; i < want.size(); ++i)
        EXPECT_NEAR(beeps[i], want[i], 1.0 / numberedFps) << i;
}

// Runs with the distance of the key frames in seconds as its parameter.
class QuickCutFrames : public QuickCutMedia, public ::testing::WithParamInterface<int> {
protected:
    // Checks exactly the chunks named (by index), merges them and returns the merged file.
    QString merge(const QString& name, const QList<int>& chunks) {
        for (int i = 0; i < model->chunks().size(); ++i)
            model->setChunkProcess(model->chunks()[i], chunks.contains(i));
        model->exportCheckedChunks(nullptr, CurrentQCAction::outChunksMerge);
        // An empty string tells the caller that the merge failed; ending a test from here is not
        // possible because the function returns a value.
        if (!waitAction() || model->actionState() != ActionState::finished)
            return {};
        const QDir out(outOf(name));
        const QStringList merged = out.entryList({"*-merge-*"}, QDir::Files | QDir::Hidden);
        // Exactly one merged file is accepted, so a caller must remove it before the next merge.
        return merged.size() == 1 ? out.filePath(merged[0]) : QString();
    }
};

TEST_P(QuickCutFrames, chunksAndMergesHoldTheCutIntervalsToTheFrame) {
    // Umlaut, long dash, apostrophe and spaces in one name, so that paths are tested along the
    // whole way, including the merge.
    const QString name = QStringLiteral("Ferien in Köln – Anna's Tag %1.mp4").arg(GetParam());
    const QString clip = makeNumberedClip(name, GetParam());
    const QJsonObject video = probe(clip)["streams"].toArray()[0].toObject();
    // B-frames are stored in another order than they are shown, which makes cutting harder. The
    // clip must really have them.
    ASSERT_GE(video["has_b_frames"].toInt(), 1);
    // Reading the source back must give frames 0 to 599, so a later mismatch is the cut's doing
    // and not the reader's.
    ASSERT_EQ(readFrames(clip).numbers, framesOf(0, 20));
    ASSERT_TRUE(open(clip));
    ASSERT_TRUE(model->addCutPoint(3.3));
    ASSERT_TRUE(model->addCutPoint(11.7));
    // Both cuts lie between key frames. With key frames every 10 s the last chunk, from 11.7 to 20
    // s, holds no key frame at all, so it cannot be cut out by copying alone.
    const QList<QPair<double, double>> spans{{0, 3.3}, {3.3, 11.7}, {11.7, 20}};

    model->exportCheckedChunks(nullptr, CurrentQCAction::outChunks);
    ASSERT_TRUE(waitAction());
    ASSERT_EQ(workspace.shown.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QString file = workspace.shown[i].toLocalFile();
        const Frames frames = readFrames(file);
        EXPECT_EQ(frames.numbers, framesOf(spans[i].first, spans[i].second));
        // Less than one frame of 0.033 s, so a single frame too many or too few fails.
        EXPECT_NEAR(durationOf(file), spans[i].second - spans[i].first, 0.03);
        expectCleanTimeline(file);
        expectContinuousAndInSync(file, frames);
    }

    // All chunks in a row, a merge that jumps over the middle one, and one that does not begin at
    // the start of the media.
    const QList<QList<int>> merges{{0, 1, 2}, {0, 2}, {1, 2}};
    for (const QList<int>& chunks : merges) {
        SCOPED_TRACE(testing::PrintToString(chunks));
        const QString file = merge(name, chunks);
        ASSERT_FALSE(file.isEmpty()) << alerts.informativeTexts().join('|').toStdString();
        QList<int> want;
        // For chunks 0 and 2 the wanted list is 0 to 98 followed by 351 to 599.
        for (int i : chunks)
            want << framesOf(spans[i].first, spans[i].second);
        const Frames frames = readFrames(file);
        EXPECT_EQ(frames.numbers, want);
        expectCleanTimeline(file);
        expectContinuousAndInSync(file, frames);
        // merge() accepts a single merged file in the folder, so this one makes room for the next
        // round.
        ASSERT_TRUE(QFile::remove(file));
    }
    EXPECT_TRUE(alerts.shown.isEmpty());
    // Covers working files with and without a leading dot, after three merges in the same folder.
    EXPECT_EQ(QDir(workOf(name)).entryList({"merge*", ".merge*", "*partial*"}, QDir::AllEntries | QDir::Hidden),
              QStringList{});
}

// Key frames every 4 s put one or more into each chunk; every 10 s leaves the last chunk without
// any.
INSTANTIATE_TEST_SUITE_P(KeyFramesApart, QuickCutFrames, ::testing::Values(4, 10));

// A stand-in for ffmpeg that fails the cuts of the second chunk and runs the real one otherwise.
class QuickCutFailingCut : public QuickCutMedia {
protected:
    void SetUp() override {
        QuickCutMedia::SetUp();
        const QString script = media_.filePath("ffmpeg-failing-seg2");
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script looks for "-seg2." anywhere in its arguments, which the output name of the
        // second chunk contains. Other calls go to the real ffmpeg through exec, which keeps its
        // exit code and process, and the quoted "$@" keeps names with spaces whole.
        f.write("#!/bin/sh\ncase \"$*\" in *-seg2.*) echo 'no space left' >&2; exit 1;; esac\nexec " CORVANE_FFMPEG
                " \"$@\"\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        // Set after the base fixture is ready. The probes still use the real ffprobe.
        MediaKit::setPrograms(script, QStringLiteral(CORVANE_FFPROBE));
    }
};

TEST_F(QuickCutFailingCut, failedCutsAreReportedAndNeverMergedAway) {
    ASSERT_TRUE(open(makeClip("gap.mp4")));
    model->addCutPoint(2);
    model->addCutPoint(5);
    ASSERT_EQ(model->chunks().size(), 3);
    // The message counts the failed chunks against those asked for.
    const QString oneOfThree = AppText::get("textSomeChunksCouldNotBeCut").arg(1).arg(3);
    const QDir folder(outOf("gap.mp4"));

    model->exportCheckedChunks(nullptr, CurrentQCAction::outChunks);
    ASSERT_TRUE(waitAction());
    // Some chunks were written, so the action counts as finished and shows them, and one alert
    // names the gap.
    EXPECT_EQ(model->actionState(), ActionState::finished);
    EXPECT_EQ(workspace.shown.size(), 2);
    EXPECT_EQ(alerts.informativeTexts(), QStringList{oneOfThree});
    EXPECT_TRUE(folder.entryList({"*-seg2*"}, QDir::Files).isEmpty());

    // Nothing cut at all is no success either.
    alerts.shown.clear();
    workspace.shown.clear();
    // Only the failing chunk is asked for, so the message says 1 of 1 and the action ends in
    // `normal`, with nothing to show.
    model->exportCheckedChunks(model->chunks()[1], CurrentQCAction::outChunks);
    ASSERT_TRUE(waitAction());
    EXPECT_EQ(model->actionState(), ActionState::normal);
    EXPECT_TRUE(workspace.shown.isEmpty());
    EXPECT_EQ(alerts.informativeTexts(), QStringList{AppText::get("textSomeChunksCouldNotBeCut").arg(1).arg(1)});
}

// A stand-in for ffmpeg that fails every merge half-way, after writing some of it.
TEST_F(QuickCutMedia, aFailedMergeSaysSoInOneSentenceAndLeavesNoFile) {
    ASSERT_TRUE(open(makeClip("broken.mp4")));
    model->addCutPoint(2);
    model->addCutPoint(5);
    model->chunks()[1]->setIsProcess(false);
    const QString script = media_.filePath("ffmpeg-failing-merge");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Arguments with "concat=" mark the merge. The loop over the arguments ends with the last one,
    // the output, and a leading "file:" is stripped from it. One line is written there before the
    // failure, so the editor has a partial file to clear away.
    f.write(
        "#!/bin/sh\ncase \"$*\" in *concat=*) for a; do out=\"$a\"; done; echo x > \"${out#file:}\"; "
        "echo 'Non-monotonous DTS' >&2; exit 1;; esac\nexec " CORVANE_FFMPEG " \"$@\"\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    MediaKit::setPrograms(script, QStringLiteral(CORVANE_FFPROBE));

    model->exportCheckedChunks(nullptr, CurrentQCAction::outChunksMerge);
    ASSERT_TRUE(waitAction());
    EXPECT_EQ(model->actionState(), ActionState::normal);
    // The user gets one general sentence; ffmpeg's own "Non-monotonous DTS" is not passed on.
    EXPECT_EQ(alerts.informativeTexts(), QStringList{AppText::get("textMergeOfChunksFailed")});
    // The partial output is gone, and with the next check the working files of the merge are too,
    // hidden ones included.
    EXPECT_EQ(QDir(outOf("broken.mp4")).entryList(QDir::Files | QDir::Hidden), QStringList{});
    EXPECT_EQ(QDir(workOf("broken.mp4")).entryList({"merge*", ".merge*", "*partial*"}, QDir::AllEntries | QDir::Hidden),
              QStringList{});
}

TEST_F(QuickCutMedia, equalTimesAreRefusedBeforeFfmpegRuns) {
    const QString clip = makeClip("same.mp4");
    bool result = true, called = false;
    // `result` starts as true and `called` as false, so a callback that never came or reported
    // success cannot pass.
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
    // Index 1 is the chunk from 3 to 8 s. The action uses the selected chunk, not the checked
    // ones.
    model->toggleChunkSelection(1);
    model->exportSelectedChunk();
    ASSERT_TRUE(waitAction());
    EXPECT_EQ(model->actionState(), ActionState::finished);
    const QString out = outOf("voice.mp4") + "/voice-00.00.03.000-00.00.08.000-seg2.wav";
    ASSERT_TRUE(QFile::exists(out));
    // The tolerance is tighter than for video copies, as plain PCM audio has no key frames and can
    // be cut almost at the sample.
    EXPECT_NEAR(durationOf(out), 5.0, 0.05);
}

// Adds a database in its own temporary folder behind the application's shared model, so sent
// chunks become projects there.
class QuickCutSend : public QuickCutMedia {
protected:
    void SetUp() override {
        QuickCutMedia::SetUp();
        ASSERT_TRUE(db_.isValid());
        useApplicationModel(db_);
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
    // One of the three chunks is unchecked, which leaves two projects.
    ASSERT_EQ(projects.size(), 2u);
    GlobalViewModel& global = GlobalViewModel::shared();
    // The first chunk is sent last, so its project is the one left selected when the action ends.
    const QString seg1 = outOf("send.mp4") + "/send-00.00.00.000-00.00.02.000-seg1.mp4";
    EXPECT_EQ(global.selectedVideo(), QUrl::fromLocalFile(seg1));
    ASSERT_TRUE(global.selectedProject());
    EXPECT_EQ(global.selectedProject()->video_url, QUrl::fromLocalFile(seg1).toString());
    EXPECT_TRUE(QFile::exists(seg1));
}

// A project's source starts at the cut, sound and picture alike.
TEST_F(QuickCutSend, aSentChunkCoversOneIntervalInPictureAndSound) {
    ASSERT_TRUE(open(makeMarkedClip("marked.mp4")));
    ASSERT_TRUE(model->addCutPoint(2.5));
    ASSERT_TRUE(model->addCutPoint(5.5));
    model->sendChunksToProject(model->chunks()[1]);
    ASSERT_TRUE(waitAction());
    ASSERT_EQ(model->actionState(), ActionState::finished);
    ASSERT_TRUE(GlobalViewModel::shared().selectedProject());
    const QString source = QUrl(GlobalViewModel::shared().selectedProject()->video_url).toLocalFile();
    // The start found in the written file, which can differ from the one asked for when a cut lies
    // off a key frame. 2.5 s lies between the key frames at 2 and 4 s, so a start moved back to
    // 2.0 would fail.
    const auto written = model->writtenTimes(*model->chunks()[1]);
    ASSERT_TRUE(written);
    EXPECT_NEAR(written->start, 2.5, 0.001);
    EXPECT_NEAR(durationOf(source), 3.0, 0.001);
    EXPECT_NEAR(GlobalViewModel::shared().selectedProject()->duration, 3.0, 0.03);
    // The flash at 3.0 s of the media is 0.5 s into the file, and its beep with it.
    const QList<double> flashes = flashTimes(source), beeps = beepTimes(source);
    // The flash at 6.5 s lies outside the chunk from 2.5 to 5.5 s, so one flash and one beep
    // remain.
    ASSERT_EQ(flashes.size(), 1);
    ASSERT_EQ(beeps.size(), 1);
    EXPECT_NEAR(flashes[0], 0.5, 0.045);
    EXPECT_NEAR(beeps[0], 0.5, 0.045);
}

// The project's conversion reads the chunk as its frames and sound: exactly
// the chunk's frames, the beep at 5.0 s of the media 1.7 s into the sound.
TEST_F(QuickCutSend, aSentChunkConvertsItsIntervalOnlyWithItsSoundInSync) {
    ASSERT_TRUE(open(makeNumberedClip("sent.mp4", 4)));
    ASSERT_TRUE(model->addCutPoint(3.3));
    ASSERT_TRUE(model->addCutPoint(11.7));
    model->sendChunksToProject(model->chunks()[1]);
    ASSERT_TRUE(waitAction());
    ASSERT_EQ(model->actionState(), ActionState::finished);
    const auto project = GlobalViewModel::shared().selectedProject();
    ASSERT_TRUE(project);
    // 11.7 - 3.3 = 8.4 s, within less than one frame.
    EXPECT_NEAR(project->duration, 8.4, 0.03);

    QTemporaryDir frames;
    MediaJobProject job;
    job.audio = 1;
    job.totalFrames = project->total_frames;
    // Uses the argument list that the conversion itself builds, so the frames are those a project
    // would work on.
    const auto run =
        runProgram(QStringLiteral(CORVANE_FFMPEG),
                   CorvaneKit::extractArguments(job, QUrl(project->video_url).toLocalFile(), frames.path()));
    ASSERT_EQ(run.exitCode, 0) << run.err.right(400).toStdString();
    QList<int> numbers;
    const QDir folder(frames.path());
    // Sorted by name, which puts the numbered pictures in the order of the film.
    for (const QString& name : folder.entryList({"*.jpg"}, QDir::Files, QDir::Name)) {
        const QImage frame(folder.filePath(name));
        numbers << numberedFrameAt(frame, frame.rect());
    }
    // Frames 99 to 350. A conversion that ignored the cut would also bring in the frames back to
    // the key frame at 0 s.
    EXPECT_EQ(numbers, framesOf(3.3, 11.7));
    const QStringList sound = folder.entryList({"*.flac"}, QDir::Files);
    ASSERT_EQ(sound.size(), 1);
    const QList<double> beeps = beepTimes(folder.filePath(sound[0]));
    ASSERT_EQ(beeps.size(), 1);
    EXPECT_NEAR(beeps[0], 5.0 - 3.3, 1.0 / numberedFps);
}

TEST_F(QuickCutSend, aProjectsSourceOutlivesLaterExportsAndMerges) {
    ASSERT_TRUE(open(makeClip("keep.mp4")));
    model->addCutPoint(3);
    model->chunks()[1]->setIsProcess(false);
    model->sendChunksToProject(nullptr);
    ASSERT_TRUE(waitAction());
    const QString seg1 = outOf("keep.mp4") + "/keep-00.00.00.000-00.00.03.000-seg1.mp4";
    ASSERT_TRUE(QFile::exists(seg1));
    const QDateTime written = QFileInfo(seg1).lastModified();

    // A merge clears its segments away; the project's source has the name of such a segment and
    // must stay.
    model->exportCheckedChunks(nullptr, CurrentQCAction::outChunksMerge);
    ASSERT_TRUE(waitAction());
    EXPECT_EQ(model->actionState(), ActionState::finished);
    model->exportCheckedChunks(nullptr, CurrentQCAction::outChunks);
    ASSERT_TRUE(waitAction());
    // The plain name belongs to the project's source, so the new export gets "-2" added instead of
    // overwriting it.
    EXPECT_EQ(workspace.shown.last(),
              QUrl::fromLocalFile(outOf("keep.mp4") + "/keep-00.00.00.000-00.00.03.000-seg1-2.mp4"));
    ASSERT_TRUE(QFile::exists(seg1));
    // The file must exist and also be unchanged, which the time of its last change shows.
    EXPECT_EQ(QFileInfo(seg1).lastModified(), written);
}

// The editor in its window, closed while its ffmpeg child runs. A stand-in for
// ffmpeg reads its input at the media's own pace (-re), so the job is still
// running when the window closes.
class QuickCutClosing : public QuickCutMedia {
protected:
    void SetUp() override {
        QuickCutMedia::SetUp();
        MPreference::registerDefaults();
        // mpv's "null" audio output needs no sound device.
        MPVController::setEngineOptions({{"ao", "null"}});
    }
    // Called as late as possible, since at the media's own pace a 30 s clip takes about 30 s to
    // read.
    void usePacedFfmpeg() { MediaKit::setPrograms(paced_.program(), QStringLiteral(CORVANE_FFPROBE)); }
    // The window takes the model; its player stays a recording one.
    QuickCutWin* window() {
        // release() leaves the fixture's `model` empty. After this call tests must use the
        // window's model and not open() or waitAction(), which work on `model`.
        auto* win = new QuickCutWin(model.release());
        win->quickCutViewModel()->setPlayerControl(std::make_unique<FakePlayer>());
        win->show();
        return win;
    }
    // The running job's child, once it has written something.
    static qint64 runningChild(QObject* owner) {
        // A job whose process has not started has no process id and is passed over; 0 means that
        // there is no child yet, which callers use to go on waiting.
        for (MediaJob* job : MediaJob::jobsOf(owner))
            if (job->processId() > 0)
                return job->processId();
        return 0;
    }
    // On Linux a process that ended but was not waited for keeps its /proc entry, so this also
    // asks that the editor collected its child.
    static bool processGone(qint64 pid) { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }
    // A 30 s clip in the window, cut at 25 s, its export started on the paced
    // ffmpeg: the job still runs when the test acts on the window.
    void startPacedExport(QPointer<QuickCutWin>& win, CurrentQCAction action) {
        // A failed ASSERT leaves just this function. That is why the window is handed back by
        // reference and callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        const QString clip = media_.filePath("long.mp4");
        makeVideo(clip, {160, 120, "25", 30.0, true, "mp4"});
        win = window();
        QuickCutViewModel* m = win->quickCutViewModel();
        ASSERT_TRUE(m->openMedia(QUrl::fromLocalFile(clip)));
        ASSERT_TRUE(waitUntil([&] { return m->wavState() == CutMediaWavState::wavDone; }));
        ASSERT_TRUE(m->addCutPoint(25));
        // Switched after the audio is done, so only the export is slow. Its first chunk, 0 to 25
        // s, keeps the child busy for about 25 s.
        usePacedFfmpeg();
        m->exportCheckedChunks(nullptr, action);
    }

    // `media_` belongs to the base class and is therefore constructed before this member uses its
    // path.
    FfmpegStandIn paced_{media_.path(), FfmpegStandIn::Pace::inputsOwn};
};

TEST_F(QuickCutClosing, closingDuringTheAudioExtractionEndsItAndLeavesNoPartialFile) {
    const QString clip = media_.filePath("long.mp4");
    makeVideo(clip, {160, 120, "25", 30.0, true, "mp4"});
    usePacedFfmpeg();
    QPointer<QuickCutWin> win = window();
    QuickCutViewModel* m = win->quickCutViewModel();
    ASSERT_TRUE(m->openMedia(QUrl::fromLocalFile(clip)));
    qint64 pid = 0;
    // The id is stored by the condition itself. Progress above 0 shows that the child has begun to
    // work and not merely been started.
    ASSERT_TRUE(waitUntil([&] { return (pid = runningChild(m->openingJobs())) > 0 && m->wavExtractPercent() > 0; }));
    const QString work = workOf("long.mp4");
    // Without a partial file at this point, its absence after closing would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(work + "/audio.partial.wav"));

    win->close();
    // The QPointer turns null when the window is destroyed. From here on `m`, which belonged to
    // it, must not be used.
    ASSERT_TRUE(waitUntil([&] { return win.isNull(); }));
    EXPECT_TRUE(waitUntil([&] { return processGone(pid); }));
    EXPECT_FALSE(QFileInfo::exists(work + "/audio.partial.wav"));
    EXPECT_FALSE(QFileInfo::exists(work + "/audio.wav"));
    // Nothing calls back into the gone editor later on.
    QCoreApplication::processEvents();
}

TEST_F(QuickCutClosing, closingDuringAnExportEndsTheCutAndRemovesItsFile) {
    QPointer<QuickCutWin> win;
    ASSERT_NO_FATAL_FAILURE(startPacedExport(win, CurrentQCAction::outChunks));
    QuickCutViewModel* m = win->quickCutViewModel();
    qint64 pid = 0;
    ASSERT_TRUE(waitUntil(
        [&] { return (pid = runningChild(m->actionJobs())) > 0 && !m->actionStateDescCurrentPercent().isEmpty(); }));
    const QString segment = outOf("long.mp4") + "/long-00.00.00.000-00.00.25.000-seg1.mp4";
    // The cut writes under the segment's final name, so a leftover would look like a finished
    // result.
    ASSERT_TRUE(QFileInfo::exists(segment));

    win->close();
    ASSERT_TRUE(waitUntil([&] { return win.isNull(); }));
    EXPECT_TRUE(waitUntil([&] { return processGone(pid); }));
    EXPECT_FALSE(QFileInfo::exists(segment));
    QCoreApplication::processEvents();
}

TEST_F(QuickCutClosing, chunkRowsShowWhereTheWrittenFilesReallyStart) {
    QPointer<QuickCutWin> win = window();
    QuickCutViewModel* m = win->quickCutViewModel();
    // Matroska has no edit lists: its cuts start at the key frame before them
    // (without sound, whose encoder delay would move every time stamp).
    ASSERT_TRUE(m->openMedia(QUrl::fromLocalFile(makeMarkedClip("marked.mkv", false))));
    ASSERT_TRUE(waitUntil([&] { return m->wavState() == CutMediaWavState::wavDone; }));
    // 25 frames/s give 0.04 s a frame. The probe may end after the audio, so its values are waited
    // for separately.
    ASSERT_TRUE(waitUntil([&] { return m->frameSeconds() == 0.04 && !m->mediaProbeInfos().isEmpty(); }));
    ASSERT_TRUE(m->addCutPoint(2.5));
    ASSERT_TRUE(m->addCutPoint(4.0));
    ASSERT_TRUE(m->addCutPoint(6.0));
    auto* list = win->findChild<MediaChunksListView*>();
    ASSERT_EQ(list->rows().size(), 4);
    // Before an export there are no written files, so no row shows a written time.
    for (InspectorChunkView* row : list->rows())
        EXPECT_FALSE(row->writtenLabel()->isVisibleTo(row));
    // The last chunk is unchecked with a click on its box, and stays so.
    QCheckBox* last = list->rows()[3]->checkBox();
    ASSERT_TRUE(waitUntil([&] { return last->isVisible(); }));
    QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(last->width() / 2, last->height() / 2));
    ASSERT_FALSE(m->chunks()[3]->isProcess());
    const QString saved = tessel::textContents(workOf("marked.mkv") + "/chunks.txt").value_or(QString());
    // The last chunk is saved with 0 for unchecked. Its end time is left out of the comparison;
    // only the cuts and the mark count here.
    EXPECT_TRUE(saved.startsWith("2.5=1&4.0=1&6.0=1&") && saved.endsWith("=0")) << saved.toStdString();
    m->exportCheckedChunks(nullptr, CurrentQCAction::outChunks);
    ASSERT_TRUE(waitUntil([&] { return m->actionState() != ActionState::running; }));
    ASSERT_EQ(m->actionState(), ActionState::finished);

    struct Want {
        bool moved;
        QString start;
    };
    // [0, 2.5] starts at 0; [2.5, 4] at the key frame 2.0; [4, 6] on its key frame.
    const Want wants[] = {{false, "00:00:00.000"}, {true, "00:00:02.000"}, {false, "00:00:04.000"}};
    for (int i = 0; i < 3; ++i) {
        InspectorChunkView* row = list->rows()[i];
        EXPECT_TRUE(row->writtenLabel()->isVisibleTo(row)) << i;
        EXPECT_TRUE(row->writtenLabel()->text().contains(wants[i].start)) << row->writtenLabel()->text().toStdString();
        // Only the second chunk is marked as moved: it was asked to start at 2.5 s and starts at
        // 2.0, which is the 0.500 looked for in its tool tip.
        EXPECT_EQ(row->showsMovedStart(), wants[i].moved) << i;
        EXPECT_EQ(row->writtenLabel()->toolTip().contains("0.500"), wants[i].moved) << i;
        // The requested times stay beside the written ones.
        EXPECT_TRUE(row->timeLabel()->text().contains(qc::timeText(m->chunks()[i]->t0))) << i;
    }
    // The unchecked chunk was not written and shows no written time.
    EXPECT_FALSE(list->rows()[3]->writtenLabel()->isVisibleTo(list->rows()[3]));
    EXPECT_FALSE(last->isChecked());
    // Every row, its check box included, stays within the list's width.
    QWidget* viewport = list->findChild<QScrollArea*>()->viewport();
    QCoreApplication::sendPostedEvents();
    for (InspectorChunkView* row : list->rows()) {
        // The box is mapped to the viewport because its own position is relative to its row.
        const QRect box(row->checkBox()->mapTo(viewport, QPoint(0, 0)), row->checkBox()->size());
        EXPECT_LE(box.right(), viewport->width()) << row->chunk()->idx;
        EXPECT_LE(row->width(), viewport->width()) << row->chunk()->idx;
    }
    // This window is never closed by the test, so it is deleted here, and its model goes before
    // the fixture is torn down.
    delete win.data();
}

TEST_F(QuickCutClosing, cancellingAnExportKeepsTheEditorAndRemovesThePartialFile) {
    QPointer<QuickCutWin> win;
    ASSERT_NO_FATAL_FAILURE(startPacedExport(win, CurrentQCAction::outChunksMerge));
    QuickCutViewModel* m = win->quickCutViewModel();
    qint64 pid = 0;
    ASSERT_TRUE(waitUntil([&] { return (pid = runningChild(m->actionJobs())) > 0; }));
    auto* cancel = win->findChild<QuickCutBatchActions*>()->cancelButton();
    ASSERT_TRUE(waitUntil([&] { return cancel->isVisible(); }));
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The state changes within the click, while the child process is waited for afterwards.
    EXPECT_EQ(m->actionState(), ActionState::normal);
    EXPECT_TRUE(waitUntil([&] { return processGone(pid); }));
    EXPECT_TRUE(QDir(outOf("long.mp4")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The merge's working folder has a leading dot, so it is listed only with QDir::Hidden.
    EXPECT_TRUE(QDir(workOf("long.mp4")).entryList({".merge-*"}, QDir::Dirs | QDir::Hidden).isEmpty());
    // The button is there to stop a running action and hides again once there is none.
    EXPECT_FALSE(cancel->isVisible());
    delete win.data();
}

}  // namespace
}  // namespace corvane::test
