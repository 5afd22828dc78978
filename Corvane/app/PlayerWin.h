#pragma once
// Corvane's own player window, for a result the desktop has no player for.

#include <QUrl>
#include <QWidget>

namespace corvane {

class MPlayerView;
class MPlayerViewModel;

class PlayerWin : public QWidget {
    Q_OBJECT
public:
    // A new window playing the file; it deletes itself when closed.
    static PlayerWin* play(const QUrl& file);
    explicit PlayerWin(const QUrl& file);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The area around the picture takes the window's colour of the theme.
    void followPalette();
    // The engine keeps no aspect of its own: the view gets the picture's
    // shape, fitted and centred, the window's background around it.
    void placeView();
    MPlayerViewModel* model_;
    MPlayerView* view_ = nullptr;
};

}  // namespace corvane
