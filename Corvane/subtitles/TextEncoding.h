#pragma once
// A text encoding named by the caller, with strict conversions: data that is not valid in the
// encoding, or text it can't represent, gives no result instead of replacement characters.

#include <QByteArray>
#include <QString>
#include <optional>

namespace corvane {

class TextEncoding {
public:
    static TextEncoding utf8() { return TextEncoding("UTF-8"); }
    // UTF-16 in the machine's order, written with a byte-order mark.
    static TextEncoding utf16() { return TextEncoding("UTF-16", true); }
    static TextEncoding utf16LittleEndian() { return TextEncoding("UTF-16LE"); }
    static TextEncoding utf16BigEndian() { return TextEncoding("UTF-16BE"); }
    static TextEncoding utf32() { return TextEncoding("UTF-32", true); }
    static TextEncoding ascii() { return TextEncoding("US-ASCII"); }
    static TextEncoding latin1() { return TextEncoding("ISO-8859-1"); }
    static TextEncoding windows1252() { return TextEncoding("windows-1252"); }
    // Any other encoding the converter knows by name (e.g. "Shift_JIS").
    static TextEncoding named(const QByteArray& name) { return TextEncoding(name); }
    // The encoding that a byte-order mark names, or UTF-8 when the data is valid UTF-8.
    static std::optional<TextEncoding> detect(const QByteArray& data);

    const QByteArray& name() const { return name_; }
    [[nodiscard]] std::optional<QString> decode(const QByteArray& data) const;
    std::optional<QByteArray> encode(const QString& text) const;

private:
    explicit TextEncoding(QByteArray name, bool writeBom = false) : name_(std::move(name)), writeBom_(writeBom) {}

    QByteArray name_;
    bool writeBom_ = false;
};

}  // namespace corvane
