#include "quickcut/views/InspectorChunkView.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "TesselKit/foundation/NumberTexts.h"
#include "quickcut/QuickCutViewModel.h"
#include "quickcut/views/QCViewStyle.h"
#include "quickcut/views/SegmentContextMenu.h"
#include "texts/AppText.h"

namespace corvane {

InspectorChunkView::InspectorChunkView(QuickCutViewModel* model, QCChunkPtr chunk, QWidget* parent)
    : QFrame(parent), model_(model), chunk_(std::move(chunk)) {
    index_ = new QLabel(QString::number(chunk_->idx + 1), this);
    index_->setContentsMargins(4, 0, 0, 0);
    time_ = new QLabel(qc::timeText(chunk_->t0) + QStringLiteral(" - ") + qc::timeText(chunk_->t1), this);
    time_->setFont(qc::monoFont(12));
    duration_ = new QLabel(QLatin1Char('[') + tessel::positionalDurationText(chunk_->duration) + QLatin1Char(']'), this);
    duration_->setFont(qc::monoFont(12));
    check_ = new QCheckBox(this);
    check_->setToolTip(AppText::textUncheckedChunkWillBeIgnoreT());

    auto* durationLine = new QHBoxLayout;
    durationLine->addWidget(duration_);
    durationLine->addStretch(1);
    durationLine->addWidget(check_);
    auto* details = new QVBoxLayout;
    details->setSpacing(6);
    details->addWidget(time_);
    details->addLayout(durationLine);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(index_, 0, Qt::AlignVCenter);
    row->addLayout(details, 1);

    connect(check_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != chunk_->isProcess())
            chunk_->setIsProcess(on);
    });
    connect(chunk_.get(), &QCChunk::changed, this, &InspectorChunkView::refresh);
    qc::onThemeChange(this, [this] { refresh(); });
    qc::onClickAtLocation(this, [this](QPoint) {
        if (model_)
            model_->toggleChunkSelection(chunk_->idx);
    });
    refresh();
}

QColor InspectorChunkView::borderColor() const {
    return chunk_->isSelected() ? qc::systemOrange() : qc::faintLineColor();
}

void InspectorChunkView::refresh() {
    const bool on = chunk_->isProcess();
    if (check_->isChecked() != on)
        check_->setChecked(on);
    index_->setStyleSheet(QStringLiteral("color: %1;").arg(qc::css(on ? qc::primaryText() : qc::tertiaryText())));
    time_->setStyleSheet(QStringLiteral("color: %1;").arg(qc::css(on ? qc::secondaryText() : qc::tertiaryText())));
    duration_->setStyleSheet(QStringLiteral("color: %1;").arg(qc::css(qc::tertiaryText())));
    update();
}

void InspectorChunkView::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    qc::strokeRounded(p, rect(), 8, borderColor());
}

void InspectorChunkView::contextMenuEvent(QContextMenuEvent* event) {
    SegmentContextMenu::popupFor(model_, chunk_, event->globalPos(), this);
}

}  // namespace corvane
