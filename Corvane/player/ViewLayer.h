#pragma once
// The drawing side of the video view: turns libmpv's render updates into
// repaints, renders a frame into the view's framebuffer, and tells libmpv to drop
// a frame that no repaint will show. `blocked` stops the update callback for good
// once the view is torn down; it is the one field read off the main thread.

#include <mpv/render_gl.h>
#include <mutex>

namespace corvane {

class VideoView;

class ViewLayer {
public:
    explicit ViewLayer(VideoView& view) : videoView_(view) {}

    // libmpv's render-update callback (libmpv's thread): queues requestDraw(false)
    // to the main thread unless blocked.
    static void renderUpdateCallback(void* layer);

    // Main thread. Forced: draw even without a new frame (after a seek or restart).
    void requestDraw(bool forced);
    // Renders the current frame, or black without a render context. The view's
    // context is current; `fbo` is the view's own framebuffer.
    void draw(int fbo, int width, int height);

    void setBlocked(bool blocked);
    bool blocked() const;

    bool needsMPVRender() const { return needsMPVRender_; }
    bool forceRender() const { return forceRender_; }
    int skippedFrames() const { return skippedFrames_; }

private:
    void skipFrame(mpv_render_context* ctx);

    VideoView& videoView_;
    mutable std::mutex blockedMutex_;
    bool blocked_ = false;
    bool needsMPVRender_ = false;
    bool forceRender_ = false;
    int skippedFrames_ = 0;
};

}  // namespace corvane
