/*
 * Builds one table cell from four labels and refills them from a record. setModel() decides texts
 * and visibility, while applyColors() decides colours from the palette and the selection; the two
 * are independent, so a change of record needs no recolouring and a change of selection no new
 * texts.
 */
#include "models/ModelDescColumnView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "models/ModelCellStyle.h"
#include "texts/AppText.h"

namespace corvane {

ModelDescColumnView::ModelDescColumnView(const RModel& model, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(6);
    auto* firstLine = new QHBoxLayout;
    firstLine->setSpacing(10);
    name_ = new QLabel(this);
    QFont bold = name_->font();
    bold.setBold(true);
    name_->setFont(bold);
    badge_ = new QLabel(this);
    badge_->setPixmap(modelcells::downloadedSeal().pixmap(12, 12));
    firstLine->addWidget(name_);
    firstLine->addWidget(badge_);
    firstLine->addStretch(1);
    column->addLayout(firstLine);

    description_ = new QLabel(this);
    description_->setWordWrap(true);
    QFont small = description_->font();
    // A 13 point font becomes about 11 points. The error label below shares this font.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    description_->setFont(small);
    column->addWidget(description_);

    error_ = new QLabel(this);
    error_->setWordWrap(true);
    error_->setFont(small);
    column->addWidget(error_);
    // Both calls use all the labels, so they must follow the construction above.
    setModel(model);
    applyColors();
}

void ModelDescColumnView::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    applyColors();
}

void ModelDescColumnView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void ModelDescColumnView::applyColors() {
    using modelcells::CellText;
    const QPalette& pal = palette();
    modelcells::setTextColor(name_, modelcells::cellTextColor(pal, CellText::primary, selected_));
    modelcells::setTextColor(description_, modelcells::cellTextColor(pal, CellText::secondary, selected_));
    modelcells::setTextColor(error_, modelcells::cellTextColor(pal, CellText::error, selected_));
}

void ModelDescColumnView::setModel(const RModel& model) {
    // The key is appended to a prefix to look up the text: "abc" reads textMName_abc, and
    // textMDesc_abc for the description.
    name_->setText(AppText::get(QStringLiteral("textMName_") + model.modelKey));
    badge_->setVisible(model.state == ModelState::downloaded);
    // Five lines at most.
    description_->setMaximumHeight(description_->fontMetrics().lineSpacing() * 5);
    description_->setText(AppText::get(QStringLiteral("textMDesc_") + model.modelKey));
    // The state is tested too, because a stored message outlives a later successful download.
    const bool failed = model.state == ModelState::error && !model.errorMsg.isEmpty();
    error_->setText(failed ? model.errorMsg : QString());
    error_->setVisible(failed);
    setToolTip(failed ? model.errorMsg : QString());
}

}  // namespace corvane
