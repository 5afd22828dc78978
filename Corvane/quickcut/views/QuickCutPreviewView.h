#pragma once
// The preview between the top bar and the bottom area: the player's video view
// at the region's width and the media's aspect ratio, with the loading text,
// the audio icon page and the initialising spinner laid over it.

#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace corvane {

class MPlayerView;
class MPlayerViewModel;
class QuickCutViewModel;

class QuickCutPreviewView : public QWidget {
    Q_OBJECT
public:
    QuickCutPreviewView(QuickCutViewModel* model, MPlayerViewModel* player, QWidget* parent = nullptr);

    QWidget* playerStack() const { return stack_; }
    MPlayerView* playerView() const { return playerView_; }
    QLabel* loadingLabel() const { return loading_; }
    QWidget* audioCover() const { return audioCover_; }
    QWidget* initializingRow() const { return initializing_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void mediaChanged();
    void placeStack();
    void refreshOverlays();
    void reportWidth();

    QPointer<QuickCutViewModel> model_;
    QPointer<MPlayerViewModel> player_;
    QWidget* stack_;
    MPlayerView* playerView_ = nullptr;
    QLabel* loading_;
    QWidget* audioCover_;
    QLabel* audioIcon_;
    QWidget* initializing_;
    bool shownOnce_ = false;
};

}  // namespace corvane
