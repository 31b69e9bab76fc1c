#include "Common/Engine/RendererFactory.h"

#include <memory>
#include <new>
#include <vector>

#include "Common/Engine/ConsoleRenderer.h"
#include "Common/Engine/RenderErrors.h"
#include "Common/Engine/d3dRenderer.h"

namespace {

render::Renderer* current = nullptr;

// Every renderer the factory made and nobody deleted yet. A renderer replaced by a later
// creation stays alive here: whoever still holds it keeps a valid pointer. What is left at
// exit (an application that ended by an error does not delete its renderer) goes before
// the singletons made earlier, and the process-wide pointer goes with it.
struct MadeRenderers {
    std::vector<std::unique_ptr<render::Renderer>> renderers;
    ~MadeRenderers() { current = nullptr; }
};

std::vector<std::unique_ptr<render::Renderer>>& Made() {
    static MadeRenderers made;
    return made.renderers;
}

} // namespace

render::Renderer* CreateRenderer(int kind) {
    std::unique_ptr<render::Renderer> made;
    switch (kind) {
        case render::ConsoleRendererKind:
            made.reset(new (std::nothrow) render::ConsoleRenderer);
            break;
        case render::Direct3DRendererKind:
            // Made without a device: the host initialises it with its window.
            made.reset(new (std::nothrow) render::d3dRender::d3dRenderer);
            break;
        default:
            return current;
    }
    current = made.get();
    if (made) Made().push_back(std::move(made));
    return current;
}

render::Renderer* InstallRenderer(std::unique_ptr<render::Renderer> renderer) {
    current = renderer.get();
    if (renderer) Made().push_back(std::move(renderer));
    return current;
}

render::Renderer* GetRenderer() {
    return current;
}

void DeleteRenderer() {
    current = nullptr;
    Made().clear();
}

void ReleaseRendererOnCrash() {
    if (current == nullptr) return;
    current->GetMoviePlayer().Stop();
    if (!current->IsWindowed()) current->ReleaseDevice();
}
