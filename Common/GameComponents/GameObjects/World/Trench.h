#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/TrenchDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/World/StandingObject.h"

namespace objects {

class Unit;

struct TrenchState : SpecialObjectState {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class TrenchSaveState : public SpecialObjectSaveState {
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A straight part of a trench, in world coordinates: From + Dir is its end.
struct TrenchSegment {
    math::vec3 From;
    math::vec3 Dir;
    math::vec3 Normal; // of the segment's plane
    float Length = 0.0f;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A soldier's place. ObjectId is the occupant's id, the negative id of a soldier that reserved
// the place, or 0; only the id is stored.
struct TrenchPosition {
    std::uint8_t AlwaysFree = 0; // set by editors only; not stored
    math::vec3 Position;
    float Distance = 0.0f;
    std::int32_t ObjectId = 0;
    GameObjectPtr Object;

    bool IsFree() const { return AlwaysFree != 0 || ObjectId == 0; }

private:
    friend class boost::serialization::access;
    // "Position", "Distance", "Object". A reservation is written as 0 (it is not kept over a
    // save) but stays in memory.
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

// A link to a neighbouring trench; only its id is stored.
struct TrenchConnection {
    math::vec3 Point;
    float Distance = 0.0f;
    std::int32_t TrenchId = 0;
    GameObjectPtr Trench;
    float TrenchDistance = 0.0f;

private:
    friend class boost::serialization::access;
    // "Point", "Distance", "Trench", "TrenchDistance".
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

// A dug line of straight segments with places for soldiers and links to the trenches next to
// it. It never moves, and looks for idle soldiers of its side every 10 to 19 ticks.
class Trench : public GameObjectLeaf<Trench, SpecialObject, TrenchState, TrenchSaveState,
                                     TrenchDesc, descs::kTrenchLeaf> {
public:
    static constexpr std::int32_t kCategory = 2;
    static constexpr std::uint32_t kObjectFlags = object_flags::kFixedPlacement;
    static constexpr std::uint32_t kClassFlags = 0;

    Trench();
    Trench(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Trench() override;

    // The save record goes; links and occupants are found by id, those gone are dropped.
    void RestoreLinks() override;
    // Only the epoch is published: a trench never moves.
    void ApplyChanges() override;
    // No orders, countdowns or idle sounds: the epoch, then the search for soldiers.
    void Live(std::int32_t tick) override;
    bool TakesOrders() const override { return false; }
    void RenderMarker(const math::color4&) override {}
    void FixPlacement() override;
    void OnCollision(GameObject&) override {}
    bool CanBoardSoldier(const GameObject&) const override { return true; }
    math::box GetBoundingBox() const override { return Box; }
    // The ray against the box, then each segment's band of Width around its axis.
    bool HitTest(const math::ray& ray, math::vec3& point) const override;
    bool IntersectRay(const math::ray& ray, math::vec3& point) const override;
    // The desc's name is never taken.
    void ResetFromDesc(std::uint32_t mask) override;
    // "Room": the free places, read only.
    int GetValue(Lua& lua, std::string_view key) override;
    int SetValue(Lua& lua, const std::string& key) override;

    // Every 10 to 19 ticks, while places are free: the nearest idle soldier around (crew and
    // servicemen counted twice as far) is ordered into its nearest free place.
    void RecruitSoldiers();
    // An idle soldier of the trench's side (any side for an ownerless trench) outside trenches
    // and vehicles, whose group sends it or which has been left alone long enough.
    bool IsRecruitCandidate(const Unit& unit, std::int32_t tick) const;

    // The free place nearest to the point (the first of equals), or -1.
    std::int32_t FindNearestFreePosition(const math::vec3& point) const;
    std::int32_t CountFreePositions() const;
    // Places a soldier holds (a reservation holds none).
    std::int32_t CountOccupiedPositions() const;
    math::vec3 GetPositionPoint(std::int32_t index) const;
    // True out of range; with a soldier id below 1 when anybody holds the place; else unless
    // the place is empty or held or reserved by that soldier.
    bool IsPositionTaken(std::int32_t index, std::int32_t soldierId) const;
    void ReservePosition(const GameObject& soldier, std::int32_t index);
    // Only the soldier's own reservation is cancelled.
    void CancelReservation(const GameObject& soldier, std::int32_t index);
    // Into an empty place or the soldier's reserved one; the point is the place lowered by
    // Depth.
    bool OccupyPosition(const GameObjectPtr& soldier, std::int32_t index, math::vec3& point);
    // The first place the soldier holds is emptied.
    void Leave(const GameObject& soldier);
    // Where a soldier at the point climbs out toward a target: beside the first segment whose
    // band holds the point raised by Depth; the point itself when none does.
    math::vec3 GetEdgePoint(const math::vec3& point, const math::vec3& toward) const;

    math::box Box; // object space
    std::vector<TrenchSegment> Segments;
    std::vector<TrenchPosition> Positions;
    float Width = 0.0f;
    float Depth = 0.0f;
    float Length = 0.0f;
    std::vector<TrenchConnection> Connections;
    std::int32_t RecruitCountdown = 0; // ticks; not stored

protected:
    // Links, occupants and reservations are let go, then the base; a soldier let go stands
    // on the ground where he sat, and so does one who left his place without climbing out.
    void LeavePlay() override;
    // Whether the point lies in the dug trench: in a segment's band, or at a place.
    bool IsDugAt(const math::vec3& point) const;
    // Those outside any holder who stand sunk in the dug trench (they left a place without
    // climbing out, or fell there) stand up on the ground, as nothing is dug there any more.
    void RaiseSunkSoldiers();

private:
    bool ValidPosition(std::int32_t index) const {
        return index >= 0 && static_cast<std::size_t>(index) < Positions.size();
    }

    friend class boost::serialization::access;
    // "Leaf", "Segments", "Positions", "Connections", "Box", "Width", "Depth", "Length".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Trench, "Trench")
BOOST_CLASS_EXPORT_KEY2(objects::TrenchSaveState, "TrenchSave")
