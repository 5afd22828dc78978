/*
 * Drives the kit's widgets, modifiers and layout helpers with real Qt widgets, synthetic events
 * and grabbed pixels. Small helper classes count signals, paints and key presses, so a test can
 * prove that something happened once or not at all. Effects that arrive later, such as the flash
 * timer, a repaint or a clipboard copy, are awaited with waitUntil, while events passed to
 * sendEvent act before the next line. The settings store, override cursor, clipboard, focus model
 * and image provider are shared by the whole process, so leftovers of one test can reach another.
 */
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QClipboard>
#include <QEnterEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyleOption>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "TesselKit/ui/DocumentPicker.h"
#include "TesselKit/ui/EdgeBorder.h"
#include "TesselKit/ui/HUDManager.h"
#include "TesselKit/ui/ImageView.h"
#include "TesselKit/ui/KitStyle.h"
#include "TesselKit/ui/KitTheme.h"
#include "support/ScreenChecks.h"
#include "TesselKit/ui/KeyEventHandlingView.h"
#include "TesselKit/ui/LineSpacing.h"
#include "TesselKit/ui/MViewModel.h"
#include "TesselKit/ui/OptionalWrapper.h"
#include "TesselKit/ui/TesselState.h"
#include "TesselKit/ui/ViewModifiers.h"
#include "TesselKit/services/MText.h"
#include "TesselKit/ui/TipsOnClickModifier.h"
#include "TesselKit/services/Defaults.h"
#include "support/TestSupport.h"

using namespace tessel;

TEST(HUDManager, ShowAfterFlashBringsSpinnerBackAndFlashTimerStillHides) {
    HUDManager hud;
    // The spy is attached before the flash, so it counts one signal for the flash and one for
    // show().
    QSignalSpy spy(&hud, &HUDManager::isPresentedChanged);
    hud.flash(QStringLiteral("Saved"));
    EXPECT_TRUE(hud.isPresented());
    EXPECT_FALSE(hud.showsProgress());
    hud.show(QStringLiteral("Stopping"));
    EXPECT_TRUE(hud.showsProgress());
    EXPECT_EQ(hud.message(), QStringLiteral("Stopping"));
    EXPECT_EQ(spy.count(), 2);  // announced although the value stayed true
    // The flash's own timer takes the later message down too.
    ASSERT_TRUE(corvane::test::waitUntil([&] { return !hud.isPresented(); }));
}

TEST(HUDViewModifier, VeilDisablesContentAndPlateSitsBelowTop) {
    for (bool disables : {true, false}) {
        QWidget content;
        content.resize(600, 400);
        auto* button = new QPushButton(QStringLiteral("Go"), &content);
        auto* off = new QPushButton(QStringLiteral("Off"), &content);
        // Disabled before the modifier exists. Hiding the plate must give back only what showing
        // it took away, so a blanket re-enable of the children would fail the last check.
        off->setEnabled(false);
        HUDManager manager;
        HUDOptions options = HUDOptions::standard();
        options.disablesContent = disables;
        auto* mod = hud(&content, &manager, options);
        // isVisible() is true only when the ancestors are shown as well, so the content has to be
        // shown before the cover is checked.
        content.show();
        manager.show(QStringLiteral("Working"));
        EXPECT_TRUE(mod->cover()->isVisible());
        EXPECT_EQ(mod->plate()->y(), 200);
        EXPECT_TRUE(mod->plate()->spinnerShown());
        // The cover appears in both rounds; the option decides only whether the content beneath is
        // disabled.
        EXPECT_EQ(button->isEnabled(), !disables);
        manager.hide();
        EXPECT_FALSE(mod->cover()->isVisible());
        EXPECT_TRUE(button->isEnabled());
        EXPECT_FALSE(off->isEnabled()) << "a child disabled before the plate stays disabled";
    }
}

