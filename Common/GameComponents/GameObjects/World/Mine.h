#pragma once
#include <cstdint>
#include <string>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/MineDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/World/StandingObject.h"

namespace objects {

struct MineState : SpecialObjectState {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class MineSaveState : public SpecialObjectSaveState {
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A hidden charge lying in one map cell: it marks the cell (bit 0x4 of its flags) and becomes
// a detonation when an enemy runs over it or a soldier fails to clear it.
class Mine : public GameObjectLeaf<Mine, SpecialObject, MineState, MineSaveState, MineDesc,
                                   descs::kMineLeaf> {
public:
    static constexpr std::int32_t kCategory = 2;
    static constexpr std::uint32_t kObjectFlags = 0;
    static constexpr std::uint32_t kClassFlags = class_flags::kUnitOrMine;
    // The bit of a grid cell's flags that says a mine lies there.
    static constexpr std::uint8_t kCellMark = 0x4;

    Mine();
    Mine(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Mine() override;

    // The mark moves from the current position's cell to the next one's; a dying mine marks none.
    // A cell left keeps its mark while another mine lies there.
    void ApplyChanges() override;
    void OnCollision(GameObject& unit) override;
    void ReinitializeFromDesc() override;

    // Whether a mine that has not gone off, other than the one excepted, lies in the cell under
    // the point: the cell keeps its mark while one does.
    static bool LiesInCellOf(const math::vec3& point, const Mine* except = nullptr);

    // 0 anti-tank (soldiers do not set it off), 1 anti-personnel; from the desc.
    std::int32_t GetMineType() const { return mineType_; }
    // The detonation the mine becomes, started, activated and put on the map; then the mine
    // dies with its remains. A detonation desc that does not load throws from here.
    void Explode();

    // Set by a soldier that chose this mine to clear; not stored.
    std::uint8_t Claimed = 0;

protected:
    // Only the mark under the current position is cleared: a mine keeps its owner.
    void LeavePlay() override;

private:
    std::int32_t mineType_ = 0;

    friend class boost::serialization::access;
    // "Leaf".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Mine, "Mine")
BOOST_CLASS_EXPORT_KEY2(objects::MineSaveState, "MineSave")
