#include "app/PlayerWin.h"

#include <QFileInfo>
#include <QVBoxLayout>

#include "TesselKit/services/TesselApp.h"
#include "player/MPlayerView.h"
#include "player/MPlayerViewModel.h"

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
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new MPlayerView(file, model_, this));
    resize(800, 500);
}

}  // namespace corvane