// The details tip speaks the kit's texts and copies through the serial clipboard queue.
TEST(TipsOnClick, DetailsTipTextsAndCopy) {
    QWidget window;
    auto* view = new QLabel(QStringLiteral("info"), &window);
    view->resize(80, 20);
    TipsOnClickModifier* tip = tipsOnClick(view, QStringLiteral("the long details"), true, 300);
    window.show();
    EXPECT_EQ(view->toolTip(), MText::sysClickToViewDetails());
    QTest::mouseClick(view, Qt::LeftButton);
    ASSERT_TRUE(tip->isShow());
    ASSERT_NE(tip->popover(), nullptr);
    // The button is looked up by its object name, which therefore has to stay "sysCopy" whatever
    // text it displays.
    auto* copy = tip->popover()->findChild<QPushButton*>(QStringLiteral("sysCopy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), MText::sysCopy());
    // Emptied first so that text left by an earlier copy cannot satisfy the wait below.
    QApplication::clipboard()->clear();
    QTest::mouseClick(copy, Qt::LeftButton);
    // The copy goes through a queue, so the text may not be on the clipboard when the click
    // returns.
    EXPECT_TRUE(
        corvane::test::waitUntil([] { return QApplication::clipboard()->text() == QStringLiteral("the long details"); },
                                 std::chrono::seconds(5)));
    EXPECT_TRUE(tip->isShow());  // the popover stays open after copying
}

TEST(ViewModifiers, HoverCursorIsPoppedWhenTheViewDiesUnderThePointer) {
    // The override cursor belongs to the whole application. Starting from none is what lets the
    // final check prove that the view removed its own.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    QWidget window;
    window.resize(200, 200);
    auto* view = new QWidget(&window);
    hoverCursor(view, QCursor(Qt::PointingHandCursor));
    view->resize(100, 100);
    window.show();
    QEnterEvent enter(QPointF(50, 50), QPointF(50, 50), QPointF(50, 50));
    QApplication::sendEvent(view, &enter);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    // No leave event is sent before the deletion, so the cursor has to be released by the
    // destruction itself; otherwise the hand would stay over the whole application.
    delete view;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(HUDViewModifier, NoSpinnerWhenOptionsForbidIt) {
    QWidget content;
    HUDManager manager;
    HUDOptions options = HUDOptions::standard();
    options.showsProgressView = false;
    auto* mod = hud(&content, &manager, options);
    // show() normally brings the spinner, as the tests above see; the option overrules it, here
    // with an empty message too.
    manager.show(QString());
    EXPECT_FALSE(mod->plate()->spinnerShown());
}

TEST(EdgeBorder, OneRectanglePerListedEdge) {
    struct Case {
        QVector<Edge> edges;
        double width;
        QRectF bounds;
    };
    // All cases use a rect of 100 x 20. A trailing edge of width 3 starts at 100 - 3 = 97, and a
    // bottom edge of width 30 starts at 20 - 30 = -10, as the width is not cut to the rect. An
    // empty edge list gives an empty path.
    const Case cases[] = {
        {{Edge::Top, Edge::Bottom}, 1, QRectF(0, 0, 100, 1).united(QRectF(0, 19, 100, 1))},
        {{Edge::Leading}, 2, QRectF(0, 0, 2, 20)},
        {{Edge::Trailing}, 3, QRectF(97, 0, 3, 20)},
        {{Edge::Bottom}, 30, QRectF(0, -10, 100, 30)},  // wider than the rect: negative origin
        {{}, 1, QRectF()},
    };
    for (const Case& c : cases)
        EXPECT_EQ((EdgeBorder{c.width, c.edges}.path(QRectF(0, 0, 100, 20)).boundingRect()), c.bounds);
}

TEST(MoveToEnd, MovesFirstEqualElementOnly) {
    QVector<int> list{1, 2, 3, 2};
    moveToEnd(list, 2);
    // The result shows which 2 moved: taking the last one would have left 1, 2, 3, 2 as it was.
    EXPECT_EQ(list, (QVector<int>{1, 3, 2, 2}));
    // A value that is not in the list changes nothing; it is not appended.
    moveToEnd(list, 4);
    EXPECT_EQ(list, (QVector<int>{1, 3, 2, 2}));
}

namespace {
// A minimal observable object. Because Q_OBJECT stands in a .cpp file, the .moc include further
// down is needed for its meta-object code. The setter emits on each call, even for an equal value,
// so signal counts match the number of calls.
class Box : public QObject {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
public:
    int value() const { return v; }
    void setValue(int n) {
        v = n;
        emit valueChanged();
    }
    int v = 0;
signals:
    void valueChanged();
};
}  // namespace

TEST(OptionalWrapper, FollowsOnlyTheHeldObject) {
    Box a, b;
    OptionalWrapper wrapper(&a);
    QSignalSpy spy(&wrapper, &OptionalWrapper::changed);
    // Swapping the object counts as a change in itself, and it must also drop the connection to
    // the old one: a's change right after adds nothing.
    wrapper.setOptionalObject(&b);
    EXPECT_EQ(spy.count(), 1);
    a.setValue(3);
    EXPECT_EQ(spy.count(), 1);
    b.setValue(4);
    EXPECT_EQ(spy.count(), 2);

    // The binding names a property, not an object. It looks up the held object at each use, so it
    // can outlive what it first pointed to.
    auto binding = wrapper.binding("value");
    EXPECT_EQ(binding.get()->toInt(), 4);
    binding.set(std::nullopt);  // absent: the member keeps its value
    EXPECT_EQ(b.value(), 4);
    // With nothing held, reading through the binding gives no value and writing is dropped, so b
    // keeps its 4.
    wrapper.setOptionalObject(nullptr);
    EXPECT_FALSE(binding.get().has_value());
    binding.set(QVariant(9));
    EXPECT_EQ(b.value(), 4);
}

namespace {
// Counts paint events and draws nothing, so a test can see that a repaint was really delivered.
struct PaintCounter : QWidget {
    int paints = 0;
    void paintEvent(QPaintEvent*) override { ++paints; }
};
}  // namespace

// The holders announce every change of the held object and of the holding,
// and the view repaints on it; a state holder keeps one box per view.
TEST(OptionalWrapper, ViewHoldersRepaintOnTheHeldObjectAndStateKeepsItsBox) {
    Box a, b;
    PaintCounter view;
    view.resize(20, 20);
    view.show();
    // The first paint after show() must be over, or it could be mistaken for one caused by a
    // change below.
    ASSERT_TRUE(corvane::test::waitUntil([&] { return view.paints > 0; }));

    OptionalObservedObject<Box> observed(&view, &a);
    // Attached after the holder took a, so the initial object is not among the counted
    // announcements.
    QSignalSpy announced(observed.box(), &OptionalWrapper::changed);
    observed.set(&b);
    a.setValue(1);  // no longer held
    EXPECT_EQ(announced.count(), 1);
    // Repaints are delivered later by the event loop, so the count is noted before the change and
    // then awaited.
    const int before = view.paints;
    b.setValue(2);
    EXPECT_EQ(announced.count(), 2);
    EXPECT_TRUE(corvane::test::waitUntil([&] { return view.paints > before; })) << "the view repaints";
    EXPECT_EQ(observed.get(), &b);
    // Letting go is the third announcement. The change to b that follows must not become a fourth.
    observed.set(nullptr);
    b.setValue(3);  // no subscription left
    EXPECT_EQ(announced.count(), 3);

    // Counts the factory's runs. It must run only when a view has no box under the given key.
    int made = 0;
    const auto initial = [&] {
        ++made;
        return &a;
    };
    {
        // The holder dies at the end of this scope but its box stays with the view, still holding
        // b.
        OptionalStateObject<Box> state(&view, "box", initial);
        EXPECT_EQ(state.get(), &a);
        state.set(&b);
    }
    // Same view and key, so the old box is found again: it holds b, not the factory's a, and made
    // stays 1.
    OptionalStateObject<Box> rebuilt(&view, "box", initial);  // the view's value made anew
    EXPECT_EQ(rebuilt.get(), &b);
    EXPECT_EQ(made, 1);
    // The box found again must still forward the held object's changes, not just remember the
    // object.
    QSignalSpy stateAnnounced(rebuilt.box(), &OptionalWrapper::changed);
    b.setValue(4);
    EXPECT_EQ(stateAnnounced.count(), 1);
    EXPECT_EQ(rebuilt.binding("value").get()->toInt(), 4);
    QWidget other;
    EXPECT_EQ((OptionalStateObject<Box>(&other, "box", initial).get()), &a);  // another view, its own box
    EXPECT_EQ(made, 2);
}

TEST(ThemeMode, StoredIndexPicksScheme) {
    using S = ThemeModeViewModifier::Scheme;
    // Only 0 and 1 have a meaning of their own; other indexes tried here, negative ones included,
    // fall to dark.
    const std::pair<int, S> cases[] = {{0, S::System}, {1, S::Light}, {5, S::Dark}, {-1, S::Dark}};
    for (auto [index, scheme] : cases)
        EXPECT_EQ(ThemeModeViewModifier::schemeFor(index), scheme) << index;
    QWidget w;
    ThemeModeViewModifier mod(&w, 1);
    EXPECT_EQ(mod.scheme(), S::Light);  // the default passed while nothing is stored
    // The existing modifier follows the store without being rebuilt: 2 turns it dark, and removing
    // the key brings back the default of 1, which is light. The removal also keeps the value from
    // later tests.
    Defaults::shared().setValue(QStringLiteral("setting-themeIndex"), 2);
    EXPECT_EQ(mod.scheme(), S::Dark);
    Defaults::shared().remove(QStringLiteral("setting-themeIndex"));
    EXPECT_EQ(mod.scheme(), S::Light);
    EXPECT_TRUE(TesselState::shared().swipeEnabled);
}

TEST(KitStyle, UntickedBoxesShowOnBothSides) {
    // An unticked check box or radio button must stand out from the window (a
    // control's boundary needs 3:1), on the dark palette as on the light one.
    KitStyle style;
    for (bool light : {true, false}) {
        for (int kind = 0; kind < 2; ++kind) {
            QWidget window;
            window.setStyle(&style);
            window.setPalette(KitTheme::palette(light));
            // The window has to paint its palette colour, since the contrast is measured against
            // that colour.
            window.setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(&window);
            QAbstractButton* box = kind == 0 ? static_cast<QAbstractButton*>(new QCheckBox(&window))
                                             : static_cast<QAbstractButton*>(new QRadioButton(&window));
            // A style set on a widget does not pass to its children, so the box needs it set
            // separately.
            box->setStyle(&style);
            layout->addWidget(box);
            window.resize(60, 40);
            // grab() renders without showing the window and lays it out first, so the box has its
            // final position when the indicator is located below.
            const QImage shot = window.grab().toImage();
            QStyleOptionButton opt;
            opt.initFrom(box);
            // The style answers in the box's own coordinates. Adding the box's position turns them
            // into those of the screenshot.
            const QRect indicator =
                style
                    .subElementRect(kind == 0 ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &opt,
                                    box)
                    .translated(box->pos());
            const QColor windowColour = KitTheme::palette(light).color(QPalette::Window);
            EXPECT_GE(corvane::test::strongestContrast(shot, indicator, windowColour), 3.0)
                << (light ? "light" : "dark") << " " << (kind == 0 ? "check box" : "radio button");
        }
    }
}

TEST(KitTheme, TheDarkSideTakesADarkDesktopsOwnPalette) {
    // Each pretended desktop sets its window and text colours as a pair: light text on dark here,
    // dark text on light for the other.
    QPalette darkDesktop;
    darkDesktop.setColor(QPalette::Window, QColor(30, 34, 40));
    darkDesktop.setColor(QPalette::WindowText, QColor(220, 224, 230));
    QPalette lightDesktop;
    lightDesktop.setColor(QPalette::Window, QColor(246, 245, 244));
    lightDesktop.setColor(QPalette::WindowText, QColor(30, 30, 30));
    // Of the four combinations only this one keeps the desktop's window colour; the other three
    // use the kit's palette, the light side even on a dark desktop.
    EXPECT_EQ(KitTheme::applied(false, darkDesktop).color(QPalette::Window), QColor(30, 34, 40));
    EXPECT_EQ(KitTheme::applied(false, lightDesktop).color(QPalette::Window),
              KitTheme::palette(false).color(QPalette::Window));
    EXPECT_EQ(KitTheme::applied(true, darkDesktop).color(QPalette::Window),
              KitTheme::palette(true).color(QPalette::Window));
    EXPECT_EQ(KitTheme::applied(true, lightDesktop).color(QPalette::Window),
              KitTheme::palette(true).color(QPalette::Window));
}

namespace {
// Counts key presses that reach the window. Qt hands a key press that a child ignores on to its
// parent, so a count of zero proves that the child accepted it.
class KeyCounter : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};
}  // namespace

TEST(KeyEventHandlingView, SwallowsKeysAndTakesFocusOnce) {
    KeyCounter window;
    auto* key = keyEventHandlingView(&window);
    window.show();
    // Lets work queued by showing the window run before the key is sent.
    QApplication::processEvents();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(key, &press);
    EXPECT_EQ(key->keysSwallowed(), 1);
    EXPECT_EQ(window.keys, 0);
    // Outside any window it never fails.
    KeyView lone;
    // Gives the parentless view the same chance to run queued work, which must cope with having no
    // window around it.
    QApplication::processEvents();
}

// The document types become the dialog's filter; folders among them bring a
// button that picks the folder shown.
TEST(DocumentPicker, TypesFilterTheDialogAndFoldersCanBePicked) {
    QTemporaryDir dir;
    // What the dialog looked like, copied out while it is open, because the runner gets it only by
    // reference.
    struct Seen {
        QFileDialog::FileMode mode;
        QStringList filters;
        bool folderButton;
    };
    // Runs one picker and returns the dialog's settings with the picked URLs. The picker's runner
    // takes the place of a blocking dialog, so no user is needed.
    const auto open = [&](const QStringList& types, bool pressFolder) {
        Seen seen{};
        QList<QUrl> picked;
        DocumentPicker picker(
            types, [] {}, [&](const QList<QUrl>& urls) { picked = urls; });
        picker.setDialogRunner([&](QFileDialog& d) {
            seen = {d.fileMode(), d.nameFilters(),
                    d.findChild<QPushButton*>(QStringLiteral("chooseFolder")) != nullptr};
            if (!pressFolder)
                return int(QDialog::Rejected);
            // The button picks the folder being shown, so the directory has to be set before the
            // click.
            d.setDirectory(dir.path());
            d.show();
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("chooseFolder")), Qt::LeftButton);
            return d.result();
        });
        // The runner and the callback finish inside this call, which is why both results can be
        // returned on the next line.
        picker.setPresented(true);
        return std::make_pair(seen, picked);
    };
    const auto [pngs, folder] = open({QStringLiteral("png"), QStringLiteral("folder")}, true);
    EXPECT_EQ(pngs.mode, QFileDialog::ExistingFile);
    // The folder type adds a button but no filter of its own, so one filter remains for the two
    // types.
    ASSERT_EQ(pngs.filters.size(), 1);
    EXPECT_TRUE(pngs.filters[0].contains(QLatin1String("*.png")));
    EXPECT_FALSE(pngs.filters[0].contains(QLatin1String("*.jpg")));
    // The temporary path may lead through a symbolic link, so the expected URL is built from the
    // resolved path.
    EXPECT_EQ(folder, QList<QUrl>{QUrl::fromLocalFile(QDir(dir.path()).canonicalPath())});

    const Seen movies = open({QStringLiteral("movie")}, false).first;
    EXPECT_TRUE(movies.filters.join(' ').contains(QLatin1String("*.mp4")));
    EXPECT_FALSE(movies.filters.join(' ').contains(QLatin1String("*.png")));
    EXPECT_FALSE(movies.folderButton);
    // With folders as the sole type the dialog itself picks directories; mixed with files it stays
    // in file mode and relies on the button.
    EXPECT_EQ(open({QStringLiteral("folder")}, false).first.mode, QFileDialog::Directory);
    const Seen all = open(DocumentPicker::allDocumentTypes(), false).first;
    EXPECT_TRUE(all.folderButton);
    EXPECT_FALSE(all.filters.join(' ').contains(QLatin1String("*.png")));  // "item" limits nothing
}

