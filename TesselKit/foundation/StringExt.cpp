/*
 * Implements text measuring, cutting, escaping and decoding, along with file writes and background
 * jobs. Truncation, padding and first-letter changes measure text through characterBounds, whose
 * offsets prefixChars and suffixChars use to cut without splitting a character. The escapes run
 * ordered replacement tables through applyTable, the file appends end in appendData, and runTask
 * starts its jobs on jobPool. Input that cannot be converted gives an empty optional or the
 * unchanged text, while a failed file write throws TextError.
 */
#include "TesselKit/foundation/StringExt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QThreadPool>
#include <cctype>
#include <cstdio>

#include "TesselKit/foundation/TextError.h"
#include "TesselKit/foundation/Workspace.h"
#include "TesselKit/foundation/KitConsole.h"

namespace tessel {

namespace {

// Offsets (in UTF-16 units) of every character start, and the text's end.
std::vector<qsizetype> characterBounds(const QString& text) {
    // The table has one entry more than there are characters: "ab" gives {0, 1, 2}, and an empty
    // text gives {0}. Callers rely on this when they take size() - 1 as the character count and
    // b[1] as the end of the first character.
    std::vector<qsizetype> bounds{0};
    if (text.isEmpty())
        return bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        bounds.push_back(finder.position());
    // Makes the text's end the last entry in every case, so that a cut at the full count returns
    // the whole text.
    if (bounds.back() != text.size())
        bounds.push_back(text.size());
    return bounds;
}

// The first n characters / the last n characters.
QString prefixChars(const QString& text, const std::vector<qsizetype>& b, qsizetype n) {
    // The table must come from this same text. Clamping keeps the index inside it: for "abc", n =
    // 5 reads b[3] and returns everything, and a negative n returns nothing.
    const qsizetype count = qsizetype(b.size()) - 1;
    return text.left(b[std::clamp<qsizetype>(n, 0, count)]);
}
QString suffixChars(const QString& text, const std::vector<qsizetype>& b, qsizetype n) {
    const qsizetype count = qsizetype(b.size()) - 1;
    // Counts back from the end: for "abc" and n = 2 the cut is at b[3 - 2] = 1, which leaves "bc".
    return text.mid(b[count - std::clamp<qsizetype>(n, 0, count)]);
}

// All of these code points fit in one UTF-16 unit, so callers may test unit by unit; half of a
// surrogate pair never matches.
bool isWhiteSpace(char32_t c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isNewline(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// The rows run one after another over the whole text, so a later row also sees what earlier rows
// inserted. The order of a table is therefore part of its meaning.
QString applyTable(QString text, std::initializer_list<std::pair<QString, QString>> table) {
    for (const auto& [from, to] : table)
        text.replace(from, to);
    return text;
}

QString lastComponent(const QString& path) {
    QString p = path;
    // Trailing slashes go first, so "/a/b//" gives "b". The size test stops at a lone "/", whose
    // last component is empty. Without any slash, lastIndexOf gives -1 and the whole text is
    // returned.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QThreadPool& jobPool() {
    // Jobs may block for a whole project run, so the pool is not the global one
    // and is allowed many threads.
    static QThreadPool* pool = [] {
        // The pool is never deleted: its destructor would wait for the running jobs and could hold
        // up the program's exit.
        auto* p = new QThreadPool;
        p->setMaxThreadCount(256);
        p->setObjectName(QStringLiteral("TesselTasks"));
        return p;
    }();
    return *pool;
}

}  // namespace

qsizetype characterCount(const QString& text) { return qsizetype(characterBounds(text).size()) - 1; }

QString truncated(const QString& text, qsizetype maxLength, TruncationPosition position, const QString& ellipsis) {
    const auto b = characterBounds(text);
    const qsizetype length = qsizetype(b.size()) - 1;
    // A negative maximum counts as zero, so head and tail truncation then leave just the ellipsis
    // of a text that is not empty.
    const qsizetype n = std::max<qsizetype>(0, maxLength);
    if (length <= n)
        return text;
    switch (position) {
        case TruncationPosition::Head:
            return ellipsis + suffixChars(text, b, n);
        case TruncationPosition::Tail:
            return prefixChars(text, b, n) + ellipsis;
        case TruncationPosition::Middle: {
            // Negative part lengths (a maximum below the ellipsis) count as zero.
            const qsizetype k = std::max<qsizetype>(0, n - characterCount(ellipsis));
            // An odd remainder gives the extra character to the front: "abcdefgh" with maximum 6
            // and a one-character ellipsis has k = 5, so three characters come from the start and
            // two from the end.
            return prefixChars(text, b, (k + 1) / 2) + ellipsis + suffixChars(text, b, k / 2);
        }
    }
    return text;
}

QString truncatedToTotal(const QString& text, qsizetype totalLength, const QString& suffix) {
    const auto b = characterBounds(text);
    const qsizetype m = totalLength - characterCount(suffix);
    // For "abcdefgh", total 5 and suffix "...", m is 2 and the result is "ab...". With total 3, m
    // is 0 and the text stays whole, as there would be no room for any of it.
    if (m > 0 && !text.isEmpty() && qsizetype(b.size()) - 1 > totalLength)
        return prefixChars(text, b, m) + suffix;
    return text;
}

QString trimmed(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && (isWhiteSpace(text[start].unicode())))
        ++start;
    while (end > start && (isWhiteSpace(text[end - 1].unicode())))
        --end;
    return text.mid(start, end - start);
}

QString trimmingLeadingWhitespace(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && isWhiteSpace(text[start].unicode()))
        ++start;
    return text.mid(start);
}

QString singleLine(const QString& text) {
    QString t = text;
    // CR LF must go before its single halves, or one line break would turn into two spaces.
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return t;
}

QString removingTrailingSlash(const QString& text) {
    return text.endsWith(QLatin1Char('/')) ? text.left(text.size() - 1) : text;
}

QString removingTrailingNewline(const QString& text) {
    // Only a lone LF is removed; a text ending in CR LF comes back unchanged.
    if (text.endsWith(QLatin1Char('\n')) && !text.endsWith(QStringLiteral("\r\n")))
        return text.left(text.size() - 1);
    return text;
}

QString markdownLineBreaks(const QString& text) {
    QString t = text;
    // Breaks that already carry two spaces are first reduced to a bare newline. Without this step
    // the next one would make four spaces of them, and repeated calls would keep adding more.
    t.replace(QStringLiteral("  \n"), QStringLiteral("\n"));
    t.replace(QStringLiteral("\n"), QStringLiteral("  \n"));
    return t;
}

QString strippingPunctuation(const QString& text, qsizetype maxLength) {
    // The backtick and "=" are symbols in Unicode, not punctuation, so \p{P} does not cover them
    // and they are listed on their own.
    static const QRegularExpression punct(QStringLiteral("[\\p{P}`\\r\\n=]"));
    QString t = text;
    t.remove(punct);
    // The bounds are taken after the removal, so maxLength counts only the characters that remain.
    return prefixChars(t, characterBounds(t), std::max<qsizetype>(0, maxLength));
}

qsizetype lineCount(const QString& text) {
    // Starts at one because a text without any break, even an empty one, is one line.
    qsizetype n = 1;
    for (QChar c : text)
        if (isNewline(c))
            ++n;
    return n;
}

qsizetype lineBreakCount(const QString& text) { return lineCount(text) - 1; }

QString zeroPadded(const QString& text, qsizetype length) {
    // Length is a minimum: "7" padded to 3 gives "007", while a text already that long is returned
    // as it is.
    const qsizetype missing = length - characterCount(text);
    return missing > 0 ? QString(missing, QLatin1Char('0')) + text : text;
}

QString uppercasingFirstLetter(const QString& text) {
    const auto b = characterBounds(text);
    if (b.size() < 2)
        return text;
    // The result may be longer than the input, since upper-casing can expand a letter: "ß" becomes
    // "SS".
    return text.left(b[1]).toUpper() + text.mid(b[1]);
}

QString capitalizingFirstLetter(const QString& text) {
    const auto b = characterBounds(text);
    if (b.size() < 2)
        return text;
    const QString first = text.left(b[1]);
    // Title case differs from upper case for digraph letters: U+01C6 becomes U+01C5, with only its
    // first part capital, where upper case would give U+01C4. Only the first code point is changed
    // so; other code points of the same character are lowered, and the rest of the text is left
    // alone.
    const char32_t c = first.toUcs4().value(0);
    return QString::fromUcs4(std::u32string(1, QChar::toTitleCase(c)).c_str(), 1) +
           first.mid(QChar::requiresSurrogates(c) ? 2 : 1).toLower() + text.mid(b[1]);
}

QString replacingFirstOccurrence(const QString& text, const QString& target, const QString& replacement) {
    // An empty target would be found at position 0 and put the replacement in front of the text.
    if (target.isEmpty())
        return text;
    const qsizetype at = text.indexOf(target);
    if (at < 0)
        return text;
    QString t = text;
    return t.replace(at, target.size(), replacement);
}

std::optional<QUrl> url(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    const QUrl u(text, QUrl::StrictMode);
    if (!u.isValid())
        return std::nullopt;
    return u;
}

QString removingURLScheme(const QString& text) {
    return applyTable(text, {{QStringLiteral("https://www."), {}},
                             {QStringLiteral("https://"), {}},
                             {QStringLiteral("http://"), {}},
                             {QStringLiteral("HTTPS://"), {}},
                             {QStringLiteral("HTTP://"), {}}});
}

QString urlQueryEncoded(const QString& text) {
    // The letters, digits and - . _ ~ are kept by Qt itself, so only the additional characters are
    // listed. Other characters are escaped per UTF-8 byte: "é" becomes "%C3%A9", and a "%" becomes
    // "%25".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!$&'()*+,;=:@/?")));
}

QString urlDecoded(const QString& text) {
    // Decoding gathers bytes, not characters, because one character may span several escapes:
    // "%C3%A9" is an "é" only once both bytes are there. A "+" is kept as a plus.
    const QByteArray raw = text.toUtf8();
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            out += raw[i];
            continue;
        }
        // An escape needs two hex digits after the sign. "100%" fails here, and the original text
        // is returned whole, with escapes decoded earlier in the loop given up too.
        if (i + 2 >= raw.size() || !std::isxdigit(uchar(raw[i + 1])) || !std::isxdigit(uchar(raw[i + 2])))
            return text;
        out += char(raw.mid(i + 1, 2).toInt(nullptr, 16));
        i += 2;
    }
    // Stateless makes a sequence cut off at the end an error; otherwise the decoder would hold it
    // back for a following call.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = utf8(out);
    // The decoder works when its result is turned into a QString, so hasError may be asked only
    // after that.
    return utf8.hasError() ? text : decoded;
}

