/*
 * Draws a custom button and stacks three of them above a cancel button, all driven by one job
 * state in the model. A click starts an export or a send on the model and changes nothing here;
 * the model's action signals call refresh(), which reads state, type and progress text and updates
 * every button. A button keeps its own hover flag and splits its look in two: the label's colour
 * goes through a style sheet in restyle(), while background and border are drawn in paintEvent().
 */
#include "quickcut/views/QuickCutBatchActions.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "TesselKit/foundation/Colors.h"
#include "TesselKit/services/MText.h"
#include "quickcut/QuickCutViewModel.h"
#include "quickcut/views/QCViewStyle.h"
#include "texts/AppText.h"

namespace corvane {

BatchActionButton::BatchActionButton(const QString& idleText, const QString& tooltip, CurrentQCAction action,
                                     QWidget* parent)
    : QAbstractButton(parent), action_(action), idleText_(idleText) {
    setToolTip(tooltip);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(6);
    spinner_ = new qc::Spinner(14, this);
    label_ = new QLabel(idleText, this);
    // Lets the mouse through, so a press on the text lands on the button itself.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addStretch(1);
    row->addWidget(spinner_);
    row->addWidget(label_);
    row->addStretch(1);
    // Hidden until a job runs; the spinner starts its timer when shown.
    spinner_->hide();
    qc::onThemeChange(this, [this] { restyle(); });
    restyle();
}

// With a fixed vertical policy this sets the height: the tallest child plus 10 px above and below.
QSize BatchActionButton::sizeHint() const { return layout()->sizeHint(); }

void BatchActionButton::showState(bool running, const QString& progressText) {
    showsProgress_ = running;
    spinner_->setVisible(running);
    label_->setText(running ? progressText : idleText_);
    // Fixed-pitch digits keep the text from shifting as the numbers change; the idle label goes
    // back to the button's own font.
    label_->setFont(running ? qc::monoFont(12) : font());
}

void BatchActionButton::restyle() {
    // Reads isHover_, so enterEvent() and leaveEvent() set the flag before calling. The orange
    // needs an enabled button as well as the pointer.
    label_->setStyleSheet(
        QStringLiteral("color: %1;").arg(qc::css(isHover_ && isEnabled() ? qc::systemOrange() : qc::primaryText())));
    update();
}

void BatchActionButton::enterEvent(QEnterEvent* e) {
    isHover_ = true;
    restyle();
    QAbstractButton::enterEvent(e);
}

void BatchActionButton::leaveEvent(QEvent* e) {
    isHover_ = false;
    restyle();
    QAbstractButton::leaveEvent(e);
}

void BatchActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath shape;
    // The half pixel matches the inset strokeRounded() uses for a 1 px line, so the hover fill
    // ends under the border.
    shape.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    if (isHover_ && isEnabled())
        p.fillPath(shape, tessel::controlBackground());
    qc::strokeRounded(p, r, 6, qc::faintLineColor());
    // Painted last, so the grey veil (30 of 255, about 12 %) also covers the border.
    if (!isEnabled())
        p.fillPath(shape, QColor(128, 128, 128, 30));
}

QuickCutBatchActions::QuickCutBatchActions(QuickCutViewModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(10);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(16);
    heading->addWidget(new QLabel(QStringLiteral("\u2728 ") + tessel::MText::sysActions(), this));
    heading->addStretch(1);
    column->addLayout(heading);

    // The index order is fixed: outChunksButton(), mergeButton() and sendButton() return entries
    // 0, 1 and 2.
    buttons_[0] = new BatchActionButton(AppText::textOutputChunks(), AppText::textJustOutputCutCheckedChunks(),
                                        CurrentQCAction::outChunks, this);
    buttons_[1] = new BatchActionButton(AppText::textOutputChunksMerge(), AppText::textOutputCheckedChunksThenMerg(),
                                        CurrentQCAction::outChunksMerge, this);
    buttons_[2] = new BatchActionButton(AppText::textSendCheckedToQuillon(), AppText::textCutCheckedChunksToMediaChun(),
                                        CurrentQCAction::sendProject, this);
    for (BatchActionButton* b : buttons_)
        column->addWidget(b);
    // A running job can be stopped: its ffmpeg child ends and its partial file goes.
    cancel_ = new QPushButton(tessel::MText::sysCancel(), this);
    cancel_->hide();
    column->addWidget(cancel_, 0, Qt::AlignHCenter);
    connect(cancel_, &QPushButton::clicked, model_, &QuickCutViewModel::cancelAction);

    connect(buttons_[0], &QAbstractButton::clicked, this,
            [this] { model_->exportCheckedChunks(nullptr, CurrentQCAction::outChunks); });
    connect(buttons_[1], &QAbstractButton::clicked, this,
            [this] { model_->exportCheckedChunks(nullptr, CurrentQCAction::outChunksMerge); });
    connect(buttons_[2], &QAbstractButton::clicked, this, [this] { model_->sendChunksToProject(nullptr); });
    connect(model_, &QuickCutViewModel::actionChanged, this, &QuickCutBatchActions::refresh);
    connect(model_, &QuickCutViewModel::actionStateDescCurrentPercentChanged, this, &QuickCutBatchActions::refresh);
    refresh();
}

void QuickCutBatchActions::refresh() {
    const bool running = model_->actionState() == ActionState::running;
    const std::optional<CurrentQCAction> type = model_->actionType();
    const QString progress = model_->actionStateDesc() + QLatin1Char(' ') + model_->actionStateDescCurrentPercent();
    for (BatchActionButton* b : buttons_) {
        b->setEnabled(!running);
        // An empty actionType equals no button's action, so all three then show their idle text.
        b->showState(type == b->action(), progress);
    }
    cancel_->setVisible(running);
}

}  // namespace corvane
