#include "Common/GameComponents/GameObjects/Descs/GameObjectDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Descs/DescLuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelManager.h"

#include <boost/format.hpp>

#include <cmath>

namespace objects {

namespace {

const std::wstring& PickEntry(const std::vector<std::wstring>& list, unsigned index) {
    static const std::wstring empty;
    return list.empty() ? empty : list[index % list.size()];
}

// The desc loads as an object desc, or its load is already under way further up.
bool IsObjectDesc(const std::wstring& name) {
    DescManager& manager = DescManager::Instance();
    if (manager.IsLoadInProgress(name)) return true;
    return dynamic_cast<GameObjectDesc*>(manager.GetDesc(name).get()) != nullptr;
}

// Replaces a list on the table at the stack top when the key holds a table.
void ReadList(Lua& lua, int table, const char* key, std::vector<std::wstring>& list) {
    lua.GetField(key, table);
    scripts::ReadStringList(lua, list);
    lua.Pop(1);
}

void PushList(Lua& lua, const char* key, const std::vector<std::wstring>& list) {
    scripts::PushStringList(lua, list);
    lua.SetField(key, -2);
}

} // namespace

template <class Archive>
void GameObjectDesc::RotationDescriptor::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "Name", Name);
    Item(ar, "Locator", Locator);
    RateItem(ar, "Speed", Speed);
}

template <class Archive>
void GameObjectDesc::GameObjectSound::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "IdleSound", IdleSound);
    Item(ar, "DeathSound", DeathSound);
}

template <class Archive>
void GameObjectDesc::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "ModelFile", ModelFile);
    Item(ar, "Name", Name);
    Item(ar, "NameId", NameId);
    Item(ar, "TargetType", TargetType);
    Item(ar, "TargetCost", TargetCost);
    Item(ar, "UnitType", UnitType);
    Item(ar, "Tag", Tag);
    Item(ar, "Score", Score);
    Item(ar, "DamageDiagramIndex", DamageDiagramIndex);
    Item(ar, "Fuel", Fuel);
    Item(ar, "Ammo", Ammo);
    RateItem(ar, "SupplyingRate", SupplyingRate);
    Item(ar, "SupplyType", SupplyType);
    Item(ar, "Health", Health);
    Item(ar, "HealthBarSize", HealthBarSize);
    Item(ar, "Transparency", Transparency);
    Item(ar, "Passability", VehiclePassability);
    Item(ar, "HumanPassability", HumanPassability);
    Item(ar, "BoundingRadius", BoundingRadius);
    Item(ar, "RuinDescs", RuinDescs);
    Item(ar, "DecalDescs", DecalDescs);
    Item(ar, "EffectDescs", EffectDescs);
    Item(ar, "EffectLocator", EffectLocator);
    Item(ar, "Rotations", Rotations);
    Item(ar, "GameObjectSound", Sounds);
    Item(ar, "IconIndex", IconIndex);
    Item(ar, "StrategicIconIndex", StrategicIconIndex);
    TicksItem(ar, "UnloadDelay", UnloadDelay);
    Item(ar, "CollisionType", CollisionType);
    Item(ar, "VisibilityType", VisibilityType);
    if constexpr (!IsSaving<Archive>) AfterRead();
}

HV3_INSTANTIATE_SERIALIZE(GameObjectDesc::RotationDescriptor)
HV3_INSTANTIATE_SERIALIZE(GameObjectDesc::GameObjectSound)
HV3_INSTANTIATE_SERIALIZE(GameObjectDesc)

GameObjectDesc::GameObjectDesc()
    : BoundingBox(math::vec3(0.0f, 1.0f, 0.0f), math::vec3(0.5f, 0.5f, 0.5f)) {}

GameObjectDesc::~GameObjectDesc() = default;

void GameObjectDesc::AfterRead() {
    const float extent = std::fabs(BoundingRadius);
    BoundingBox = math::box(math::vec3(0.0f, 0.0f, 0.0f), math::vec3(extent, extent, extent));
    model_.reset();
    if (ModelFile.empty()) {
        PivotCount = 0;
        Rotations.clear();
        RuinDescs.clear();
    }
    ValidateRuinDescs();
    ValidateDecalDescs();
    ValidateEffectDescs();
}