void openLink(const QString& link) {
    if (const auto u = url(link))
        Workspace::shared().openUrl(*u);
}

QString base64Encoded(const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

std::optional<QString> base64Decoded(const QString& text) {
    // fromBase64 skips characters outside the alphabet by default, so this pattern does the
    // rejecting: groups of four, with padding required in the last one. "YQ==" passes, "YQ" does
    // not.
    static const QRegularExpression valid(
        QStringLiteral("^([A-Za-z0-9+/]{4})*([A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$"));
    if (!valid.match(text).hasMatch())
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return decoded;
}

QByteArray cString(const QString& text) { return text.toUtf8(); }  // QByteArray keeps a NUL after its data

std::optional<QJsonDocument> jsonObject(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !(doc.isArray() || doc.isObject()))
        return std::nullopt;
    return doc;
}

QString markdownAttributed(const QString& text) {
    QTextDocument doc;
    doc.setMarkdown(text, QTextDocument::MarkdownDialectGitHub);
    // toHtml writes a complete HTML document with head and body, not a fragment to paste into
    // another page.
    return doc.toHtml();
}

QStringList matches(const QString& text, const QString& pattern) {
    const QRegularExpression re(pattern);
    if (!re.isValid()) {
        printLine(QStringLiteral("invalid regex: ") + re.errorString());
        return {};
    }
    QStringList out;
    // Matches come in text order and do not overlap: "aa" on "aaaa" gives two. Capture groups are
    // not returned.
    for (auto it = re.globalMatch(text); it.hasNext();)
        out << it.next().captured(0);
    return out;
}

