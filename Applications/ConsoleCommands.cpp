#include "Applications/ConsoleCommands.h"

#include "Applications/ModelTable.h"

#include <cstdint>
#include <string>
#include <vector>

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/Descs/BasicDesc.h"
#include "Common/GameComponents/Descs/DescFile.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/DamageFormulas.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "Common/GameComponents/Models/ModelManager.h"
#include "Common/GameComponents/PartSys/PartSysManager.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"
#include "Common/GameComponents/PartSys/ParticleSystemFile.h"
#include "Common/GameComponents/Scripts/Mission.h"
#include "Common/GameComponents/Scripts/MissionBase.h"
#include "Common/GameComponents/Scripts/ObjectContainer.h"

namespace console {

namespace {

using GameObjectList = std::vector<boost::intrusive_ptr<objects::GameObject>>;

// Argument tests take the exact Lua type: a numeric string is not a number, a number is not a
// string.

// A non-empty string at the index, converted from the ANSI code page.
bool GetName(Lua& lua, int index, std::wstring& name) {
    if (!lua.IsString(index)) return false;
    name = lua.ToString(index);
    return !name.empty();
}

// The mission commands' arguments: a kind 0..3 and a string (which may be empty).
bool GetMissionArguments(Lua& lua, std::int32_t& kind, std::wstring& name) {
    if (lua.GetTop() < 2 || !lua.IsNumber(1) || !lua.IsString(2)) return false;
    kind = lua.ToInteger(1);
    if (kind < 0 || kind > 3) return false;
    name = lua.ToString(2);
    return true;
}

// The work of a command that keeps its failures to itself: the script sees only the missing
// result. Lua's own errors (thrown as lua_longjmp*) still belong to the script's protected
// call.
template <class Work>
int Silently(Work work) {
    try {
        return work();
    } catch (void*) { throw; } catch (...) {
        return 0;
    }
}

using DamageFormula = float (*)(int, float, float, float);

int CalcDamage(Lua& lua, DamageFormula formula) {
    if (lua.GetTop() < 4) return lua.PushNumber(0);
    for (int index = 1; index <= 4; ++index) {
        if (!lua.IsNumber(index)) return lua.PushNumber(0);
    }
    return lua.PushNumber(formula(lua.ToInteger(1), static_cast<float>(lua.ToNumber(2)),
                                  static_cast<float>(lua.ToNumber(3)),
                                  static_cast<float>(lua.ToNumber(4))));
}

int CalcDirectDamage(Lua& lua) {
    return CalcDamage(lua, &objects::CalcDirectDamage);
}

int CalcSplashDamage(Lua& lua) {
    return CalcDamage(lua, &objects::CalcSplashDamage);
}

int CreateDesc(Lua& lua) {
    if (!lua.IsString(1)) return 0;
    const std::wstring typeName = lua.ToString(1);
    if (typeName.empty()) lua.RaiseArgumentError(1);
    // An unknown type name throws; the dispatcher reports it and the script goes on.
    const descs::DescPtr desc = DescManager::Instance().CreateDesc(typeName);
    const int pushed = desc->PushToLua(lua, std::wstring());
    lua.CollectGarbage();
    return pushed;
}

int LoadDesc(Lua& lua) {
    std::wstring fileName;
    if (!GetName(lua, 1, fileName)) return 0;
    return Silently([&] {
        const descs::DescPtr desc = DescManager::Instance().GetDesc(fileName);
        const int pushed = desc->PushToLua(lua, fileName);
        lua.CollectGarbage();
        return pushed;
    });
}

int ResaveDesc(Lua& lua) {
    std::wstring fileName;
    if (!GetName(lua, 1, fileName)) return 0;
    return Silently([&] {
        // Straight from the file to the file, in the current archive kind: the cached desc
        // may have been changed by scripts, the file is what gets converted.
        const DescManager& manager = DescManager::Instance();
        const poly::PolyContext folder = manager.GetDescsFolder();
        if (manager.GetXmlMode()) {
            descs::SaveDescXml(descs::LoadDescXml(fileName, folder), fileName, folder);
        } else {
            descs::SaveDescBinary(descs::LoadDescBinary(fileName, folder), fileName, folder);
        }
        return lua.PushBoolean(true);
    });
}

int ReleaseAllDescs(Lua&) {
    DescManager::Instance().ReleaseAll();
    return 0;
}

int LoadModel(Lua& lua) {
    std::wstring fileName;
    if (!GetName(lua, 1, fileName)) return 0;
    // Loading errors reach the dispatcher, which reports them.
    const boost::intrusive_ptr<models::Model> model = ModelManager::Instance().GetModel(fileName);
    return PushModelTable(lua, model, fileName);
}

int ResaveModel(Lua& lua) {
    std::wstring fileName;
    if (!GetName(lua, 1, fileName)) return 0;
    return Silently([&] {
        ModelManager& models = ModelManager::Instance();
        const boost::intrusive_ptr<models::Model> model = models.GetModel(fileName);
        if (model == nullptr) return 0;
        models::SaveModelFile(model, fileName);
        models.ReleaseModel(fileName);
        return lua.PushBoolean(true);
    });
}

// The particle-system table: "PartSysFileName" and, at keys from 0, one table per emitter.
int PushParticleSystemTable(Lua& lua, const partsys::ParticleSystem& system,
                            const std::wstring& fileName) {
    lua.CreateTable(0, 2);
    lua.PushString(fileName);
    lua.SetField("PartSysFileName", -2);
    lua.CreateTable(system.GetEmitterCount(), 0);
    for (int index = 0; index < system.GetEmitterCount(); ++index) {
        const partsys::Emitter& emitter = *system.GetEmitter(index);
        lua.CreateTable(0, 8);
        lua.PushString(emitter.Name);
        lua.SetField("Name", -2);
        lua.PushNumber(emitter.EmitSpeed);
        lua.SetField("Speed", -2);
        lua.PushNumber(emitter.Life);
        lua.SetField("Life", -2);
        lua.PushNumber(emitter.GetStartTime());
        lua.SetField("StartTime", -2);
        lua.PushInteger(emitter.MaxParticles);
        lua.SetField("MaxParticles", -2);
        lua.PushNumber(emitter.ParticleLife);
        lua.SetField("ParticleLife", -2);
        lua.PushNumber(emitter.ParticleLifeSpread);
        lua.SetField("ParticleLifeSpread", -2);
        lua.PushString(emitter.TextureName);
        lua.SetField("Texture", -2);
        lua.RawSetI(index, -2);
    }
    lua.SetField("Emitters", -2);
    return 1;
}

int LoadPartSys(Lua& lua) {
    std::wstring fileName;
    if (!GetName(lua, 1, fileName)) return 0;
    // Loading errors reach the dispatcher, which reports them.
    const partsys::ParticleSystemPtr system =
        PartSysManager::Instance().CreateParticleSystem(fileName);
    return PushParticleSystemTable(lua, *system, fileName);
}

int ResavePartSys(Lua& lua) {
    std::wstring fileName;
    if (!GetName(lua, 1, fileName)) return 0;
    return Silently([&] {
        // A fresh copy from the file, not the manager's prototype, which may be in use.
        const boost::intrusive_ptr<partsys::ParticleSystem> system(
            new partsys::ParticleSystem(fileName));
        partsys::SaveParticleSystemFile(*system, fileName);
        return lua.PushBoolean(true);
    });
}

int ReleaseAllModels(Lua&) {
    ModelManager::Instance().ReleaseAll();
    return 0;
}

int LoadMission(Lua& lua) {
    std::int32_t kind = 0;
    std::wstring name;
    if (!GetMissionArguments(lua, kind, name)) return 0;
    Mission::Instance().Load(kind, name);
    return 0;
}

int SaveMission(Lua& lua) {
    Mission& mission = Mission::Instance();
    std::wstring name;
    if (GetName(lua, 1, name) && name != mission.GetName()) {
        mission.SaveAs(name);
    } else {
        mission.Save(Mission::RewriteAllPatches);
    }
    return 0;
}

int GetXmlMode(Lua& lua) {
    return lua.PushBoolean(Mission::Instance().GetXmlMode());
}

int SetXmlMode(Lua& lua) {
    Mission& mission = Mission::Instance();
    const bool previous = mission.GetXmlMode();
    // Without arguments the mode is switched on; otherwise Lua's truth of the argument
    // decides (nil and false switch it off).
    const bool xmlMode = lua.GetTop() < 1 || lua.ToBoolean(1);
    mission.SetXmlMode(xmlMode);
    return lua.PushBoolean(previous);
}

int GetMissionDescList(Lua& lua) {
    std::int32_t kind = 0;
    std::wstring name;
    if (!GetMissionArguments(lua, kind, name)) return 0;
    GameObjectList objects;
    Mission::Instance().ReadObjectList(kind, name, objects);
    const int pushed = PushMissionDescList(lua, objects);
    // Only the names are wanted: the objects never go into play.
    mission_serial::ReleaseReadObjects(objects);
    return pushed;
}

int UpdateBase(Lua& lua) {
    int kind = 0;
    if (lua.IsNumber(1)) {
        const int given = lua.ToInteger(1);
        if (given >= 0 && given <= 3) kind = given;
    }
    switch (kind) {
        case 0:
            mission::MissionBase::Update(mission::MissionBase::MultiplayerMissions);
            mission::MissionBase::Update(mission::MissionBase::SingleMissions);
            break;
        case 1:
            mission::MissionBase::Update(mission::MissionBase::SingleMissions);
            break;
        case 2:
            mission::MissionBase::Update(mission::MissionBase::MultiplayerMissions);
            break;
        default:
            return 0;
    }
    return lua.PushBoolean(true);
}

} // namespace

void RegisterCommandTable(Lua& lua) {
    Lua::StackTopGuard guard(lua);
    lua.CreateTable(0, 17);
    lua.RegisterFunction("CalcDirectDamage", &CalcDirectDamage);
    lua.RegisterFunction("CalcSplashDamage", &CalcSplashDamage);
    lua.RegisterFunction("CreateDesc", &CreateDesc);
    lua.RegisterFunction("LoadDesc", &LoadDesc);
    lua.RegisterFunction("ResaveDesc", &ResaveDesc);
    lua.RegisterFunction("ReleaseAllDescs", &ReleaseAllDescs);
    lua.RegisterFunction("LoadModel", &LoadModel);
    lua.RegisterFunction("ResaveModel", &ResaveModel);
    lua.RegisterFunction("LoadPartSys", &LoadPartSys);
    lua.RegisterFunction("ResavePartSys", &ResavePartSys);
    lua.RegisterFunction("ReleaseAllModels", &ReleaseAllModels);
    lua.RegisterFunction("LoadMission", &LoadMission);
    lua.RegisterFunction("SaveMission", &SaveMission);
    lua.RegisterFunction("GetXmlMode", &GetXmlMode);
    lua.RegisterFunction("SetXmlMode", &SetXmlMode);
    lua.RegisterFunction("GetMissionDescList", &GetMissionDescList);
    lua.RegisterFunction("UpdateBase", &UpdateBase);
    lua.SetGlobal("console");
}

int PushMissionDescList(Lua& lua, const GameObjectList& objects) {
    lua.CreateTable(0, static_cast<int>(objects.size()));
    for (const boost::intrusive_ptr<objects::GameObject>& object : objects) {
        lua.PushString(object->GetDescFileName());
        lua.RawSetI(object->GetId(), -2);
    }
    return 1;
}

} // namespace console
