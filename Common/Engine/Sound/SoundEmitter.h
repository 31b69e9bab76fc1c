#pragma once
#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace sound {

// What the sound manager needs of a game object that asks for sounds: it is counted (the
// manager holds the objects of its requests and sounds) and it has a place in the world.
// Game objects derive from it; it lives here because the objects' library builds on this one.
class SoundEmitter : public common::basic_counted {
public:
    // The object's current position.
    virtual math::vec3 GetPosition() const = 0;
};

} // namespace sound
