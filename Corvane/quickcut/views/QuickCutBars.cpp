/*
 * Builds two bars that mirror a QuickCutViewModel: one names the open media and toggles its
 * information popover, the other moves from extraction progress to the controls and waveform.
 * Clicks change the model or ask for a reveal, and the display is then updated from the model's
 * change signals. The popover and the model's isFoldProbeInfo flag follow each other: a click
 * elsewhere hides the frame first, and the event filter then clears the flag. Both constructors
 * end with a refresh, because signals report later changes and not the starting state.
 */
#include "quickcut/views/QuickCutBars.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "TesselKit/foundation/Colors.h"
#include "TesselKit/foundation/FileURL.h"
#include "TesselKit/foundation/NumberTexts.h"
#include "quickcut/QuickCutViewModel.h"
#include "quickcut/views/MediaProbeInfoView.h"
#include "quickcut/views/QCViewStyle.h"
#include "quickcut/views/QuickCutControlBox.h"
#include "quickcut/views/QuickCutWaveformView.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

QToolButton* symbolButton(QWidget* parent, const QString& name) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(qc::symbol(name, qc::tertiaryText()));
    b->setIconSize(QSize(14, 14));
    return b;
}

}  // namespace

// --- top bar -------------------------------------------------------------------

QuickCutTopBarView::QuickCutTopBarView(QuickCutViewModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    setMaximumHeight(50);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(16);

    mediaName_ = new QWidget(this);
    mediaName_->setToolTip(AppText::textOpenSourceMediaInFinder());
    mediaName_->setAttribute(Qt::WA_Hover);
    mediaName_->installEventFilter(this);
    auto* nameRow = new QHBoxLayout(mediaName_);
    nameRow->setContentsMargins(0, 0, 0, 0);
    film_ = new QLabel(QStringLiteral("\U0001F39E"), mediaName_);
    fileName_ = new QLabel(mediaName_);
    nameRow->addWidget(film_);
    nameRow->addWidget(fileName_);
    row->addWidget(mediaName_);
    row->addStretch(1);

    info_ = symbolButton(this, QStringLiteral("info.circle"));
    info_->setToolTip(AppText::textMediaInfo());
    folder_ = symbolButton(this, QStringLiteral("folder"));
    folder_->setToolTip(AppText::textOpenProjectCacheFolder());
    row->addWidget(info_);
    row->addWidget(folder_);
    column->addLayout(row);

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    // A plain QWidget fills itself with its palette's Window colour only when autofill is on.
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(
        QPalette::Window,
        tessel::withAlpha(
            tessel::DynamicColor::fromHexes(QStringLiteral("#d3d3d3"), QStringLiteral("#000000")).resolve(), 0.3));
    divider->setPalette(pal);
    column->addWidget(divider);

    // Flips the model's flag and nothing else; the changed signal then opens or closes the popover
    // through refreshPopover().
    connect(info_, &QToolButton::clicked, this, [this] { model_->setIsFoldProbeInfo(!model_->isFoldProbeInfo()); });
    connect(folder_, &QToolButton::clicked, model_, &QuickCutViewModel::revealWavInFinder);
    connect(model_, &QuickCutViewModel::mediaURLChanged, this, &QuickCutTopBarView::refreshMedia);
    connect(model_, &QuickCutViewModel::isFoldProbeInfoChanged, this, &QuickCutTopBarView::refreshPopover);
    refreshMedia();
}

// Both style sheets are rebuilt from the current theme's colours at each call, so refreshMedia()
// passes the unchanged state to renew them.
void QuickCutTopBarView::setHover(bool on) {
    isHover_ = on;
    film_->setStyleSheet(QStringLiteral("color: %1;").arg(qc::css(on ? qc::systemOrange() : qc::primaryText())));
    fileName_->setStyleSheet(QStringLiteral("color: %1;").arg(qc::css(on ? qc::systemBlue() : qc::secondaryText())));
}

