/*
 * Carries a new-frame signal from libmpv's thread to the screen. The callback posts to the main
 * thread, where requestDraw either schedules a widget repaint or, for a hidden view, has libmpv
 * drop the frame. The two flags record a pending repaint and are cleared by draw or by the
 * hidden-view path, whichever deals with it.
 */
#include "player/ViewLayer.h"

#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include "TesselKit/foundation/MainThread.h"
#include "player/VideoView.h"

namespace corvane {

void ViewLayer::renderUpdateCallback(void* ctx) {
    auto* layer = static_cast<ViewLayer*>(ctx);
    if (layer->blocked())
        return;
    // The view outlives every callback: its teardown clears the callback under
    // libmpv's own lock before the view goes.
    tessel::postTo(&layer->videoView_, [layer] { layer->requestDraw(false); });
}

void ViewLayer::setBlocked(bool blocked) {
    std::lock_guard lock(blockedMutex_);
    blocked_ = blocked;
}

bool ViewLayer::blocked() const {
    std::lock_guard lock(blockedMutex_);
    return blocked_;
}

// A forced request is marked without asking libmpv, so it repaints even when no new frame exists;
// an unforced one goes on only when the update flags hold a new frame.
void ViewLayer::requestDraw(bool forced) {
    if (videoView_.isUninited() || blocked())
        return;
    mpv_render_context* ctx = videoView_.renderContext();
    if (forced) {
        forceRender_ = true;
        needsMPVRender_ = true;
    } else if (ctx && (mpv_render_context_update(ctx) & MPV_RENDER_UPDATE_FRAME)) {
        needsMPVRender_ = true;
    } else {
        return;
    }
    if (videoView_.isVisible()) {
        videoView_.update();
        return;
    }
    // Nothing will repaint a hidden view: drop the frame so libmpv moves on.
    if (ctx && !forced)
        skipFrame(ctx);
    needsMPVRender_ = false;
    forceRender_ = false;
}

void ViewLayer::skipFrame(mpv_render_context* ctx) {
    if (!videoView_.context() || !videoView_.context()->isValid())
        return;
    // The skip still goes through libmpv's render call, which needs the view's OpenGL context
    // current.
    videoView_.makeCurrent();
    int skip = 1;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SKIP_RENDERING, &skip}, {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(ctx, params);
    videoView_.doneCurrent();
    ++skippedFrames_;
}

void ViewLayer::draw(int fbo, int width, int height) {
    needsMPVRender_ = false;
    forceRender_ = false;
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    mpv_render_context* ctx = videoView_.renderContext();
    if (!ctx || videoView_.isUninited()) {
        const QColor& c = videoView_.backdrop();
        gl->glClearColor(float(c.redF()), float(c.greenF()), float(c.blueF()), 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // The last field is the framebuffer's internal format, where 0 means unknown.
    mpv_opengl_fbo target{fbo, width, height, 0};
    // OpenGL puts the origin at the bottom left, so the picture is flipped to stand upright.
    int flipY = 1;
    int blockForTarget = 0;  // the main thread draws: never wait for the frame's display time
    mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                                 {MPV_RENDER_PARAM_FLIP_Y, &flipY},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTarget},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(ctx, params);
    gl->glGetError();
}

}  // namespace corvane
