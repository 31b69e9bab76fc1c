/*
 * Gives the map tests a concrete map object whose answers are fixed or come straight from public
 * fields. A test sets the id and the alliance at construction and may write the other fields
 * directly, and the getters read them back at each call. The update hooks do nothing and the hit
 * tests always miss, so the object's state changes only when a test or the base class changes it.
 */
#pragma once
// A map object for the map's own tests: an id and an owner alliance, a placement at a point,
// and nothing else the map could ask for.
#include <cstdint>
#include <string>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/GameComponents/Map/MapObject.h"

namespace map_test {

class TestMapObject : public map::MapObject {
public:
    TestMapObject(std::int32_t id, std::int32_t alliance, std::int32_t category = 0)
        : MapObject(category, id, 0), Alliance(alliance) {}

    // One Matrix serves as both the current and the next placement, so the object never appears to
    // move between the two.
    int GetLeafId() const override { return LeafId; }
    const math::mat4x4& GetCurrentMatrix() const override { return Matrix; }
    const math::mat4x4& GetCurrentInverse() const override { return Matrix; }
    float GetCurrentHeading() const override { return 0.0f; }
    const math::mat4x4& GetNextMatrix() const override { return Matrix; }
    float GetNextHeading() const override { return 0.0f; }
    math::box GetBoundingBox() const override { return Box; }
    float GetTargetHeight() const override { return 0.0f; }
    void Deactivate() override {}
    void ApplyChanges() override {}
    void FixPlacement() override {}
    void FixPlacementRender() override {}
    void CopyLeafState() override {}
    bool IntersectRay(const math::ray&, math::vec3&) const override { return false; }
    bool HitTestParts(const math::vec3&, const math::vec3&, int&, math::vec3&) const override {
        return false;
    }
    map::MapObject* GetHolderObject() const override { return Holder; }
    std::int32_t GetAllianceId() const override { return Alliance; }
    const models::Model* GetPathModel() const override { return nullptr; }
    map::CoverValues GetCoverValues() const override { return {}; }
    // The error text checked in VisibilityMapTest.cpp contains this name and the owner's: id 5 of
    // alliance 2 gives "unit 5" and "player 2".
    std::wstring GetObjectName() const override { return L"unit " + std::to_wstring(Id); }
    std::wstring GetOwnerName() const override { return L"player " + std::to_wstring(Alliance); }
    math::vec3 GetPosition() const override { return Matrix.GetTranslation(); }

    std::int32_t Alliance;
    int LeafId = 1;
    math::mat4x4 Matrix;
    math::box Box{math::vec3(0, 0, 0), math::vec3(1, 1, 1)};
    map::MapObject* Holder = nullptr;
};

} // namespace map_test
