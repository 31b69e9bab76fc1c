#pragma once

#include "Common/GameComponents/Descs/BasicDesc.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include <string>
#include <vector>

namespace descs_test {

// A small desc class standing in for the program's leaf descs: a few fields of the usual
// types, shown in Lua tables and read back from them.
class ProbeDesc : public descs::BasicDesc {
public:
    ProbeDesc() { ++live; }
    ~ProbeDesc() override { --live; }
    static descs::DescPtr Create() { return new ProbeDesc(); }

    const std::wstring& GetObjectTypeName() const override;
    int ExportToLua(Lua& lua, const std::wstring& fileName) override;
    void ImportFromLua(Lua& lua) override;

    int health = 100;
    float speed = 0.5f;
    std::wstring name = L"probe";
    std::vector<std::wstring> particles;

    // Makes saving throw after this many items have been written (-1: never), to stand
    // for a serialize routine that fails half-way.
    static int failAfterItems;
    // Probe descs alive at the moment.
    static int live;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& archive, const unsigned int version);
};

// Registers the class with the archives (key "ProbeDesc") and with the program's desc
// manager under the object type "Probe". Registering again is harmless.
void RegisterProbeDesc();

} // namespace descs_test

BOOST_CLASS_EXPORT_KEY2(descs_test::ProbeDesc, "ProbeDesc")
