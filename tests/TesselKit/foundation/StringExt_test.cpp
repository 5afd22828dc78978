/*
 * Exercises the string helpers: truncation, cleaning, paths and addresses, encodings, escapes,
 * file appends, background tasks and link opening. The text cases are plain calls with literal
 * results, many of them on edges such as CR LF pairs, combining accents, empty input and malformed
 * escapes. The file cases write into a temporary directory and read the result back. The last two
 * cases depend on order: the task case waits until the job's handler is gone before it counts
 * errors, and the link case puts its own recorder in the shared workspace and takes it out again.
 */
#include "TesselKit/foundation/StringExt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <thread>
#include <gtest/gtest.h>
#include <memory>

#include "TesselKit/foundation/FileURL.h"
#include "TesselKit/foundation/TextError.h"
#include "TesselKit/foundation/Workspace.h"
#include "support/TestSupport.h"

using namespace tessel;
using P = TruncationPosition;

// For Head and Tail the number counts the characters kept, and the ellipsis comes on top: 5 gives
// "~fghij". For Middle the ellipsis is part of the number: 5 leaves 4 to share, two on each side,
// and 6 leaves 5, where the front gets the odd one. The position names the place of the ellipsis,
// not the part that is kept. A text that fits is returned unchanged.
TEST(StringExt, Truncation) {
    const struct {
        const char* text;
        qsizetype n;
        P pos;
        const char* out;
    } cases[] = {
        {"abcdefghij", 5, P::Head, "~fghij"},
        {"abcdefghij", 5, P::Tail, "abcde~"},
        {"abcdefghij", 5, P::Middle, "ab~ij"},
        {"abcdefghij", 6, P::Middle, "abc~ij"},
        {"abcde", 5, P::Middle, "abcde"},
        {"abcdef", 5, P::Head, "~bcdef"},
        {"abcdef", 1, P::Middle, "~"},
        {"abcdef", 0, P::Middle, "~"},  // below the ellipsis: parts count as zero
    };
    for (const auto& c : cases)
        EXPECT_EQ(truncated(QString::fromUtf8(c.text), c.n, c.pos, QStringLiteral("~")), QString::fromUtf8(c.out))
            << c.text << " " << c.n;
    // Characters, not code units: an accented letter and CR LF are one character each.
    const QString accented = QStringLiteral("e\u0301e\u0301e\u0301");
    EXPECT_EQ(truncated(accented, 2, P::Tail, QString()), QStringLiteral("e\u0301e\u0301"));
    EXPECT_EQ(characterCount(QStringLiteral("a\r\nb")), 3);

    // The total includes the ellipsis: 5 - 2 leaves three letters.
    EXPECT_EQ(truncatedToTotal(QStringLiteral("abcdefgh"), 5, QStringLiteral("..")), QStringLiteral("abc.."));
    // When the ellipsis alone fills the total, the text comes back whole, so the result can be
    // longer than the limit asked for.
    EXPECT_EQ(truncatedToTotal(QStringLiteral("abcdefgh"), 2, QStringLiteral("..")), QStringLiteral("abcdefgh"));
    EXPECT_EQ(truncatedToTotal(QString(), 5, QStringLiteral("..")), QString());
}

TEST(StringExt, CleaningAndLines) {
    EXPECT_EQ(trimmed(QStringLiteral(" \t a b \n")), QStringLiteral("a b"));
    EXPECT_EQ(trimmingLeadingWhitespace(QStringLiteral("\n  x ")), QStringLiteral("x "));
    // CR LF becomes one space, not two.
    EXPECT_EQ(singleLine(QStringLiteral("a\r\nb\nc\rd")), QStringLiteral("a b c d"));
    EXPECT_EQ(removingTrailingSlash(QStringLiteral("a//")), QStringLiteral("a/"));
    // The final CR LF is a single character and no plain newline, so it stays; the next line shows
    // that only one newline is removed.
    EXPECT_EQ(removingTrailingNewline(QStringLiteral("a\r\n")), QStringLiteral("a\r\n"));
    EXPECT_EQ(removingTrailingNewline(QStringLiteral("a\n\n")), QStringLiteral("a\n"));
    // A line that already ends in two spaces gets no more, and the last line, having no break
    // after it, gets none.
    EXPECT_EQ(markdownLineBreaks(QStringLiteral("a  \nb\nc")), QStringLiteral("a  \nb  \nc"));
    // The limit counts what is left after stripping; cutting to three first would leave only "ab".
    EXPECT_EQ(strippingPunctuation(QStringLiteral("a,b=`c!\nd"), 3), QStringLiteral("abc"));
    EXPECT_EQ(lineCount(QString()), 1);
    // CR and LF count as two breaks here, although characterCount takes the pair as one character.
    EXPECT_EQ(lineCount(QStringLiteral("a\r\nb")), 3);
    EXPECT_EQ(lineBreakCount(QStringLiteral("a\r\nb")), 2);
    // The width is in characters: as UTF-8 the two letters are already four bytes and would get no
    // zeros.
    EXPECT_EQ(zeroPadded(QStringLiteral("\u00e9\u00e9"), 4), QStringLiteral("00\u00e9\u00e9"));
    // The upper case of one letter can be two, so the result may be longer than the input.
    EXPECT_EQ(uppercasingFirstLetter(QStringLiteral("\u00dfa")), QStringLiteral("SSa"));
    EXPECT_EQ(capitalizingFirstLetter(QStringLiteral("\u01c6x")), QStringLiteral("\u01c5x"));  // title case
    EXPECT_EQ(replacingFirstOccurrence(QStringLiteral("aXbX"), QStringLiteral("X"), QStringLiteral("-")),
              QStringLiteral("a-bX"));
    // An empty search text matches nothing, so nothing is inserted at the start.
    EXPECT_EQ(replacingFirstOccurrence(QStringLiteral("ab"), QString(), QStringLiteral("-")), QStringLiteral("ab"));
}

