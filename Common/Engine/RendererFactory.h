#pragma once
#include <memory>

#include "Common/Engine/Renderer.h"

// The renderer factory and the one process-wide renderer.
namespace render {

enum RendererKind : int {
    ConsoleRendererKind = 0, // draws nothing: the console tool's back end
    Direct3DRendererKind = 1,
};

} // namespace render

// Kind 0 makes a console renderer and kind 1 the Direct3D back end, made without a device (the
// host initialises it with its window); the new renderer becomes the process-wide one and is
// returned. Any other kind returns the current renderer unchanged (null when none was made). The
// renderer stays owned by the factory until DeleteRenderer.
render::Renderer* CreateRenderer(int kind);

// Makes the given renderer (a back end of the host's own, or a test's) the process-wide one,
// owned by the factory like those CreateRenderer makes. Returns it.
render::Renderer* InstallRenderer(std::unique_ptr<render::Renderer> renderer);

// The process-wide renderer; null before CreateRenderer and after DeleteRenderer.
render::Renderer* GetRenderer();

// Deletes the process-wide renderer (and any that an earlier CreateRenderer replaced) and
// clears the pointer.
void DeleteRenderer();

// Called by the crash handler before it shows its message: the movie stops and a full-screen
// renderer gives the screen back.
void ReleaseRendererOnCrash();
