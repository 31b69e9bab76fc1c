#pragma once
// What the order classes carry besides the order's own fields. Several classes share one
// payload; each payload stores its items in its order (SerializeItems, defined with the order
// classes). Numbers start at zero; loading overwrites them all.
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/ScriptEvents/Event.h"

namespace objects {

struct NoPayload {
    template <class Archive>
    void SerializeItems(Archive&) {}
};

// "Dislocation", "DistanceToDest".
struct MovePayload {
    math::vec3 Dislocation;
    float DistanceToDest = 0.0f;
    const math::vec3& TracePoint() const { return Dislocation; }
    template <class Archive>
    void SerializeItems(Archive& ar);
};

// "Position".
struct PositionPayload {
    math::vec3 Position;
    const math::vec3& TracePoint() const { return Position; }
    template <class Archive>
    void SerializeItems(Archive& ar);
};

// "Dislocation".
struct DislocationPayload {
    math::vec3 Dislocation;
    template <class Archive>
    void SerializeItems(Archive& ar);
};

// "Point".
struct PointPayload {
    math::vec3 Point;
    const math::vec3& TracePoint() const { return Point; }
    template <class Archive>
    void SerializeItems(Archive& ar);
};

// "Object".
struct ObjectPayload {
    GameObjectPtr Object;
    const GameObjectPtr& Target() const { return Object; }
    template <class Archive>
    void SerializeItems(Archive& ar);
};

// "Object", "PointOnObject".
struct AttackObjectPayload {
    GameObjectPtr Object;
    math::vec3 PointOnObject;
    const GameObjectPtr& Target() const { return Object; }
    template <class Archive>
    void SerializeItems(Archive& ar);
};

// "Object", "Distance".
struct FollowPayload {
    GameObjectPtr Object;
    float Distance = 0.0f;
    const GameObjectPtr& Target() const { return Object; }
    template <class Archive>
    void SerializeItems(Archive& ar);
};

// "Trench", "Position": the place in the trench.
struct TrenchPayload {
    GameObjectPtr Trench;
    std::int32_t Position = 0;
    const GameObjectPtr& Target() const { return Trench; }
    template <class Archive>
    void SerializeItems(Archive& ar);
};

// Stored "Position", "Transform", "Burst": not in the order of the fields.
struct HouseFirePayload {
    math::mat4x4 Transform;
    math::vec3 Position;
    std::int32_t Burst = 0;
    template <class Archive>
    void SerializeItems(Archive& ar);
};

// "GroupName".
struct GroupNamePayload {
    std::wstring GroupName;
    template <class Archive>
    void SerializeItems(Archive& ar);
};

// "Zone", "DistanceToDest". The zone is kept by id and looked up when the order runs: zones
// load after the objects and the spawn lists that hold such orders.
struct ZonePayload {
    std::int32_t Zone = 0;
    float DistanceToDest = 0.0f;
    template <class Archive>
    void SerializeItems(Archive& ar);
};

// "Name", "Event". No event raises true.
struct EventPayload {
    std::wstring Name;
    scripts::EventPtr Event;
    template <class Archive>
    void SerializeItems(Archive& ar);
};

// "IconIndex", "Position".
struct StartPlanePayload {
    std::int32_t IconIndex = 0;
    math::vec3 Position;
    template <class Archive>
    void SerializeItems(Archive& ar);
};

// "FiringBehaviour".
struct FiringBehaviourPayload {
    std::int32_t FiringBehaviour = 0;
    template <class Archive>
    void SerializeItems(Archive& ar);
};

// "MicroAIBehaviour".
struct MicroAIBehaviourPayload {
    std::int32_t MicroAIBehaviour = 0;
    template <class Archive>
    void SerializeItems(Archive& ar);
};

// "MovingBehaviour".
struct MovingBehaviourPayload {
    std::int32_t MovingBehaviour = 0;
    template <class Archive>
    void SerializeItems(Archive& ar);
};

} // namespace objects
