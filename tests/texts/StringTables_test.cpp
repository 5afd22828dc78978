// The string tables of every interface language against the English ones:
// every key present, the same placeholders, nothing empty or left in English
// (but for the listed names, codes and words spelled alike), and the language
// names of the kit for every code. Runs for each language of the picker and for
// every table file found, so a missing or partial language fails by name.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

#include "TesselKit/services/MText.h"
#include "texts/AppText.h"
#include "texts/MLang.h"
#include "support/TestSupport.h"

using namespace corvane;

namespace {

// The tests read the tables from the source tree; the compiled-in copies are compared with them in
// a test of their own.
const QString kAppFolder = QStringLiteral(CORVANE_SOURCE_DIR "/Corvane/texts/strings");
const QString kKitFolder =
    QStringLiteral(CORVANE_SOURCE_DIR "/TesselKit/services/resources/TesselKit_TesselKit.bundle/strings");

// A file that can't be opened, broken JSON and a top level that isn't an object all give an empty
// object, so a caller that must tell them apart has to look at the file itself.
QJsonObject readJson(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The code is the file name without its last five characters, ".json": pt-PT.json gives pt-PT. The
// entries are sorted by name, so the lists of two folders can be compared directly.
QStringList codesIn(const QString& folder) {
    QStringList codes;
    for (const QString& f : QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        codes << f.chopped(5);
    return codes;
}

// The picker's languages and every table file of either folder.
std::vector<std::string> languages() {
    // English is the reference and system names no language of its own, so neither is tested. A
    // picker language without a file stays in the list, to fail with "no table".
    QStringList codes;
    for (MLang l : mlang::allCases())
        if (l != MLang::system && l != MLang::english)
            codes << mlang::rawValue(l);
    // contains() also drops repeats: a code found in the picker and in both folders would
    // otherwise give several tests of one name, which GoogleTest rejects.
    for (const QString& c : codesIn(kAppFolder) + codesIn(kKitFolder))
        if (c != QLatin1String("en") && !codes.contains(c))
            codes << c;
    std::vector<std::string> out;
    for (const QString& c : codes)
        out.push_back(c.toStdString());
    return out;
}

// printf and Qt placeholders: %1, %d, %lld, %@, %s, %.1f, %2$s ...
QStringList placeholders(const QString& text) {
    // The alternatives are tried in order: %2$s is taken whole by the first, while a bare %2 has
    // no conversion letter after its digits and falls to the second.
    static const QRegularExpression re(
        QStringLiteral(R"(%(?:\d+\$)?[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|z|q)?[diouxXeEfFgGcsp@]|%\d+)"));
    QStringList found;
    // %% stands for a percent sign and is removed first: in "50%% done" its second half would
    // otherwise read as the placeholder "% d".
    for (auto m = re.globalMatch(QString(text).replace(QStringLiteral("%%"), QString())); m.hasNext();)
        found << m.next().captured(0);
    // Sorted, so a translation may put its placeholders in another order. Repeats are kept, so
    // losing one of two %d still shows.
    found.sort();
    return found;
}

// Joins the keys listed under "every" with those under the language's own code. An absent list
// adds nothing, so the language then has no exceptions of its own.
QSet<QString> sameAsEnglish(const QString& code) {
    const QJsonObject o = readJson(QStringLiteral(CORVANE_SOURCE_DIR "/tests/texts/same_as_english.json"));
    QSet<QString> keys;
    for (const QString& list : {QStringLiteral("every"), code})
        for (const QJsonValue& v : o.value(list).toArray())
            keys.insert(v.toString());
    return keys;
}

// The English each translation was made from, kept in <table folder>/../sources/.
QJsonObject sourcesOf(const QString& folder, const QString& code) {
    // Without such a file the object is empty, and tableFaults treats the keys as unrecorded, not
    // as stale.
    return readJson(folder + QStringLiteral("/../sources/") + code + QStringLiteral(".json"));
}

// The faults of one table against its English one, one line each. A key with
// no recorded source is taken as translated from today's English (a key added
// on another branch) and listed in `unrecorded`.
QStringList tableFaults(const QString& folder, const QString& code, QStringList* unrecorded = nullptr) {
    const QString path = folder + QLatin1Char('/') + code + QStringLiteral(".json");
    // An absent or empty table ends the check with a single fault; going on would report each
    // English key as missing.
    if (!QFile::exists(path))
        return {QStringLiteral("no table ") + path};
    const QJsonObject english = readJson(folder + QStringLiteral("/en.json"));
    const QJsonObject table = readJson(path);
    if (table.isEmpty())
        return {QStringLiteral("unreadable or empty table ") + path};
    const QJsonObject sources = sourcesOf(folder, code);
    const QSet<QString> alike = sameAsEnglish(code);
    // The messages that quote several texts use arg() with several arguments, which fills the
    // places in one pass: a %1 inside a quoted text stays as it is. Chained arg() calls would
    // replace it.
    QStringList faults;
    // An English key gives at most one fault: the checks form a chain from absence to staleness,
    // and the first that fails ends it.
    for (auto it = english.begin(); it != english.end(); ++it) {
        const QString key = it.key(), en = it.value().toString();
        if (!table.contains(key)) {
            faults << QStringLiteral("missing ") + key;
            continue;
        }
        // toString() gives an empty text for a number or null, so the type is tested as well. A
        // text of blanks alone counts as empty too.
        const QString text = table.value(key).toString();
        if (!table.value(key).isString() || text.trimmed().isEmpty())
            faults << QStringLiteral("empty ") + key;
        else if (placeholders(text) != placeholders(en))
            faults << QStringLiteral("placeholders of %1: %2 in English, %3 here")
                          .arg(key, placeholders(en).join(QLatin1Char(' ')), placeholders(text).join(QLatin1Char(' ')));
        else if (text == en && !alike.contains(key))
            faults << QStringLiteral("still English: ") + key;
        else if (!sources.contains(key)) {
            // Appended, never cleared, so one list can collect the keys of both folders.
            if (unrecorded)
                *unrecorded << key;
        } else if (const QString from = sources.value(key).toString(); from != en)
            faults << QStringLiteral(
                          "stale %1: translated from \"%2\", English is now \"%3\" "
                          "(translate it anew, then tools/record_text_sources.py -l %4 %1)")
                          .arg(key, from, en, code);
    }
    // The other direction: keys that English has dropped or renamed but this table still holds.
    for (auto it = table.begin(); it != table.end(); ++it)
        if (!english.contains(it.key()))
            faults << QStringLiteral("not in the English table: ") + it.key();
    return faults;
}

// Holds one Markdown file per language, named by its code, as de.md.
const QString kGlossaryFolder = QStringLiteral(CORVANE_SOURCE_DIR "/Corvane/texts/glossary");

// Both tables of a language, key to text.
QMap<QString, QString> allTexts(const QString& code) {
    // A key present in both tables keeps the kit's text, which is inserted second. QMap sorts by
    // key, and that fixes the order in which the style checks report texts.
    QMap<QString, QString> texts;
    for (const QString& folder : {kAppFolder, kKitFolder}) {
        const QJsonObject table = readJson(folder + QLatin1Char('/') + code + QStringLiteral(".json"));
        for (auto it = table.begin(); it != table.end(); ++it)
            texts.insert(it.key(), it.value().toString());
    }
    return texts;
}

// A word the glossary's "avoid" column bans, with the keys its note exempts
// and, where the note says "where the English says “segment”", the English
// word that names the concept (the ban holds only in those texts).
struct AvoidedTerm {
    // Kept as the cell has it, with its * or quotes, which termPattern interprets.
    QString term;
    // Texts under these keys may use the term.
    QSet<QString> exempt;
    // Empty when the ban doesn't depend on the English text.
    QString englishWord;
};

// The rows of a glossary's table: | English | use | avoid | note |.
QList<AvoidedTerm> avoidedTerms(const QString& path) {
    QFile f(path);
    // Gives no terms, just as a glossary without bans does, so styleFaults tests for the file
    // before it calls this.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // A note such as "only `sysCut`" exempts the key sysCut.
    static const QRegularExpression key(QStringLiteral("`([^`]+)`"));
    static const QRegularExpression where(QStringLiteral("where the English says \u201c([^\u201d]+)\u201d"));
    QList<AvoidedTerm> terms;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        // A row of four cells splits into six parts, since the text before the first bar and after
        // the last one is empty. Parts 1 to 4 are the English, use, avoid and note cells.
        QStringList cells = line.trimmed().split(QLatin1Char('|'));
        // Drops the heading, the dashes below it and lines that aren't rows. A bar inside a cell
        // makes a seventh part, and that row is dropped too.
        if (cells.size() != 6 || cells[1].trimmed() == QLatin1String("English") ||
            cells[1].startsWith(QLatin1Char('-')))
            continue;
        QSet<QString> exempt;
        for (auto m = key.globalMatch(cells[4]); m.hasNext();)
            exempt.insert(m.next().captured(1));
        // A note without the phrase gives no match, and captured(1) of that is empty.
        const QString englishWord = where.match(cells[4]).captured(1);
        // Each term of the cell becomes an entry of its own with the row's exemptions: "du, dein"
        // gives two.
        for (const QString& t : cells[3].split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!t.trimmed().isEmpty())
                terms.append({t.trimmed(), exempt, englishWord});
    }
    return terms;
}

// A word of a script that separates words matches as a whole word, in any
// case ("fragment*": with any ending); one of Chinese, Japanese or Thai as it
// is written. A term in straight quotes ("Knippen") is banned as a whole text.
QRegularExpression termPattern(const QString& term) {
    // The size test keeps a bare pair of quotes from becoming a pattern for empty texts. "Knippen"
    // turns into ^Knippen$, so a sentence that starts with the word passes; unlike the word
    // patterns below, this one heeds case.
    if (term.size() > 2 && term.startsWith(QLatin1Char('"')) && term.endsWith(QLatin1Char('"')))
        return QRegularExpression(QStringLiteral("^%1$").arg(QRegularExpression::escape(term.mid(1, term.size() - 2))));
    // One Latin or Cyrillic letter is enough. The * of "fragment*" belongs to neither script and
    // doesn't affect the choice.
    const bool spaced = std::any_of(term.begin(), term.end(), [](QChar c) {
        return c.script() == QChar::Script_Latin || c.script() == QChar::Script_Cyrillic;
    });
    // Found anywhere in a text, since there are no gaps that would mark where a word begins or
    // ends.
    if (!spaced)
        return QRegularExpression(QRegularExpression::escape(term));
    // The * is a sign for this function and is cut off before escaping, or the pattern would look
    // for a literal asterisk. It also drops the lookahead: fragment* finds "fragmentje", but still
    // nothing with a letter before the f.
    const bool prefix = term.endsWith(QLatin1Char('*'));
    // Without the Unicode option \w would stand for ASCII characters alone, and an accented or
    // Cyrillic letter next to the term would pass for a word edge.
    return QRegularExpression(
        QStringLiteral("(?<![\\w])%1%2")
            .arg(QRegularExpression::escape(prefix ? term.chopped(1) : term),
                 prefix ? QString() : QStringLiteral("(?![\\w])")),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

// A language writes one form of a mark: where texts use both, the fault names
// the keys of the form used less.
QString mixedMarks(const QMap<QString, QString>& texts, const QString& what, const QRegularExpression& first,
                   const QString& firstName, const QRegularExpression& second, const QString& secondName) {
    // A text with both forms goes into both lists, so one such text is enough for a fault.
    QStringList withFirst, withSecond;
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        if (it.value().contains(first))
            withFirst << it.key();
        if (it.value().contains(second))
            withSecond << it.key();
    }
    // One form throughout, or neither, is fine; the empty string tells the caller so.
    if (withFirst.isEmpty() || withSecond.isEmpty())
        return {};
    // The rarer form is taken as the odd one out, and on a tie the second. With straight
    // apostrophes in two texts and a curly one in b, the fault names the curly form and b.
    const bool fewerSecond = withSecond.size() <= withFirst.size();
    return QStringLiteral("both %1; %2 in: %3")
        .arg(what, fewerSecond ? secondName : firstName, (fewerSecond ? withSecond : withFirst).join(QLatin1Char(' ')));
}

// Typography and glossary faults of one language's texts, one line each: one
// apostrophe, one kind of quotation marks (straight or typographic), one
// width of question marks and of parentheses throughout, French spacing
// before ; : ? ! (a narrow no-break space, U+202F, or a no-break space), no
// word the glossary bans.
QStringList styleFaults(const QString& code, const QMap<QString, QString>& texts, const QString& glossary,
                        const QMap<QString, QString>& english = {}) {
    // The order of the faults is fixed: marks as listed below, French spacing, then the glossary's
    // terms in file order. The style test compares the whole list, so moving a check changes its
    // expected result.
    QStringList faults;
    const auto unicode = QRegularExpression::UseUnicodePropertiesOption;
    // The second form is the typographic or full-width one. An apostrophe counts just between two
    // word characters, so a single quote at the edge of a word is ignored. The typographic
    // quotation marks form one group: guillemets beside curly quotes are no fault, a straight
    // quote beside either is.
    const struct {
        const char* what;
        QRegularExpression first;
        const char* firstName;
        QRegularExpression second;
        const char* secondName;
    } marks[] = {
        {"apostrophes", QRegularExpression(QStringLiteral("\\w'\\w"), unicode), "'",
         QRegularExpression(QStringLiteral("\\w\u2019\\w"), unicode), "\u2019"},
        {"quotation marks", QRegularExpression(QStringLiteral("\"")), "\"",
         QRegularExpression(QStringLiteral("[\u201c\u201d\u201e\u00ab\u00bb\u300c\u300d\u300e\u300f]")),
         "\u201c\u201d"},
        {"question marks", QRegularExpression(QStringLiteral("\\?")), "?", QRegularExpression(QStringLiteral("\uff1f")),
         "\uff1f"},
        {"parentheses", QRegularExpression(QStringLiteral("[()]")), "()",
         QRegularExpression(QStringLiteral("[\uff08\uff09]")), "\uff08\uff09"},
    };
    // The names of the forms may lie outside Latin-1, so they are decoded as UTF-8.
    for (const auto& m : marks)
        if (const QString fault = mixedMarks(texts, QLatin1String(m.what), m.first, QString::fromUtf8(m.firstName),
                                             m.second, QString::fromUtf8(m.secondName));
            !fault.isEmpty())
            faults << fault;
    if (code == QLatin1String("fr")) {
        // A mark between two non-blanks ("12:30", "?!") belongs to its token.
        static const QRegularExpression spaced(QStringLiteral(" [;:?!]"));
        // Finds a mark at the end of a word with no space before it, as in "Fichier: %1". In
        // "12:30" no blank follows the colon; in "?!" after a narrow space, the ? follows a space
        // and the ! another mark. The no-break spaces are named because \s covers ASCII blanks
        // alone here.
        static const QRegularExpression unspaced(QStringLiteral("[^\\s\u202f\u00a0;:?!][;:?!](?=\\s|$)"));
        // A text is reported once, however many of its marks are off.
        for (auto it = texts.begin(); it != texts.end(); ++it)
            if (it.value().contains(spaced) || it.value().contains(unspaced))
                faults << QStringLiteral("French spacing before ; : ? ! (U+202F): ") + it.key();
    }
    // The faults found so far are kept and this one is added; without the test an absent file
    // would look like a glossary that bans nothing.
    if (!QFile::exists(glossary))
        return faults << QStringLiteral("no glossary ") + glossary;
    for (const AvoidedTerm& t : avoidedTerms(glossary)) {
        const QRegularExpression re = termPattern(t.term);
        // The default pattern is never matched against a text: the test for an empty englishWord
        // comes first in the condition below.
        const QRegularExpression englishTerm =
            t.englishWord.isEmpty() ? QRegularExpression() : termPattern(t.englishWord);
        // A ban tied to an English word looks at the English text of the same key: "fragmentje" is
        // a fault where English says "the next segment", while "fragmenten" for "Chunks" passes.
        // When the caller gives no English texts, such a ban finds nothing.
        for (auto it = texts.begin(); it != texts.end(); ++it)
            if (!t.exempt.contains(it.key()) && it.value().contains(re) &&
                (t.englishWord.isEmpty() || english.value(it.key()).contains(englishTerm)))
                faults << QStringLiteral("%1 uses \"%2\", which the glossary avoids").arg(it.key(), t.term);
    }
    return faults;
}

// The parameter is a language code from languages(); each TEST_P of this suite runs once per code.
class StringTable : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST(StringTables, PlaceholderPatternsAreRecognised) {
    // The expected list is in sorted order, by character code: the point, digits, @, then letters.
    // The %% leaves no entry.
    EXPECT_EQ(placeholders(QStringLiteral("%1 of %2, %d%% and %lld, %@ %s %.1f %2$s")),
              (QStringList{"%.1f", "%1", "%2", "%2$s", "%@", "%d", "%lld", "%s"}));
    // An equal number of placeholders isn't enough: QString::arg() fills %1 but not %d.
    EXPECT_NE(placeholders(QStringLiteral("%1 x")), placeholders(QStringLiteral("%d x")));
}

TEST(StringTables, EnglishHasEveryLanguageNameAndEveryTableIsCompiledIn) {
    // Unlike languages(), this loop includes system and English, since the picker shows a name for
    // them too.
    const QJsonObject kit = readJson(kKitFolder + QStringLiteral("/en.json"));
    for (MLang l : mlang::allCases())
        EXPECT_FALSE(kit.value(QStringLiteral("sysLang_") + mlang::rawValue(l)).toString().isEmpty())
            << mlang::rawValue(l).toStdString();
    // A dropped-in file is part of the program without further edits.
    AppText::get(QStringLiteral("textOK"));
    // Fails both for a file on disk that the build didn't take in and for a compiled-in table
    // whose file is gone.
    EXPECT_EQ(codesIn(QStringLiteral(":/corvane/strings")), codesIn(kAppFolder));
    EXPECT_EQ(codesIn(tessel::KitBundle::folder() + QStringLiteral("/strings")), codesIn(kKitFolder));
}

// Returns void because ASSERT_TRUE needs it. A failed open ends this helper but not the calling
// test. The content is flushed when f goes out of scope, so another program can read it after the
// call.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// The record tool on a tree of its own: returns its exit code.
int recordSources(const QString& root, const QStringList& args) {
    // Negative results are not the tool's own: -1 when it couldn't start or ran out of time, -2
    // when it crashed.
    QProcess tool;
    // The tool's messages go straight to the test's output, where they explain an unexpected exit
    // code.
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(QStringLiteral("python3"),
               QStringList{QStringLiteral(CORVANE_SOURCE_DIR "/tools/record_text_sources.py"), QStringLiteral("--root"),
                           root} +
                   args);
    if (!tool.waitForFinished(corvane::test::scaled(60000)))
        return -1;
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -2;
}

TEST(StringTables, TranslationOfAnOlderEnglishIsStaleUntilRecordedAnew) {
    // A small tree laid out like the real one, with a key in each state: save is up to date, desc
    // was translated from an older English text, and added has no recorded source.
    QTemporaryDir root;
    const QString strings = root.path() + QStringLiteral("/Corvane/texts/strings");
    writeFile(strings + QStringLiteral("/en.json"),
              R"({"save": "Save", "desc": "2x super-resolution", "added": "Added on a branch"})");
    writeFile(strings + QStringLiteral("/de.json"),
              R"({"save": "Sichern", "desc": "4-fache Superauflösung", "added": "Auf einem Zweig hinzugefügt"})");
    writeFile(root.path() + QStringLiteral("/Corvane/texts/sources/de.json"),
              R"({"save": "Save", "desc": "4x super-resolution"})");
    QStringList unrecorded;
    const QStringList faults = tableFaults(strings, QStringLiteral("de"), &unrecorded);
    // ASSERT, because faults[0] is read next.
    ASSERT_EQ(faults.size(), 1) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(faults[0].startsWith(QStringLiteral("stale desc: translated from \"4x super-resolution\"")))
        << faults[0].toStdString();
    EXPECT_EQ(unrecorded, QStringList{QStringLiteral("added")});

    // A key nobody translated is not recorded; a named one and the new ones are.
    EXPECT_NE(recordSources(root.path(), {QStringLiteral("nosuchkey")}), 0);
    // The pattern de* reaches desc and replaces its old source; --new then records added, which
    // had none. The checks below need both steps.
    ASSERT_EQ(recordSources(root.path(), {QStringLiteral("-l"), QStringLiteral("de"), QStringLiteral("de*")}), 0);
    ASSERT_EQ(recordSources(root.path(), {QStringLiteral("--new")}), 0);
    // tableFaults would append to the keys from the first call.
    unrecorded.clear();
    EXPECT_TRUE(tableFaults(strings, QStringLiteral("de"), &unrecorded).isEmpty());
    EXPECT_TRUE(unrecorded.isEmpty());
    // What is recorded is the English text of today, not the German one.
    EXPECT_EQ(sourcesOf(strings, QStringLiteral("de")).value(QStringLiteral("desc")).toString(),
              QStringLiteral("2x super-resolution"));
}

TEST_P(StringTable, IsCompleteAndTranslated) {
    const QString code = QString::fromStdString(GetParam());
    QStringList unrecorded;
    const QStringList app = tableFaults(kAppFolder, code, &unrecorded);
    const QStringList kit = tableFaults(kKitFolder, code, &unrecorded);
    // Printed without failing the test, so a translation may arrive before its source is recorded.
    if (!unrecorded.isEmpty())
        std::printf("%s: no recorded English source for %s (tools/record_text_sources.py --new)\n", qPrintable(code),
                    qPrintable(unrecorded.join(QLatin1Char(' '))));
    EXPECT_TRUE(app.isEmpty()) << app.size() << " faults:\n" << app.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(kit.isEmpty()) << kit.size() << " faults:\n" << kit.join(QLatin1Char('\n')).toStdString();
    // Looks for the names by the picker's list: tableFaults asks just for keys the English table
    // has, so a name absent from both would go unnoticed there.
    const QJsonObject names = readJson(kKitFolder + QLatin1Char('/') + code + QStringLiteral(".json"));
    QStringList missing;
    for (MLang l : mlang::allCases())
        if (names.value(QStringLiteral("sysLang_") + mlang::rawValue(l)).toString().isEmpty())
            missing << mlang::rawValue(l);
    EXPECT_TRUE(missing.isEmpty()) << "language names missing: " << missing.join(QLatin1Char(' ')).toStdString();
}

TEST(StringTables, StyleChecksFindMixedMarksFrenchSpacingAndAvoidedWords) {
    QTemporaryDir dir;
    // styleFaults takes the path apart from the code, so this one glossary serves the runs as fr
    // and as de.
    const QString glossary = dir.path() + QStringLiteral("/xx.md");
    // The rows cover the kinds of term: plain words, a script without word gaps, a whole text in
    // quotes, and an open ending bound to an English word.
    writeFile(glossary,
              "| English | use | avoid | note |\n|---|---|---|---|\n"
              "| you | | du, dein | |\n| cut (clipboard) | | \xe5\x89\xaa\xe5\x88\x87, \"Knippen\" | only `sysCut` |\n"
              "| segment | stuk | fragment* | where the English says \xe2\x80\x9csegment\xe2\x80\x9d |\n");
    // Just the keys that meet the "segment" row need an English text.
    const QMap<QString, QString> english{{QStringLiteral("e"), QStringLiteral("Chunks")},
                                         {QStringLiteral("i"), QStringLiteral("Go to the next segment")}};
    // Near misses: sysCut is exempt by its key, "Dune" and "Verdun" merely contain du, "Knippen"
    // is part of a longer text, and the English of e doesn't say "segment".
    const QMap<QString, QString> clean{{QStringLiteral("a"), QStringLiteral("l'image des dossiers")},
                                       {QStringLiteral("b"), QStringLiteral("Supprimer\u202f?! 12:30 (x)")},
                                       {QStringLiteral("sysCut"), QStringLiteral("\u526a\u5207")},
                                       {QStringLiteral("c"), QStringLiteral("Dune, Verdun \u00ab\u00a0%1\u00a0\u00bb")},
                                       {QStringLiteral("d"), QStringLiteral("Knippen bij het frame")},
                                       {QStringLiteral("e"), QStringLiteral("fragmenten")}};
    EXPECT_TRUE(styleFaults(QStringLiteral("fr"), clean, glossary, english).isEmpty())
        << styleFaults(QStringLiteral("fr"), clean, glossary, english).join(QLatin1Char('\n')).toStdString();

    // Checked as fr although the texts mix languages, because the spacing check runs for that code
    // alone.
    const QMap<QString, QString> faulty{{QStringLiteral("a"), QStringLiteral("l'image")},
                                        {QStringLiteral("b"), QStringLiteral("l\u2019image")},
                                        {QStringLiteral("c"), QStringLiteral("l'encodeur (x)")},
                                        {QStringLiteral("d"), QStringLiteral("Supprimer ?")},
                                        {QStringLiteral("e"), QStringLiteral("Fichier: %1")},
                                        {QStringLiteral("f"), QStringLiteral("Hast Du es?")},
                                        {QStringLiteral("g"), QStringLiteral("\u5feb\u901f\u526a\u5207")},
                                        {QStringLiteral("h"), QStringLiteral("Knippen")},
                                        {QStringLiteral("i"), QStringLiteral("Naar het volgende fragmentje")},
                                        {QStringLiteral("j"), QStringLiteral("\"%1\" bestaat")},
                                        {QStringLiteral("k"), QStringLiteral("\u00ab%1\u00bb, \u201c%2\u201d")},
                                        {QStringLiteral("l"), QStringLiteral("\u00aba\u00bb")},
                                        {QStringLiteral("m"), QStringLiteral("\u672c\u5f53\uff1f\uff08x\uff09")}};
    const QStringList faults = styleFaults(QStringLiteral("fr"), faulty, glossary, english);
    // Quotation marks name j, as one text has the straight form and two, k and l, the typographic.
    // Parentheses stand one against one, c and m, and the tie names the full-width form.
    EXPECT_EQ(faults, (QStringList{QStringLiteral("both apostrophes; \u2019 in: b"),
                                   QStringLiteral("both quotation marks; \" in: j"),
                                   QStringLiteral("both question marks; \uff1f in: m"),
                                   QStringLiteral("both parentheses; \uff08\uff09 in: m"),
                                   QStringLiteral("French spacing before ; : ? ! (U+202F): d"),
                                   QStringLiteral("French spacing before ; : ? ! (U+202F): e"),
                                   QStringLiteral("French spacing before ; : ? ! (U+202F): f"),
                                   QStringLiteral("f uses \"du\", which the glossary avoids"),
                                   QStringLiteral("g uses \"\u526a\u5207\", which the glossary avoids"),
                                   QStringLiteral("h uses \"\"Knippen\"\", which the glossary avoids"),
                                   QStringLiteral("i uses \"fragment*\", which the glossary avoids")}))
        << faults.join(QLatin1Char('\n')).toStdString();
    // Only French spaces its marks so.
    EXPECT_FALSE(styleFaults(QStringLiteral("de"), {{QStringLiteral("d"), QStringLiteral("Wirklich?")}}, glossary)
                     .join(QLatin1Char(' '))
                     .contains(QLatin1String("spacing")));
}

TEST_P(StringTable, FollowsItsGlossaryAndTypography) {
    const QString code = QString::fromStdString(GetParam());
    // The English texts go along for the bans that depend on an English word.
    const QStringList faults =
        styleFaults(code, allTexts(code), kGlossaryFolder + QLatin1Char('/') + code + QStringLiteral(".md"),
                    allTexts(QStringLiteral("en")));
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(QLatin1Char('\n')).toStdString();
}

// GoogleTest allows letters, digits and underscores in a parameter's name, so pt-PT runs as pt_PT.
// Two codes that differ just in - and _ would clash.
INSTANTIATE_TEST_SUITE_P(Languages, StringTable, ::testing::ValuesIn(languages()), [](const auto& info) {
    std::string n = info.param;
    for (char& c : n)
        if (c == '-')
            c = '_';
    return n;
});
