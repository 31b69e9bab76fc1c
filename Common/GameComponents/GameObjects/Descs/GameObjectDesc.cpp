/*
 * Reads, writes and binds the values that game object descs have in common. Reading an archive
 * fills the fields and then runs a clean-up that derives the bounding box, drops the held model
 * and filters the lists of follow-up descs. Model data arrives later and on demand: LoadModel
 * fetches the model, TakeModel holds it, and the virtual BindModel turns locator and group names
 * into indices. Those bound fields are not archived, so they mean something only after a binding.
 * Lua tables go through one shared field list, used for export and import alike.
 */
#include "Common/GameComponents/GameObjects/Descs/GameObjectDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFields.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Descs/DescLuaFields.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelManager.h"

#include <boost/format.hpp>

#include <cmath>

namespace objects {

namespace {

// The modulo lets callers pass any unsigned number: index 7 in a list of 3 gives entry 1. The
// empty string is static because the function returns a reference, which must outlive the call.
const std::wstring& PickEntry(const std::vector<std::wstring>& list, unsigned index) {
    static const std::wstring empty;
    return list.empty() ? empty : list[index % list.size()];
}

// The desc loads as an object desc, or its load is already under way further up.
bool IsObjectDesc(const std::wstring& name) {
    // The progress check has to come before GetDesc, or descs that name each other would load one
    // another without end. GetDesc may throw, which the callers catch; a desc of another kind
    // fails the cast and gives false.
    DescManager& manager = DescManager::Instance();
    if (manager.IsLoadInProgress(name)) return true;
    return dynamic_cast<GameObjectDesc*>(manager.GetDesc(name).get()) != nullptr;
}

} // namespace

template <class Archive>
void GameObjectDesc::RotationDescriptor::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "Name", Name);
    Item(ar, "Locator", Locator);
    // Held per tick but stored per second, so it needs the rate conversion instead of a plain
    // Item.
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
    // The archive key is "Passability", while Lua uses "VehiclePassability" for the same member.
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
    // Runs only when reading, and only after the last item, because it works from the radius, the
    // model name and the three lists just read. Saving must leave the desc unchanged.
    if constexpr (!IsSaving<Archive>) AfterRead();
}

// The serialize templates are defined in this .cpp, so other translation units can link only to
// the instantiations made here.
HV3_INSTANTIATE_SERIALIZE(GameObjectDesc::RotationDescriptor)
HV3_INSTANTIATE_SERIALIZE(GameObjectDesc::GameObjectSound)
HV3_INSTANTIATE_SERIALIZE(GameObjectDesc)

GameObjectDesc::GameObjectDesc()
    : BoundingBox(math::vec3(0.0f, 1.0f, 0.0f), math::vec3(0.5f, 0.5f, 0.5f)) {}

// Defined here, where Model.h is included, because destroying model_ releases a Model that the
// header only forward-declares.
GameObjectDesc::~GameObjectDesc() = default;

void GameObjectDesc::AfterRead() {
    // A negative radius counts by its size: -3 gives an extent of 3 on each axis.
    const float extent = std::fabs(BoundingRadius);
    BoundingBox = math::box(math::vec3(0.0f, 0.0f, 0.0f), math::vec3(extent, extent, extent));
    // The held model may belong to the name held before reading; dropping it makes the next
    // LoadModel fetch and bind by the new one.
    model_.reset();
    // Without a model there is nothing to rotate, stand on pivots or leave a ruin. This comes
    // before the validation so that no ruin desc is loaded just to be thrown away.
    if (ModelFile.empty()) {
        PivotCount = 0;
        Rotations.clear();
        RuinDescs.clear();
    }
    ValidateRuinDescs();
    ValidateDecalDescs();
    ValidateEffectDescs();
}

// Builds a new list and swaps it in at the end, keeping the order and any duplicates. A name that
// loads as some other kind of desc is dropped as quietly as one that throws.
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

// Decal names are checked for being non-empty only; unlike ruins and effects, they are not looked
// up in the desc manager.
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
            // Only a load that throws is logged; a desc of the wrong kind is left out without a
            // message.
            if (IsObjectDesc(name)) valid.push_back(name);
        } catch (...) { debug::Log(boost::wformat(L"Unknown desc(%s) in %s") % name % ModelFile); }
    }
    EffectDescs.swap(valid);
}

void GameObjectDesc::LoadModel() {
    if (model_ || ModelFile.empty()) return;
    TakeModel(ModelManager::Instance().GetModel(ModelFile));
}

