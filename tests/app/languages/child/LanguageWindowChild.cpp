// Started by the language test in place of a relaunch, with the test's home
// folder: it starts as the program does (the stored language applied before any
// text is read), shows the main window, a project's detail panel (a click on its
// row), the preferences and the quick-cut window (clicks on their toolbar
// buttons) and a standard dialog. For each it saves a
// screenshot and prints one line per text button:
//   button <window> <clipped|fits> <text> <text width> <room for it> <button width>
// one line per text a window shows (labels, buttons, menu items and their
// shortcuts, tooltips, list and table cells, the file dialog's filters):
//   text <window> <text>
// (also the quick-cut editor's file dialog, its media facts of a clip, the file
// dialogs' types of entries and the standard dialog) and "standard <Cancel's
// text>", "shot <path>", "fail <reason>"; a file dialog's date or size written
// otherwise than the interface language writes it fails. The exit status is the
// number of failures.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

#include "TesselKit/services/Defaults.h"
#include "TesselKit/services/MacOSKit.h"
#include "app/AppDelegate.h"
#include "app/CorvaneApplication.h"
#include "app/MainWin.h"
#include "models/ModelConfTableView.h"
#include "prefs/PrefsWiring.h"
#include "TesselKit/services/Identifiers.h"
#include "projects/GlobalProjectViewsModel.h"
#include "projects/ProjectDetailView.h"
#include "projects/ProjectListView.h"
#include "store/Database.h"
#include "store/MDBHelper.h"
#include "quickcut/QuickCutViewModel.h"
#include "quickcut/QuickCutWin.h"
#include "quickcut/views/QuickCutControlBox.h"
#include "runner/RunnerServices.h"
#include "support/LaterStart.h"
#include "support/ProbedClip.h"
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
    // A toolbar too narrow for its buttons hides the last ones in its overflow
    // menu (an action hidden on purpose has no button to show).
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && !a->text().isEmpty() && a->isVisible())
                if (QWidget* w = bar->widgetForAction(a); w && !w->isVisible())
                    fail(QStringLiteral("toolbar button out of room: ") + a->text());
}

// Labels that do not wrap must be as wide as their text; a wrapping one must
// not be cut off below.
void reportLabels(QWidget* panel, const QString& name) {
    for (QLabel* l : panel->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(panel) || l->text().isEmpty() || !l->pixmap().isNull())
            continue;
        const bool clipped =
            l->wordWrap() ? l->height() < l->heightForWidth(l->width()) : l->width() < l->sizeHint().width();
        if (clipped)
            fail(QStringLiteral("%1 label cut off: %2 (%3 of %4 wide)")
                     .arg(name, l->text())
                     .arg(l->width())
                     .arg(l->sizeHint().width()));
    }
}

// A project as a probe and a short run leave it: every fact of the detail panel shows.
void addProject() {
    corvane::VProject p;
    p.pid = tessel::UIDKit::dateId();
    p.video_url = QUrl::fromLocalFile(QStringLiteral("/media/Harbour at dusk.mp4")).toString(QUrl::FullyEncoded);
    corvane::test::setProbedClipFacts(p);
    p.real_frames = 3762;
    p.finish_frames = 1200;
    p.avg_conv_time = 0.85;
    p.used_time = 3725;
    p.cache_size = 2'345'678'901;
    p.state = corvane::ProjectState::pause;
    p.order_group = corvane::orderGroup(p.state);
    corvane::Database& db = corvane::MDBHelper::shared().database();
    p.aiModel = db.modelByKey(QStringLiteral("Resr"));
    corvane::WriteTransaction txn(db);
    txn.add(p);
}

// The sample project's file name is the user's, not the interface's.
const QString kProjectName = QStringLiteral("Harbour at dusk");

void sayText(const QString& window, QString text) {
    if (Qt::mightBeRichText(text))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    text = text.simplified();
    if (!text.isEmpty() && !text.contains(kProjectName))
        say(QStringLiteral("text\t%1\t%2").arg(window, text));
}

