/*
 * Hosts libmpv's OpenGL rendering in a widget and tells mpv about the screen it is on. Once Qt has
 * made a GL context, the view creates the render context, unblocks its layer and lets the core
 * load a waiting file; painting then goes through the layer. The render context is freed while the
 * GL context still exists, either when Qt announces its destruction or in uninit, after which it
 * is not created again. The display link is just a flag that decides whether buffer swaps are
 * reported to mpv. A change of screen updates the frame rate and then the HDR or ICC state.
 */
#include "player/VideoView.h"

#include "player/DisplayProfile.h"

#include <QFile>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QScreen>
#include <QWindow>

#include "player/MPreference.h"
#include "player/PlayerCore.h"
#include "player/Utility.h"

namespace corvane {

VideoView::VideoView(PlayerCore* owner, QWidget* parent) : QOpenGLWidget(parent), player(owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(16, 16);
    resize(100, 100);
    // Once armed, the timer ends swap reporting after 3000 ms unless it is restarted or stopped.
    displayIdleTimer_.setSingleShot(true);
    displayIdleTimer_.setInterval(3000);
    connect(&displayIdleTimer_, &QTimer::timeout, this, &VideoView::stopDisplayLink);
    connect(this, &QOpenGLWidget::frameSwapped, this, &VideoView::reportSwap);
}

VideoView::~VideoView() {
    // Qt destroys the OpenGL context after this destructor: free what needs it now.
    disconnect(contextConnection_);
    stopDisplayLink();
    uninit();
    // Another view may have taken this place in the core by now, so the link is cleared only if it
    // still points here.
    if (player && player->mainVideoView == this) {
        player->mainVideoView = nullptr;
        player->isLinkedDisplayLayer = false;
    }
}

mpv_render_context* VideoView::renderContext() const {
    return player && player->mpv() ? player->mpv()->mpvRenderContext() : nullptr;
}

void* VideoView::openGLProcAddress(void*, const char* name) {
    // A missing function is normal for an optional extension; libmpv checks.
    QOpenGLContext* gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void*>(gl->getProcAddress(name)) : nullptr;
}

void VideoView::initializeGL() {
    // Qt calls this again for a new context, for instance after a move to another top-level
    // window, so the old connection is dropped first.
    disconnect(contextConnection_);
    // A direct connection runs the release inside the signal, while the old context can still be
    // made current.
    contextConnection_ = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &VideoView::releaseRendering,
                                 Qt::DirectConnection);
    createRendering();
}

void VideoView::ensureRendering() {
    // Before Qt has created the context there is nothing to do here; initializeGL will create the
    // rendering then.
    if (renderContext() || !context() || !context()->isValid())
        return;
    makeCurrent();
    createRendering();
    doneCurrent();
}

// Needs the GL context to be current: Qt sees to that for initializeGL, and ensureRendering does
// it itself.
void VideoView::createRendering() {
    if (isUninited_ || !player || !player->mpv() || renderContext())
        return;
    // libmpv gets the address of layer_, so the render context has to be freed before this view's
    // members are destroyed.
    if (!player->mpv()->mpvInitRendering(&ViewLayer::renderUpdateCallback, &layer_)) {
        PlayerConsole::print(QStringLiteral("The video output is not available: no render context"));
        return;
    }
    // Unblocked before the core is told, because that call can start loading a file at once.
    layer_.setBlocked(false);
    player->videoRenderingReady();
}

void VideoView::releaseRendering() {
    if (!renderContext())
        return;
    // Freeing the render context deletes GL objects, which needs their context to be current.
    makeCurrent();
    player->mpv()->mpvFreeRendering();
    doneCurrent();
}

void VideoView::uninit() {
    PlayerConsole::print(QStringLiteral("VideoView uninit /////////////////////////////////// ") +
                         (player ? player->label : QString()));
    if (isUninited_)
        return;
    // Set before the release, so createRendering refuses from here on; the layer is blocked next
    // so that it does not draw with a freed context.
    isUninited_ = true;
    layer_.setBlocked(true);
    if (renderContext() && context() && context()->isValid())
        releaseRendering();
}

void VideoView::paintGL() {
    const qreal dpr = devicePixelRatioF();
    // The widget draws into its own framebuffer, not number 0, and the size is in device pixels: a
    // width of 100 at a ratio of 1.5 gives 150.
    layer_.draw(int(defaultFramebufferObject()), int(width() * dpr), int(height() * dpr));
}

