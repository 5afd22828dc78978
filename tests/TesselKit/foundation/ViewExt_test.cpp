/*
 * Exercises the widget helpers on real widgets: mirroring, splitter and title bar lookups,
 * scrolling, snapshots, hairline painting, animation completion and background work. The lookups
 * and geometry are checked directly after the call, while the completions arrive through the event
 * loop and are waited for. Two cases change state shared by the whole program, the layout
 * direction and the stored colour scheme, and put it back at their end so that later cases start
 * from the defaults.
 */
#include "TesselKit/foundation/ViewExt.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTextEdit>
#include <QThread>
#include <QDockWidget>
#include <gtest/gtest.h>

#include "TesselKit/services/Defaults.h"
#include "support/TestSupport.h"

using namespace tessel;

TEST(ViewExt, MirroringOnlyInRightToLeftAndOnlyDirectChildren) {
    QWidget parent;
    parent.resize(400, 100);
    auto* child = new QWidget(&parent);
    child->setGeometry(10, 5, 100, 20);
    auto* grandchild = new QWidget(child);
    grandchild->setGeometry(1, 1, 10, 10);
    QWidget stranger;

    mirrorLayout(&parent, child);  // left to right: unchanged
    EXPECT_EQ(child->x(), 10);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    mirrorLayout(&parent, child);
    // The distance to the left edge becomes the distance to the right one: 400 - 10 - 100 = 290.
    // Mirroring again gives 400 - 290 - 100 = 10, so a second call undoes the first.
    EXPECT_EQ(child->x(), 290);
    mirrorLayout(&parent, child);
    EXPECT_EQ(child->x(), 10);
    mirrorLayout(&parent, &stranger);  // reported, nothing moves
    // The second argument lists the children to leave alone, so the child stays at 10; without it,
    // the call below moves the child but not the grandchild.
    mirrorSubviewLayouts(&parent, {child});
    EXPECT_EQ(child->x(), 10);
    mirrorSubviewLayouts(&parent);
    EXPECT_EQ(child->x(), 290);
    EXPECT_EQ(grandchild->x(), 1);
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST(ViewExt, SplitViewsInBreadthThenDepthOrderAndSelections) {
    QWidget root;
    auto* outer = new QSplitter(&root);
    auto* inner = new QSplitter(outer);
    auto* box = new QWidget(&root);
    auto* deep = new QSplitter(box);
    // The search goes through plain widgets as well: deep sits inside box. The widget asked about
    // is not part of its own result, as the empty list for inner shows.
    EXPECT_EQ(descendantSplitViews(&root), (QList<QSplitter*>{outer, inner, deep}));
    EXPECT_EQ(firstSplitView(&root), outer);
    EXPECT_TRUE(descendantSplitViews(inner).isEmpty());

    QTextEdit edit(QStringLiteral("hello world"));
    EXPECT_EQ(selectedText(&edit), QString());
    QTextCursor c = edit.textCursor();
    // The first call moves cursor and anchor to 6; the second keeps the anchor and moves the
    // cursor to 11, which selects the five letters of "world".
    c.setPosition(6);
    c.setPosition(11, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
    EXPECT_EQ(selectedText(&edit), QStringLiteral("world"));
}

TEST(ViewExt, TitleBarLookupsFindOnlyATitleBarOfTheWindowsOwn) {
    QWidget plain;
    plain.show();
    EXPECT_EQ(titlebarContainerView(&plain), nullptr);  // the window manager draws it
    EXPECT_EQ(titlebarView(&plain), nullptr);
    EXPECT_EQ(titlebarView(nullptr), nullptr);
    QWidget frameless(nullptr, Qt::FramelessWindowHint);
    auto* container = new QWidget(&frameless);
    container->setObjectName(QStringLiteral("titlebarContainer"));
    EXPECT_EQ(titlebarContainerView(&frameless), container);
    EXPECT_EQ(titlebarView(&frameless), nullptr);
    // Two levels below the container, so the right name alone must not make it a match.
    auto* deeper = new QWidget(new QWidget(container));
    deeper->setObjectName(QStringLiteral("titlebar"));
    EXPECT_EQ(titlebarView(&frameless), nullptr);  // direct children only
    auto* bar = new QWidget(container);
    bar->setObjectName(QStringLiteral("titlebar"));
    EXPECT_EQ(titlebarView(&frameless), bar);
    QDockWidget dock;
    EXPECT_EQ(titlebarView(&dock), nullptr);
    auto* own = new QWidget;
    // A dock's title bar is the widget it was given, found without any object name.
    dock.setTitleBarWidget(own);
    EXPECT_EQ(titlebarView(&dock), own);
}

TEST(ViewExt, ScrollEndsAndSnapshots) {
    QScrollArea empty;
    scrollToMaxY(&empty);  // no content: nothing happens
    QScrollArea area;
    auto* content = new QWidget;
    content->resize(100, 1000);
    area.setWidget(content);
    area.resize(100, 100);
    area.show();
    scrollToMaxY(&area);
    EXPECT_EQ(area.verticalScrollBar()->value(), area.verticalScrollBar()->maximum());
    // Without this the equality above would also hold for a scroll range of zero.
    EXPECT_GT(area.verticalScrollBar()->value(), 0);
    scrollToOrigin(&area);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
    // The picture covers the whole content, not just the 100 pixels the area shows.
    EXPECT_EQ(snapshot(content).size(), QSize(100, 1000));
}

TEST(ViewExt, HairlineFollowsTheTheme) {
    QImage img(20, 20, QImage::Format_ARGB32_Premultiplied);
    for (bool light : {true, false}) {
        // The painter helper takes no theme argument; the colour follows this stored value, black
        // in the light scheme and white in the dark one.
        Defaults::shared().setValue(QStringLiteral("color_scheme_light"), light);
        img.fill(Qt::transparent);
        QPainter p(&img);
        paintHairlineBorder(p, QRectF(0, 0, 20, 20), 0, 1.0);
        p.end();
        EXPECT_EQ(img.pixelColor(10, 0).red(), light ? 0 : 255);
        EXPECT_GT(img.pixelColor(10, 0).alpha(), 200);
        // The middle stays transparent: only the edge is drawn.
        EXPECT_EQ(img.pixelColor(10, 10).alpha(), 0);
    }
    Defaults::shared().remove(QStringLiteral("color_scheme_light"));
}

TEST(ViewExt, AnimationObserverCompletesLaterOncePerArrival) {
    int calls = 0;
    AnimationCompletionObserver<double> observer(1.0, [&] { ++calls; });
    // 0.5 is not the target and causes no call; the two updates to 1.0 each cause one, even though
    // the value does not change between them.
    observer.setAnimatableData(0.5);
    observer.setAnimatableData(1.0);
    observer.setAnimatableData(1.0);
    EXPECT_EQ(calls, 0);  // never during the update itself
    ASSERT_TRUE(corvane::test::waitUntil([&] { return calls == 2; }));
}

TEST(ViewExt, BackgroundWorkThenCompletionOnMain) {
    std::atomic<bool> workOffMain{false};
    // Plain variables are enough for the completion, which runs on the thread that reads them; the
    // work's flag is atomic because another thread writes it.
    bool completionOnMain = false, done = false;
    runInBackground(
        0, [&] { workOffMain = QThread::currentThread() != qApp->thread(); },
        [&] {
            completionOnMain = QThread::currentThread() == qApp->thread();
            done = true;
        });
    ASSERT_TRUE(corvane::test::waitUntil([&] { return done; }));
    EXPECT_TRUE(workOffMain);
    EXPECT_TRUE(completionOnMain);
}