TEST(StringExt, PathsAndAddresses) {
    EXPECT_EQ(fileNameWithoutExtension(QStringLiteral("/a/b/clip.tar.gz")), QStringLiteral("clip.tar"));
    EXPECT_EQ(fileExtension(QStringLiteral("/a/b/clip.MP4")), QStringLiteral("MP4"));
    EXPECT_EQ(fileExtension(QStringLiteral("/a/b/clip")), QString());
    EXPECT_EQ(deletingPathExtension(QStringLiteral("/a/b/clip.mp4")), QStringLiteral("/a/b/clip"));
    // A dot in a folder's name is no extension; only the last path component counts.
    EXPECT_EQ(deletingPathExtension(QStringLiteral("/a.d/clip")), QStringLiteral("/a.d/clip"));
    EXPECT_EQ(abbreviatingUserHome(QDir::homePath() + QStringLiteral("/x")), QStringLiteral("~/x"));
    EXPECT_EQ(abbreviatingUserHome(QStringLiteral("/elsewhere/x")), QStringLiteral("/elsewhere/x"));

    EXPECT_FALSE(url(QStringLiteral("a b:/x")));
    EXPECT_FALSE(url(QString()));
    EXPECT_EQ(url(QStringLiteral("https://example.org/a")), QUrl(QStringLiteral("https://example.org/a")));
    EXPECT_EQ(removingURLScheme(QStringLiteral("https://www.a.org http://www.b.org Https://c")),
              QStringLiteral("a.org www.b.org Https://c"));
    // The characters that structure a path and query stay as they are, while "#" is encoded, as it
    // would otherwise begin a fragment.
    EXPECT_EQ(urlQueryEncoded(QStringLiteral("/a b/\u00e9?x=1&y#")), QStringLiteral("/a%20b/%C3%A9?x=1&y%23"));
    EXPECT_EQ(urlDecoded(QStringLiteral("a%20b%C3%A9")), QStringLiteral("a b\u00e9"));
    // A text that can't be decoded comes back as it was: here the escape is cut short, and in the
    // next line its byte is no valid UTF-8.
    EXPECT_EQ(urlDecoded(QStringLiteral("a%2")), QStringLiteral("a%2"));
    EXPECT_EQ(urlDecoded(QStringLiteral("a%FF")), QStringLiteral("a%FF"));
}

TEST(StringExt, EncodingsParsingAndEscapes) {
    EXPECT_EQ(base64Encoded(QStringLiteral("h\u00e9")), QStringLiteral("aMOp"));
    EXPECT_EQ(base64Decoded(QStringLiteral("aMOp")), QStringLiteral("h\u00e9"));
    // Decoding is strict: a line break between two valid groups makes the whole text invalid.
    EXPECT_FALSE(base64Decoded(QStringLiteral("aMOp\naMOp")));
    EXPECT_FALSE(base64Decoded(QStringLiteral("/w==")));  // 0xFF is no UTF-8
    EXPECT_EQ(QByteArray(cString(QStringLiteral("ab")).constData()), QByteArray("ab"));
    // A bare number is refused here as broken text is below; callers get a value only for a
    // document they can use as an object.
    EXPECT_FALSE(jsonObject(QStringLiteral("5")));
    EXPECT_FALSE(jsonObject(QStringLiteral("{bad")));
    ASSERT_TRUE(jsonObject(QStringLiteral("{\"a\":1}")));
    EXPECT_TRUE(jsonObject(QStringLiteral("{\"a\":1}"))->isObject());
    EXPECT_TRUE(markdownAttributed(QStringLiteral("**bold**")).contains(QStringLiteral("font-weight")));

    // Each result is the whole match, not the group: the group in "22" holds only its last "2".
    EXPECT_EQ(matches(QStringLiteral("a1b22c333"), QStringLiteral("(\\d)+")), (QStringList{"1", "22", "333"}));
    // A pattern that doesn't compile gives an empty list and no error.
    EXPECT_TRUE(matches(QStringLiteral("x"), QStringLiteral("(")).isEmpty());
    // Spaces and punctuation are pieces too, so joining the list gives the input back.
    EXPECT_EQ(words(QStringLiteral("Hi, you")), (QStringList{"Hi", ",", " ", "you"}));
    EXPECT_EQ(sentences(QStringLiteral("One. Two?")).size(), 2);

    EXPECT_EQ(backslashEscaped(QString(QChar(0)) + QStringLiteral("\\\t\"'")), QStringLiteral("\\0\\\\\\t\\\"\\'"));
    // The result is two backslashes and the apostrophe, one backslash more than backslashEscaped
    // gives.
    EXPECT_EQ(backslashEscapedDoubleApostrophe(QStringLiteral("'")), QStringLiteral("\\\\'"));
    EXPECT_EQ(markupEscaped(QStringLiteral("&\"<>'")), QStringLiteral("&amp;&quot;&lt;>'"));
    EXPECT_EQ(quoteDoubled(QStringLiteral("a\"b")), QStringLiteral("a\"\"b"));
    // Both characters are escaped, each once: backslash and quote become four characters. Escaping
    // the quote before the backslash would double the added backslash as well.
    EXPECT_EQ(quoteEscaped(QStringLiteral("\\\"")), QStringLiteral("\\\\\\\""));
}

