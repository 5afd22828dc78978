#pragma once
// Corvane's own player window, for a result the desktop has no player for. It
// plays as it opens; Space or a click on the picture pauses and resumes, the
// arrow keys seek, the bar below shows the position, Esc closes the window.

#include <QUrl>
#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace corvane {

class MPlayerView;
class MPlayerViewModel;

class PlayerWin : public QWidget {
    Q_OBJECT
public:
    // A new window playing the file; it deletes itself when closed.
    static PlayerWin* play(const QUrl& file);
    explicit PlayerWin(const QUrl& file);

    // Seconds an arrow key seeks.
    static constexpr double seekStep = 5;

    QToolButton* playButton() const { return playButton_; }
    QLabel* positionLabel() const { return position_; }
    QSlider* progressSlider() const { return progress_; }

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeBar();
    // The area around the picture takes the window's colour of the theme.
    void followPalette();
    // The engine keeps no aspect of its own: the view gets the picture's
    // shape, fitted and centred in the area above the bar, the window's
    // background around it.
    void placeView();
    void togglePause();
    void seekBy(double seconds);
    void showPosition();
    void showPlayState();

    MPlayerViewModel* model_;
    QWidget* area_ = nullptr;
    MPlayerView* view_ = nullptr;
    QToolButton* playButton_ = nullptr;
    QLabel* position_ = nullptr;
    QSlider* progress_ = nullptr;
    bool started_ = false;  // playback began once the file was loaded
};

}  // namespace corvane
