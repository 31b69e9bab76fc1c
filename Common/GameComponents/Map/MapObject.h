#pragma once
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Ray.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/Sound/SoundEmitter.h"
#include "Common/GameComponents/Map/MapObjectFlags.h"

namespace managers {
class InstancingManager;
}

namespace models {
class Model;
}

namespace map {

class MapObject;
class VisibilityContour;

using MapObjectPtr = boost::intrusive_ptr<MapObject>;

// What one deck (path surface) of a bridge gives the grid cells under it.
struct BridgeDeck {
    std::uint8_t VehiclePassability = 0;
    std::uint8_t HumanPassability = 0;
    std::int32_t TerrainType = 2;
    float Transparency = 1.0f; // 1 fully transparent
};

// What an object gives the cells it stands in: its desc's transparency (1 fully transparent)
// and passabilities (0 free .. 100 blocking), and the cover thresholds of its model (the cell
// area below which it does not count and above which it counts fully).
struct CoverValues {
    float Transparency = 1.0f;
    std::int32_t VehiclePassability = 0;
    std::int32_t HumanPassability = 0;
    float IgnoreSquare = 0.2f;
    float FullSquare = 0.8f;
};

// A game object as the map sees it: the map indexes, finds, moves and removes objects through
// this interface, so that it does not depend on the object library above it. Every game object
// (objects::GameObject) derives from it; code of the object library turns the map's answers
// back into game objects.
//
// Counted: the map's object sets, the players, containers and pending sound requests hold
// objects. The current state is the one the world reads; the next state is being written by
// this tick until ApplyChanges publishes it.
class MapObject : public sound::SoundEmitter {
public:
    // The null object's values: category 7, id 0, every flag clear.
    MapObject() = default;
    MapObject(std::int32_t category, std::int32_t id, std::uint32_t objectFlags)
        : Category(category), Id(id), GameObjectFlags(objectFlags) {}
    MapObject(const MapObject&) = delete;
    MapObject& operator=(const MapObject&) = delete;
    // Lets go of its visibility contour, which outlives it in the visibility map.
    ~MapObject() override;

    std::int32_t GetId() const { return Id; }
    // 0 units; 1 effects, detonations, shells, triggers; 2 mines, obstacles, ruins, supplies,
    // trenches; 3 bridges; 4 houses; 5 stands; 6 trees; 7 the null object.
    std::int32_t GetCategory() const { return Category; }
    bool IsFogged() const { return (GameObjectFlags & objects::object_flags::kFogged) != 0; }

    // The kind's leaf id 1..24 (3 bridges, 11 ruins, 17 supplies...).
    virtual int GetLeafId() const = 0;

    // The current state's placement (matrix, its inverse, heading about y) and the next
    // state's (matrix, heading).
    virtual const math::mat4x4& GetCurrentMatrix() const = 0;
    virtual const math::mat4x4& GetCurrentInverse() const = 0;
    virtual float GetCurrentHeading() const = 0;
    virtual const math::mat4x4& GetNextMatrix() const = 0;
    virtual float GetNextHeading() const = 0;
    // The object's box in its own space.
    virtual math::box GetBoundingBox() const = 0;
    // Units keep a bounding sphere in world space; other objects have none.
    virtual bool GetBoundingSphere(math::vec3& /*centre*/, float& /*radius*/) const {
        return false;
    }
    // The height the object is seen at, above its position.
    virtual float GetTargetHeight() const = 0;

    // Out of play: no owner, no orders, no sounds.
    virtual void Deactivate() = 0;
    // Publishes the next state; re-indexes the object on the map when it moved.
    virtual void ApplyChanges() = 0;
    // Settles the next state on the ground, then the drawn placement.
    virtual void FixPlacement() = 0;
    virtual void FixPlacementRender() = 0;
    // Copies the next state into the current one.
    virtual void CopyLeafState() = 0;

    // The ray against the object's model or box, with no state test.
    virtual bool IntersectRay(const math::ray& ray, math::vec3& point) const = 0;
    // A segment against the model's parts; the part index and the hit point in world space.
    virtual bool HitTestParts(const math::vec3& from, const math::vec3& to, int& zone,
                              math::vec3& point) const = 0;
    // A view of the map starts or stops showing the object; what it shows only while in view
    // starts with the first reference and stops with the last.
    virtual void AddViewReference() {}
    virtual void ReleaseViewReference() {}
    // A view's standing objects draw the rigid parts of their models into its instancing
    // batch; an object without a model adds nothing.
    virtual void RenderToBatch(managers::InstancingManager& /*batch*/) {}

    // The object that holds this one (a vehicle, cannon, transport or house), or null.
    virtual MapObject* GetHolderObject() const = 0;
    // The owner's alliance, 0 for none.
    virtual std::int32_t GetAllianceId() const = 0;
    // The object's and its owner's names, for messages.
    virtual std::wstring GetObjectName() const { return std::wstring(); }
    virtual std::wstring GetOwnerName() const { return std::wstring(); }
    // The owners of both have the same non-zero alliance.
    bool IsAlly(const MapObject& other) const {
        const std::int32_t alliance = GetAllianceId();
        return alliance != 0 && alliance == other.GetAllianceId();
    }

    // The model whose path surfaces cover the ground (bridge decks, covering roofs); null when
    // the object has no model.
    virtual const models::Model* GetPathModel() const = 0;
    // What the object gives the cells it covers.
    virtual CoverValues GetCoverValues() const = 0;
    // Bridges: kind 1 has a third deck on path surface 2; the deck values of path surface
    // 0..2. Other objects are no bridge.
    virtual std::int32_t GetBridgeKind() const { return 0; }
    virtual bool GetBridgeDeck(int /*surface*/, BridgeDeck& /*deck*/) const { return false; }

    // The object's contour in the visibility map, owned and written only by the visibility
    // map; null when the object has none.
    VisibilityContour* GetVisibilityContour() const { return visibilityContour_; }
    void SetVisibilityContour(VisibilityContour* contour) { visibilityContour_ = contour; }
    // Where the map's fogged buckets last put the object: a hint they check before using it
    // (-1 for none), written only by them.
    std::int32_t GetFoggedSlotHint() const { return foggedSlotHint_; }
    void SetFoggedSlotHint(std::int32_t slot) { foggedSlotHint_ = slot; }

    std::int32_t Category = 7;
    std::int32_t Id = 0;
    std::uint32_t GameObjectFlags = 0;

private:
    VisibilityContour* visibilityContour_ = nullptr;
    std::int32_t foggedSlotHint_ = -1;
};

// The null game object: what a query that finds nothing answers. The object world sets the
// provider when it starts; before that, and after it ends, asking fails with a logic error.
using NullObjectProvider = MapObjectPtr (*)();
void SetNullObjectProvider(NullObjectProvider provider);
MapObjectPtr GetNullObject();

// Makes an activated object of a desc standing at a position with an up vector and a heading,
// for the map's own placements (broken rails). The object world sets it when it starts; before
// that, and after it ends, making fails with a logic error. Failures of the creation pass on.
using ObjectMaker = MapObjectPtr (*)(const std::wstring& descName, const math::vec3& position,
                                     const math::vec3& up, float heading);
void SetObjectMaker(ObjectMaker maker);
MapObjectPtr MakeObject(const std::wstring& descName, const math::vec3& position,
                        const math::vec3& up, float heading);

} // namespace map