void VideoView::reportSwap() {
    if (!linkRunning_ || isUninited_)
        return;
    if (mpv_render_context* ctx = renderContext()) {
        mpv_render_context_report_swap(ctx);
        ++swapReports_;
    }
}

void VideoView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        PlayerConsole::print(QStringLiteral("rightmousedown"));
    QOpenGLWidget::mousePressEvent(event);
}

void VideoView::startDisplayLink() {
    if (linkRunning_)
        return;
    // Without a window screen this does nothing, yet the flag below is still set and swaps are
    // reported.
    syncDisplayLinkToScreen();
    linkRunning_ = true;
}

void VideoView::stopDisplayLink() { linkRunning_ = false; }

void VideoView::armIdleTimer() { displayIdleTimer_.start(); }
void VideoView::stopIdleTimer() { displayIdleTimer_.stop(); }

void VideoView::syncDisplayLinkToScreen() {
    QWindow* win = window() ? window()->windowHandle() : nullptr;
    QScreen* screen = win ? win->screen() : nullptr;
    if (!screen)
        return;
    if (currentDisplay_ == screen->name())
        return;
    // Stored before refreshHdrState, which returns early while no display is known.
    currentDisplay_ = screen->name();
    double rate = screen->refreshRate();
    // Written as a negation so that NaN also falls back to 60, along with zero and negative rates.
    if (!(rate > 0))
        rate = 60.0;
    if (player && player->mpv() && player->mpv()->mpv())
        mpv_set_property(player->mpv()->mpv(), "override-display-fps", MPV_FORMAT_DOUBLE, &rate);
    refreshHdrState();
}

void VideoView::refreshHdrState() {
    // The colour parameters read next describe the playing video, so a loaded file is required.
    if (!player || !player->mpv() || !player->mpv()->fileLoaded() || !currentDisplay_)
        return;
    PlayerConsole::print(QStringLiteral("Refreshing HDR for @ display ") + *currentDisplay_);
    if (!activateHdrIfSupported().value_or(false))
        applyIccProfile();
}

// Each path returns false, so refreshHdrState goes on to the ICC profile; the paths differ in what
// they print. For example, bt.709 returns silently, while bt.2020 with a known gamma reports the
// missing EDR mode.
std::optional<bool> VideoView::activateHdrIfSupported() {
    mpv_handle* mpv = player && player->mpv() ? player->mpv()->mpv() : nullptr;
    if (!mpv)
        return false;
    const auto primaries = mpvprop::string(mpv, "video-params/primaries");
    const auto gamma = mpvprop::string(mpv, "video-params/gamma");
    if (!primaries || !gamma) {
        PlayerConsole::print(QStringLiteral("HDR primaries and gamma not available"));
        return false;
    }
    if (*primaries == QLatin1String("bt.709"))
        return false;
    if (*primaries != QLatin1String("display-p3") && *primaries != QLatin1String("bt.2020")) {
        PlayerConsole::print(
            QStringLiteral("Unknown HDR color space information gamma=%1 primaries=%2").arg(*gamma, *primaries));
        return false;
    }
    // No X11 screen offers extended-dynamic-range output.
    PlayerConsole::print(QStringLiteral("HDR video was found but the display does not support EDR mode"));
    return false;
}

void VideoView::setBackdrop(const QColor& color) {
    // Kept even when there is no mpv handle to receive it.
    backdrop_ = color;
    if (mpv_handle* mpv = player && player->mpv() ? player->mpv()->mpv() : nullptr)
        mpv_set_property_string(mpv, "background", color.name().toUtf8().constData());
    layer_.requestDraw(true);
    update();
}

void VideoView::applyIccProfile() {
    mpv_handle* mpv = player && player->mpv() ? player->mpv()->mpv() : nullptr;
    if (!mpv)
        return;
    if (!MPreference::boolValue(MPreference::loadIccProfile)) {
        mpv_set_property_string(mpv, "icc-profile", "");
        return;
    }
    // The display's profile as the X server or colord publishes it; without
    // one "icc-profile" keeps its value.
    const QScreen* screen = window() && window()->windowHandle() ? window()->windowHandle()->screen() : nullptr;
    if (const auto path = DisplayProfile::profilePath(screen)) {
        PlayerConsole::print(QStringLiteral("ICC profile of the display: ") + *path);
        // mpv takes the path as bytes, so it is converted to the file system's encoding.
        mpv_set_property_string(mpv, "icc-profile", QFile::encodeName(*path).constData());
    }
}

}  // namespace corvane
