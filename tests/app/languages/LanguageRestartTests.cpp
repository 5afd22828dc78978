// Picking an interface language in the preferences and restarting: the new
// process shows the main window, the preferences and a standard dialog in that
// language, with no button too narrow for its text. Screenshots of each window
// are in <build>/screenshots/languages/ (named in the test's output).
#include <QAbstractItemView>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include "TesselKit/services/BookmarkManager.h"
#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/KitKeys.h"
#include "TesselKit/services/MacOSKit.h"
#include "prefs/PrefGeneralView.h"
#include "prefs/PrefViewModel.h"
#include "store/AppSettings.h"
#include "support/TestSupport.h"
#include "texts/MLang.h"

using namespace corvane;
using namespace corvane::test;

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

ChildReport restartInto(const QString& code) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(LANGUAGE_WINDOW_CHILD),
                {testHome(), QStringLiteral(CORVANE_BUILD_DIR "/screenshots/languages"), code});
    ChildReport r;
    if (!child.waitForStarted(10000) || !child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished(5000);
        return r;
    }
    r.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -2;
    r.lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
}

}  // namespace

TEST(InterfaceLanguages, PickedLanguageShowsAfterTheRestart) {
    // A second start with a cache folder, so no first-run guide comes up.
    tessel::KitKeys::tesselStartup().set(1);
    QTemporaryDir cache;
    AppSettings::cacheFolder().set(QUrl::fromLocalFile(cache.path()));
    tessel::BookmarkManager::shared().saveBookmark(QUrl::fromLocalFile(cache.path()));
    RestartingAlerts alerts;
    QStringList relaunched;
    tessel::MacOSKit::setRelaunchHooks({[&](const QString& program, const QStringList&, QString*) {
                                            relaunched << program;
                                            return true;
                                        },
                                        [](int) {}});

    // Qt's own Cancel in each language; Qt ships no Thai catalogue.
    const std::pair<const char*, const char*> languages[] = {{"de", "Abbrechen"}, {"ja", "キャンセル"}, {"th", "Cancel"}};
    for (auto [code, qtCancel] : languages) {
        SCOPED_TRACE(code);
        const QJsonObject app = appTable(QString::fromLatin1(code)), kit = kitTable(QString::fromLatin1(code));
        if (app.isEmpty() || kit.isEmpty()) {
            // Written by others; the table check fails for it meanwhile.
            ASSERT_STRNE(code, "de") << "the German tables are missing";
            std::printf("no %s tables yet: not shown\n", code);
            continue;
        }
        PrefViewModel model;
        PrefGeneralView pane(&model);
        pane.show();
        relaunched.clear();
        pickLanguage(pane, *mlang::fromRawValue(QString::fromLatin1(code)));
        ASSERT_TRUE(waitUntil([&] { return !relaunched.isEmpty(); })) << "no restart asked";
        EXPECT_EQ(tessel::Defaults::shared().value("AppleLanguages").toStringList(), QStringList{code});
        tessel::Defaults::shared().sync();

        const ChildReport r = restartInto(QString::fromLatin1(code));
        for (const QString& l : r.lines)
            std::printf("%s: %s\n", code, qPrintable(l));
        EXPECT_EQ(r.exitCode, 0) << "failures in the restarted program (lines marked clipped or fail)";
        EXPECT_EQ(r.with("prefs"), QStringList{app.value("textPreferences").toString()});
        EXPECT_EQ(r.with("standard"), QStringList{QString::fromUtf8(qtCancel)});
        // The main toolbar's labels come from both tables.
        const QStringList buttons = r.with("button");
        for (const QString& label : {kit.value("sysAdd").toString(), kit.value("sysModels").toString(),
                                     app.value("textFrameViewer").toString(), app.value("textPreferences").toString()}) {
            const bool shown = std::any_of(buttons.begin(), buttons.end(), [&](const QString& b) {
                return b.startsWith(QStringLiteral("main\t")) && b.section(QLatin1Char('\t'), 2, 2) == label;
            });
            EXPECT_TRUE(shown) << "toolbar lacks " << label.toStdString();
        }
        EXPECT_EQ(r.with("shot").size(), 3);
    }
    tessel::Defaults::shared().setValue(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("Base")});
    tessel::MacOSKit::setRelaunchHooks({});
}