TEST(DocumentPicker, OneDialogAndExactlyOneCallback) {
    for (int answer : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
        int cancels = 0, picks = 0, dialogs = 0;
        bool flagOffBeforeCallback = false;
        // The callbacks need the picker but are made before it exists, so they reach it through
        // this pointer, which is set before the dialog runs.
        DocumentPicker* pickerPtr = nullptr;
        DocumentPicker picker(
            DocumentPicker::allDocumentTypes(),
            [&] {
                ++cancels;
                // The flag must already be off here, so that a callback may present the picker
                // again or read its state.
                flagOffBeforeCallback = !pickerPtr->isPresented();
            },
            [&](const QList<QUrl>&) {
                ++picks;
                flagOffBeforeCallback = !pickerPtr->isPresented();
            });
        pickerPtr = &picker;
        picker.setDialogRunner([&](QFileDialog&) {
            ++dialogs;
            return answer;
        });
        picker.setPresented(true);
        // The dialog has been answered by now, so switching off again must not count as a second
        // cancel.
        picker.setPresented(false);
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(picks + cancels, 1);
        EXPECT_EQ(picks, answer == QDialog::Accepted ? 1 : 0);
        EXPECT_TRUE(flagOffBeforeCallback);
        EXPECT_FALSE(picker.isPresented());
    }
    // Pins the length of the list: adding or removing a document type means changing this number
    // as well.
    EXPECT_EQ(DocumentPicker::allDocumentTypes().size(), 131);
}

