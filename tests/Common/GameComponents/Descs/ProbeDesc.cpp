/*
 * Implements a desc class with four plain members that goes through the archives, Lua tables and
 * the desc manager. The export adds to the table its base class pushes, the import reads the same
 * keys back, and serialize can be told to throw between two items. RegisterProbeDesc makes the
 * class known to the archives and the manager.
 */
#include "ProbeDesc.h"

#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/Descs/DescManager.h"

#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include <stdexcept>

namespace descs_test {

int ProbeDesc::failAfterItems = -1;
int ProbeDesc::live = 0;

const std::wstring& ProbeDesc::GetObjectTypeName() const {
    static const std::wstring typeName = L"Probe";
    return typeName;
}

int ProbeDesc::ExportToLua(Lua& lua, const std::wstring& fileName) {
    const int pushed = BasicDesc::ExportToLua(lua, fileName);
    // Without exactly one pushed value there is no table to fill, so the base result is passed on.
    if (pushed != 1) return pushed;
    lua.PushInteger(health);
    // The value is on top of the stack, which puts the table at -2.
    lua.SetField("Health", -2);
    lua.PushNumber(speed);
    lua.SetField("Speed", -2);
    lua.PushString(name);
    lua.SetField("Name", -2);
    return 1;
}

void ProbeDesc::ImportFromLua(Lua& lua) {
    lua.GetField("Health", 1);
    // A missing or differently typed entry leaves the member as it was.
    if (lua.IsNumber(-1)) health = lua.ToInteger(-1);
    lua.GetField("Speed", 1);
    if (lua.IsNumber(-1)) speed = static_cast<float>(lua.ToNumber(-1));
    lua.GetField("Name", 1);
    if (lua.IsString(-1)) name = lua.ToString(-1);
    // Removes the three values fetched above, whether or not they were used.
    lua.Pop(3);
}

template <class Archive>
void ProbeDesc::serialize(Archive& archive, const unsigned int) {
    int items = 0;
    const auto item = [&](const char* itemName, auto& value) {
        // With failAfterItems at 2, Health and Speed are archived and Name throws; -1 never
        // matches because the count starts at 0.
        if (items++ == failAfterItems)
            throw std::runtime_error("probe serialization failed on purpose");
        archive& boost::serialization::make_nvp(itemName, value);
    };
    item("Health", health);
    item("Speed", speed);
    item("Name", name);
    item("Particles", particles);
}

void RegisterProbeDesc() {
    poly::RegisterBaseClass<ProbeDesc, descs::BasicDesc>();
    poly::RegisterExportedClass<ProbeDesc>();
    DescManager::RegisterDescClass(L"Probe", &ProbeDesc::Create);
}

} // namespace descs_test

HV3_INSTANTIATE_SERIALIZE(descs_test::ProbeDesc)
