/*
 * Assembles the window's content from nested stacks and chooses the visible pages from model and
 * player state. The outer stack switches between manual and editor, the one inside the editor
 * between intro and editing body, and the inspector's between media information and chunk list.
 * Every page is built once, so switching only changes the current widget. Both refresh methods
 * read the state afresh instead of taking it from the signal, so they can be called at any time.
 * The page also sends stray keyboard focus back to the key view.
 */
#include "quickcut/views/QuickCutPage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "TesselKit/ui/KeyEventHandlingView.h"
#include "app/KeyDownMonitor.h"
#include "player/MPlayerViewModel.h"
#include "quickcut/QuickCutViewModel.h"
#include "quickcut/views/MediaChunksListView.h"
#include "quickcut/views/MediaProbeInfoView.h"
#include "quickcut/views/QCViewStyle.h"
#include "quickcut/views/QuickCutBars.h"
#include "quickcut/views/QuickCutBatchActions.h"
#include "quickcut/views/QuickCutIntroView.h"
#include "quickcut/views/QuickCutPreviewView.h"

namespace corvane {

// --- inspector -------------------------------------------------------------------

QuickCutInspectorView::QuickCutInspectorView(QuickCutViewModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
    // The limit includes the 1 px rule on the left, which leaves at most 299 px for the stack.
    setMaximumWidth(300);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* rule = new QWidget(this);
    rule->setFixedWidth(1);
    rule->setAutoFillBackground(true);
    QPalette pal = rule->palette();
    pal.setColor(QPalette::Window, qc::faintLineColor());
    rule->setPalette(pal);
    // The palette stores a resolved colour, so it has to be written again when the theme changes.
    qc::onThemeChange(rule, [rule] {
        QPalette p = rule->palette();
        p.setColor(QPalette::Window, qc::faintLineColor());
        rule->setPalette(p);
    });
    row->addWidget(rule);
    stack_ = new QStackedWidget(this);
    probe_ = new MediaProbeInfoView(model_, stack_);
    chunksPane_ = new QWidget(stack_);
    auto* column = new QVBoxLayout(chunksPane_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    list_ = new MediaChunksListView(model_, chunksPane_);
    actions_ = new QuickCutBatchActions(model_, chunksPane_);
    // The list takes all spare height, which keeps the batch actions at the bottom at their own
    // height.
    column->addWidget(list_, 1);
    column->addWidget(actions_);
    stack_->addWidget(probe_);
    stack_->addWidget(chunksPane_);
    row->addWidget(stack_);
    connect(model_, &QuickCutViewModel::chunksChanged, this, &QuickCutInspectorView::refresh);
    refresh();
}

// Answers from the stack and not from the model, so it tells what is on screen since the last
// refresh.
bool QuickCutInspectorView::showsChunks() const { return stack_->currentWidget() == chunksPane_; }

// With 0 chunks the media information shows; the first chunk brings up the list, and removing the
// last one brings the information back.
void QuickCutInspectorView::refresh() {
    stack_->setCurrentWidget(model_->chunks().isEmpty() ? static_cast<QWidget*>(probe_) : chunksPane_);
}

// --- page ------------------------------------------------------------------------

QuickCutPage::QuickCutPage(QuickCutViewModel* model, MPlayerViewModel* player, QWidget* parent)
    : QWidget(parent), model_(model), player_(player) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    faces_ = new QStackedWidget(this);
    manual_ = new QuickCutIntroView(model_, faces_);
    editor_ = new QWidget(faces_);
    faces_->addWidget(manual_);
    faces_->addWidget(editor_);
    root->addWidget(faces_, 1);

    auto* editorRow = new QHBoxLayout(editor_);
    editorRow->setContentsMargins(0, 0, 0, 0);
    editorRow->setSpacing(0);
    editorColumn_ = new QStackedWidget(editor_);
    // A widget can sit in only one stack, so the intro is built twice: here for an editor without
    // media, and above as the manual. Both copies observe the same settings and so stay alike.
    editorIntro_ = new QuickCutIntroView(model_, editorColumn_);
    editorBody_ = new QWidget(editorColumn_);
    auto* body = new QVBoxLayout(editorBody_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    topBar_ = new QuickCutTopBarView(model_, editorBody_);
    preview_ = new QuickCutPreviewView(model_, player_, editorBody_);
    bottom_ = new QuickCutBottomView(model_, player_, editorBody_);
    // The bottom area has a fixed height and the preview the only stretch, so the preview absorbs
    // every change of window height.
    bottom_->setFixedHeight(200);
    bottom_->setAutoFillBackground(true);
    bottom_->setBackgroundRole(QPalette::Window);
    body->addWidget(topBar_);
    body->addWidget(preview_, 1);
    body->addWidget(bottom_);
    editorColumn_->addWidget(editorIntro_);
    editorColumn_->addWidget(editorBody_);
    inspector_ = new QuickCutInspectorView(model_, editor_);
    editorRow->addWidget(editorColumn_, 1);
    editorRow->addWidget(inspector_);

    keyView_ = tessel::keyEventHandlingView(this);
    root->addWidget(keyView_);

    // These three signals cover the three values that refresh reads; a further condition there
    // needs its own connection here.
    connect(model_, &QuickCutViewModel::isShowManualChanged, this, &QuickCutPage::refresh);
    connect(model_, &QuickCutViewModel::mediaURLChanged, this, &QuickCutPage::refresh);
    connect(player_, &MPlayerViewModel::initStateChanged, this, &QuickCutPage::refresh);
    // Either direction of the mark: the key view takes the focus back.
    connect(model_, &QuickCutViewModel::focusNoBeepMarkChanged, keyView_, [this] { keyView_->setFocus(); });
    // Only the time field keeps the keyboard focus. The window's key handler has
    // acted on every key already: a focused button or check box would take Space
    // or Return a second time, and Tab would walk the focus away from the key view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The signal covers the whole application, so isAncestorOf limits this to widgets of this
        // page. A null widget means that nothing here has the focus, and it is left so. Excluding
        // keyView_ stops the handler from answering the focus change it causes itself.
        if (now && now != keyView_ && isAncestorOf(now) && !textInputHasFocus())
            keyView_->setFocus(Qt::OtherFocusReason);
    });
    refresh();
}

// The manual wins over the editor even when media is open. The inner stack is set all the same, so
// leaving the manual lands on the right page.
void QuickCutPage::refresh() {
    const bool inited = player_->initState() == MPlayerInitState::inited;
    const bool hasMedia = model_->mediaURL().has_value();
    faces_->setCurrentWidget(model_->isShowManual() ? static_cast<QWidget*>(manual_) : editor_);
    editorColumn_->setCurrentWidget(hasMedia ? editorBody_ : static_cast<QWidget*>(editorIntro_));
    // Both wait for the player to be inited. While they are hidden, the layouts give their space
    // to the preview: the 200 px below it and the column on its right.
    bottom_->setVisible(inited);
    inspector_->setVisible(inited);
}

}  // namespace corvane
