#pragma once

#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ShellObjectDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of the shells of ballistic guns: the projectile part alone.
class ShellDesc : public LeafDesc<ShellDesc, ShellObjectDesc> {
public:
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::ShellDesc, "ShellDesc")
