/*
 * Checks the way from bytes or a file to a Subtitles document and back: finding a coder by
 * extension, converting encodings, reading files and writing the formats that can be written. One
 * small SRT text and the document it stands for are shared by the encoding and file tests, which
 * compare whole documents. Failures are compared as error values through errorOf. The last test
 * feeds the readers lines of a million characters and more to see that they finish.
 */
#include "SubtitlesTestHelpers.h"

#include "subtitles/JSON.h"
#include "subtitles/SRT.h"
#include "subtitles/SubtitlesCoder.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

using namespace corvane;
using namespace corvane::test;

namespace {

// The QFile is closed, and so flushed, when it goes out of scope on return, so a caller can read
// the path at once.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

const QString kSrtText = "1\n00:00:01,500 --> 00:00:04,000\nH\u00e9llo\n";
const Subtitles kSrtDoc({cue(1.5, 4, "H\u00e9llo", {}, 1)});

}  // namespace

TEST(SubtitlesRegistry, LookupByExtension) {
    // The lists are compared in order, so a coder added or moved in the registry has to be added
    // or moved here too.
    const QStringList order = {"srt", "vtt", "sbv", "json-subtitles", "sub"};
    QStringList registered;
    for (const auto& entry : SubtitlesCoder::coders())
        registered << entry.fileExtension;
    EXPECT_EQ(registered, order);
    // Upper case finds the coder too, while further down neither a shortened name nor a leading
    // dot is accepted.
    EXPECT_TRUE(dynamic_cast<SubtitlesCoder::SRT*>(SubtitlesCoder::coder("SRT").get()));
    EXPECT_TRUE(dynamic_cast<SubtitlesCoder::JSON*>(SubtitlesCoder::coder("json-subtitles").get()));
    for (const QString ext : {"XYZ", "json", "", ".srt"}) {
        SCOPED_TRACE(ext.toStdString());
        EXPECT_FALSE(SubtitlesCoder::coder(ext));
        EXPECT_EQ(errorOf([&] { Subtitles::fromContent("x", ext); }), SubTitlesError::unsupportedFileType(ext));
        EXPECT_EQ(errorOf([&] { Subtitles().text(ext); }), SubTitlesError::unsupportedFileType(ext));
        EXPECT_EQ(errorOf([&] { Subtitles::fromData("x", ext, TextEncoding::utf8()); }),
                  SubTitlesError::unsupportedFileType(ext));
    }
}

TEST(SubtitlesEncodings, StrictConversions) {
    // The byte FF can't occur in UTF-8, and the conversion has to fail instead of putting in a
    // replacement character.
    EXPECT_EQ(
        errorOf([] { Subtitles::fromData("1\n00:00:01,500 --> 00:00:04,000\nH\xff\n", "srt", TextEncoding::utf8()); }),
        SubTitlesError::invalidEncoding());
    EXPECT_EQ(errorOf([] { kSrtDoc.encode("srt", TextEncoding::ascii()); }), SubTitlesError::invalidEncoding());
    EXPECT_EQ(errorOf([] { Subtitles({cue(1, 2, "\u20ac")}).encode("srt", TextEncoding::latin1()); }),
              SubTitlesError::invalidEncoding());
    const struct {
        const char* name;
        TextEncoding encoding;
    } encodings[] = {
        {"UTF-8", TextEncoding::utf8()},
        {"UTF-16", TextEncoding::utf16()},
        {"UTF-16BE", TextEncoding::utf16BigEndian()},
        {"Latin-1", TextEncoding::latin1()},
        {"CP1252", TextEncoding::windows1252()},
    };
    for (const auto& e : encodings) {
        SCOPED_TRACE(e.name);
        const QByteArray data = kSrtDoc.encode("srt", e.encoding);
        EXPECT_EQ(Subtitles::fromData(data, "srt", e.encoding), kSrtDoc);
    }
    EXPECT_TRUE(kSrtDoc.encode("srt", TextEncoding::utf16()).startsWith("\xff\xfe"));
    EXPECT_EQ(kSrtDoc.encode("srt", TextEncoding::windows1252()), kSrtText.toLatin1());
}

TEST(SubtitlesFiles, DetectedEncodingFirstThenTheCallersOwn) {
    QTemporaryDir dir;
    // UTF-16 with a byte-order mark, read with the caller's UTF-8: the mark wins.
    const QString utf16 = writeFile(dir, "a.srt", *TextEncoding::utf16().encode(kSrtText));
    EXPECT_EQ(Subtitles::fromFile(utf16, TextEncoding::utf8()), kSrtDoc);
    // Not UTF-8 and no mark: only the caller's Latin-1 reads it.
    const QString latin = writeFile(dir, "b.SRT", kSrtText.toLatin1());
    EXPECT_EQ(Subtitles::fromFile(latin, TextEncoding::latin1()), kSrtDoc);
    // Decodes as UTF-8 but isn't SubRip: the second attempt's failure is the one reported.
    const QString bad = writeFile(dir, "c.srt", "1\nnot a time\n");
    EXPECT_EQ(errorOf([&] { Subtitles::fromFile(bad, TextEncoding::ascii()); }), SubTitlesError::invalidTime(1));
    // A lone byte 80 is a continuation byte in UTF-8, so the caller's UTF-8 fails as well; in
    // Windows-1252 it is the euro sign.
    const QString euro = writeFile(dir, "d.srt", "1\n00:00:01,000 --> 00:00:02,000\n\x80\n");
    EXPECT_EQ(errorOf([&] { Subtitles::fromFile(euro, TextEncoding::utf8()); }), SubTitlesError::invalidEncoding());
    EXPECT_EQ(Subtitles::fromFile(euro, TextEncoding::windows1252()).cues[0].text, "\u20ac");

    // No such file was written, so the extension error has to win over the failure to read.
    EXPECT_EQ(errorOf([&] { Subtitles::fromFile(dir.filePath("e.XYZ"), TextEncoding::utf8()); }),
              SubTitlesError::unsupportedFileType("XYZ"));
    EXPECT_THROW(Subtitles::fromFile(dir.filePath("missing.srt"), TextEncoding::utf8()), SubtitlesIOError);
}

