#pragma once

namespace render {

// Whoever keeps device resources of its own registers here to rebuild them after the
// device was reset (the mission does).
class RestoreResourceHandler {
public:
    virtual ~RestoreResourceHandler() = default;
    virtual void RestoreResources() = 0;
};

// The one renderer of the process, reached through GetRenderer (RendererFactory.h). The
// base answers for everything that does not depend on a graphics interface; the back ends
// derive from it.
class Renderer {
public:
    Renderer() = default;
    virtual ~Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Gives the graphics device back (a full-screen display releases the screen).
    virtual void ReleaseDevice() {}
    virtual bool IsWindowed() const { return windowed_; }
    virtual bool IsInitialized() const { return initialized_; }

    // One handler at a time; null removes it. Not owned.
    void SetRestoreHandler(RestoreResourceHandler* handler) { restoreHandler_ = handler; }
    RestoreResourceHandler* GetRestoreHandler() const { return restoreHandler_; }

protected:
    RestoreResourceHandler* restoreHandler_ = nullptr;
    bool initialized_ = false;
    bool windowed_ = false;
};

} // namespace render
