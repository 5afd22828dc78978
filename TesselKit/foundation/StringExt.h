#pragma once
// The kit's text operations. Lengths count user-perceived characters
// (grapheme clusters: "e" with a combining accent is one, so is CR LF).
// Every text operation is pure and safe on any thread; the file appends throw
// TextError naming the file. runTask starts background jobs.

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessel {

enum class TruncationPosition { Head, Middle, Tail };

// The number of characters (grapheme clusters).
qsizetype characterCount(const QString& text);

// Unchanged when not longer than maxLength. Head and tail keep maxLength
// characters beside the ellipsis; middle makes the whole result maxLength long.
QString truncated(const QString& text, qsizetype maxLength, TruncationPosition position, const QString& ellipsis);
// The first (totalLength - length(suffix)) characters and the suffix, when
// that is positive and the text is longer than totalLength; else unchanged.
QString truncatedToTotal(const QString& text, qsizetype totalLength, const QString& suffix);

QString trimmed(const QString& text);
QString trimmingLeadingWhitespace(const QString& text);
QString singleLine(const QString& text);
QString removingTrailingSlash(const QString& text);
QString removingTrailingNewline(const QString& text);
QString markdownLineBreaks(const QString& text);
QString strippingPunctuation(const QString& text, qsizetype maxLength);
qsizetype lineCount(const QString& text);
qsizetype lineBreakCount(const QString& text);
QString zeroPadded(const QString& text, qsizetype length);
QString uppercasingFirstLetter(const QString& text);
QString capitalizingFirstLetter(const QString& text);
QString replacingFirstOccurrence(const QString& text, const QString& target, const QString& replacement);

// Addresses and links.
std::optional<QUrl> url(const QString& text);  // strict parse; none when rejected
QString removingURLScheme(const QString& text);
// Percent-encodes every character outside the URL-query set (ASCII letters,
// digits and - . _ ~ ! $ & ' ( ) * + , ; = : @ / ?), upper-case hex.
QString urlQueryEncoded(const QString& text);
// Unchanged when an escape is invalid or the bytes are not UTF-8.
QString urlDecoded(const QString& text);
// Opens a web or "mailto:" address in its default application; nothing for a text that is no URL.
void openLink(const QString& link);

// Encodings and parsing.
QString base64Encoded(const QString& text);
std::optional<QString> base64Decoded(const QString& text);
QByteArray cString(const QString& text);                       // NUL-terminated UTF-8, owned by the caller
std::optional<QJsonDocument> jsonObject(const QString& text);  // an array or object only
// The text as HTML rendered from Markdown.
QString markdownAttributed(const QString& text);
// The whole matches of `pattern`; an invalid pattern prints "invalid regex: ..." and gives none.
QStringList matches(const QString& text, const QString& pattern);
QStringList sentences(const QString& text);
QStringList words(const QString& text);

// Escapes.
QString backslashEscaped(const QString& text);
QString backslashEscapedDoubleApostrophe(const QString& text);
QString quoteDoubled(const QString& text);
QString markupEscaped(const QString& text);
QString quoteEscaped(const QString& text);

// Files: appends create a missing file; two appends never drop each other's bytes.
void appendUTF8(const QString& text, const QString& path);
void appendLine(const QString& text, const QString& path);
void appendOnNewLine(const QString& text, const QString& path);
void appendData(const QByteArray& data, const QString& path);
void writeUTF8(const QString& text, const QString& path);

// Lists.
template <class Seq>
auto removingDuplicates(const Seq& seq) {
    using T = std::decay_t<decltype(*std::begin(seq))>;
    std::vector<T> out;
    QSet<T> seen;
    for (const auto& e : seq)
        if (!seen.contains(e)) {
            seen.insert(e);
            out.push_back(e);
        }
    return out;
}
QStringList lastPathComponents(const QList<QUrl>& urls);
bool containsExistingFolder(const QList<QUrl>& urls);

// The handle of a job started by runTask. Cancelling only sets the flag,
// which the job may read.
class TaskHandle {
public:
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }

private:
    std::atomic<bool> cancelled_{false};
};

// Runs `operation` on the kit's pool of job threads (never the calling
// thread, never the main thread) and returns at once. When it throws,
// `onError` runs once with the error, on that pool thread: a handler that
// touches the interface must move to the main thread itself.
std::shared_ptr<TaskHandle> runTask(std::function<void()> operation, std::function<void(std::exception_ptr)> onError);

}  // namespace tessel