namespace {
QStringList tokens(const QString& text, QTextBoundaryFinder::BoundaryType type) {
    QStringList out;
    if (text.isEmpty())
        return out;
    QTextBoundaryFinder finder(type, text);
    // Each piece runs from the last boundary to the next, so the pieces joined give the text back.
    // Spaces and punctuation are pieces too: the words of "Hi there" are "Hi", " " and "there".
    qsizetype start = 0;
    while (finder.toNextBoundary() > 0) {
        out << text.mid(start, finder.position() - start);
        start = finder.position();
    }
    return out;
}
}  // namespace

QStringList sentences(const QString& text) { return tokens(text, QTextBoundaryFinder::Sentence); }
QStringList words(const QString& text) { return tokens(text, QTextBoundaryFinder::Word); }

QString backslashEscaped(const QString& text) {
    // The backslash row must be first. Later it would double the backslashes the other rows
    // insert, and a tab would end as two backslashes and a "t".
    return applyTable(text, {{QStringLiteral("\\"), QStringLiteral("\\\\")},
                             {QString(QChar(0)), QStringLiteral("\\0")},
                             {QStringLiteral("\t"), QStringLiteral("\\t")},
                             {QStringLiteral("\n"), QStringLiteral("\\n")},
                             {QStringLiteral("\r"), QStringLiteral("\\r")},
                             {QStringLiteral("\""), QStringLiteral("\\\"")},
                             {QStringLiteral("'"), QStringLiteral("\\'")}});
}

