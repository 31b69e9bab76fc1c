#include "Common/GameComponents/Descs/DescLua.h"

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/Descs/BasicDesc.h"
#include "Common/GameComponents/Descs/DescFile.h"
#include "Common/GameComponents/Descs/DescManager.h"

namespace descs {

const char* const DescFileNameKey = "DescFileName";
const char* const ClassKey = "Class";
const char* const PointerKey = "Pointer";
const wchar_t* const DescClassName = L"Desc";

namespace {

const wchar_t* const MetatableName = L"BasicDesc";

// The desc held by the "Pointer" of the desc table at index 1, or null when index 1 is
// not a desc table.
DescPtr GetTableDesc(Lua& lua) {
    if (!lua.IsTable(1)) return nullptr;
    Lua::StackTopGuard guard(lua);
    lua.GetField(PointerKey, 1);
    if (lua.GetObjectClass(-1) != DescClassName) return nullptr;
    return DescPtr(dynamic_cast<BasicDesc*>(lua.ToObject(-1).get()));
}

} // namespace

void SetDescMetatable(Lua& lua) {
    lua.GetRegistryField(MetatableName);
    if (!lua.IsTable(-1)) {
        lua.Pop(1);
        lua.CreateTable(0, 3);
        lua.PushValue(-1);
        lua.SetField("__index", -2);
        // Pushed through the dispatcher, so their errors are reported under these names.
        lua.PushFunction("BasicDesc:Release", &LuaDescRelease);
        lua.SetField("Release", -2);
        lua.PushFunction("BasicDesc:Save", &LuaDescSave);
        lua.SetField("Save", -2);
        lua.PushValue(-1);
        lua.SetRegistryField(MetatableName);
    }
    lua.SetMetatable(-2);
}

int LuaDescRelease(Lua& lua) {
    if (!GetTableDesc(lua)) return 0;
    lua.GetField(DescFileNameKey, 1);
    if (lua.IsString(-1)) DescManager::Instance().ReleaseDesc(lua.ToString(-1));
    lua.Pop(1);
    for (const char* key : {DescFileNameKey, PointerKey, ClassKey}) {
        lua.PushNil();
        lua.SetField(key, 1);
    }
    return lua.PushBoolean(true);
}

int LuaDescSave(Lua& lua) {
    const DescPtr desc = GetTableDesc(lua);
    if (!desc) return 0;
    std::wstring fileName;
    if (lua.GetTop() >= 2 && lua.IsString(2)) fileName = lua.ToString(2);
    if (fileName.empty()) {
        lua.GetField(DescFileNameKey, 1);
        if (lua.IsString(-1)) fileName = lua.ToString(-1);
        lua.Pop(1);
    }
    if (fileName.empty()) return 0;
    const bool binary = lua.GetTop() >= 3 && lua.ToBoolean(3);

    // The table's values go into the shared desc itself, so every object and cache entry
    // holding it sees them; the cache entry is not replaced.
    desc->ImportFromLua(lua);
    const poly::PolyContext folder = DescManager::Instance().GetDescsFolder();
    if (binary)
        SaveDescBinary(desc, fileName, folder);
    else
        SaveDescXml(desc, fileName, folder);
    return 0;
}

} // namespace descs