QString withoutMnemonic(const QString& text) {
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// A menu item's or button's text as shown: "&&" is an ampersand, a lone "&"
// marks the mnemonic; one before a blank is an ampersand the menu swallowed.
QString shownText(const QString& window, const QString& text) {
    static const QRegularExpression blankMnemonic(QStringLiteral("(^|[^&])&(\\s|$)"));
    QString single = text;
    single.replace(QStringLiteral("&&"), QString());
    if (single.contains(blankMnemonic))
        fail(QStringLiteral("%1: an ampersand shows as a mnemonic in \"%2\"").arg(window, text));
    return withoutMnemonic(text);
}

void sayActions(const QString& window, const QList<QAction*>& actions) {
    for (QAction* a : actions) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        sayText(window, shownText(window, a->text()));
        sayText(window, a->shortcut().toString(QKeySequence::NativeText));
        if (a->toolTip() != QString(a->text()).remove(QLatin1Char('&')))
            sayText(window, a->toolTip());
        if (a->menu())
            sayActions(window, a->menu()->actions());
    }
}

// Every text the window shows: labels, buttons and their tooltips, menus,
// fields' placeholders, pickers' items, headers and the cells of its lists.
void reportTexts(QWidget* window, const QString& name, bool withCells = true) {
    sayText(name, window->windowTitle());
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->isVisibleTo(window))
            sayText(name, l->buddy() ? withoutMnemonic(l->text()) : l->text());
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(window)) {
            sayText(name, shownText(name, b->text()));
            sayText(name, b->toolTip());
        }
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisibleTo(window) && !w->actions().isEmpty() && !qobject_cast<QMenu*>(w))
            sayActions(name, w->actions());
    if (auto* bar = window->findChild<QMenuBar*>())
        sayActions(name, bar->actions());
    for (QLineEdit* e : window->findChildren<QLineEdit*>())
        if (e->isVisibleTo(window))
            sayText(name, e->placeholderText());
    for (QComboBox* c : window->findChildren<QComboBox*>())
        if (c->isVisibleTo(window) && withCells)
            for (int i = 0; i < c->count(); ++i)
                sayText(name, c->itemText(i));
    for (QHeaderView* h : window->findChildren<QHeaderView*>())
        if (h->isVisibleTo(window) && h->model())
            for (int i = 0; i < h->count(); ++i)
                sayText(name, h->model()->headerData(i, h->orientation()).toString());
    if (!withCells)
        return;
    for (QAbstractItemView* v : window->findChildren<QAbstractItemView*>()) {
        if (!v->isVisibleTo(window) || !v->model() || qobject_cast<QHeaderView*>(v))
            continue;
        const QAbstractItemModel* m = v->model();
        for (int r = 0; r < std::min(m->rowCount(), 40); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                sayText(name, m->index(r, c).data().toString());
    }
}

// The file dialog's detail list: the names are the user's, the types its own
// texts, and the dates and sizes written as the interface language writes them.
void reportFileCells(QFileDialog* dialog, const QString& name) {
    auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree || !tree->isVisibleTo(dialog))
        return fail(name + QStringLiteral(": no detail list"));
    const QAbstractItemModel* m = tree->model();
    if (!waitFor([&] { return m->rowCount(tree->rootIndex()) > 0; }, 10000))
        return fail(name + QStringLiteral(": the folder's entries did not come"));
    const QDir folder = dialog->directory();
    const QLocale locale;
    for (int r = 0; r < m->rowCount(tree->rootIndex()); ++r) {
        // The text the list draws: what its delegate makes of the model's cell.
        auto cell = [&](int c) {
            struct Drawn : QStyledItemDelegate {
                using QStyledItemDelegate::initStyleOption;
            };
            QStyleOptionViewItem option;
            auto* delegate = qobject_cast<QStyledItemDelegate*>(tree->itemDelegate());
            const QModelIndex index = m->index(r, c, tree->rootIndex());
            if (!delegate)
                return index.data().toString();
            (delegate->*(&Drawn::initStyleOption))(&option, index);
            return option.text;
        };
        const QFileInfo entry(folder.filePath(cell(0)));
        sayText(name, cell(2));
        const QString date = locale.toString(entry.lastModified(), QLocale::ShortFormat);
        if (cell(3) != date)
            fail(QStringLiteral("%1: date \"%2\" where the language writes \"%3\"").arg(name, cell(3), date));
        if (entry.isFile() && cell(1) != locale.formattedDataSize(entry.size()))
            fail(QStringLiteral("%1: size \"%2\" where the language writes \"%3\"")
                     .arg(name, cell(1), locale.formattedDataSize(entry.size())));
    }
}

