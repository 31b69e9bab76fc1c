#pragma once

#include "Common/BaseComponents/Math/Box.h"
#include "Common/GameComponents/Descs/BasicDesc.h"

#include <boost/intrusive_ptr.hpp>

#include <string>
#include <vector>

namespace models {
class Model;
}

namespace lua_fields {
template <class Record>
class Fields;
}

namespace objects {

// The desc's SupplyType: what a supplier hands out (a medic heals soldiers and repairs the rest).
enum SupplyKind : int {
    kSupplyNothing = 0,
    kSupplyFuel = 1,
    kSupplyRepair = 2,
    kSupplyAmmunition = 3,
    kSupplyMedic = 4
};

// The part of a description that every kind of game object shares: the model, the display
// name, health, fuel and ammunition, targeting and passability values, the follow-up descs
// (ruins, decals, effects), rotating parts, sounds and icons. Values are held in game units
// (ticks, per tick) and shown in seconds and per second.
class GameObjectDesc : public descs::BasicDesc {
public:
    // A rotating part of the model. Speed per tick here, per second in files.
    struct RotationDescriptor {
        std::wstring Name;
        int Locator = -1;
        float Speed = 0.0f;

        template <class Archive>
        void serialize(Archive& ar, unsigned int version);
    };

    // Sound names of the sound schemes; "Sounds" with "Idle" and "Death" in Lua.
    struct GameObjectSound {
        std::wstring IdleSound;
        std::wstring DeathSound;

        template <class Archive>
        void serialize(Archive& ar, unsigned int version);
    };

    GameObjectDesc();
    ~GameObjectDesc() override;

    int ExportToLua(Lua& lua, const std::wstring& fileName) override;
    // The tree of the common fields (built in Descriptors/GameObjectDescFieldDescriptor.cpp);
    // the unit and leaf descs append theirs to it.
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;
    void ImportFromLua(Lua& lua) override;
    // The common keys of desc tables: names, members and units in one place.
    static const lua_fields::Fields<GameObjectDesc>& LuaFields();
    // The kind's leaf id 1..24.
    virtual int GetLeafId() const = 0;
    // Resolves what the desc needs of its model by name: locators, frame groups, squares.
    virtual void BindModel(const boost::intrusive_ptr<models::Model>& model);

    // Takes the model from the model manager once, binding the desc to it; nothing to do
    // while a model is held or when the desc names none. Model errors pass to the caller.
    void LoadModel();
    boost::intrusive_ptr<models::Model> GetModel();
    // Holds the model and binds the desc to it (nothing for an empty model).
    void TakeModel(const boost::intrusive_ptr<models::Model>& model);
    // Names the desc's model; the model held is dropped when the name changes.
    void SetModelFile(const std::wstring& fileName);
    bool IsModelBound() const { return model_ != nullptr; }
    // Drops the held model; the next LoadModel binds afresh.
    void ReleaseModel();

    // The entry at index modulo the list's length; empty for an empty list. Objects pick
    // follow-up descs with a random index.
    std::wstring GetRuinDesc(unsigned index) const;
    std::wstring GetDecalDesc(unsigned index) const;
    std::wstring GetEffectDesc(unsigned index) const;

    static int FindAnimationTrack(const models::Model& model, const std::wstring& name);

    // Clean the follow-up lists after reading: empty names go, ruin and effect descs must
    // load as object descs. A name whose load is already in progress (a desc naming itself,
    // directly or through others) is kept without loading it again.
    void ValidateRuinDescs();
    void ValidateDecalDescs();
    void ValidateEffectDescs();

    std::wstring ModelFile;
    float BoundingRadius = 1.0f;
    math::box BoundingBox; // rebuilt from the bounding radius on reading
    std::wstring Name;
    int NameId = -1;
    int UnitType = 1;
    int Tag = 0;
    int Score = 0;
    int DamageDiagramIndex = -1;
    int TargetType = 0;
    int TargetCost = 0;
    int Fuel = 0;
    int Ammo = 0;
    float Health = 100.0f;
    float Transparency = 0.0f;
    int VehiclePassability = 100;
    int HumanPassability = 100;
    // Bound from the model: the leading pivots "pivot_a" .. "pivot_d" found.
    int PivotCount = 0;
    int PivotLocators[4] = {-1, -1, -1, -1};
    std::vector<std::wstring> RuinDescs;
    std::vector<std::wstring> DecalDescs;
    std::vector<std::wstring> EffectDescs;
    int EffectLocator = -1;
    // Bound from the model: the frame groups "all", "body" and "body_destroyed".
    int AllGroup = -1;
    int BodyGroup = -1;
    int BodyDestroyedGroup = -1;
    std::vector<RotationDescriptor> Rotations;
    GameObjectSound Sounds;
    int IconIndex = -1;
    int StrategicIconIndex = -1;
    // Bound from the model: runway locators of airfields and carriers.
    int AirfieldSpawnLocator = -1;
    int AirfieldStartLocator = -1;
    int AirfieldEndLocator = -1;
    int LandingStartLocator = -1;
    int LandingEndLocator = -1;
    int HealthBarSize = 0;
    // Bound from the model.
    int UnloadLocator = -1;
    int UnloadStartLocator = -1;
    int UnloadDelay = 5; // ticks
    // SupplyKind: what the object hands out to others.
    int SupplyType = 0;
    float SupplyingRate = 0.0f; // per tick
    // Copied from the model when bound.
    float MaxSquare = 1.0f;
    float IgnoreSquare = 0.2f;
    float FullSquare = 0.8f;
    int CollisionType = 0;
    int VisibilityType = 0;

    // The common items in file order; reading then runs the steps after reading.
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

protected:
    // What reading the common part does once its items are in: the bounding box, the
    // released model, the empty-model rule and the list validations.
    void AfterRead();

private:
    boost::intrusive_ptr<models::Model> model_;
};

} // namespace objects
