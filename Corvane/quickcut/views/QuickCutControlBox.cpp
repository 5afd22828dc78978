/*
 * Lays out the control bar: play, cut, time, step buttons, and the tool, zoom and speed menus. The
 * buttons send requests to the model or player and do not update themselves; change signals run
 * refreshPlay(), refreshTime(), refreshMenus() and refreshPopover(), which read the state back.
 * The time appears as a label during playback and as an editable field otherwise, and while that
 * field has focus the player's reports leave its text alone. The event filter reports that focus
 * to the model and notices when the help popover is closed from outside.
 */
#include "quickcut/views/QuickCutControlBox.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include "TesselKit/foundation/NumberTexts.h"
#include "TesselKit/services/MText.h"
#include "player/MPlayerViewModel.h"
#include "player/PlayerCore.h"
#include "quickcut/QuickCutViewModel.h"
#include "quickcut/views/QCViewStyle.h"
#include "quickcut/views/QuickCutTipsView.h"
#include "store/AppSettings.h"
#include "texts/AppText.h"

namespace corvane {

namespace {

QToolButton* plainButton(QWidget* parent, const QString& symbolName, const QString& text, int iconSize) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(qc::symbol(symbolName));
    b->setIconSize(QSize(iconSize, iconSize));
    b->setText(text);
    b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    return b;
}

// The menu opens on press. It is created empty as a child of the button and filled by
// buildMenus(), so the constructor must make the menu buttons before calling that.
QToolButton* menuButton(QWidget* parent, bool indicator) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setFont(qc::systemFont(11));
    if (!indicator)
        b->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    b->setMenu(new QMenu(b));
    return b;
}

// Steps of movePlayPosition: forward 0.1 s and back 0.1 s.
constexpr int forwardTenth = 0;
constexpr int backTenth = 2;

}  // namespace

QString QuickCutControlBox::zoomItemTitle(double level) {
    // Picks the digit shown after the level: 1 gives 1, 4 gives 2, 8 gives 3 and other levels give
    // 0, so the title for level 8 ends in "X - 3". The levels are compared exactly, which works
    // for whole numbers held in a double.
    const int digit = level == 1 ? 1 : level == 4 ? 2 : level == 8 ? 3 : 0;
    return tessel::fixed0Text(level) + QStringLiteral("X - ") + QString::number(digit);
}