TEST(StringExt, FileAppendsAndLists) {
    QTemporaryDir dir;
    const QString log = dir.filePath("log.txt");
    appendLine(QStringLiteral("one"), log);  // creates the file
    appendOnNewLine(QStringLiteral("two"), log);
    appendUTF8(QStringLiteral("\u00e9"), log);
    // appendLine ends its text with a newline, appendOnNewLine puts one before its text and none
    // after, which makes the blank line; appendUTF8 adds nothing, so the letter follows "two"
    // directly.
    EXPECT_EQ(corvane::test::fileText(log), QStringLiteral("one\n\ntwo\u00e9"));
    writeUTF8(QStringLiteral("new"), log);
    EXPECT_EQ(corvane::test::fileText(log), QStringLiteral("new"));
    // A missing file is created but a missing folder is not, and the failure reaches the caller as
    // an exception.
    EXPECT_THROW(appendLine(QStringLiteral("x"), dir.filePath("no/dir/f")), TextError);

    // Appends from several threads to a file that does not exist yet lose nothing.
    const QString shared = dir.filePath("shared.txt");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                appendLine(QStringLiteral("line"), shared);
        });
    for (auto& t : threads)
        t.join();
    // 4 threads with 50 lines each; one append overwriting another would leave fewer than 200.
    EXPECT_EQ(corvane::test::fileText(shared).count(QLatin1Char('\n')), 200);

    // The first occurrence of each entry decides its place.
    EXPECT_EQ(removingDuplicates(QStringList{"b", "a", "b", "c", "a"}), (std::vector<QString>{"b", "a", "c"}));
    const QList<QUrl> urls{QUrl::fromLocalFile(dir.filePath("log.txt")), QUrl::fromLocalFile(dir.path())};
    EXPECT_EQ(lastPathComponents(urls).first(), QStringLiteral("log.txt"));
    // One existing folder among the entries is enough; a file alone or an empty list is not.
    EXPECT_TRUE(containsExistingFolder(urls));
    EXPECT_FALSE(containsExistingFolder({urls.first()}));
    EXPECT_FALSE(containsExistingFolder({}));
}

TEST(StringExt, RunTaskReportsErrorsOnceOffTheMainThread) {
    std::atomic<int> errors{0}, done{0};
    std::atomic<bool> errorOnMain{true};
    // The job holds the handler until it has ended: once this expires, no
    // further call of the handler can come.
    auto job = std::make_shared<int>(0);
    const std::weak_ptr<int> jobAlive = job;
    runTask([] { throw TextError(QStringLiteral("boom")); },
            [&, job](std::exception_ptr e) {
                errorOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
                try {
                    std::rethrow_exception(e);
                } catch (const TextError& err) {
                    if (err.text() == QLatin1String("boom"))
                        ++errors;
                }
            });
    // Gives up this function's own reference; otherwise the weak pointer could not expire while
    // the test waits.
    job.reset();
    runTask([&] { ++done; }, [&](std::exception_ptr) { ++errors; });
    // Waiting for at least one error, not exactly one, lets a double report end the wait and fail
    // in the count below.
    ASSERT_TRUE(corvane::test::waitUntil([&] { return errors >= 1 && done == 1 && jobAlive.expired(); }));
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(errorOnMain);
}

TEST(StringExt, OpenLinkIgnoresTextsThatAreNoURL) {
    struct Recorder : Workspace {
        QList<QUrl> opened;
        bool openUrl(const QUrl& u) override {
            opened << u;
            return true;
        }
    } recorder;
    // The recorder is a local object, so the shared pointer has to be cleared before it goes out
    // of scope.
    Workspace::setShared(&recorder);
    openLink(QStringLiteral("mailto:someone@example.org"));
    openLink(QStringLiteral("not a url at all"));
    Workspace::setShared(nullptr);
    EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("mailto:someone@example.org"))});
}
