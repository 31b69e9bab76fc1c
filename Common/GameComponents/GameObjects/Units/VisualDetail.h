#pragma once

namespace objects {

// Purely visual motions of units (track marks, hull rock, shake) run only while the renderer's
// graphics detail is above low; without a renderer the detail is normal.
bool IsVisualDetailOn();

} // namespace objects
