/*
 * Gives the map an object whose answers a test sets beforehand. A test chains At, NextAt and
 * WithBox, fills the public fields, lets the map work on the object and then reads the counters.
 * The placement is kept as a current matrix, its inverse and a next matrix; ApplyChanges and
 * CopyLeafState make the next one current. Ray and segment tests go through the inverse into the
 * box's own space, so the current matrix and its inverse must change together. ScopedNullObject
 * registers one shared fake as the map's null object.
 */
#pragma once
// Objects as the map sees them, for the map's own tests and benchmarks: a box at a place with
// a heading, a next placement, optional unit sphere, cover values and bridge decks, and
// counters of what the map asked of them.
#include <array>
#include <cmath>
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/Map/MapObject.h"

namespace map_test {

class FakeMapObject : public map::MapObject {
public:
    FakeMapObject(std::int32_t category, std::int32_t id, std::uint32_t flags = 0)
        : MapObject(category, id, flags) {}

    // The current (and next) placement: at position, turned by heading about y.
    FakeMapObject& At(const math::vec3& position, float heading = 0.0f) {
        heading_ = heading;
        nextHeading_ = heading;
        current_ = Placement(position, heading);
        math::mat4x4::FastInverse(inverse_, current_);
        // The next placement is overwritten too, so NextAt has to be called after At, not before.
        next_ = current_;
        return *this;
    }
    FakeMapObject& NextAt(const math::vec3& position, float heading = 0.0f) {
        next_ = Placement(position, heading);
        nextHeading_ = heading;
        return *this;
    }
    // The local box: centre and half extents.
    FakeMapObject& WithBox(const math::vec3& half, const math::vec3& centre = {}) {
        // The half extents come first in WithBox, but math::box takes the centre first.
        Box = math::box(centre, half);
        return *this;
    }

    int GetLeafId() const override { return LeafId; }
    const math::mat4x4& GetCurrentMatrix() const override { return current_; }
    const math::mat4x4& GetCurrentInverse() const override { return inverse_; }
    float GetCurrentHeading() const override { return heading_; }
    const math::mat4x4& GetNextMatrix() const override { return next_; }
    float GetNextHeading() const override { return nextHeading_; }
    math::box GetBoundingBox() const override { return Box; }
    bool GetBoundingSphere(math::vec3& centre, float& radius) const override {
        // A negative radius means no sphere, and the outputs are then left untouched. Otherwise
        // the sphere sits at the object's position, even when the box has a centre of its own.
        if (SphereRadius < 0.0f) return false;
        centre = current_.GetTranslation();
        radius = SphereRadius;
        return true;
    }
    float GetTargetHeight() const override { return 1.5f; }
    void Deactivate() override { ++Deactivations; }
    void ApplyChanges() override {
        ++Applied;
        // At rebuilds the current matrix and its inverse from the next position and heading, so
        // both placements agree afterwards.
        At(next_.GetTranslation(), nextHeading_);
    }
    void FixPlacement() override { ++Fixed; }
    void FixPlacementRender() override {
        ++RenderFixed;
        // Clears just this bit, as the request has now been served; the other flags stay.
        GameObjectFlags &= ~objects::object_flags::kPlacementRenderPending;
    }
    void CopyLeafState() override {
        ++Copied;
        current_ = next_;
        heading_ = nextHeading_;
        math::mat4x4::FastInverse(inverse_, current_);
    }
    bool IntersectRay(const math::ray& ray, math::vec3& point) const override {
        // The point is the object's position, not where the ray enters the box, and it is written
        // even on a miss.
        point = current_.GetTranslation();
        math::ray local;
        math::ray::Transformed(local, ray, inverse_);
        return Box.OverlapsRay(local);
    }
    // With a HitPart, the segment against the box: the entry point, as that part.
    bool HitTestParts(const math::vec3& from, const math::vec3& to, int& zone,
                      math::vec3& point) const override {
        // The zone is reset before any return, so a miss reports -1; the point changes only on a
        // hit.
        zone = -1;
        if (HitPart < 0) return false;
        const math::vec3 localFrom = from.Transformed(inverse_);
        const math::vec3 localTo = to.Transformed(inverse_);
        math::vec3 hit;
        if (!Box.IntersectRay(hit, math::ray::FromDirection(localFrom, localTo - localFrom)))
            return false;
        // The ray runs on past the segment's end, so a hit farther away than the end is dropped: a
        // box entered at 5 is missed by a segment 3 long. Placement only turns and moves, so local
        // lengths equal those in the world.
        if ((hit - localFrom).Length() > (localTo - localFrom).Length()) return false;
        zone = HitPart;
        point = hit.Transformed(current_);
        return true;
    }
    // Goes up and down, unlike the other counters: 0 means the references taken were all released,
    // and a negative value means too many releases.
    void AddViewReference() override { ++ViewReferences; }
    void ReleaseViewReference() override { --ViewReferences; }
    map::MapObject* GetHolderObject() const override { return Holder.get(); }
    std::int32_t GetAllianceId() const override { return Alliance; }
    math::vec3 GetPosition() const override { return current_.GetTranslation(); }
    const models::Model* GetPathModel() const override { return Model; }
    map::CoverValues GetCoverValues() const override { return Cover; }
    std::int32_t GetBridgeKind() const override { return BridgeKind; }
    bool GetBridgeDeck(int surface, map::BridgeDeck& deck) const override {
        // Only an object whose LeafId is the bridge leaf has decks. The surfaces 0 to 2 match the
        // size of Decks, so a larger array needs this bound changed as well.
        if (GetLeafId() != descs::kBridgeLeaf || surface < 0 || surface > 2) return false;
        deck = Decks[surface];
        return true;
    }

