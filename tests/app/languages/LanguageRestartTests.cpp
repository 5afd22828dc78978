// Picking each interface language that has tables in the preferences and
// restarting: the new process shows the main window, the preferences, the
// quick-cut window and a standard dialog in that language, with no button too
// narrow for its text and no English word on them (filters, shortcuts, key
// hints, the file dialogs' entries and Qt's own texts included). Screenshots of each window
// are in <build>/screenshots/languages/ (named in the test's output).
#include <QAbstractItemView>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QLibraryInfo>
#include <QTranslator>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include "KeptModels.h"
#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/MacOSKit.h"
#include "app/LanguageSetup.h"
#include "prefs/PrefGeneralView.h"
#include "prefs/PrefViewModel.h"
#include "support/LaterStart.h"
#include "support/TestSupport.h"
#include "store/RModel.h"
#include "store/StoredEnums.h"
#include "texts/MLang.h"

using namespace corvane;
using namespace corvane::test;

namespace corvane {
void PrintTo(MLang lang, std::ostream* os) { *os << mlang::rawValue(lang).toStdString(); }
}  // namespace corvane

namespace {

QJsonObject table(const QString& folder, const QString& code) {
    QFile f(QStringLiteral(CORVANE_SOURCE_DIR) + folder + code + QStringLiteral(".json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}
QJsonObject appTable(const QString& code) { return table(QStringLiteral("/Corvane/texts/strings/"), code); }
QJsonObject kitTable(const QString& code) {
    return table(QStringLiteral("/TesselKit/services/resources/TesselKit_TesselKit.bundle/strings/"), code);
}

// Alerts answered with their first button (the restart), recorded.
class RestartingAlerts : public tessel::AlertPresenter {
public:
    RestartingAlerts() { tessel::MacOSKit::setAlertPresenter(this); }
    ~RestartingAlerts() override { tessel::MacOSKit::setAlertPresenter(nullptr); }
    tessel::AlertResult runModal(const tessel::AlertSpec& spec) override {
        shown << spec.messageText;
        return {};
    }
    void beginSheet(const tessel::AlertSpec& spec, QWidget*, std::function<void(int)> done) override {
        shown << spec.messageText;
        if (done)
            done(tessel::ModalResponse::firstButton);
    }
    QStringList shown;
};

// Picks the language with a click in the picker's list, as a user does.
void pickLanguage(PrefGeneralView& pane, MLang lang) {
    QComboBox* picker = pane.languagePicker();
    picker->showPopup();
    QAbstractItemView* list = picker->view();
    ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
    const QModelIndex item = list->model()->index(int(mlang::allCases().indexOf(lang)), 0);
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
}

struct ChildReport {
    int exitCode = -1;
    QStringList lines;
    QStringList with(const QString& tag) const {
        QStringList out;
        for (const QString& l : lines)
            if (l.startsWith(tag + QLatin1Char('\t')))
                out << l.mid(tag.size() + 1);
        return out;
    }
};

// Qt's own Cancel button in the language: from our catalogue of Qt's texts
// where we have one, else from Qt's where Debian ships one, else English.
QString qtCancel(const QString& code) {
    QTranslator ours;
    if (ours.load(QStringLiteral(":/corvane/qt/") + code))
        if (QString text = ours.translate("QPlatformTheme", "Cancel"); !text.isEmpty())
            return text.remove(QLatin1Char('&'));
    const QString catalogue = LanguageSetup::qtCatalogue(code);
    QTranslator qt;
    if (catalogue.isEmpty() || !qt.load(catalogue, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return QStringLiteral("Cancel");
    QString text = qt.translate("QPlatformTheme", "Cancel");
    return text.isEmpty() ? QStringLiteral("Cancel") : text.remove(QLatin1Char('&'));
}

// The words of texts as written, without paths, file patterns and addresses.
QStringList wordsIn(const QString& text) {
    static const QRegularExpression word(QStringLiteral("\\p{L}{2,}"));
    QStringList words;
    for (const QString& token : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (token.contains(QLatin1Char('/')) || token.contains(QLatin1Char('*')) || token.contains(QLatin1Char('@')))
            continue;
        for (auto m = word.globalMatch(token); m.hasNext();)
            words << m.next().captured(0);
    }
    return words;
}

QSet<QString> wordsOf(const QList<QJsonObject>& tables) {
    QSet<QString> words;
    for (const QJsonObject& t : tables)
        for (auto it = t.begin(); it != t.end(); ++it)
            for (const QString& w : wordsIn(it.value().toString()))
                words.insert(w);
    return words;
}

// Words of Qt's own texts a language writes as English does, which its
// tables don't happen to use: key caps, and words spelled alike ("Data" is
// Italian, "Type" Dutch).
QStringList qtWordsAlike(const QString& code) {
    const QString ctrl = QStringLiteral("Ctrl"), shift = QStringLiteral("Shift");
    const QMap<QString, QStringList> alike = {
        {QStringLiteral("fr"), {ctrl, QStringLiteral("parent")}},
        {QStringLiteral("sv"), {ctrl}},
        {QStringLiteral("fi"), {ctrl}},
        {QStringLiteral("it"), {ctrl, shift, QStringLiteral("Data")}},
        {QStringLiteral("pt-PT"), {ctrl, shift, QStringLiteral("Data")}},
        {QStringLiteral("pl"), {ctrl, shift, QStringLiteral("Data")}},
        {QStringLiteral("nl"), {ctrl, shift, QStringLiteral("Type"), QStringLiteral("type")}},
    };
    if (code == QLatin1String("de"))
        return {};
    return alike.value(code, {ctrl, shift});
}

// English left in a window shown in another language: a word of the English
// tables, of Qt's own English texts or of the program's former fixed texts
// that no text of the language writes so (case counts: "mono" is English,
// "Mono" German), and sizes and times per frame with an English decimal point
// where the language writes a comma.
QStringList englishLeftIn(const QString& code, const QStringList& texts) {
    QSet<QString> english;
    for (const QString& w : wordsOf({appTable(QStringLiteral("en")), kitTable(QStringLiteral("en"))}))
        english.insert(w.toLower());
    for (const char* w :
         {"ctrl",    "space",    "shift",     "backspace", "files",  "all",  "media", "images", "videos",   "mono",
          "stereo",  "look",     "directory", "folder",    "detail", "view", "list",  "parent", "modified", "drive",
          "unknown", "shortcut", "kind",      "type",      "size",   "name", "date",  "file"})
        english.insert(QLatin1String(w));
    QSet<QString> native = wordsOf({appTable(code), kitTable(code)});
    for (const QString& w : qtWordsAlike(code))
        native.insert(w);
    // Names shown as they are: the language picker's fixed English names, ours.
    for (MLang l : mlang::allCases())
        for (const QString& w : wordsIn(mlang::description(l)))
            native.insert(w);
    native.insert(QStringLiteral("Corvane"));
    // The output types are named by their file extensions ("mp4", "mov"), and
    // sizes carry the locale's own unit symbols ("kB").
    for (OutputFileType type : allCases<OutputFileType>())
        for (const QString& w : wordsIn(description(type)))
            native.insert(w);
    const QLocale locale(code);
    for (qint64 bytes : {qint64(123'456), qint64(262'000), qint64(5'200'000), qint64(3'100'000'000)})
        for (auto format : {QLocale::DataSizeSIFormat, QLocale::DataSizeIecFormat})
            for (const QString& w : wordsIn(locale.formattedDataSize(bytes, 1, format)))
                native.insert(w);
    static const QRegularExpression englishDecimal(QStringLiteral("\\d\\.\\d+(\\s?[KMGT]i?B|/f)\\b"));
    const bool decimalComma = locale.decimalPoint() == QLatin1String(",");
    QStringList found;
    for (const QString& line : texts) {
        // The built-in models' sizes in the models pane are stored texts
        // ("298 KB"), read in German only.
        if (code != QLatin1String("de") && line.startsWith(QLatin1String("models\t")))
            continue;
        const QString text = line.section(QLatin1Char('\t'), 1);
        if (decimalComma && text.contains(englishDecimal))
            found << QStringLiteral("English decimal point: ") + line;
        for (const QString& w : wordsIn(text))
            if (english.contains(w.toLower()) && !native.contains(w))
                found << QStringLiteral("\"%1\" in %2").arg(w, line);
    }
    found.removeDuplicates();
    return found;
}

ChildReport restartInto(const QString& code) {
    // A later start, with the built-in models compiled: the languages are the question here.
    KeptModels::seed(modelsFolder());
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(LANGUAGE_WINDOW_CHILD),
                {testHome(), QStringLiteral(CORVANE_BUILD_DIR "/screenshots/languages"), code});
    ChildReport r;
    if (!child.waitForStarted(scaled(10000)) || !child.waitForFinished(scaled(120000))) {
        child.kill();
        child.waitForFinished(scaled(5000));
        return r;
    }
    r.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -2;
    r.lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
}

std::vector<MLang> pickableLanguages() {
    std::vector<MLang> out;
    for (MLang lang : mlang::allCases())
        if (lang != MLang::system && lang != MLang::english)
            out.push_back(lang);
    return out;
}

class InterfaceLanguages : public ::testing::TestWithParam<MLang> {};

}  // namespace

TEST(InterfaceLanguageTables, TheGermanTablesShip) {
    EXPECT_FALSE(appTable(QStringLiteral("de")).isEmpty());
    EXPECT_FALSE(kitTable(QStringLiteral("de")).isEmpty());
}

// One language a test, so that the languages' restarts run side by side.
TEST_P(InterfaceLanguages, PickedLanguageShowsAfterTheRestart) {
    const MLang lang = GetParam();
    const QString code = mlang::rawValue(lang);
    const QJsonObject app = appTable(code), kit = kitTable(code);
    if (app.isEmpty() || kit.isEmpty()) {
        // The table check fails for a language without tables.
        std::printf("no %s tables yet: not shown\n", qPrintable(code));
        return;
    }
    // A second start with a cache folder, so no first-run guide comes up.
    QTemporaryDir cache;
    ASSERT_TRUE(prepareLaterStart(cache.path()));
    RestartingAlerts alerts;
    QStringList relaunched;
    tessel::MacOSKit::setRelaunchHooks({[&](const QString& program, const QStringList&, QString*) {
                                            relaunched << program;
                                            return true;
                                        },
                                        [](int) {}});
    {
        PrefViewModel model;
        PrefGeneralView pane(&model);
        pane.show();
        relaunched.clear();
        pickLanguage(pane, lang);
        ASSERT_TRUE(waitUntil([&] { return !relaunched.isEmpty(); })) << "no restart asked";
        EXPECT_EQ(tessel::Defaults::shared().value("AppleLanguages").toStringList(), QStringList{code});
        tessel::Defaults::shared().sync();

        const ChildReport r = restartInto(code);
        for (const QString& l : r.lines)
            std::printf("%s: %s\n", qPrintable(code), qPrintable(l));
        EXPECT_EQ(r.exitCode, 0) << "failures in the restarted program (lines marked clipped or fail)";
        // The window's title is the menu item's text without its ellipsis.
        QString prefsTitle = app.value("textPreferences").toString();
        while (prefsTitle.endsWith(QChar(0x2026)) || prefsTitle.endsWith(QLatin1Char('.')))
            prefsTitle.chop(1);
        EXPECT_EQ(r.with("prefs"), QStringList{prefsTitle.trimmed()});
        EXPECT_EQ(r.with("quickcut").size(), 1);
        EXPECT_EQ(r.with("standard"), QStringList{qtCancel(code)});
        EXPECT_NE(r.with("standard"), QStringList{QStringLiteral("Cancel")}) << "Qt's buttons are in English";
        if (code == QLatin1String("pt-PT"))
            for (const QString& t : r.with("text")) {
                EXPECT_FALSE(t.startsWith(QLatin1String("filedialog\t")) && t.contains(QLatin1String("rquivo")))
                    << "Brazilian in the file dialog: " << t.toStdString();
            }
        // The main toolbar's labels come from both tables.
        const QStringList buttons = r.with("button");
        for (const QString& label :
             {kit.value("sysAdd").toString(), kit.value("sysModels").toString(),
              app.value("textFrameViewer").toString(), app.value("textPreferences").toString()}) {
            const bool shown = std::any_of(buttons.begin(), buttons.end(), [&](const QString& b) {
                return b.startsWith(QStringLiteral("main\t")) && b.section(QLatin1Char('\t'), 2, 2) == label;
            });
            EXPECT_TRUE(shown) << "toolbar lacks " << label.toStdString();
        }
        EXPECT_EQ(r.with("shot").size(), 5);
        // Every window read for English left in it.
        const QStringList texts = r.with("text");
        for (const char* window : {"main\t", "prefs\t", "filedialog\t", "quickcut\t", "quickcut-filedialog\t",
                                   "quickcut-controls\t", "dialog\t"})
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                    [&](const QString& t) { return t.startsWith(QLatin1String(window)); }))
                << "no texts of " << window;
        const QStringList english = englishLeftIn(code, texts);
        EXPECT_TRUE(english.isEmpty()) << "English on the windows:\n" << english.join(QLatin1Char('\n')).toStdString();
    }
    tessel::Defaults::shared().setValue(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("Base")});
    tessel::MacOSKit::setRelaunchHooks({});
}

INSTANTIATE_TEST_SUITE_P(
    Each, InterfaceLanguages, ::testing::ValuesIn(pickableLanguages()),
    [](const ::testing::TestParamInfo<MLang>& info) {
        return mlang::rawValue(info.param).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
    });
