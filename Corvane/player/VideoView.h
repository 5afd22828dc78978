#pragma once
// The surface the player draws on: a QOpenGLWidget with libmpv's render API.
// Frames are rendered at the device pixel ratio into the widget's framebuffer;
// each buffer swap is reported to libmpv while the "display link" runs (between
// a start and a stop, the idle timer stopping it 3 s after a pause); the refresh
// rate of the window's screen becomes "override-display-fps".
//
// The render context follows the widget's OpenGL context: made in initializeGL,
// freed (context current) when Qt is about to destroy the context, as happens when
// the view moves to another window, and freed for good by uninit(). X11 has no
// extended-dynamic-range output, so the standard colour path is always used.

#include <QColor>
#include <QOpenGLWidget>
#include <QPointer>
#include <QTimer>
#include <mpv/render.h>
#include <optional>

#include "player/ViewLayer.h"

namespace corvane {

class PlayerCore;

class VideoView : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit VideoView(PlayerCore* player, QWidget* parent = nullptr);
    ~VideoView() override;

    QPointer<PlayerCore> player;

    ViewLayer& videoLayer() { return layer_; }
    mpv_render_context* renderContext() const;
    bool isUninited() const { return isUninited_; }

    // Makes the render context now when the OpenGL context exists already.
    void ensureRendering();
    // Frees the render context once and for all; later calls only print.
    void uninit();

    void startDisplayLink();
    void stopDisplayLink();
    bool isDisplayLinkRunning() const { return linkRunning_; }
    void armIdleTimer();
    void stopIdleTimer();
    bool idleTimerActive() const { return displayIdleTimer_.isActive(); }
    quint64 swapReports() const { return swapReports_; }

    void refreshHdrState();
    // false: the standard path applies (always on X11, which has no EDR output).
    std::optional<bool> activateHdrIfSupported();
    void applyIccProfile();
    // The colour around the picture (and of the whole view before the first
    // frame): black unless the hosting window sets its own.
    void setBackdrop(const QColor& color);
    const QColor& backdrop() const { return backdrop_; }

    static void* openGLProcAddress(void* ctx, const char* name);

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void syncDisplayLinkToScreen();
    void createRendering();
    void releaseRendering();
    void reportSwap();

    ViewLayer layer_{*this};
    bool isUninited_ = false;
    bool linkRunning_ = false;
    std::optional<QString> currentDisplay_;
    QTimer displayIdleTimer_;
    QMetaObject::Connection contextConnection_;
    quint64 swapReports_ = 0;
    QColor backdrop_{Qt::black};
};

}  // namespace corvane
