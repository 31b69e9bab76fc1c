/*
 * Declares the ballistic shell as a leaf on top of ShellObject, which supplies launch, flight and
 * the attacker. The leaf adds its own constants, record types and the blast on impact, and no data
 * of its own.
 */
#pragma once
#include <cstdint>
#include <string>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/ShellDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/World/ShellObject.h"

namespace objects {

struct ShellState : ShellObjectState {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class ShellSaveState : public ShellObjectSaveState {
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The shell of a ballistic gun: it leaves a detonation where it lands, of the kind of what it
// hit.
class Shell : public GameObjectLeaf<Shell, ShellObject, ShellState, ShellSaveState, ShellDesc,
                                    descs::kShellLeaf> {
public:
    static constexpr std::int32_t kCategory = 1;
    // ShellObject's constructors add the fogged flag to these.
    static constexpr std::uint32_t kObjectFlags = object_flags::kAir;
    static constexpr std::uint32_t kClassFlags = 0;

    Shell();
    Shell(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Shell() override;

    // Called from Launch for a shell that cannot fly and from Live on impact. The attacker passed
    // can be the shell itself, and hit is null when the ground was struck.
    void Detonate(const GameObjectPtr& attacker, const GameObjectPtr& hit) override;

private:
    friend class boost::serialization::access;
    // "Leaf".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

// These names identify the classes in archives, so renaming one makes files written earlier
// unreadable.
BOOST_CLASS_EXPORT_KEY2(objects::Shell, "Shell")
BOOST_CLASS_EXPORT_KEY2(objects::ShellSaveState, "ShellSave")