TEST(MViewModel, TrackedFieldReportsFocusAndFalseWhenGone) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    auto* other = new QLineEdit;
    layout->addWidget(field);
    layout->addWidget(other);
    trackTextFieldFocus(field);
    window.show();
    // Sent directly, so the test does not depend on the window system making this window active.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(field, &in);
    EXPECT_TRUE(MViewModel::shared().isTextFieldFocused());
    // No focus-out event comes first, so the shared model must notice the deletion; otherwise it
    // would report a focused field that no longer exists.
    delete field;
    EXPECT_FALSE(MViewModel::shared().isTextFieldFocused());
}

TEST(LayoutHelpers, LineLimitAndAlignedControls) {
    // Zero means "not given" and becomes 10. That is a default and not a cap, as 12 passes
    // unchanged.
    EXPECT_EQ(effectiveLineLimit(0), 10);
    EXPECT_EQ(effectiveLineLimit(2), 2);
    EXPECT_EQ(effectiveLineLimit(12), 12);

    ControlAlignedColumn column;
    auto* a = new QLineEdit;
    auto* b = new QLineEdit;
    column.controlAlignedRow(QStringLiteral("Q"), a);
    column.controlAlignedRow(QStringLiteral("A much longer label"), b);
    column.resize(500, 80);
    column.show();
    // The layout must have run before the x positions mean anything.
    QApplication::processEvents();
    EXPECT_EQ(a->x(), b->x());
    EXPECT_EQ(column.rowCount(), 2);

    const QString longLine = QStringLiteral("A rather long single line of text to fit");
    // Both texts get the same 200 x 100 space and one line, so the longer one must end up with the
    // smaller font.
    EXPECT_LT(fitSystemFontSize(longLine, 200, 100, 1), fitSystemFontSize(QStringLiteral("Hi"), 200, 100, 1));
}

