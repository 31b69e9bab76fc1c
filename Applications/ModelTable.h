#pragma once

#include <string>

#include <boost/intrusive_ptr.hpp>

class Lua;
namespace models {
class Model;
}

// The table console.LoadModel gives scripts for a model: "ModelFileName", "__Pointer" (the
// model, class "Model"), "Box" (the box's full size as a point), "Subsets" (texture names),
// "DamageZones", "FrameGroups", "Locators" (lists counted from 0), "SimpleHierarchy", and the
// methods Release, Load, Save and AutoSave.
namespace console {

// Pushes a new model table with its methods.
int PushModelTable(Lua& lua, const boost::intrusive_ptr<models::Model>& model,
                   const std::wstring& fileName);

} // namespace console
