/*
 * Paints a chunk's chip and passes clicks and menu requests on to the model. The chunk's changed
 * signal triggers a repaint, and paintEvent() reads the number, duration and state afresh from the
 * chunk. Only the height is fixed here: preferredWidth() works out the width, but the class never
 * applies it, so the code that lays out the chips has to.
 */
#include "quickcut/views/CuttedSegmentView.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QPainterPath>

#include "TesselKit/foundation/NumberTexts.h"
#include "quickcut/QuickCutViewModel.h"
#include "quickcut/views/QCViewStyle.h"
#include "quickcut/views/SegmentContextMenu.h"

namespace corvane {

CuttedSegmentView::CuttedSegmentView(QuickCutViewModel* model, QCChunkPtr chunk, double containerWidth, QWidget* parent)
    : QWidget(parent), model_(model), chunk_(std::move(chunk)), containerWidth_(containerWidth) {
    setFixedHeight(height);
    setToolTip(labelText());
    connect(chunk_.get(), &QCChunk::changed, this, qOverload<>(&QWidget::update));
    qc::repaintOnThemeChange(this);
    qc::onClickAtLocation(this, [this](QPoint) {
        if (model_)
            model_->toggleChunkSelection(chunk_->idx);
    });
}

// A chunk with a share of 0.25 in a container 800 wide gives 200.
double CuttedSegmentView::preferredWidth() const { return containerWidth_ * chunk_->percent; }

QString CuttedSegmentView::labelText() const {
    return QString::number(chunk_->idx + 1) + QStringLiteral(" - ") + tessel::abbreviatedDurationText(chunk_->duration);
}

void CuttedSegmentView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath shape;
    shape.addRoundedRect(r, 4, 4);
    // Keeps the texts within the rounded shape when the chip is narrower than they are.
    p.setClipPath(shape);
    if (chunk_->type == QCChunkType::process)
        p.fillPath(shape, qc::faintLineColor());

    p.setFont(qc::systemFont(9));
    const QString number = QString::number(chunk_->idx + 1);
    const QString dash = QStringLiteral("-");
    const QString duration = tessel::abbreviatedDurationText(chunk_->duration);
    const QFontMetrics fm(p.font());
    // The 6 stands for the two gaps of 3 that draw() leaves between the texts. Widths of 6, 4 and
    // 20 make 36, so in a chip 100 wide they start at 32, 41 and 48 and end at 68. If the total
    // exceeds the chip, x starts negative and both sides are cut.
    const int total = fm.horizontalAdvance(number) + fm.horizontalAdvance(dash) + fm.horizontalAdvance(duration) + 6;
    int x = int((r.width() - total) / 2);
    auto draw = [&](const QString& t, const QColor& c) {
        p.setPen(c);
        p.drawText(QRect(x, 0, fm.horizontalAdvance(t) + 1, height), Qt::AlignVCenter | Qt::AlignLeft, t);
        x += fm.horizontalAdvance(t) + 3;
    };
    draw(number, qc::secondaryText());
    draw(dash, qc::tertiaryText());
    draw(duration, qc::tertiaryText());

    if (chunk_->isSelected()) {
        // The outline runs along the edge of the clip shape, which would otherwise cut off part of
        // it.
        p.setClipping(false);
        qc::strokeRounded(p, r, 4, qc::systemOrange(), 0.5);
    }
}

void CuttedSegmentView::contextMenuEvent(QContextMenuEvent* event) {
    SegmentContextMenu::popupFor(model_, chunk_, event->globalPos(), this);
}

}  // namespace corvane
