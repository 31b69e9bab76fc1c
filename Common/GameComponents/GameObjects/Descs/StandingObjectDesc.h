#pragma once

#include "Common/GameComponents/GameObjects/Descs/GameObjectDesc.h"

namespace objects {

// The desc base of the standing kinds (bridge, house, ruin, stand, supply depot, tree).
// It adds nothing; its part is the common part under one item.
class StandingObjectDesc : public GameObjectDesc {
public:
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects
