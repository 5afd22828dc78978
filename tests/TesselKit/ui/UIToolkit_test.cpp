#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "TesselKit/ui/DocumentPicker.h"
#include "TesselKit/ui/EdgeBorder.h"
#include "TesselKit/ui/HUDManager.h"
#include "TesselKit/ui/KeyEventHandlingView.h"
#include "TesselKit/ui/LineSpacing.h"
#include "TesselKit/ui/MViewModel.h"
#include "TesselKit/ui/OptionalWrapper.h"
#include "TesselKit/ui/TesselState.h"
#include "TesselKit/ui/ViewModifiers.h"
#include "TesselKit/services/Defaults.h"
#include "support/TestSupport.h"

using namespace tessel;

TEST(HUDManager, ShowAfterFlashBringsSpinnerBackAndFlashTimerStillHides) {
    HUDManager hud;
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
        HUDManager manager;
        HUDOptions options = HUDOptions::standard();
        options.disablesContent = disables;
        auto* mod = hud(&content, &manager, options);
        content.show();
        manager.show(QStringLiteral("Working"));
        EXPECT_TRUE(mod->cover()->isVisible());
        EXPECT_EQ(mod->plate()->y(), 200);
        EXPECT_TRUE(mod->plate()->spinnerShown());
        EXPECT_EQ(button->isEnabled(), !disables);
        manager.hide();
        EXPECT_FALSE(mod->cover()->isVisible());
        EXPECT_TRUE(button->isEnabled());
    }
}

TEST(HUDViewModifier, NoSpinnerWhenOptionsForbidIt) {
    QWidget content;
    HUDManager manager;
    HUDOptions options = HUDOptions::standard();
    options.showsProgressView = false;
    auto* mod = hud(&content, &manager, options);
    manager.show(QString());
    EXPECT_FALSE(mod->plate()->spinnerShown());
}

TEST(EdgeBorder, OneRectanglePerListedEdge) {
    struct Case { QVector<Edge> edges; double width; QRectF bounds; };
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
    EXPECT_EQ(list, (QVector<int>{1, 3, 2, 2}));
    moveToEnd(list, 4);
    EXPECT_EQ(list, (QVector<int>{1, 3, 2, 2}));
}

namespace {
class Box : public QObject {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
public:
    int value() const { return v; }
    void setValue(int n) { v = n; emit valueChanged(); }
    int v = 0;
signals:
    void valueChanged();
};
}  // namespace

TEST(OptionalWrapper, FollowsOnlyTheHeldObject) {
    Box a, b;
    OptionalWrapper wrapper(&a);
    QSignalSpy spy(&wrapper, &OptionalWrapper::changed);
    wrapper.setOptionalObject(&b);
    EXPECT_EQ(spy.count(), 1);
    a.setValue(3);
    EXPECT_EQ(spy.count(), 1);
    b.setValue(4);
    EXPECT_EQ(spy.count(), 2);

    auto binding = wrapper.binding("value");
    EXPECT_EQ(binding.get()->toInt(), 4);
    binding.set(std::nullopt);  // absent: the member keeps its value
    EXPECT_EQ(b.value(), 4);
    wrapper.setOptionalObject(nullptr);
    EXPECT_FALSE(binding.get().has_value());
    binding.set(QVariant(9));
    EXPECT_EQ(b.value(), 4);
}

TEST(ThemeMode, StoredIndexPicksScheme) {
    using S = ThemeModeViewModifier::Scheme;
    const std::pair<int, S> cases[] = {{0, S::System}, {1, S::Light}, {5, S::Dark}, {-1, S::Dark}};
    for (auto [index, scheme] : cases)
        EXPECT_EQ(ThemeModeViewModifier::schemeFor(index), scheme) << index;
    QWidget w;
    ThemeModeViewModifier mod(&w, 1);
    EXPECT_EQ(mod.scheme(), S::Light);  // the default passed while nothing is stored
    Defaults::shared().setValue(QStringLiteral("setting-themeIndex"), 2);
    EXPECT_EQ(mod.scheme(), S::Dark);
    Defaults::shared().remove(QStringLiteral("setting-themeIndex"));
    EXPECT_EQ(mod.scheme(), S::Light);
    EXPECT_TRUE(TesselState::shared().swipeEnabled);
}

namespace {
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
    QApplication::processEvents();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(key, &press);
    EXPECT_EQ(key->keysSwallowed(), 1);
    EXPECT_EQ(window.keys, 0);
    // Outside any window it never fails.
    KeyView lone;
    QApplication::processEvents();
}

TEST(DocumentPicker, OneDialogAndExactlyOneCallback) {
    for (int answer : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
        int cancels = 0, picks = 0, dialogs = 0;
        bool flagOffBeforeCallback = false;
        DocumentPicker* pickerPtr = nullptr;
        DocumentPicker picker(DocumentPicker::allDocumentTypes(), [&] { ++cancels; flagOffBeforeCallback = !pickerPtr->isPresented(); },
                              [&](const QList<QUrl>&) { ++picks; flagOffBeforeCallback = !pickerPtr->isPresented(); });
        pickerPtr = &picker;
        picker.setDialogRunner([&](QFileDialog&) { ++dialogs; return answer; });
        picker.setPresented(true);
        picker.setPresented(false);
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(picks + cancels, 1);
        EXPECT_EQ(picks, answer == QDialog::Accepted ? 1 : 0);
        EXPECT_TRUE(flagOffBeforeCallback);
        EXPECT_FALSE(picker.isPresented());
    }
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
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(field, &in);
    EXPECT_TRUE(MViewModel::shared().isTextFieldFocused());
    delete field;
    EXPECT_FALSE(MViewModel::shared().isTextFieldFocused());
}

TEST(LayoutHelpers, LineLimitAndAlignedControls) {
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
    QApplication::processEvents();
    EXPECT_EQ(a->x(), b->x());
    EXPECT_EQ(column.rowCount(), 2);

    const QString longLine = QStringLiteral("A rather long single line of text to fit");
    EXPECT_LT(fitSystemFontSize(longLine, 200, 100, 1), fitSystemFontSize(QStringLiteral("Hi"), 200, 100, 1));
}

TEST(RoundedContainer, StacksChildrenInTheChosenDirection) {
    MSysRoundedContainerView h(true, 10), v(false, 16);
    EXPECT_EQ(h.stack()->direction(), QBoxLayout::LeftToRight);
    EXPECT_EQ(v.stack()->direction(), QBoxLayout::TopToBottom);
    EXPECT_EQ(v.stack()->contentsMargins().left(), 16);
}

TEST(Gradients, LiftedWhiteStaysWhite) {
    EXPECT_EQ(adjustedRGB(Qt::white, 0.2), QColor(Qt::white));
    EXPECT_EQ(blendedWithWhite(Qt::black, 0.5).red(), 128);
}

#include "UIToolkit_test.moc"
