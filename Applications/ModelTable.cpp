/*
 * Gives scripts a Lua table that describes a model and carries methods acting on it.
 * PushModelTable fills a new table and adds the methods; each method then takes the table as
 * argument 1 and finds its model through "__Pointer". Releasing clears that field, after which the
 * methods return nothing. Load refills the same table, so script references to it stay valid.
 */
#include "Applications/ModelTable.h"

#include <boost/pointer_cast.hpp>

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "Common/GameComponents/Models/ModelManager.h"
#include "Common/GameComponents/Models/TextureMapper.h"

namespace console {

namespace {

// FillModelTable stores the pointer under this class name and ModelOfTable compares against it, so
// both must use the same one.
constexpr const wchar_t* kModelClass = L"Model";

// A missing texture and a texture without data both give an empty name, so the script finds a
// string in either case.
std::wstring TextureName(const render::TexturePtr& texture) {
    if (!texture) return std::wstring();
    const render::TextureDataPtr data = texture->GetData();
    return data ? data->GetName() : std::wstring();
}

// The table must be on the stack top at the call; once the value is pushed, it sits at -2.
void SetString(Lua& lua, const char* key, const std::wstring& value) {
    lua.PushString(value);
    lua.SetField(key, -2);
}

// The fields of a model table on the stack top, the methods aside.
void FillModelTable(Lua& lua, const models::Model& model,
                    const boost::intrusive_ptr<models::Model>& held, const std::wstring& fileName) {
    SetString(lua, "ModelFileName", fileName);
    lua.PushPointer(held, kModelClass);
    lua.SetField("__Pointer", -2);
    // Box.Size holds half extents: a half size of 1.5 along an axis is given to the script as 3.
    scripts::PushPoint(lua, model.Box.Size * 2.0f);
    lua.SetField("Box", -2);

    lua.CreateTable(0, static_cast<int>(model.Subsets.size()));
    for (std::size_t i = 0; i < model.Subsets.size(); ++i) {
        lua.CreateTable(0, 2);
        SetString(lua, "Texture", TextureName(model.Subsets[i].Material.Texture));
        SetString(lua, "DamageTexture", TextureName(model.Subsets[i].DamageTexture));
        // Keys follow the C++ indices, so three subsets get keys 0, 1 and 2; a script walking the
        // list with ipairs would miss key 0.
        lua.RawSetI(static_cast<int>(i), -2);
    }
    lua.SetField("Subsets", -2);

    lua.CreateTable(0, static_cast<int>(model.DamageZones.size()));
    for (std::size_t i = 0; i < model.DamageZones.size(); ++i) {
        const models::DamageZone& zone = model.DamageZones[i];
        lua.CreateTable(0, 2);
        SetString(lua, "Name", zone.Name);
        // The sign is tested before the cast, which would turn -1 into a huge index. With five
        // locators, 0 to 4 pass; otherwise the field stays absent and reads as nil.
        if (zone.Locator >= 0 && static_cast<std::size_t>(zone.Locator) < model.Locators.size())
            SetString(lua, "Locator", model.Locators[static_cast<std::size_t>(zone.Locator)].Name);
        lua.RawSetI(static_cast<int>(i), -2);
    }
    lua.SetField("DamageZones", -2);

    lua.CreateTable(0, static_cast<int>(model.Groups.size()));
    for (std::size_t j = 0; j < model.Groups.size(); ++j) {
        const models::FrameGroup& group = model.GetGroup(static_cast<int>(j));
        lua.CreateTable(0, 2);
        SetString(lua, "Name", group.Name);
        lua.CreateTable(0, static_cast<int>(group.SubFrames.size()));
        for (std::size_t k = 0; k < group.SubFrames.size(); ++k) {
            lua.PushInteger(group.SubFrames[k]);
            lua.RawSetI(static_cast<int>(k), -2);
        }
        lua.SetField("Frames", -2);
        lua.RawSetI(static_cast<int>(j), -2);
    }
    lua.SetField("FrameGroups", -2);

    lua.CreateTable(0, static_cast<int>(model.Locators.size()));
    for (std::size_t i = 0; i < model.Locators.size(); ++i) {
        lua.PushString(model.Locators[i].Name);
        lua.RawSetI(static_cast<int>(i), -2);
    }
    lua.SetField("Locators", -2);

    // True when there is no root bone or the root has no children.
    lua.PushBoolean(!model.RootBone || model.RootBone->Childs.empty());
    lua.SetField("SimpleHierarchy", -2);
}

// The model of a model table at argument 1: its "__Pointer" holds an object of the class
// "Model". Null for anything else.
boost::intrusive_ptr<models::Model> ModelOfTable(Lua& lua) {
    if (!lua.IsTable(1)) return nullptr;
    Lua::StackTopGuard guard(lua);
    lua.GetField("__Pointer", 1);
    // The class name is checked before the cast, so a script that overwrote the field with
    // something else gets null here.
    if (lua.GetObjectClass(-1) != kModelClass) return nullptr;
    return boost::dynamic_pointer_cast<models::Model>(lua.ToObject(-1));
}

// A string field of the table at argument 1, when it is one.
bool GetStringField(Lua& lua, const char* key, std::wstring& value) {
    Lua::StackTopGuard guard(lua);
    lua.GetField(key, 1);
    if (!lua.IsString(-1)) return false;
    value = lua.ToString(-1);
    return true;
}

void ReleaseTable(Lua& lua) {
    std::wstring fileName;
    // The name has to be read before it is cleared below, since the manager releases by file name.
    // The other fields keep their old values.
    if (GetStringField(lua, "ModelFileName", fileName))
        ModelManager::Instance().ReleaseModel(fileName);
    lua.PushNil();
    lua.SetField("ModelFileName", 1);
    lua.PushNil();
    lua.SetField("__Pointer", 1);
}

// The name Save and AutoSave write to: argument 2 when it is a string, else the table's file
// name.
bool GetSaveName(Lua& lua, std::wstring& name) {
    // An empty string as argument 2 does not fall back to the table's name; the final test rejects
    // it.
    if (lua.IsString(2)) {
        name = lua.ToString(2);
    } else if (!GetStringField(lua, "ModelFileName", name)) {
        return false;
    }
    return !name.empty();
}

int Release(Lua& lua) {
    if (!ModelOfTable(lua)) return 0;
    ReleaseTable(lua);
    return lua.PushBoolean(true);
}

int Load(Lua& lua) {
    if (!ModelOfTable(lua)) return 0;
    // The old model is given up before the new name is checked, so a call without a usable name,
    // or a loading error, leaves the table released.
    ReleaseTable(lua);
    if (!lua.IsString(2)) return 0;
    const std::wstring fileName = lua.ToString(2);
    if (fileName.empty()) return 0;
    const boost::intrusive_ptr<models::Model> model = ModelManager::Instance().GetModel(fileName);
    // FillModelTable writes to the stack top, where argument 2 may lie, so the table is pushed
    // again and popped afterwards.
    lua.PushValue(1);
    FillModelTable(lua, *model, model, fileName);
    lua.Pop(1);
    return lua.PushBoolean(true);
}

// Returns nothing whether it saved or not; an error from writing escapes to the caller.
int Save(Lua& lua) {
    const boost::intrusive_ptr<models::Model> model = ModelOfTable(lua);
    std::wstring name;
    if (!model || !GetSaveName(lua, name)) return 0;
    models::SaveModelFile(model, name);
    return 0;
}

int AutoSave(Lua& lua) {
    const boost::intrusive_ptr<models::Model> model = ModelOfTable(lua);
    std::wstring name;
    if (!model || !GetSaveName(lua, name)) return 0;
    // Only a mapper error becomes a result, its text; success and unusable arguments both return
    // nothing, and other exceptions pass through.
    try {
        models::MapModel(model, name);
    } catch (const models::ModelMapperError& error) { return lua.PushString(error.GetText()); }
    return 0;
}

} // namespace

int PushModelTable(Lua& lua, const boost::intrusive_ptr<models::Model>& model,
                   const std::wstring& fileName) {
    lua.CreateTable(0, 13);
    // Filling leaves the table on top, where the registrations below expect it.
    FillModelTable(lua, *model, model, fileName);
    lua.RegisterFunction("Release", &Release);
    lua.RegisterFunction("Load", &Load);
    lua.RegisterFunction("Save", &Save);
    lua.RegisterFunction("AutoSave", &AutoSave);
    return 1;
}

} // namespace console