void GameObjectDesc::SetModelFile(const std::wstring& fileName) {
    // The comparison must precede the assignment. Setting the same name again keeps the model and
    // its binding.
    if (fileName != ModelFile) model_.reset();
    ModelFile = fileName;
}

void GameObjectDesc::TakeModel(const boost::intrusive_ptr<models::Model>& model) {
    // The model is stored before binding, so IsModelBound is already true while BindModel runs.
    // BindModel is virtual, so a derived desc's own lookups run here too. An empty pointer just
    // clears the held model and leaves the bound indices as they are.
    model_ = model;
    if (!model_) return;
    try {
        BindModel(model_);
    } catch (...) {
        // A binding that failed part way is not kept: the next user binds again and fails alike.
        model_.reset();
        throw;
    }
}

// Loads on first use. The result is null when the desc names no model, and errors from loading or
// binding reach the caller.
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
    // The count starts afresh on each binding. All four locators are looked up, but the count
    // stops at the first gap: with a, b and d present, PivotCount is 2 although PivotLocators[3]
    // holds a valid index. Loops over pivots should therefore go by PivotCount.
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
    // Without landing locators of its own, the model's runway is used in reverse: with airfield
    // start 4 and end 7, landing starts at 7 and ends at 4. Both airfield locators are known to be
    // set by this point.
    LandingStartLocator = landingStart != -1 ? landingStart : AirfieldEndLocator;
    const int landingEnd = model->FindLocatorIndex(L"locator_landing_end");
    LandingEndLocator = landingEnd != -1 ? landingEnd : AirfieldStartLocator;
}

const lua_fields::Fields<GameObjectDesc>& GameObjectDesc::LuaFields() {
    using namespace lua_fields;
    using namespace desc_lua;
    using Desc = GameObjectDesc;
    // Built once, on the first call, and shared by export and import, so a key added here works in
    // both directions.
    static const Fields<Desc> fields = {
        Custom<Desc>(
            "ModelName", [](Lua& lua, const Desc& desc) { lua.PushString(desc.ModelFile); },
            [](Lua& lua, Desc& desc) {
                // Goes through SetModelFile instead of writing the member, so that a changed name
                // also drops the held model. A value that is not a string leaves the name alone.
                if (lua.IsString(-1)) desc.SetModelFile(lua.ToString(-1));
            }),
        Value("BoundingRadius", &Desc::BoundingRadius),
        Value("Fuel", &Desc::Fuel),
        Value("Ammo", &Desc::Ammo),
        Value<PerSecond>("SupplyingRate", &Desc::SupplyingRate),
        Value("SupplyType", &Desc::SupplyType),
        Value("Health", &Desc::Health),
        Value("HealthBarSize", &Desc::HealthBarSize),
        Value("Name", &Desc::Name),
        Value("NameId", &Desc::NameId),
        Value("UnitType", &Desc::UnitType),
        Value("Tag", &Desc::Tag),
        Value("Score", &Desc::Score),
        Value("DamageDiagramIndex", &Desc::DamageDiagramIndex),
        Value("TargetType", &Desc::TargetType),
        Value("TargetCost", &Desc::TargetCost),
        Value("Transparency", &Desc::Transparency),
        Value("VehiclePassability", &Desc::VehiclePassability),
        Value("HumanPassability", &Desc::HumanPassability),
        Value("RuinDescs", &Desc::RuinDescs),
        Value("DecalDescs", &Desc::DecalDescs),
        Value("EffectDescs", &Desc::EffectDescs),
        Value("EffectLocator", &Desc::EffectLocator),
        Table("Sounds", &Desc::Sounds,
              {Value("Idle", &GameObjectSound::IdleSound),
               Value("Death", &GameObjectSound::DeathSound)}),
        Value("IconIndex", &Desc::IconIndex),
        Value("StrategicIconIndex", &Desc::StrategicIconIndex),
        Value<Seconds>("UnloadDelay", &Desc::UnloadDelay),
        Value("CollisionType", &Desc::CollisionType),
        Value("VisibilityType", &Desc::VisibilityType),
    };
    return fields;
}

int GameObjectDesc::ExportToLua(Lua& lua, const std::wstring& fileName) {
    const int result = descs::BasicDesc::ExportToLua(lua, fileName);
    // The common keys are added only when the base reports 1; any other result is handed back
    // unchanged.
    if (result != 1) return result;
    LuaFields().Export(lua, *this);
    return 1;
}

void GameObjectDesc::ImportFromLua(Lua& lua) {
    descs::BasicDesc::ImportFromLua(lua);
    // The 1 is the table's stack position counted from the bottom, so it does not shift with what
    // lies above it.
    LuaFields().Import(lua, 1, *this);
}

} // namespace objects
