/*
 * Gives every desc its common script table and a bare descriptor. PushToLua goes through the
 * virtual ExportToLua, so a derived desc's fields are in the table before the metatable is
 * attached.
 */
#include "Common/GameComponents/Descs/BasicDesc.h"

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/Descs/DescLua.h"

namespace descs {

BasicDesc::BasicDesc() = default;

BasicDesc::~BasicDesc() = default;

int BasicDesc::ExportToLua(Lua& lua, const std::wstring& fileName) {
    // The table stays on the stack as the result; each value is pushed above it, which puts the
    // table at -2 for SetField.
    lua.CreateTable(0, 3);
    lua.PushString(fileName);
    lua.SetField(DescFileNameKey, -2);
    lua.PushString(GetObjectTypeName());
    lua.SetField(ClassKey, -2);
    // The pointer object holds a reference: the desc lives while the table is reachable.
    lua.PushPointer(this, DescClassName);
    lua.SetField(PointerKey, -2);
    return 1;
}

int BasicDesc::PushToLua(Lua& lua, const std::wstring& fileName) {
    ExportToLua(lua, fileName);
    SetDescMetatable(lua);
    return 1;
}

std::unique_ptr<common::FieldDescriptor> BasicDesc::CreateDescriptor() {
    return std::make_unique<BasicDescDescriptor>(*this);
}

void BasicDesc::ImportFromLua(Lua&) {}

BasicDescDescriptor::BasicDescDescriptor(BasicDesc& desc)
    : StructFieldDescriptor(&desc, desc.GetObjectTypeName() + L"Desc") {}

} // namespace descs
