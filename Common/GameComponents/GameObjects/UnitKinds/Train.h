#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/Descs/TrainDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitSaveState.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

namespace objects {

// A rail car's state: the unit's, and where it stands on its rails. The rail fields are not
// stored; a loaded car finds its rails again when it is activated.
struct TrainState : UnitState {
    std::int32_t NextRailPoint = 0;   // the rail point the car drives toward
    std::int32_t RailSegment = 0;     // the first point of the segment it stands on
    std::int32_t RailDirection = 0;   // 0 toward higher rail indices, 1 toward lower ones
    std::int32_t TargetRailPoint = 0; // where the current move order ends

    // The direction, and the next point that follows from it and the segment.
    void SetRailDirection(std::int32_t direction);

    // "UnitState".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class TrainSaveState : public UnitSaveState {
public:
    // "UnitSave".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A rail car: a locomotive (its desc gives a speed) or a wagon, running along one spline of
// the map and coupled into chains through the unit's Parent and Child links.
class Train : public GameObjectLeaf<Train, Unit, TrainState, TrainSaveState, TrainDesc, 20> {
public:
    static constexpr std::int32_t kCategory = 0;
    static constexpr std::uint32_t kObjectFlags = object_flags::kRail;
    static constexpr std::uint32_t kClassFlags = 0;

    // The key of the map spline the car runs on.
    struct SplineKey {
        std::int32_t First = 0;
        std::int32_t Second = 0;
    };

    Train();
    Train(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Train() override;

    // The unit's binding, then the locomotive or wagon bits: a car with a desc speed drives.
    void ReinitializeFromDesc() override;
    void Deactivate() override;

    // Whether a desc makes locomotives: some terrain gives it a speed.
    static bool IsLocomotiveDesc(const UnitDesc& desc);

    // The rails' points (a map spline's, not owned); none until the car is activated.
    const std::vector<math::vec3>* Rails = nullptr;
    std::int32_t RailPointCount = 0;
    // 0 when the car's forward axis points toward higher rail indices.
    std::int32_t Direction = 0;
    // The car this one closes up to right after a coupling.
    boost::intrusive_ptr<Train> CouplingPartner;
    SplineKey RailKey;
    bool InUnloadZone = true;

private:
    friend class boost::serialization::access;
    // "Leaf".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Train, "Train")
BOOST_CLASS_EXPORT_KEY2(objects::TrainSaveState, "TrainSave")
