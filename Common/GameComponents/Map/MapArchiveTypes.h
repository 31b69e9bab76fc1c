#pragma once

namespace map {

// The archive registrations of the map's classes: the terrain patch kinds under their export
// keys "ReliefPatch" and "OceanPatch" with their casts from map::BasePatch, and the pointer
// serializers of the terrain modifiers and surf objects. Made once by the
// program's start-up (and by tests) before any archive opens.
void RegisterArchiveTypes();

} // namespace map
