/*
 * Lists the media's probe results as pairs of labels in a two-column grid inside an outlined box.
 * Whenever the model reports new results, rebuild() throws away the old labels and makes new ones.
 * names_ and values_ run in parallel, so one index gives both labels of a row.
 */
#include "quickcut/views/MediaProbeInfoView.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "quickcut/QuickCutViewModel.h"
#include "quickcut/views/QCViewStyle.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

// RoundedBorderModifier(8) around the rows.
class BorderedBox : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // QFrame's own painting is not called, so this outline is the only frame drawn.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        qc::strokeRounded(p, rect(), 8, qc::faintLineColor());
    }
};

}  // namespace

MediaProbeInfoView::MediaProbeInfoView(QuickCutViewModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    setMinimumWidth(250);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto* heading = new QLabel(AppText::textMediaInfo(), this);
    heading->setTextFormat(Qt::PlainText);
    column->addWidget(heading);
    box_ = new BorderedBox(this);
    qc::repaintOnThemeChange(box_);
    grid_ = new QGridLayout(box_);
    grid_->setContentsMargins(12, 12, 12, 12);
    grid_->setVerticalSpacing(10);
    // The value column takes the spare width, which puts the right-aligned values against the
    // box's edge.
    grid_->setColumnStretch(1, 1);
    column->addWidget(box_);
    column->addStretch(1);

    connect(model_, &QuickCutViewModel::mediaProbeInfosChanged, this, &MediaProbeInfoView::rebuild);
    rebuild();
}

void MediaProbeInfoView::rebuild() {
    // Deleting a label also removes it from the grid, so the rows can be filled from 0 again. The
    // lists must be cleared afterwards, as qDeleteAll() leaves the dead pointers in them.
    qDeleteAll(names_);
    qDeleteAll(values_);
    names_.clear();
    values_.clear();
    const QList<QCProbeInfo>& infos = model_->mediaProbeInfos();
    for (int i = 0; i < infos.size(); ++i) {
        auto* name = new QLabel(infos[i].name, box_);
        auto* value = new QLabel(infos[i].value, box_);
        // By default QLabel guesses the format; plain text makes a name or value that looks like
        // HTML appear as written.
        name->setTextFormat(Qt::PlainText);
        value->setTextFormat(Qt::PlainText);
        qc::followTextColor(name, &qc::secondaryText);
        qc::followTextColor(value, &qc::tertiaryText);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->addWidget(name, i, 0);
        grid_->addWidget(value, i, 1);
        names_ << name;
        values_ << value;
    }
    // An empty box keeps some height so its outline shows before the probe.
    box_->setMinimumHeight(infos.isEmpty() ? 24 : 0);
}

}  // namespace corvane