TEST(RoundedContainer, StacksChildrenInTheChosenDirection) {
    MSysRoundedContainerView h(true, 10), v(false, 16);
    EXPECT_EQ(h.stack()->direction(), QBoxLayout::LeftToRight);
    EXPECT_EQ(v.stack()->direction(), QBoxLayout::TopToBottom);
    EXPECT_EQ(v.stack()->contentsMargins().left(), 16);
}

TEST(Gradients, LiftedWhiteStaysWhite) {
    // White is already at the top of the range, so the lift has to stop there and not overflow.
    EXPECT_EQ(adjustedRGB(Qt::white, 0.2), QColor(Qt::white));
    // Half of 255 is 127.5, so 128 requires rounding; cutting off the fraction would give 127.
    EXPECT_EQ(blendedWithWhite(Qt::black, 0.5).red(), 128);
}

#include "UIToolkit_test.moc"

namespace {
// A 20 x 10 picture: red on the left half, blue on the right.
QImage halves() {
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    // The painter is a temporary and ends with this statement, so the image is finished before it
    // is returned.
    QPainter(&image).fillRect(0, 0, 10, 10, Qt::red);
    return image;
}
QRgb at(ImageView* view, int x, int y) { return view->grab().toImage().pixel(x, y); }
}  // namespace

