/*
 * Lays out a chunk's row once and keeps its changing parts current through refresh(). The chunk's
 * changed signal and a theme change both lead there; it sets the check box, the text colours and
 * the line about the written file. In the other direction, the check box and clicks on the row
 * call the model, which holds the say over processing and selection. Selection shows only in the
 * border, which paintEvent() draws over the plain frame.
 */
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
    duration_ =
        new QLabel(QLatin1Char('[') + tessel::positionalDurationText(chunk_->duration) + QLatin1Char(']'), this);
    duration_->setFont(qc::monoFont(12));
    written_ = new QLabel(this);
    written_->setFont(qc::monoFont(12));
    written_->hide();
    // The texts wrap within the list's width: a row never pushes its check box out of sight.
    for (QLabel* label : {time_, written_}) {
        label->setWordWrap(true);
        // Ignored makes the layout disregard the text's own width hint, so the label takes
        // whatever width the row has.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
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
    details->addWidget(written_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(index_, 0, Qt::AlignVCenter);
    row->addLayout(details, 1);

    connect(check_, &QCheckBox::toggled, this, [this](bool on) {
        // refresh() also sets the check box, which fires this signal. By then the box matches the
        // chunk, so the comparison stops the change from being sent back to the model.
        if (model_ && on != chunk_->isProcess())
            model_->setChunkProcess(chunk_, on);
    });
    connect(chunk_.get(), &QCChunk::changed, this, &InspectorChunkView::refresh);
    qc::onThemeChange(this, [this] { refresh(); });
    qc::onClickAtLocation(this, [this](QPoint) {
        if (model_)
            model_->toggleChunkSelection(chunk_->idx);
    });
    refresh();
}

// False without a model or written times, and also when the file starts at or after the cut. With
// frames of 0.04 s and a cut at 10 s, a start at 9.9 counts as moved, while 9.96 does not: the
// extra 1e-6 keeps rounding errors from turning exactly one frame into more.
bool InspectorChunkView::showsMovedStart() const {
    const auto written = model_ ? model_->writtenTimes(*chunk_) : std::nullopt;
    return written && chunk_->t0 - written->start > model_->frameSeconds() + 1e-6;
}

QColor InspectorChunkView::borderColor() const {
    return chunk_->isSelected() ? qc::systemOrange() : qc::faintLineColor();
}

void InspectorChunkView::refresh() {
    const bool on = chunk_->isProcess();
    if (check_->isChecked() != on)
        check_->setChecked(on);
    // The colours are written into the style sheets as fixed values, so a theme change has to run
    // refresh() again; a repaint alone would keep the old ones. An unchecked chunk has its number
    // and times dimmed to the tertiary colour.
    index_->setStyleSheet(QStringLiteral("color: %1;").arg(qc::css(on ? qc::primaryText() : qc::tertiaryText())));
    time_->setStyleSheet(QStringLiteral("color: %1;").arg(qc::css(on ? qc::secondaryText() : qc::tertiaryText())));
    duration_->setStyleSheet(QStringLiteral("color: %1;").arg(qc::css(qc::tertiaryText())));
    const auto written = model_ ? model_->writtenTimes(*chunk_) : std::nullopt;
    // Hides the line again if the model no longer has written times for this chunk.
    written_->setVisible(written.has_value());
    if (written) {
        const bool moved = showsMovedStart();
        // Positive when the file starts before the cut: a cut at 10 s and a start at 9.9 s show as
        // -0.100 s in the text.
        const double by = chunk_->t0 - written->start;
        QString text = AppText::get(QStringLiteral("textChunkWrittenTimes"))
                           .arg(qc::timeText(written->start), tessel::positionalDurationText(written->duration));
        if (moved)
            text += QStringLiteral("  \u26A0 -") + QString::number(by, 'f', 3) + QStringLiteral(" s");
        written_->setText(text);
        // Set in both cases, so that a warning from an earlier state does not linger once the
        // start is no longer moved.
        written_->setToolTip(
            moved ? AppText::get(QStringLiteral("textChunkStartMovedTip")).arg(QString::number(by, 'f', 3))
                  : QString());
        written_->setStyleSheet(
            QStringLiteral("color: %1;").arg(qc::css(moved ? qc::systemOrange() : qc::secondaryText())));
    }
    // The border colour depends on the selection but belongs to no label, so the row itself must
    // be repainted.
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