void GameObjectDesc::ValidateRuinDescs() {
    std::vector<std::wstring> valid;
    for (const std::wstring& name : RuinDescs) {
        if (name.empty()) continue;
        try {
            if (IsObjectDesc(name)) valid.push_back(name);
        } catch (...) {
            // A ruin that cannot be loaded is simply not used.
        }
    }
    RuinDescs.swap(valid);
}

void GameObjectDesc::ValidateDecalDescs() {
    std::vector<std::wstring> valid;
    for (const std::wstring& name : DecalDescs)
        if (!name.empty()) valid.push_back(name);
    DecalDescs.swap(valid);
}

void GameObjectDesc::ValidateEffectDescs() {
    std::vector<std::wstring> valid;
    for (const std::wstring& name : EffectDescs) {
        if (name.empty()) continue;
        try {
            if (IsObjectDesc(name)) valid.push_back(name);
        } catch (...) { debug::Log(boost::wformat(L"Unknown desc(%s) in %s") % name % ModelFile); }
    }
    EffectDescs.swap(valid);
}

void GameObjectDesc::LoadModel() {
    if (model_ || ModelFile.empty()) return;
    TakeModel(ModelManager::Instance().GetModel(ModelFile));
}

void GameObjectDesc::TakeModel(const boost::intrusive_ptr<models::Model>& model) {
    model_ = model;
    if (model_) BindModel(model_);
}

boost::intrusive_ptr<models::Model> GameObjectDesc::GetModel() {
    LoadModel();
    return model_;
}

void GameObjectDesc::ReleaseModel() {
    model_.reset();
}

std::wstring GameObjectDesc::GetRuinDesc(unsigned index) const {
    return PickEntry(RuinDescs, index);
}
std::wstring GameObjectDesc::GetDecalDesc(unsigned index) const {
    return PickEntry(DecalDescs, index);
}
std::wstring GameObjectDesc::GetEffectDesc(unsigned index) const {
    return PickEntry(EffectDescs, index);
}

int GameObjectDesc::FindAnimationTrack(const models::Model& model, const std::wstring& name) {
    return model.FindAnimationTrackIndex(name);
}

void GameObjectDesc::BindModel(const boost::intrusive_ptr<models::Model>& model) {
    MaxSquare = model->MaxSquare;
    IgnoreSquare = model->IgnoreSquare;
    FullSquare = model->FullSquare;

    static const wchar_t* const pivots[4] = {L"pivot_a", L"pivot_b", L"pivot_c", L"pivot_d"};
    PivotCount = 0;
    bool leading = true;
    for (int i = 0; i < 4; ++i) {
        PivotLocators[i] = model->FindLocatorIndex(pivots[i]);
        leading = leading && PivotLocators[i] != -1;
        if (leading) ++PivotCount;
    }

    UnloadLocator = model->FindLocatorIndex(L"locator_unload");
    UnloadStartLocator = model->FindLocatorIndex(L"locator_unload_start");

    AllGroup = model->FindGroupIndex(L"all");
    BodyGroup = model->FindGroupIndex(L"body");
    BodyDestroyedGroup = model->FindGroupIndex(L"body_destroyed");

    // The runway: each locator is needed before the next is looked up; a missing one
    // leaves the rest as they were.
    const int start = model->FindLocatorIndex(L"locator_airfield_start");
    if (start == -1) return;
    AirfieldStartLocator = start;
    const int end = model->FindLocatorIndex(L"locator_airfield_end");
    if (end == -1) return;
    AirfieldEndLocator = end;
    const int spawn = model->FindLocatorIndex(L"locator_airfield_spawn");
    if (spawn == -1) return;
    AirfieldSpawnLocator = spawn;
    const int landingStart = model->FindLocatorIndex(L"locator_landing_start");
    LandingStartLocator = landingStart != -1 ? landingStart : AirfieldEndLocator;
    const int landingEnd = model->FindLocatorIndex(L"locator_landing_end");
    LandingEndLocator = landingEnd != -1 ? landingEnd : AirfieldStartLocator;
}

