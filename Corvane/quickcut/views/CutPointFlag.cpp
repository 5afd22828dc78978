/*
 * Draws a chunk's flag and line, and sorts mouse input into clicks and drags. place() puts the
 * widget where the chunk's positionPercent falls in the container, and runs again when that value
 * or the container width changes. A drag therefore moves the flag indirectly: dragChanged() writes
 * the new fraction to the chunk, whose signal calls place(), and also seeks the player. The
 * release passes no position to the model; it sets the chunk's end to the current time, so it
 * depends on those seeks.
 */
#include "quickcut/views/CutPointFlag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "TesselKit/foundation/Colors.h"
#include "quickcut/QuickCutViewModel.h"
#include "quickcut/views/QCViewStyle.h"

namespace corvane {

namespace {
// The 6 in dragChanged(), dragEnded() and frameCentreX() is half of this size; change them
// together.
constexpr int labelSize = 12;
constexpr int lineBelowTop = 36;  // the line reaches 36 points below the content's top edge
}  // namespace

CutPointFlag::CutPointFlag(QuickCutViewModel* model, QCChunkPtr chunk, double containerWidth, QWidget* parent)
    : QWidget(parent), model_(model), chunk_(std::move(chunk)), containerWidth_(containerWidth) {
    // The part above the content's top edge is cut off by the scroller anyway.
    setFixedSize(labelSize + 1, lineBelowTop);
    setCursor(chunk_->endCutPoint->isLast ? Qt::ArrowCursor : Qt::SizeHorCursor);
    connect(chunk_.get(), &QCChunk::changed, this, qOverload<>(&QWidget::update));
    connect(chunk_.get(), &QCChunk::positionPercentChanged, this, &CutPointFlag::place);
    qc::repaintOnThemeChange(this);
    place();
}

void CutPointFlag::setContainerWidth(double width) {
    containerWidth_ = width;
    place();
}

// The line is drawn in column labelSize of the widget, hence the shift to the left. With a width
// of 800 and a fraction of 0.5 the line belongs at 400, so the widget goes to 388.
void CutPointFlag::place() { move(int(std::lround(lineX())) - labelSize, 0); }

QColor CutPointFlag::color() const {
    // Selection wins over the checked state, so a selected chunk is orange either way.
    if (chunk_->isSelected())
        return qc::systemOrange();
    const bool light = tessel::isLightScheme();
    if (chunk_->isProcess())
        return light ? tessel::withAlpha(qc::systemIndigo(), 0.3) : qc::systemIndigo();
    return light ? QColor(142, 142, 147, 77) : QColor(255, 255, 255, 51);
}

void CutPointFlag::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor c = color();
    p.fillRect(QRect(0, 0, labelSize, labelSize), c);
    p.fillRect(QRect(labelSize, 0, 1, height()), c);
    p.setPen(Qt::white);
    p.setFont(qc::systemFont(9));
    p.drawText(QRect(0, 0, labelSize, labelSize), Qt::AlignCenter, labelText());
}

// The widget moves during a drag, so its own coordinates shift under the pointer; the parent's
// stay put.
double CutPointFlag::contentX(QMouseEvent* e) const { return mapToParent(e->position()).x(); }

void CutPointFlag::dragChanged(double x) {
    // Below -6 the fraction would be negative, and a width of zero would be divided by.
    if (x < -6 || containerWidth_ <= 0 || !model_)
        return;
    // The pointer is taken as the label's centre, 6 left of the line: x 394 in a width of 800
    // gives 400 / 800 = 0.5.
    const double p = (x + 6) / containerWidth_;
    chunk_->setPositionPercent(p);
    model_->seekToFraction(p);
}

void CutPointFlag::dragEnded(double x) {
    if (x < -6 || !model_)
        return;
    model_->moveChunkEndToCurrentTime(chunk_);
}

void CutPointFlag::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    pressed_ = true;
    dragging_ = false;
    pressPos_ = e->globalPosition().toPoint();
}

void CutPointFlag::mouseMoveEvent(QMouseEvent* e) {
    if (!pressed_)
        return;
    // A press that has not moved past the drag distance stays a click, so that
    // selecting a chunk never shifts its cut point. The media's end is not draggable.
    if (!dragging_ && !chunk_->endCutPoint->isLast &&
        (e->globalPosition().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance())
        dragging_ = true;
    // Once begun, a drag stays a drag even if the pointer returns to where it was pressed.
    if (dragging_)
        dragChanged(contentX(e));
}

void CutPointFlag::mouseReleaseEvent(QMouseEvent* e) {
    if (!pressed_ || e->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(e);
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        dragEnded(contentX(e));
    } else if (model_) {
        // The flag at the media's end never enters a drag, so a left release there also lands
        // here.
        model_->toggleChunkSelection(chunk_->idx);
    }
}

}  // namespace corvane
