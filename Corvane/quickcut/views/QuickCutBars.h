#pragma once
// The two bars around the preview: the top bar names the media (a click
// reveals it), opens the media information and the media's working folder;
// the bottom view shows the audio extraction's progress and then the control
// bar above the waveform strip.

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

namespace corvane {

class MPlayerViewModel;
class QuickCutControlBox;
class QuickCutViewModel;
class QuickCutWaveformView;

class QuickCutTopBarView : public QWidget {
    Q_OBJECT
public:
    explicit QuickCutTopBarView(QuickCutViewModel* model, QWidget* parent = nullptr);

    QWidget* mediaName() const { return mediaName_; }
    QLabel* fileNameLabel() const { return fileName_; }
    QLabel* filmLabel() const { return film_; }
    QToolButton* infoButton() const { return info_; }
    QToolButton* folderButton() const { return folder_; }
    QFrame* probePopover() const { return popover_; }
    bool isHover() const { return isHover_; }
    void setHover(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshMedia();
    void refreshPopover();

    QPointer<QuickCutViewModel> model_;
    QWidget* mediaName_;
    QLabel* film_;
    QLabel* fileName_;
    QToolButton* info_;
    QToolButton* folder_;
    QFrame* popover_ = nullptr;
    bool isHover_ = false;
};

class QuickCutBottomView : public QWidget {
    Q_OBJECT
public:
    QuickCutBottomView(QuickCutViewModel* model, MPlayerViewModel* player, QWidget* parent = nullptr);

    QWidget* progressRow() const { return progress_; }
    QLabel* progressLabel() const { return percent_; }
    QuickCutControlBox* controlBox() const { return controls_; }
    QuickCutWaveformView* waveformStrip() const { return strip_; }

private:
    void refresh();

    QPointer<QuickCutViewModel> model_;
    QPointer<MPlayerViewModel> player_;
    QWidget* progress_;
    QLabel* percent_;
    QuickCutControlBox* controls_ = nullptr;
    QuickCutWaveformView* strip_ = nullptr;
};

}  // namespace corvane
