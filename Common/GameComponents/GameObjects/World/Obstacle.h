#pragma once
#include <cstdint>
#include <string>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/ObstacleDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/World/StandingObject.h"

namespace objects {

struct ObstacleState : SpecialObjectState {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class ObstacleSaveState : public SpecialObjectSaveState {
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A barrier soldiers wear down point by point; below 1 strength it dies and leaves its
// standing remains.
class Obstacle : public GameObjectLeaf<Obstacle, SpecialObject, ObstacleState, ObstacleSaveState,
                                       ObstacleDesc, descs::kObstacleLeaf> {
public:
    static constexpr std::int32_t kCategory = 2;
    static constexpr std::uint32_t kObjectFlags = object_flags::kFixedPlacement;
    static constexpr std::uint32_t kClassFlags = 0;

    Obstacle();
    Obstacle(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Obstacle() override;

    // The base initialisation, then the strength from the desc.
    void Initialize() override;
    // Strength -= amount; below 1 the obstacle dies with its remains. True when it is dying
    // or dead afterwards.
    bool ApplyDamage(float amount);

    float Strength = 0.0f; // stored as "Damage"

private:
    friend class boost::serialization::access;
    // "Leaf", "Damage".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Obstacle, "Obstacle")
BOOST_CLASS_EXPORT_KEY2(objects::ObstacleSaveState, "ObstacleSave")
