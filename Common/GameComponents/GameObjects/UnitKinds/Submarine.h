/*
 * Declares the submarine as a leaf over the plain unit, with its state and save record as separate
 * types. The leaf template ties these to the desc type and leaf id, so the parts have to be
 * changed together. The two placement overrides replace the unit's own handling.
 */
#pragma once
#include <cstdint>
#include <string>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/SubmarineDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitSaveState.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

namespace objects {

struct SubmarineState : UnitState {
    // "UnitState".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class SubmarineSaveState : public UnitSaveState {
public:
    // "UnitSave".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A naval unit that moves and fights as a plain unit, held at the sea level.
class Submarine : public GameObjectLeaf<Submarine, Unit, SubmarineState, SubmarineSaveState,
                                        SubmarineDesc, descs::kSubmarineLeaf> {
public:
    static constexpr std::int32_t kCategory = 0;
    // Both constructors hand these constants to the leaf base, so a submarine made for loading
    // carries the same naval flag as one made from a desc.
    static constexpr std::uint32_t kObjectFlags = object_flags::kNaval;
    static constexpr std::uint32_t kClassFlags = 0;

    Submarine();
    Submarine(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Submarine() override;

    void FixPlacement() override;
    // A pending render placement takes the next transform as drawn.
    void FixPlacementRender() override;

private:
    friend class boost::serialization::access;
    // "Leaf".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

// These strings identify the classes when objects are saved through base pointers. Changing one
// makes archives that hold the old string unreadable.
BOOST_CLASS_EXPORT_KEY2(objects::Submarine, "Submarine")
BOOST_CLASS_EXPORT_KEY2(objects::SubmarineSaveState, "SubmarineSave")