TEST(SubtitlesFiles, MismatchedExtensionIsANoticeOnly) {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "a.vtt", kSrtText.toUtf8());
    testing::internal::CaptureStdout();
    // Calling the SRT coder directly passes over the choice by extension, which would have picked
    // the one for vtt.
    const Subtitles read = SubtitlesCoder::SRT().decodeFile(path, TextEncoding::utf8());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mismatched extensions?\n");
    EXPECT_EQ(read, kSrtDoc);
}

TEST(JsonCoder, RoundTripKeepsOrderAndStoredValues) {
    // The parts make 3,723,004 ms, but the stored count is set to 1; getting 1 back shows that it
    // isn't worked out again from the parts.
    QJsonObject odd = Time(1, 2, 3, 4).toJson();
    odd["timeInMillisecond"] = 1;  // stored parts that disagree are read as written
    const Subtitles doc({cue(9, 10, "late\nline", "id", -3), Cue({}, {}, *Time::fromJson(odd), Time(0.5), "\"q\"")});
    const QString text = doc.text("json-subtitles");
    EXPECT_FALSE(text.contains(u'\n'));  // compact
    const Subtitles back = Subtitles::fromContent(text, "json-subtitles");
    EXPECT_EQ(back, doc);
    EXPECT_EQ(back.cues[1].startTime.timeInMillisecond(), 1u);
    EXPECT_EQ(Subtitles::fromData(doc.encode("json-subtitles", TextEncoding::ascii()), "json-subtitles",
                                  TextEncoding::latin1()),
              doc);

    EXPECT_THROW(Subtitles::fromContent("{\"cues\": [", "json-subtitles"), SubtitlesJSONError);
    EXPECT_THROW(Subtitles::fromContent("[]", "json-subtitles"), SubtitlesJSONError);
    // A lone high surrogate has no valid UTF-8 form, so the failure is one of encoding and not of
    // JSON syntax.
    EXPECT_EQ(errorOf([] { Subtitles::fromContent(QString(QChar(0xD800)), "json-subtitles"); }),
              SubTitlesError::invalidEncoding());
}

TEST(SubtitlesRoundTrip, EveryWriterReadsBackToTheSameCues) {
    // Sorted, non-empty single-spaced texts, ends after starts: what every format can hold.
    const QList<Cue> cues = {cue(0.001, 1.999, "first"), cue(61.25, 3599.999, "two\nlines"),
                             Cue({}, {}, Time(100, 59, 59, 999), Time(101, 0, 0, 0), "late \u00e9")};
    const struct {
        const char* extension;
        bool numbered;
    } formats[] = {{"srt", true}, {"vtt", false}, {"sbv", true}, {"json-subtitles", false}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.extension);
        QList<Cue> expected = cues;
        // SRT and SBV come back numbered from 1 although the cues had no number; the other two
        // formats leave the position empty.
        for (qsizetype i = 0; i < expected.size(); ++i)
            expected[i].position = f.numbered ? std::optional<qint64>(i + 1) : std::nullopt;
        const Subtitles doc(cues);
        EXPECT_EQ(Subtitles::fromContent(doc.text(f.extension), f.extension), Subtitles(expected));
        EXPECT_EQ(
            Subtitles::fromData(doc.encode(f.extension, TextEncoding::utf16()), f.extension, TextEncoding::utf16()),
            Subtitles(expected));
    }
}

TEST(SubtitlesReaders, HostileLinesFinish) {
    // Long digit runs make the time-line patterns backtrack; such lines are refused unmatched.
    const QString digits(1 << 20, u'7');
    // The numbers in these time errors count lines from 0: with WEBVTT, an empty line and id
    // before it, the vtt time line is 3.
    const struct {
        const char* extension;
        QString input;
        SubTitlesError error;
    } cases[] = {
        {"srt", "1\n" + digits + ":1:1,000 --> 1:00:00,000\n", SubTitlesError::invalidTime(1)},
        {"vtt", "WEBVTT\n\nid\n" + digits + ":1.000 --> 1:00.000\nA", SubTitlesError::invalidTime(3)},
        {"vtt", "WEBVTT\n\nid\n" + QString(digits).replace(u'7', QStringLiteral("1:")) + "\nA",
         SubTitlesError::invalidTime(3)},
        {"sbv", digits + ":1:1.000,1:00:00.000\nA", SubTitlesError::invalidTime(0)},
        {"sub", "{" + digits + "}", SubTitlesError::invalidFile()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(errorOf([&] { Subtitles::fromContent(c.input, c.extension); }), c.error);
    }
    // Codes that never close are text, found without rescanning the line for each one.
    const QString unclosed = "{1}{2}" + QString(digits).replace(u'7', QStringLiteral("{y:"));
    // The six characters of {1}{2} are the frames; the 1,048,576 unclosed codes of three
    // characters each stay as text, 3,145,728 characters in all.
    EXPECT_EQ(Subtitles::fromContent(unclosed, "sub").cues.value(0).text.size(), unclosed.size() - 6);
}
