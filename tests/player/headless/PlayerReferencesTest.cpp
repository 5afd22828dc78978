// A player opens the file it is given and nothing that file names: playlists,
// EDL and HLS saved under video names open no other file and send nothing.
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "../PlayerTestSupport.h"
#include "player/MPlayerViewModel.h"
#include "support/LocalHttpServer.h"

using namespace corvane;
using corvane::test::propertyText;
using corvane::test::waitUntil;

namespace {

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(PlayerReferences, APlayerCoreOpensNoFileAFileNames) {
    test::PlayerEnvironment env{false};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::LocalHttpServer server;
    const QByteArray web = server.url("/x").toString().toUtf8();
    const QString other = dir.filePath("other.mp4");
    test::makeVideo(other, {160, 120, "25", 2.0, true, "mp4"});
    const QByteArray local = other.toUtf8();
    const struct {
        const char* name;
        QByteArray text;
    } hostile[] = {
        {"trailer.mp4", "#EXTM3U\n" + web + "\n"},
        {"holiday.mp4", "# mpv EDL v0\n" + local + ",0,1\n"},
        {"lecture.mp4", "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nother.mp4\n#EXTINF:1.0,\n" +
                            web + "\n#EXT-X-ENDLIST\n"},
        {"concert.mkv", "[playlist]\nFile1=" + web + "\nFile2=" + local + "\nNumberOfEntries=2\n"},
    };
    auto vm = std::make_unique<MPlayerViewModel>();
    PlayerCore* core = vm->player();
    ASSERT_TRUE(core->mpv()->mpv());
    EXPECT_EQ(propertyText(core, "access-references"), "no");
    EXPECT_EQ(propertyText(core, "demuxer"), "lavf");

    for (const auto& h : hostile) {
        SCOPED_TRACE(h.name);
        const QString path = dir.filePath(h.name);
        write(path, h.text);
        test::SelfTrace trace(dir.filePath(QStringLiteral("trace-%1.txt").arg(h.name)));
        ASSERT_TRUE(trace.attached());
        core->openFile(QUrl::fromLocalFile(path));
        // Refused when the core is idle again with nothing loaded; a followed
        // reference loads the other file (or fetches it) first.
        ASSERT_TRUE(waitUntil([&] { return !core->info().fileLoading || core->mpv()->fileLoaded(); }));
        EXPECT_FALSE(core->mpv()->fileLoaded());
        QStringList opened = trace.linesNaming(dir.path());
        opened.removeIf([&](const QString& line) { return line.contains(QLatin1String("\"") + path + "\""); });
        EXPECT_EQ(opened, QStringList{});
        EXPECT_EQ(server.requests().size(), 0);
        if (core->mpv()->fileLoaded()) {
            core->stop();
            ASSERT_TRUE(waitUntil([&] { return core->info().isIdle && !core->mpv()->fileLoaded(); }));
        }
    }
    // The same core still plays a real video.
    core->openFile(QUrl::fromLocalFile(other));
    EXPECT_TRUE(waitUntil([&] { return core->mpv()->fileLoaded(); }));
    core->stop();
    EXPECT_TRUE(waitUntil([&] { return core->info().isIdle && !core->mpv()->fileLoaded(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests().size(), 0);
}

}  // namespace