    math::box Box{{}, {0.5f, 0.5f, 0.5f}};
    int LeafId = 1;
    float SphereRadius = -1.0f; // none
    int HitPart = -1;           // no parts to hit
    std::int32_t Alliance = 0;
    map::MapObjectPtr Holder;
    const models::Model* Model = nullptr;
    map::CoverValues Cover;
    std::int32_t BridgeKind = 0;
    std::array<map::BridgeDeck, 3> Decks{};
    int Deactivations = 0;
    int Applied = 0;
    int Fixed = 0;
    int RenderFixed = 0;
    int Copied = 0;
    int ViewReferences = 0;

private:
    static math::mat4x4 Placement(const math::vec3& position, float heading) {
        math::mat4x4 m;
        m.RotationAxis(math::vec3::UNIT_Y, heading);
        m.SetTranslation(position);
        return m;
    }

    math::mat4x4 current_;
    math::mat4x4 inverse_;
    math::mat4x4 next_;
    float heading_ = 0.0f;
    float nextHeading_ = 0.0f;
};

using FakeMapObjectPtr = boost::intrusive_ptr<FakeMapObject>;

// The null object of a test that has no object world: category 7, id 0.
inline map::MapObjectPtr FakeNullObject() {
    // Built on the first call and kept by this static pointer, so every caller shares the same
    // object, and changes made to it carry over into later tests.
    static const FakeMapObjectPtr null = [] {
        FakeMapObjectPtr object(new FakeMapObject(7, 0));
        object->MakeStatic();
        return object;
    }();
    return null;
}

// Makes FakeNullObject the map's null object while it lives.
class ScopedNullObject {
public:
    ScopedNullObject() { map::SetNullObjectProvider(&FakeNullObject); }
    // Clears the provider instead of restoring an earlier one, so these scopes must not be nested:
    // the end of the inner one would leave the outer without a null object.
    ~ScopedNullObject() { map::SetNullObjectProvider(nullptr); }
    // A copy would clear the provider when destroyed, while the original is still alive.
    ScopedNullObject(const ScopedNullObject&) = delete;
    ScopedNullObject& operator=(const ScopedNullObject&) = delete;
};

} // namespace map_test
