// Every character of every string table is drawn by some installed font (the
// application's font or one of the fonts Qt falls back to), so no language
// shows boxes: Chinese, Japanese and Korean need Noto CJK, Thai a Thai font.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// Answers whether any installed font has a glyph for a character.
class InstalledFonts {
public:
    InstalledFonts() {
        metrics_.push_back(std::make_unique<QFontMetrics>(QApplication::font()));
        for (const QString& family : QFontDatabase::families())
            metrics_.push_back(std::make_unique<QFontMetrics>(QFont(family)));
    }
    bool covers(char32_t c) {
        auto it = known_.find(c);
        if (it != known_.end())
            return it->second;
        bool found = false;
        for (const auto& m : metrics_)
            if ((found = m->inFontUcs4(c)))
                break;
        known_[c] = found;
        return found;
    }
    size_t fontCount() const { return metrics_.size(); }

private:
    std::vector<std::unique_ptr<QFontMetrics>> metrics_;
    std::map<char32_t, bool> known_;
};

// "key: U+XXXX" for each character of the text that no font covers.
QStringList uncovered(InstalledFonts& fonts, const QString& key, const QString& text) {
    QStringList out;
    for (char32_t c : text.toUcs4()) {
        // Spaces and invisible format characters need no glyph.
        if (QChar::isSpace(c) || QChar::category(c) == QChar::Other_Format ||
            QChar::category(c) == QChar::Other_Control)
            continue;
        if (!fonts.covers(c))
            out << QStringLiteral("%1: U+%2").arg(key).arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

}  // namespace

TEST(FontCoverage, EveryTextOfEveryTableHasGlyphs) {
    InstalledFonts fonts;
    ASSERT_GT(fonts.fontCount(), 1u);
    // The check itself tells a missing glyph: nothing draws a private-use character of plane 16.
    EXPECT_FALSE(uncovered(fonts, QStringLiteral("probe"), QString::fromUcs4(U"\U0010FFFD", 1)).isEmpty());

    const QStringList folders = {
        QStringLiteral(CORVANE_SOURCE_DIR "/Corvane/texts/strings"),
        QStringLiteral(CORVANE_SOURCE_DIR "/TesselKit/services/resources/TesselKit_TesselKit.bundle/strings")};
    int tables = 0;
    for (const QString& folder : folders) {
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            QFile f(folder + QLatin1Char('/') + name);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
            const QJsonObject table = QJsonDocument::fromJson(f.readAll()).object();
            ++tables;
            QStringList missing;
            for (auto it = table.begin(); it != table.end(); ++it)
                missing << uncovered(fonts, it.key(), it.value().toString());
            EXPECT_TRUE(missing.isEmpty())
                << QDir(folder).dirName().toStdString() << "/" << name.toStdString() << ": no font draws\n"
                << missing.join(QLatin1Char('\n')).toStdString();
        }
    }
    EXPECT_GE(tables, 2);
}