// The file dialog the toolbar's Add button opens: its texts, filters and
// entries, then closed unanswered.
void reportFileDialog(QWidget* addButton, const QString& name = QStringLiteral("filedialog")) {
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        seen = true;
        // The folder's own entries and path are the user's files.
        reportTexts(dialog, name, false);
        for (const QString& filter : dialog->nameFilters())
            sayText(name, filter);
        reportFileCells(dialog, name);
        dialog->reject();
    });
    poll.start();
    QTest::mouseClick(addButton, Qt::LeftButton);
    if (!waitFor([&] { return seen; }))
        fail(QStringLiteral("the Add button opened no file dialog"));
}

// The quick-cut editor's media facts of a clip with one sound channel and its
// play controls (the editor's model without a player: the player's video
// output needs a display).
void reportMediaFacts(const QString& folder) {
    const QString clip = folder + QStringLiteral("/aufnahme.mp4");
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringLiteral("-nostdin -y -loglevel error -f lavfi -i testsrc2=size=160x120:rate=25:duration=3 "
                                "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 -c:v libx264 -g 100 "
                                "-pix_fmt yuv420p -c:a aac -ac 1 -shortest")
                         .split(QLatin1Char(' ')) +
                     QStringList{clip});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return fail(QStringLiteral("no clip made"));
    corvane::QuickCutViewModel model;
    model.setMediaPicker([clip] { return QList<QUrl>{QUrl::fromLocalFile(clip)}; });
    if (!model.openMediaFile() || !waitFor([&] { return model.mediaProbeInfos().size() >= 10; }, 60000))
        return fail(QStringLiteral("the clip's facts did not come"));
    for (const corvane::QCProbeInfo& info : model.mediaProbeInfos())
        sayText(QStringLiteral("quickcut-media"), info.name + QStringLiteral(": ") + info.value);
    // The editor's play and cut controls with their key hints.
    corvane::QuickCutControlBox controls(&model, nullptr);
    controls.show();
    if (!waitFor([&] { return controls.isVisible(); }))
        return fail(QStringLiteral("no quick-cut controls"));
    reportTexts(&controls, QStringLiteral("quickcut-controls"));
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
    // The file dialogs open in the home folder: a folder and a video of the
    // user's there give their lists a row of each type.
    QDir().mkpath(QDir::homePath() + QStringLiteral("/Reise"));
    if (QFile video(QDir::homePath() + QStringLiteral("/hafen.mp4")); video.open(QIODevice::WriteOnly))
        video.write(QByteArray(123'456, '\0'));
    app.delegate()->applicationDidFinishLaunching();
    addProject();
    corvane::MainWin* win = app.delegate()->window();
    if (!win || !waitFor([&] { return win->isVisible(); }))
        return fail(QStringLiteral("no main window"));
    say(QStringLiteral("title\t") + win->windowTitle());
    reportButtons(win, QStringLiteral("main"));
    reportTexts(win, QStringLiteral("main"));
    shoot(win, shots, QStringLiteral("main-%1.png").arg(tag));

    QAction* add = win->toolbarAction(QStringLiteral("addProjectMedia"));
    QToolBar* mainBar = win->findChild<QToolBar*>(QStringLiteral("mainToolbar"));
    if (!add || !mainBar || !mainBar->widgetForAction(add))
        return fail(QStringLiteral("no Add button"));
    reportFileDialog(mainBar->widgetForAction(add));

    // A project's detail panel, opened with a click on its row.
    auto* list = win->findChild<corvane::ProjectListView*>();
    if (!list || !waitFor([&] { return list->listView()->model()->rowCount() > 0; }))
        return fail(QStringLiteral("the project is not listed"));
    QListView* rows = list->listView();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(0, 0)).center());
    // The content view replaces the panel as the selection settles: take the
    // one shown once no events are left, and nothing that may have gone.
    auto shownPanel = [win]() -> QWidget* {
        for (auto* d : win->findChildren<corvane::ProjectDetailView*>())
            if (d->isVisible())
                return d;
        return nullptr;
    };
    if (!waitFor([&] { return shownPanel() != nullptr; }))
        return fail(QStringLiteral("no detail panel"));
    QCoreApplication::processEvents();
    QWidget* detail = shownPanel();
    if (!detail)
        return fail(QStringLiteral("the detail panel went away"));
    reportLabels(detail, QStringLiteral("detail"));
    reportButtons(detail, QStringLiteral("detail"));
    reportTexts(detail, QStringLiteral("detail"));
    shoot(win, shots, QStringLiteral("detail-%1.png").arg(tag));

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
    reportTexts(prefs, QStringLiteral("prefs"));
    shoot(prefs, shots, QStringLiteral("prefs-%1.png").arg(tag));

    // The models pane with its sizes, from the toolbar's Models button.
    QAction* models = win->toolbarAction(QStringLiteral("modelWin"));
    QWidget* modelsButton = models ? bar->widgetForAction(models) : nullptr;
    if (!modelsButton)
        return fail(QStringLiteral("no models button"));
    QTest::mouseClick(modelsButton, Qt::LeftButton);
    QWidget* modelTable = nullptr;
    if (!waitFor([&] {
            modelTable = prefs->findChild<corvane::ModelConfTableView*>();
            return modelTable && modelTable->isVisible();
        }))
        return fail(QStringLiteral("the models pane did not show"));
    reportTexts(prefs, QStringLiteral("models"));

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
    reportTexts(quickCut, QStringLiteral("quickcut"));
    shoot(quickCut, shots, QStringLiteral("quickcut-%1.png").arg(tag));
    {
        // With a cache folder the editor's Open button opens its file dialog.
        const QString cache = QDir::homePath() + QStringLiteral("/cache");
        if (!QDir().mkpath(cache) || !corvane::test::prepareLaterStart(cache))
            return fail(QStringLiteral("no cache folder"));
        auto* open = quickCut->findChild<QAction*>(QStringLiteral("openNewMediaFile"));
        QWidget* openButton = nullptr;
        for (QToolBar* qcBar : quickCut->findChildren<QToolBar*>())
            if (open && qcBar->widgetForAction(open))
                openButton = qcBar->widgetForAction(open);
        if (!openButton)
            return fail(QStringLiteral("no Open button in the quick-cut window"));
        reportFileDialog(openButton, QStringLiteral("quickcut-filedialog"));
        reportMediaFacts(QDir::homePath());
    }

    // A standard dialog: Qt's own button texts.
    QMessageBox box(QMessageBox::Warning, corvane::AppText::textAreYouSure(), corvane::AppText::textDeleteProject(),
                    QMessageBox::Ok | QMessageBox::Cancel, win);
    box.show();
    if (!waitFor([&] { return box.isVisible(); }))
        return fail(QStringLiteral("no standard dialog"));
    say(QStringLiteral("standard\t") + box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')));
    reportButtons(&box, QStringLiteral("dialog"));
    reportTexts(&box, QStringLiteral("dialog"));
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
    // The program's own arguments are files to open: it gets none of ours.
    int appArgc = 1;
    corvane::CorvaneApplication app(appArgc, argv);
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
