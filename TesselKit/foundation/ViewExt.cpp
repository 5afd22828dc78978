/*
 * Helper functions for widgets: delayed completion of background work, scrolling, right-to-left
 * mirroring, lookup of title bars and splitters, window placement and painting. Most take plain
 * pointers and do nothing, or give an empty result, when passed null. The mirroring functions
 * share one formula and act only in a right-to-left layout; the splitter search walks the child
 * tree, and the border painters build on one another down to paintRoundedBorder. Apart from
 * runInBackground, the functions that touch widgets belong on the main thread, as Qt requires.
 */
#include "TesselKit/foundation/ViewExt.h"

#include "TesselKit/foundation/MainThread.h"

#include <QDockWidget>

#include <QAbstractItemView>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "TesselKit/foundation/Colors.h"
#include "TesselKit/foundation/KitConsole.h"

namespace tessel {

namespace {

// Without an application object the answer is false, and the mirroring functions then leave the
// layout as it is.
bool rightToLeft() { return QCoreApplication::instance() && QGuiApplication::layoutDirection() == Qt::RightToLeft; }

void mirror(QWidget* parent, QWidget* child) {
    // Swaps the left and right distances: in a parent 300 wide, a child at x = 20 and 80 wide
    // moves to 300 - 100 = 200. A second call moves it back to 20, so mirror once after each
    // layout.
    const QRect f = child->geometry();
    child->move(parent->width() - (f.x() + f.width()), f.y());
}

QString describe(const QWidget* w) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(w->metaObject()->className()), w->objectName());
}

QList<QWidget*> directChildren(QWidget* w) { return w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly); }

// Adds what lies below the listed widgets, not the widgets themselves. All children of one widget
// come before anything deeper under them.
void appendDescendants(const QList<QWidget*>& list, QList<QWidget*>& out) {
    for (QWidget* w : list) {
        const QList<QWidget*> kids = directChildren(w);
        out += kids;
        appendDescendants(kids, out);
    }
}

class FramePrinter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show) {
            // The cast relies on this filter being installed on widgets only, as debugFrame does.
            const QRect r = static_cast<QWidget*>(o)->rect();
            printLine(QString(50, QLatin1Char('-')));
            printLine(QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
            printLine(QString());
        }
        // False lets the event go on to the widget, so watching does not change its behaviour.
        return false;
    }
};

}  // namespace

void runInBackground(double delaySeconds, std::function<void()> work, std::function<void()> completion) {
    // No catch surrounds the work here, unlike in runTask, so neither function may let an
    // exception out.
    QThreadPool::globalInstance()->start([delaySeconds, work = std::move(work), completion = std::move(completion)] {
        if (work)
            work();
        if (!completion)
            return;
        // The delay starts when the work is done, not at the call. 0.25 becomes 250 ms; negative,
        // infinite and NaN delays become 0. The cap of 2.0e9 keeps the conversion within int,
        // whose largest value is about 2.147e9.
        const int ms = std::isfinite(delaySeconds) && delaySeconds > 0 ? int(std::min(delaySeconds * 1000, 2.0e9)) : 0;
        // A timer needs a thread with an event loop, which a pool thread lacks, so it is started
        // from the posted call. The application object as context makes the completion run on that
        // object's thread.
        postToMain([ms, completion] { QTimer::singleShot(ms, QCoreApplication::instance(), completion); });
    });
}

void scrollToMaxY(QScrollArea* area) {
    // The maximum is the one known now; content whose layout is still pending extends it only
    // later.
    if (area && area->widget())
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
}

void scrollToOrigin(QScrollArea* area) {
    if (area && area->widget()) {
        area->verticalScrollBar()->setValue(0);
        area->horizontalScrollBar()->setValue(0);
    }
}

void mirrorLayout(QWidget* parent, QWidget* child) {
    if (!rightToLeft() || !parent || !child)
        return;
    // The formula measures the child's position in the parent's coordinates, so it holds only for
    // a direct child.
    if (child->parentWidget() != parent) {
        printLine(describe(child) + QStringLiteral(" is not a subview of ") + describe(parent) +
                  QStringLiteral(", cannot mirror its layout"));
        return;
    }
    mirror(parent, child);
}

void mirrorSubviewLayouts(QWidget* parent, const QSet<QWidget*>& excluding) {
    if (!rightToLeft() || !parent)
        return;
    for (QWidget* child : directChildren(parent))
        if (!excluding.contains(child))
            mirror(parent, child);
}

QImage snapshot(QWidget* widget) { return widget ? widget->grab().toImage() : QImage(); }

QWidget* titlebarContainerView(QWidget* window) {
    if (!window)
        return nullptr;
    // A dock has a title bar widget only if one was set on it; with Qt's built-in bar the result
    // is null.
    if (auto* dock = qobject_cast<QDockWidget*>(window))
        return dock->titleBarWidget();
    return window->findChild<QWidget*>(QStringLiteral("titlebarContainer"), Qt::FindDirectChildrenOnly);
}