void QuickCutTopBarView::refreshMedia() {
    const auto& url = model_->mediaURL();
    mediaName_->setVisible(url.has_value());
    fileName_->setText(url ? QFileInfo(url->path()).fileName() : QString());
    setHover(isHover_);
}

void QuickCutTopBarView::refreshPopover() {
    const bool show = model_->isFoldProbeInfo();
    // The frame pointer is tested along with the flag, so a repeated signal neither opens a second
    // popover nor closes a missing one.
    if (show && !popover_)
        popover_ = qc::showPopover(this, new MediaProbeInfoView(model_), this, [this](QSize size) {
            // Lines up the right edges below the button: a 300 px popover under a 24 px button
            // starts at x = 24 - 300 = -276 in button coordinates.
            return info_->mapToGlobal(QPoint(info_->width() - size.width(), info_->height()));
        });
    else if (!show && popover_)
        qc::closePopover(popover_);
}

bool QuickCutTopBarView::eventFilter(QObject* watched, QEvent* event) {
    // The name row acts on the release of the left button, provided a URL is present; the press is
    // consumed here.
    if (watched == mediaName_) {
        if (event->type() == QEvent::Enter)
            setHover(true);
        else if (event->type() == QEvent::Leave)
            setHover(false);
        else if (event->type() == QEvent::MouseButtonRelease &&
                 static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && model_->mediaURL())
            tessel::revealInFinder(*model_->mediaURL());
        else if (event->type() == QEvent::MouseButtonPress)
            return true;
    } else if (watched == popover_ && event->type() == QEvent::Hide && model_->isFoldProbeInfo()) {
        // Closed by a click elsewhere.
        popover_->deleteLater();
        // Cleared before the flag drops, because the flag's signal runs refreshPopover(), which
        // would otherwise close the same frame again. A hide from closePopover() does not get
        // here, since popover_ is already null by then.
        popover_ = nullptr;
        model_->setIsFoldProbeInfo(false);
    }
    return QWidget::eventFilter(watched, event);
}

// --- bottom view ---------------------------------------------------------------

QuickCutBottomView::QuickCutBottomView(QuickCutViewModel* model, MPlayerViewModel* player, QWidget* parent)
    : QWidget(parent), model_(model), player_(player) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 0, 12, 12);
    column->setSpacing(0);
    progress_ = new QWidget(this);
    auto* row = new QHBoxLayout(progress_);
    row->setSpacing(10);
    row->addStretch(1);
    // Its timer runs while the row is visible, so hiding the row also stops the animation.
    row->addWidget(new qc::Spinner(16, progress_));
    percent_ = new QLabel(progress_);
    row->addWidget(percent_);
    row->addStretch(1);
    column->addWidget(progress_);

    connect(model_, &QuickCutViewModel::wavStateChanged, this, &QuickCutBottomView::refresh);
    connect(model_, &QuickCutViewModel::wavExtractPercentChanged, this, &QuickCutBottomView::refresh);
    refresh();
}

void QuickCutBottomView::refresh() {
    // Percent changes lead here too, so building and deleting depend on controls_ as well as on
    // the state; otherwise a further signal in wavDone would build a second pair.
    const CutMediaWavState state = model_->wavState();
    progress_->setVisible(state == CutMediaWavState::extractingWav);
    percent_->setText(tessel::percentString(model_->wavExtractPercent(), 1, 2));
    const bool done = state == CutMediaWavState::wavDone;
    if (done && !controls_) {
        // Made anew for each extracted file: the strip reads the file's address once.
        controls_ = new QuickCutControlBox(model_, player_, this);
        strip_ = new QuickCutWaveformView(model_, player_, this);
        layout()->addWidget(controls_);
        layout()->addWidget(strip_);
    } else if (!done && controls_) {
        // Deleting a widget also takes it out of the layout. Nulling both pointers lets the next
        // wavDone build a fresh pair and keeps the accessors from returning dead widgets.
        delete controls_;
        delete strip_;
        controls_ = nullptr;
        strip_ = nullptr;
    }
}

}  // namespace corvane