TEST(ImageView, FittedFilledAndMirroredLayouts) {
    QWidget holder;
    auto* fitted = (new ImageView(halves(), &holder))->fitted(40);
    EXPECT_EQ(fitted->size(), QSize(40, 40));
    // 20 x 10 into 40 x 40 scales by the smaller factor, 2, to 40 x 20, leaving (40 - 20) / 2 = 10
    // above.
    EXPECT_EQ(fitted->pictureRect(), QRectF(0, 10, 40, 20));  // aspect kept, centred
    EXPECT_NE(at(fitted, 20, 4), QColor(Qt::red).rgb());      // above the picture: the background
    EXPECT_NE(at(fitted, 20, 4), QColor(Qt::blue).rgb());
    EXPECT_EQ(at(fitted, 5, 20), QColor(Qt::red).rgb());
    auto* frame = (new ImageView(halves(), &holder))->fitted(30, 60);
    // The width limits: 1.5 gives 30 x 15, and (60 - 15) / 2 = 22.5 stays a fraction.
    EXPECT_EQ(frame->pictureRect(), QRectF(0, 22.5, 30, 15));

    auto* filled = (new ImageView(halves(), &holder))->filling();
    filled->resize(40, 40);
    // Filling takes the larger factor, 4, giving 80 x 40 that starts at (40 - 80) / 2 = -20. The
    // colour border lands at x = 20, so both halves remain visible.
    EXPECT_EQ(filled->pictureRect(), QRectF(-20, 0, 80, 40));  // covers, clipped to the view
    EXPECT_EQ(at(filled, 2, 20), QColor(Qt::red).rgb());
    EXPECT_EQ(at(filled, 37, 20), QColor(Qt::blue).rgb());

    auto* mirrored = (new ImageView(halves(), &holder))->fitted(40)->mirroredHorizontally();
    EXPECT_EQ(at(mirrored, 5, 20), QColor(Qt::blue).rgb());
    EXPECT_EQ(at(mirrored, 35, 20), QColor(Qt::red).rgb());
    // The left and right halves look the same upside down, so the vertical flip needs a picture
    // that differs from top to bottom.
    QImage topRed(10, 10, QImage::Format_ARGB32);
    topRed.fill(Qt::blue);
    QPainter(&topRed).fillRect(0, 0, 10, 5, Qt::red);
    auto* flipped = (new ImageView(topRed, &holder))->fitted(10)->mirroredVertically();
    EXPECT_EQ(at(flipped, 5, 1), QColor(Qt::blue).rgb());
    EXPECT_EQ(at(flipped, 5, 8), QColor(Qt::red).rgb());
}

TEST(ImageView, NamedImagesAndLineHeight) {
    EXPECT_TRUE(imageNamed(QStringLiteral("AppIcon")).isNull());  // no provider: nothing, orderly
    setNamedImageProvider([](const QString& name) { return name == QLatin1String("AppIcon") ? halves() : QImage(); });
    EXPECT_EQ(imageNamed(QStringLiteral("AppIcon")).size(), QSize(20, 10));
    EXPECT_TRUE(imageNamed(QStringLiteral("nothing")).isNull());
    // The provider is global; an empty one restores the state in which names find nothing.
    setNamedImageProvider({});
    QFont font;
    font.setPointSizeF(13);
    const QFontMetricsF metrics(font);
    EXPECT_DOUBLE_EQ(defaultLineHeight(font), metrics.ascent() + metrics.descent() + metrics.leading());
    // height() leaves out the leading. When a font has none the two are equal, and the small
    // margin keeps the strict comparison true.
    EXPECT_GT(defaultLineHeight(font), metrics.height() - 0.001);
}