QWidget* titlebarView(QWidget* window) {
    QWidget* container = titlebarContainerView(window);
    if (!container)
        return nullptr;
    // For a dock the container and the title bar are the same widget; other windows nest one in
    // the other.
    if (qobject_cast<QDockWidget*>(window))
        return container;
    return container->findChild<QWidget*>(QStringLiteral("titlebar"), Qt::FindDirectChildrenOnly);
}

QList<QSplitter*> descendantSplitViews(QWidget* widget) {
    QList<QSplitter*> out;
    if (!widget)
        return out;
    // The direct children are listed first because appendDescendants leaves out its own input.
    // With children A and B, and A1 inside A, the order is A, B, A1. firstSplitView thus prefers a
    // splitter directly in the window to a nested one. The starting widget itself is not
    // considered.
    QList<QWidget*> candidates = directChildren(widget);
    appendDescendants(directChildren(widget), candidates);
    for (QWidget* w : candidates)
        if (auto* s = qobject_cast<QSplitter*>(w))
            out << s;
    return out;
}

QSplitter* firstSplitView(QWidget* window) {
    const auto all = descendantSplitViews(window);
    return all.isEmpty() ? nullptr : all.first();
}

QString selectedText(QWidget* w) {
    if (auto* t = qobject_cast<QTextEdit*>(w))
        return t->textCursor().selectedText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        return p->textCursor().selectedText();
    if (auto* l = qobject_cast<QLineEdit*>(w))
        return l->selectedText();
    return {};
}

void setContentSizeKeepingTop(QWidget* window, const QSize& contentSize) {
    if (!window)
        return;
    // With the origin at the top, keeping the top edge means keeping the position.
    const QPoint topLeft = window->pos();
    // resize sets the size without the window frame, while pos and move both include it, so the
    // saved point can be handed back as it is.
    window->resize(contentSize);
    window->move(topLeft);
}

void centerInVisibleFrame(QWidget* window) {
    if (!window || !window->screen())
        return;
    const QRect visible = window->screen()->availableGeometry();
    const QRect full = window->screen()->geometry();
    // The frame's size, decorations included, is used because move places the outer frame.
    const QSize size = window->frameGeometry().size();
    window->move(full.x() + (visible.width() - size.width()) / 2, full.y() + (visible.height() - size.height()) / 2);
}

// Moves the frame 22 to the right and 22 down and keeps its size: an origin of (100, 100) becomes
// (122, 122).
QRect cascadedFrame(const QRect& frame) { return frame.translated(22, 22); }

void setFrameScreenRatio(QWidget* window, double ratio) {
    if (!window)
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A fixed area stands in when there is no screen, so the sizes below stay usable.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int w = int(area.width() * ratio), h = int(area.height() * ratio);
    // Half the leftover goes on each side: with a 1000 x 800 area at (0, 40) and ratio 0.5, the
    // window is 500 x 400 at (250, 240).
    window->setGeometry(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h);
}

void paintRoundedBackground(QPainter& painter, const QRectF& rect, const QColor& color, double cornerRadius) {
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    // Save and restore give the caller's painter back with its own render hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, color);
    painter.restore();
}

void paintRoundedBorder(QPainter& painter, const QRectF& rect, const QColor& color, double cornerRadius,
                        double lineWidth) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path: with width 2 the path moves in by 1, and the stroke's outer
    // edge meets the rectangle.
    const double inset = lineWidth / 2;  // the stroke stays inside the rectangle
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), cornerRadius, cornerRadius);
    painter.restore();
}

void paintHairlineBorder(QPainter& painter, const QRectF& rect, double cornerRadius, double opacity) {
    // The colour is chosen on each paint, so a changed scheme shows at the next repaint.
    const QColor side = isLightScheme() ? QColor(Qt::black) : QColor(Qt::white);
    paintRoundedBorder(painter, rect, withAlpha(side, opacity), cornerRadius, 1.0);
}

void paintFaintHairlineBorder(QPainter& painter, const QRectF& rect, double cornerRadius) {
    paintHairlineBorder(painter, rect, cornerRadius, 0.05);
}

void glow(QWidget* widget, const QColor& color, double radius) {
    if (!widget)
        return;
    auto* effect = new QGraphicsDropShadowEffect(widget);
    effect->setColor(color);
    effect->setBlurRadius(radius);
    // With no offset the shadow spreads evenly to all sides and looks like a halo.
    effect->setOffset(0, 0);
    // The widget takes ownership and deletes its previous effect, so a second call replaces the
    // glow, and any other effect is lost.
    widget->setGraphicsEffect(effect);
}

void insetListStyleWithAlternatingRows(QWidget* itemView) {
    // A widget that is no item view is left unchanged.
    if (auto* v = qobject_cast<QAbstractItemView*>(itemView)) {
        v->setAlternatingRowColors(true);
        v->setFrameShape(QFrame::NoFrame);
        v->setContentsMargins(8, 8, 8, 8);
    }
}

void debugFrame(QWidget* widget) {
    if (widget)
        widget->installEventFilter(new FramePrinter(widget));
}

}  // namespace tessel
