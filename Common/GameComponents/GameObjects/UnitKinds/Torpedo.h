#pragma once
#include <cstdint>
#include <string>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/TorpedoDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/World/ShellObject.h"

namespace objects {

struct TorpedoState : ShellObjectState {
    // "ShellObjectState".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class TorpedoSaveState : public ShellObjectSaveState {
public:
    // "ShellSave".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A projectile held on the sea surface; launch, flight and hit are the projectile base's.
class Torpedo : public GameObjectLeaf<Torpedo, ShellObject, TorpedoState, TorpedoSaveState,
                                      TorpedoDesc, descs::kTorpedoLeaf> {
public:
    static constexpr std::int32_t kCategory = 1;
    static constexpr std::uint32_t kObjectFlags = object_flags::kNaval;
    static constexpr std::uint32_t kClassFlags = 0;

    Torpedo();
    Torpedo(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Torpedo() override;

    // A live torpedo whose transform changed goes back onto the sea level (unless its placement
    // is fixed); the pending render placement is dropped in every case.
    void FixPlacement() override;

private:
    friend class boost::serialization::access;
    // "Leaf".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Torpedo, "Torpedo")
BOOST_CLASS_EXPORT_KEY2(objects::TorpedoSaveState, "TorpedoSave")
