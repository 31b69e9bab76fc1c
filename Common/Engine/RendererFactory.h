#pragma once
#include "Common/Engine/Renderer.h"

// The renderer factory and the one process-wide renderer.
namespace render {

enum RendererKind : int {
    ConsoleRendererKind = 0, // draws nothing: the console tool's back end
    Direct3DRendererKind = 1,
};

} // namespace render

// Kind 0 makes a console renderer, kind 1 the Direct3D back end; the new renderer becomes the
// process-wide one and is returned. Any other kind returns the current renderer unchanged
// (null when none was made). The renderer stays owned by the factory until DeleteRenderer.
render::Renderer* CreateRenderer(int kind);

// The process-wide renderer; null before CreateRenderer and after DeleteRenderer.
render::Renderer* GetRenderer();

// Deletes the process-wide renderer (and any that an earlier CreateRenderer replaced) and
// clears the pointer.
void DeleteRenderer();

// Called by the crash handler before it shows its message: a full-screen renderer gives the
// screen back.
void ReleaseRendererOnCrash();
