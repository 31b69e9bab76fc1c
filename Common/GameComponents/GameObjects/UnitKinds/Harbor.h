#pragma once
#include <cstdint>
#include <string>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/HarborDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitSaveState.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

namespace objects {

struct HarborState : UnitState {
    // "UnitState".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class HarborSaveState : public UnitSaveState {
public:
    // "UnitSave".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A stationary unit ships dock at; its model's locators give the way in, the unload places
// and the load place (bound by its desc).
class Harbor : public GameObjectLeaf<Harbor, Unit, HarborState, HarborSaveState, HarborDesc,
                                     descs::kHarborLeaf> {
public:
    static constexpr std::int32_t kCategory = 0;
    static constexpr std::uint32_t kObjectFlags =
        object_flags::kNaval | object_flags::kStrategic | object_flags::kUpright;
    static constexpr std::uint32_t kClassFlags = class_flags::kSpecial;

    Harbor();
    Harbor(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Harbor() override;

    // The unit's binding; a harbor takes no player commands.
    void ReinitializeFromDesc() override;
    // It stands where it was built.
    bool CanNeverMove() const override { return true; }
    // The unit's editor drawing, then a circle at every way point, unload place and the load
    // place, while the harbor is on the map and pickable.
    void RenderEditor() override;

    // The index of the way point nearest to the point in x and z (the first on a tie); -1
    // without way points.
    int FindNearestWaypoint(const math::vec3& point) const;
    // The model locator of the first unload place with no object standing within 1 of it
    // horizontally (effects, shells and bridges do not count). When every place is taken: the
    // first place's locator with the fallback, else -1; -1 without unload places.
    int FindUnloadPlace(bool fallback) const;
    const HarborDesc& GetHarborDesc() const;
    // A locator of the harbor's model in the current transformation.
    math::vec3 GetWorldLocatorPosition(int locator) const;

private:
    friend class boost::serialization::access;
    // "Leaf".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Harbor, "Harbor")
BOOST_CLASS_EXPORT_KEY2(objects::HarborSaveState, "HarborSave")
