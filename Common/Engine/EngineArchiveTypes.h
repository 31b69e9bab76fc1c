#pragma once

namespace render {

// Registers the engine's classes saved through pointers (texture data kinds, textures, point
// lights) with the archives; called once at start-up, before any archive opens.
void RegisterArchiveTypes();

} // namespace render
