#include "app/PlayerWin.h"

#include <QEvent>
#include <QFileInfo>
#include <QShortcut>

#include "TesselKit/services/TesselApp.h"
#include "app/MWinKit.h"
#include "player/MPlayerView.h"
#include "player/MPlayerViewModel.h"
#include "player/VideoView.h"

namespace corvane {

PlayerWin* PlayerWin::play(const QUrl& file) {
    auto* win = new PlayerWin(file);
    win->show();
    win->raise();
    win->activateWindow();
    return win;
}

PlayerWin::PlayerWin(const QUrl& file) : QWidget(nullptr, Qt::Window), model_(new MPlayerViewModel(file, this)) {
    setObjectName(QStringLiteral("playerWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QFileInfo(file.toLocalFile()).fileName() + QStringLiteral(" — ") + tessel::TesselApp::displayName());
    setAutoFillBackground(true);
    view_ = new MPlayerView(file, model_, this);
    connect(model_, &MPlayerViewModel::viewHeightChanged, this, &PlayerWin::placeView);
    resize(800, 500);
    MWinKit::placeOverMainWindow(this);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    followPalette();
}

void PlayerWin::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    model_->setViewWidth(width());
    placeView();
}

void PlayerWin::placeView() { view_->setGeometry(model_->pictureRect(size())); }

void PlayerWin::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        followPalette();
}

void PlayerWin::followPalette() {
    if (view_ && view_->videoView())
        view_->videoView()->setBackdrop(palette().color(QPalette::Window));
}

}  // namespace corvane
