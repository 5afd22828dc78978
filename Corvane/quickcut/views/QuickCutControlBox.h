#pragma once
// The control bar above the waveform strip: play, cut, the playhead time (typed
// while paused), the tools, waveform and speed menus, the keyboard help and the
// jumps to the previous or next segment edge.

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

namespace corvane {

class MPlayerViewModel;
class QuickCutTipsView;
class QuickCutViewModel;

class QuickCutControlBox : public QWidget {
    Q_OBJECT
public:
    QuickCutControlBox(QuickCutViewModel* model, MPlayerViewModel* player, QWidget* parent = nullptr);

    QToolButton* playButton() const { return play_; }
    QToolButton* cutButton() const { return cut_; }
    QWidget* timeBlock() const { return timeBlock_; }
    QLabel* currentLabel() const { return current_; }
    QLineEdit* timeField() const { return field_; }
    QToolButton* toolsMenu() const { return tools_; }
    QToolButton* waveMenu() const { return wave_; }
    QToolButton* speedMenu() const { return speed_; }
    QToolButton* keyboardButton() const { return keyboard_; }
    QToolButton* previousEdgeButton() const { return previous_; }
    QToolButton* nextEdgeButton() const { return next_; }
    QFrame* helpPopover() const { return popover_; }

    // The zoom item titles: "1X - 1", "4X - 2", "8X - 3".
    static QString zoomItemTitle(double level);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void refreshPlay();
    void refreshTime();
    void refreshMenus();
    void refreshPopover();
    void clearAllCutPoints();

    QPointer<QuickCutViewModel> model_;
    QPointer<MPlayerViewModel> player_;
    QToolButton* play_;
    QToolButton* cut_;
    QWidget* timeBlock_;
    QLabel* current_;
    QLineEdit* field_;
    QLabel* slash_;
    QLabel* duration_;
    QToolButton* tools_;
    QToolButton* wave_;
    QToolButton* speed_;
    QToolButton* keyboard_;
    QToolButton* previous_;
    QToolButton* next_;
    QFrame* popover_ = nullptr;
};

}  // namespace corvane