QuickCutControlBox::QuickCutControlBox(QuickCutViewModel* model, MPlayerViewModel* player, QWidget* parent)
    : QWidget(parent), model_(model), player_(player) {
    play_ =
        plainButton(this, QStringLiteral("arrowtriangle.right.circle"),
                    QStringLiteral("- %1 ").arg(QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText)), 20);
    play_->setToolTip(AppText::textUseShortcutSpaceToQuick());
    cut_ = plainButton(this, QStringLiteral("scissors"), QStringLiteral("- C"), 20);
    cut_->setToolTip(AppText::textInsertDivideCutPointOnCurre());

    timeBlock_ = new QWidget(this);
    auto* time = new QHBoxLayout(timeBlock_);
    time->setContentsMargins(0, 0, 0, 0);
    time->setSpacing(2);
    current_ = new QLabel(timeBlock_);
    current_->setFont(qc::monoFont(11));
    // Label and field share the slot before the slash; refreshTime() shows at most one of them.
    field_ = new QLineEdit(timeBlock_);
    field_->setFont(qc::monoFont(12));
    field_->setFixedWidth(100);
    field_->installEventFilter(this);
    slash_ = new QLabel(QStringLiteral("/"), timeBlock_);
    duration_ = new QLabel(timeBlock_);
    for (QLabel* l : {slash_, duration_}) {
        l->setFont(qc::monoFont(11));
        qc::followTextColor(l, &qc::secondaryText);
    }
    time->addWidget(current_);
    time->addWidget(field_);
    time->addWidget(slash_);
    time->addWidget(duration_);

    tools_ = menuButton(this, false);
    tools_->setIcon(qc::symbol(QStringLiteral("wand.and.stars")));
    wave_ = menuButton(this, true);
    speed_ = menuButton(this, true);
    speed_->setToolTip(tessel::MText::sysShortCut() +
                       QStringLiteral(": %1 & %2")
                           .arg(QKeySequence(Qt::SHIFT | Qt::Key_Less).toString(QKeySequence::NativeText),
                                QKeySequence(Qt::SHIFT | Qt::Key_Greater).toString(QKeySequence::NativeText)));

    keyboard_ = plainButton(this, QStringLiteral("keyboard"), {}, 12);
    previous_ = plainButton(this, QStringLiteral("chevron.left"), {}, 12);
    previous_->setToolTip(AppText::textSwitchBetweenSegmentEdge() + QStringLiteral(" - (alt+<-)"));
    previous_->setStyleSheet(QStringLiteral("QToolButton { padding-left: 16px; padding-right: 16px; }"));
    next_ = plainButton(this, QStringLiteral("chevron.right"), {}, 12);
    next_->setToolTip(AppText::textSwitchBetweenSegmentEdge() + QStringLiteral(" - (alt+->)"));
    next_->setStyleSheet(QStringLiteral("QToolButton { padding-left: 10px; padding-right: 10px; }"));

    // Three rows over one another: left at the leading edge, the centre group
    // in the middle of the bar, the menus at the trailing edge.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 10, 8, 10);
    auto* left = new QHBoxLayout;
    left->setSpacing(0);
    left->addWidget(keyboard_);
    left->addWidget(previous_);
    left->addWidget(next_);
    left->addStretch(1);
    auto* centre = new QHBoxLayout;
    centre->setSpacing(10);
    centre->addStretch(1);
    centre->addWidget(play_);
    centre->addWidget(cut_);
    centre->addWidget(timeBlock_);
    centre->addStretch(1);
    auto* right = new QHBoxLayout;
    right->setSpacing(10);
    right->addStretch(1);
    right->addWidget(tools_);
    right->addWidget(wave_);
    right->addWidget(speed_);
    grid->addLayout(left, 0, 0);
    grid->addLayout(centre, 0, 1);
    grid->addLayout(right, 0, 2);
    // Equal stretch gives the three columns the same share of the width, which keeps the centre
    // group in the middle as long as the side groups fit their share.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    buildMenus();

    connect(play_, &QToolButton::clicked, this, [this] {
        // The icon is not touched here; it changes when the player's playStateChanged arrives.
        if (model_ && model_->player())
            model_->player()->togglePause();
    });
    connect(cut_, &QToolButton::clicked, model_, &QuickCutViewModel::cutAtCurrentSecond);
    connect(keyboard_, &QToolButton::clicked, this, [this] { model_->setIsShowPopKBHelp(!model_->isShowPopKBHelp()); });
    connect(previous_, &QToolButton::clicked, this, [this] { model_->movePlayPosition(backTenth, false, true); });
    connect(next_, &QToolButton::clicked, this, [this] { model_->movePlayPosition(forwardTenth, false, true); });

    // textEdited fires for typing but not for setText(), so the text refreshTime() writes is not
    // sent back to the player.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (player_)
            player_->setCurrentTextSrt(t);
    });
    // Return hands the typed text to the model; the field gives up focus when the model signals
    // currentPosFocusMarkChanged, connected next.
    connect(field_, &QLineEdit::returnPressed, this, [this] { model_->changePlayPosition(field_->text()); });
    connect(model_, &QuickCutViewModel::currentPosFocusMarkChanged, field_, [this] { field_->clearFocus(); });
    connect(model_, &QuickCutViewModel::waveformZoomLevelChanged, this, &QuickCutControlBox::refreshMenus);
    connect(model_, &QuickCutViewModel::currentSpeedChanged, this, &QuickCutControlBox::refreshMenus);
    connect(model_, &QuickCutViewModel::isShowPopKBHelpChanged, this, &QuickCutControlBox::refreshPopover);
    if (player_) {
        connect(player_, &MPlayerViewModel::playStateChanged, this, &QuickCutControlBox::refreshPlay);
        for (auto sig : {&MPlayerViewModel::currentTextChanged, &MPlayerViewModel::currentTextSrtChanged,
                         &MPlayerViewModel::durationTextChanged})
            connect(player_, sig, this, &QuickCutControlBox::refreshTime);
    }
    // Each change of the style asks for its own redraw 0.6 s later.
    AppSettings::quickcutWaveStripedStyle().observe(this, [m = model_](bool) {
        // The model is the timer's context object, so a pending redraw is dropped if the model is
        // destroyed within the 0.6 s.
        QTimer::singleShot(600, m, [m] {
            if (m)
                m->toggleZoomRedrawMark();
        });
    });
    refreshPlay();
    refreshTime();
    refreshMenus();
}

