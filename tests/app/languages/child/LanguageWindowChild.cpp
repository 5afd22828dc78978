// Started by the language test in place of a relaunch, with the test's home
// folder: it starts as the program does (the stored language applied before any
// text is read), shows the main window, opens the preferences and the quick-cut
// window with clicks on their toolbar buttons and shows a standard dialog. For each it saves a
// screenshot and prints one line per text button:
//   button <window> <clipped|fits> <text> <text width> <room for it> <button width>
// and "standard <Cancel's text>", "shot <path>", "fail <reason>". The exit
// status is the number of failures.
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/MacOSKit.h"
#include "app/AppDelegate.h"
#include "app/CorvaneApplication.h"
#include "app/MainWin.h"
#include "prefs/PrefsWiring.h"
#include "projects/GlobalProjectViewsModel.h"
#include "quickcut/QuickCutWin.h"
#include "runner/RunnerServices.h"
#include "texts/AppText.h"

namespace {

int failures = 0;

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void fail(const QString& reason) {
    ++failures;
    say(QStringLiteral("fail\t") + reason);
}

// Waits for the condition while the event loop runs, up to the deadline.
bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void shoot(QWidget* w, const QString& folder, const QString& name) {
    QCoreApplication::processEvents();
    const QString path = folder + QLatin1Char('/') + name;
    if (!w->grab().save(path))
        fail(QStringLiteral("screenshot not saved: ") + path);
    else
        say(QStringLiteral("shot\t") + path);
}

// The width a button has for its text: a push button's content rectangle less
// its icon; for the others (tool buttons, check boxes) the width less the
// padding and indicator their size hint adds to the text.
int textRoom(QAbstractButton* b, int textWidth) {
    if (auto* push = qobject_cast<QPushButton*>(b)) {
        QStyleOptionButton opt;
        opt.initFrom(push);
        opt.text = push->text();
        opt.icon = push->icon();
        opt.iconSize = push->iconSize();
        int room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, push).width();
        if (!push->icon().isNull())
            room -= push->iconSize().width() + 4;
        return room;
    }
    return b->width() - (b->sizeHint().width() - textWidth);
}

// Each visible text button against the room it has for its text.
void reportButtons(QWidget* window, const QString& name) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window) || b->text().isEmpty())
            continue;
        const QString text = QString(b->text()).remove(QLatin1Char('&'));
        const int need = b->fontMetrics().horizontalAdvance(text);
        const int room = textRoom(b, need);
        const bool clipped = need > room;
        say(QStringLiteral("button\t%1\t%2\t%3\t%4\t%5\t%6")
                .arg(name, clipped ? QStringLiteral("clipped") : QStringLiteral("fits"), text)
                .arg(need)
                .arg(room)
                .arg(b->width()));
        if (clipped)
            ++failures;
    }
    // A toolbar too narrow for its buttons hides the last ones in its overflow menu.
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && !a->text().isEmpty())
                if (QWidget* w = bar->widgetForAction(a); w && !w->isVisible())
                    fail(QStringLiteral("toolbar button out of room: ") + a->text());
}

// Alerts are answered with their first button and reported.
class AnsweringAlerts : public tessel::AlertPresenter {
public:
    AnsweringAlerts() { tessel::MacOSKit::setAlertPresenter(this); }
    tessel::AlertResult runModal(const tessel::AlertSpec& spec) override {
        say(QStringLiteral("alert\t") + spec.messageText);
        return {};
    }
    void beginSheet(const tessel::AlertSpec& spec, QWidget*, std::function<void(int)> done) override {
        say(QStringLiteral("alert\t") + spec.messageText);
        if (done)
            done(tessel::ModalResponse::firstButton);
    }
};

QWidget* topLevel(const char* className) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits(className) && w->isVisible())
            return w;
    return nullptr;
}

void run(corvane::CorvaneApplication& app, const QString& shots, const QString& tag) {
    app.delegate()->applicationDidFinishLaunching();
    corvane::MainWin* win = app.delegate()->window();
    if (!win || !waitFor([&] { return win->isVisible(); }))
        return fail(QStringLiteral("no main window"));
    say(QStringLiteral("title\t") + win->windowTitle());
    reportButtons(win, QStringLiteral("main"));
    shoot(win, shots, QStringLiteral("main-%1.png").arg(tag));

    // The preferences, opened with a click on their toolbar button.
    QAction* conf = win->toolbarAction(QStringLiteral("confItem"));
    QToolBar* bar = win->findChild<QToolBar*>(QStringLiteral("mainToolbar"));
    QWidget* confButton = conf && bar ? bar->widgetForAction(conf) : nullptr;
    if (!confButton)
        return fail(QStringLiteral("no preferences button"));
    QTest::mouseClick(confButton, Qt::LeftButton);
    QWidget* prefs = nullptr;
    if (!waitFor([&] { return (prefs = topLevel("corvane::PrefWin")) != nullptr; }))
        return fail(QStringLiteral("the preferences did not open"));
    say(QStringLiteral("prefs\t") + prefs->windowTitle());
    reportButtons(prefs, QStringLiteral("prefs"));
    shoot(prefs, shots, QStringLiteral("prefs-%1.png").arg(tag));

    // The quick-cut window, opened from its toolbar button.
    QAction* cut = win->toolbarAction(QStringLiteral("quickCut"));
    QWidget* cutButton = cut ? bar->widgetForAction(cut) : nullptr;
    if (!cutButton)
        return fail(QStringLiteral("no quick-cut button"));
    QTest::mouseClick(cutButton, Qt::LeftButton);
    QWidget* quickCut = nullptr;
    if (!waitFor([&] { return (quickCut = topLevel("corvane::QuickCutWin")) != nullptr; }))
        return fail(QStringLiteral("the quick-cut window did not open"));
    say(QStringLiteral("quickcut\t") + quickCut->windowTitle());
    reportButtons(quickCut, QStringLiteral("quickcut"));
    shoot(quickCut, shots, QStringLiteral("quickcut-%1.png").arg(tag));

    // A standard dialog: Qt's own button texts.
    QMessageBox box(QMessageBox::Warning, corvane::AppText::textAreYouSure(), corvane::AppText::textDeleteProject(),
                    QMessageBox::Ok | QMessageBox::Cancel, win);
    box.show();
    if (!waitFor([&] { return box.isVisible(); }))
        return fail(QStringLiteral("no standard dialog"));
    say(QStringLiteral("standard\t") + box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')));
    reportButtons(&box, QStringLiteral("dialog"));
    shoot(&box, shots, QStringLiteral("dialog-%1.png").arg(tag));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s HOME SHOTS TAG\n", argv[0]);
        return 100;
    }
    const QByteArray home = argv[1];
    setenv("HOME", home.constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").constData(), 1);
    if (!getenv("CORVANE_TEST_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    tessel::Defaults::shared().useFile(QString::fromUtf8(home + "/.config/Corvane/Corvane.ini"));
    corvane::CorvaneApplication app(argc, argv);
    corvane::installRunnerServices();
    corvane::installProjectViews();
    corvane::installPrefs();
    corvane::MainWin::setQuickCutOpener([] { corvane::QuickCutWin::startEditor(); });
    AnsweringAlerts alerts;
    const QString shots = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(shots);
    run(app, shots, QString::fromLocal8Bit(argv[3]));
    // As the program ends: no waiting on threads that wait on this one.
    std::fflush(nullptr);
    ::_exit(failures);
}