int GameObjectDesc::ExportToLua(Lua& lua, const std::wstring& fileName) {
    const int result = descs::BasicDesc::ExportToLua(lua, fileName);
    if (result != 1) return result;
    using namespace desc_lua;
    SetString(lua, "ModelName", ModelFile);
    SetNumber(lua, "BoundingRadius", BoundingRadius);
    SetInteger(lua, "Fuel", Fuel);
    SetInteger(lua, "Ammo", Ammo);
    SetNumber(lua, "SupplyingRate", units::PerTickToPerSecond(SupplyingRate));
    SetInteger(lua, "SupplyType", SupplyType);
    SetNumber(lua, "Health", Health);
    SetInteger(lua, "HealthBarSize", HealthBarSize);
    SetString(lua, "Name", Name);
    SetInteger(lua, "NameId", NameId);
    SetInteger(lua, "UnitType", UnitType);
    SetInteger(lua, "Tag", Tag);
    SetInteger(lua, "Score", Score);
    SetInteger(lua, "DamageDiagramIndex", DamageDiagramIndex);
    SetInteger(lua, "TargetType", TargetType);
    SetInteger(lua, "TargetCost", TargetCost);
    SetNumber(lua, "Transparency", Transparency);
    SetInteger(lua, "VehiclePassability", VehiclePassability);
    SetInteger(lua, "HumanPassability", HumanPassability);
    PushList(lua, "RuinDescs", RuinDescs);
    PushList(lua, "DecalDescs", DecalDescs);
    PushList(lua, "EffectDescs", EffectDescs);
    SetInteger(lua, "EffectLocator", EffectLocator);
    lua.CreateTable(0, 2);
    SetString(lua, "Idle", Sounds.IdleSound);
    SetString(lua, "Death", Sounds.DeathSound);
    lua.SetField("Sounds", -2);
    SetInteger(lua, "IconIndex", IconIndex);
    SetInteger(lua, "StrategicIconIndex", StrategicIconIndex);
    SetNumber(lua, "UnloadDelay", units::TicksToSeconds(UnloadDelay));
    SetInteger(lua, "CollisionType", CollisionType);
    SetInteger(lua, "VisibilityType", VisibilityType);
    return 1;
}

void GameObjectDesc::ImportFromLua(Lua& lua) {
    Lua::StackTopGuard guard(lua);
    descs::BasicDesc::ImportFromLua(lua);
    using namespace desc_lua;
    const int table = 1;

    std::wstring modelName;
    if (GetString(lua, table, "ModelName", modelName)) {
        if (modelName != ModelFile) model_.reset();
        ModelFile = modelName;
    }
    GetString(lua, table, "Name", Name);
    GetInteger(lua, table, "NameId", NameId);
    GetNumber(lua, table, "BoundingRadius", BoundingRadius);
    GetNumber(lua, table, "Health", Health);
    GetInteger(lua, table, "Fuel", Fuel);
    GetInteger(lua, table, "Ammo", Ammo);
    GetInteger(lua, table, "UnitType", UnitType);
    GetInteger(lua, table, "TargetType", TargetType);
    GetInteger(lua, table, "TargetCost", TargetCost);
    GetNumber(lua, table, "Transparency", Transparency);
    GetInteger(lua, table, "VehiclePassability", VehiclePassability);
    GetInteger(lua, table, "HumanPassability", HumanPassability);
    GetInteger(lua, table, "Tag", Tag);
    GetInteger(lua, table, "DamageDiagramIndex", DamageDiagramIndex);
    GetInteger(lua, table, "Score", Score);
    GetRate(lua, table, "SupplyingRate", SupplyingRate);
    GetInteger(lua, table, "SupplyType", SupplyType);
    GetInteger(lua, table, "HealthBarSize", HealthBarSize);

    lua.GetField("Sounds", table);
    if (lua.IsTable(-1)) {
        const int sounds = lua.GetTop();
        GetString(lua, sounds, "Idle", Sounds.IdleSound);
        GetString(lua, sounds, "Death", Sounds.DeathSound);
    }
    lua.Pop(1);

    ReadList(lua, table, "RuinDescs", RuinDescs);
    ReadList(lua, table, "DecalDescs", DecalDescs);
    ReadList(lua, table, "EffectDescs", EffectDescs);

    GetInteger(lua, table, "EffectLocator", EffectLocator);
    GetInteger(lua, table, "IconIndex", IconIndex);
    GetInteger(lua, table, "StrategicIconIndex", StrategicIconIndex);
    GetTicks(lua, table, "UnloadDelay", UnloadDelay);
    GetInteger(lua, table, "CollisionType", CollisionType);
    GetInteger(lua, table, "VisibilityType", VisibilityType);
}

} // namespace objects