QString backslashEscapedDoubleApostrophe(const QString& text) {
    QString t = backslashEscaped(text);
    // An apostrophe arrives here as one backslash and the apostrophe, and leaves with two
    // backslashes before it.
    return t.replace(QStringLiteral("\\'"), QStringLiteral("\\\\'"));
}

QString quoteDoubled(const QString& text) { return applyTable(text, {{QStringLiteral("\""), QStringLiteral("\"\"")}}); }

QString markupEscaped(const QString& text) {
    // The ampersand goes first, or the "&" of a fresh "&lt;" would be escaped again into
    // "&amp;lt;".
    return applyTable(text, {{QStringLiteral("&"), QStringLiteral("&amp;")},
                             {QStringLiteral("\""), QStringLiteral("&quot;")},
                             {QStringLiteral("<"), QStringLiteral("&lt;")}});
}

QString quoteEscaped(const QString& text) {
    return applyTable(text,
                      {{QStringLiteral("\\"), QStringLiteral("\\\\")}, {QStringLiteral("\""), QStringLiteral("\\\"")}});
}

void appendData(const QByteArray& data, const QString& path) {
    // O_APPEND | O_CREAT: concurrent appends, also the first one, keep every byte.
    QFile f(path);
    // QFile buffers its writes, so an error such as a full disk may only show at the flush.
    // Closing in the destructor would lose that error.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(data) != data.size() || !f.flush())
        throw TextError(QStringLiteral("%1: %2").arg(path, f.errorString()));
}

void appendUTF8(const QString& text, const QString& path) { appendData(text.toUtf8(), path); }
// The newline travels in the same append as the text, not in a second one that another writer
// could get ahead of.
void appendLine(const QString& text, const QString& path) { appendData((text + QLatin1Char('\n')).toUtf8(), path); }
void appendOnNewLine(const QString& text, const QString& path) {
    appendData((QLatin1Char('\n') + text).toUtf8(), path);
}

void writeUTF8(const QString& text, const QString& path) {
    QFile f(path);
    // Converted once, up front, because write reports bytes: "é" is one character but counts as
    // two here.
    const QByteArray bytes = text.toUtf8();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        throw TextError(QStringLiteral("%1: %2").arg(path, f.errorString()));
}

QStringList lastPathComponents(const QList<QUrl>& urls) {
    QStringList out;
    for (const QUrl& u : urls)
        out << lastComponent(u.path(QUrl::FullyDecoded));
    return out;
}

bool containsExistingFolder(const QList<QUrl>& urls) {
    for (const QUrl& u : urls)
        if (QFileInfo(u.isLocalFile() ? u.toLocalFile() : u.path()).isDir())
            return true;
    return false;
}

std::shared_ptr<TaskHandle> runTask(std::function<void()> operation, std::function<void(std::exception_ptr)> onError) {
    auto handle = std::make_shared<TaskHandle>();
    jobPool().start([operation = std::move(operation), onError = std::move(onError)] {
        // No exception may leave a pool thread, as that would end the process. What the operation
        // throws is caught here and dropped when there is no handler; the handler itself runs
        // outside this try, so it must not throw.
        try {
            if (operation)
                operation();
        } catch (...) {
            if (onError)
                onError(std::current_exception());
        }
    });
    return handle;
}

}  // namespace tessel