// Called from the constructor. The zoom and speed entries come from the model's lists as they
// stand at that time, and each handler captures its value by copy, since the loop variable is gone
// when the entry is chosen.
void QuickCutControlBox::buildMenus() {
    QAction* clear = tools_->menu()->addAction(qc::symbol(QStringLiteral("eraser")),
                                               AppText::textCleanAllCutPoints() + QStringLiteral(" - E"));
    connect(clear, &QAction::triggered, this, &QuickCutControlBox::clearAllCutPoints);

    QMenu* wave = wave_->menu();
    // QMenu shows no action tooltips unless told to, and the redraw entry has one.
    wave->setToolTipsVisible(true);
    for (double level : model_->waveZoomLevels()) {
        connect(wave->addAction(zoomItemTitle(level)), &QAction::triggered, this, [this, level] {
            model_->setWaveformZoomLevel(level);
            model_->toggleScrollCurrentMark();
        });
    }
    wave->addSeparator();
    QAction* redraw = wave->addAction(tessel::MText::sysRedraw() + QStringLiteral(" - R"));
    redraw->setToolTip(AppText::textUseTheCurrentZoomLevelToRed());
    connect(redraw, &QAction::triggered, model_, &QuickCutViewModel::toggleZoomRedrawMark);
    wave->addSeparator();
    QAction* striped = wave->addAction(AppText::textStripedStyle());
    striped->setCheckable(true);
    // Set before `toggled` is connected, so the starting state writes nothing back.
    striped->setChecked(AppSettings::quickcutWaveStripedStyle().get());
    connect(striped, &QAction::toggled, this, [](bool on) {
        // Only a real change: a write would ask for one more redraw.
        if (AppSettings::quickcutWaveStripedStyle().get() != on)
            AppSettings::quickcutWaveStripedStyle().set(on);
    });
    // The other direction: a change of the setting made elsewhere ticks or unticks the item. Both
    // sides compare before acting, so after a click has written the setting, the observer finds
    // the item already right and the exchange ends.
    AppSettings::quickcutWaveStripedStyle().observe(striped, [striped](bool on) {
        if (striped->isChecked() != on)
            striped->setChecked(on);
    });

    for (double speed : model_->speeds())
        connect(speed_->menu()->addAction(tessel::fixed0Text(speed) + QLatin1Char('X')), &QAction::triggered, this,
                [this, speed] { model_->changeSpeed(speed); });
}

void QuickCutControlBox::clearAllCutPoints() { model_->clearCutPoints(); }

void QuickCutControlBox::refreshPlay() {
    const bool playing = player_ && player_->playState() == MPlayState::playing;
    play_->setIcon(qc::symbol(playing ? QStringLiteral("stop.circle") : QStringLiteral("arrowtriangle.right.circle")));
    // The play state also decides between label and field, so the time block is brought up to date
    // too.
    refreshTime();
}

void QuickCutControlBox::refreshTime() {
    // An empty current text hides the whole block. With text, playing shows the label and other
    // states show the field. The early return for a null player comes after the visibility calls,
    // so a missing player hides the block as well.
    const bool known = player_ && !player_->currentText().isEmpty();
    const bool playing = player_ && player_->playState() == MPlayState::playing;
    timeBlock_->setVisible(known);
    current_->setVisible(known && playing);
    field_->setVisible(known && !playing);
    if (!player_)
        return;
    current_->setText(player_->currentText());
    duration_->setText(player_->durationText());
    // Typing is not overwritten by the player's own reports.
    if (!field_->hasFocus() && field_->text() != player_->currentTextSrt())
        field_->setText(player_->currentTextSrt());
}

// Runs on the model's signals, so the captions also follow a zoom or speed change that did not
// come from these menus.
void QuickCutControlBox::refreshMenus() {
    wave_->setText(AppText::textWave() + QLatin1Char(' ') + tessel::fixed0Text(model_->waveformZoomLevel()) +
                   QLatin1Char('X'));
    speed_->setText(tessel::MText::sysSpeed() + QLatin1Char(' ') + tessel::fixed0Text(model_->currentSpeed()) +
                    QLatin1Char('X'));
}

void QuickCutControlBox::refreshPopover() {
    const bool show = model_->isShowPopKBHelp();
    // Opens above the keyboard button with the left edges flush: a popover 200 px high starts at y
    // = -200 in button coordinates, so its bottom meets the button's top.
    if (show && !popover_)
        popover_ = qc::showPopover(this, new QuickCutTipsView(true, 6), this,
                                   [this](QSize size) { return keyboard_->mapToGlobal(QPoint(0, -size.height())); });
    else if (!show && popover_)
        qc::closePopover(popover_);
}

bool QuickCutControlBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == popover_ && event->type() == QEvent::Hide && model_ && model_->isShowPopKBHelp()) {
        // Closed by a click elsewhere.
        popover_->deleteLater();
        // Emptied before the flag is dropped: the flag's signal runs refreshPopover(), which must
        // find nothing left to close.
        popover_ = nullptr;
        model_->setIsShowPopKBHelp(false);
    } else if (watched == field_) {
        // Escape ends editing and is consumed here. clearFocus() sends FocusOut through this same
        // filter, so the steps below for leaving the field run as well.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            field_->clearFocus();
            return true;
        }
        if (event->type() == QEvent::FocusIn) {
            model_->setIsTextFieldFocused(true);
        } else if (event->type() == QEvent::FocusOut) {
            model_->setIsTextFieldFocused(false);
            model_->toggleFocusNoBeepMark();
            // Catches up with what the player reported during editing; by now the field no longer
            // has focus, so refreshTime() may write to it.
            refreshTime();
        }
    }
    // Focus events are passed on after being noted, as the line edit needs them for its own cursor
    // and selection.
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
