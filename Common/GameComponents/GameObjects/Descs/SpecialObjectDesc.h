#pragma once

#include "Common/GameComponents/GameObjects/Descs/GameObjectDesc.h"

namespace objects {

// The desc base of the special kinds (mine, obstacle, trench).
// It adds nothing; its part is the common part under one item.
class SpecialObjectDesc : public GameObjectDesc {
public:
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects
