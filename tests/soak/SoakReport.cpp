/*
 * Turns game objects and breaches into text for the soak's output. DescribeObject gives the
 * one-line description that rule checks store in a breach and that WatchLine extends; FormatBreach
 * later prints those stored lines, so they show the objects as they were when described.
 */
#include "SoakReport.h"

#include <cstdio>
#include <sstream>

#include "BattleKinds.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"

namespace battle_soak {

std::string Hex(std::uint32_t value) {
    // The longest result, "0xffffffff", takes 11 characters with its terminator. 7177 comes out as
    // "0x1c09".
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

std::string DescribeObject(const objects::GameObject& object) {
    std::ostringstream out;
    const KindRow* row = RowOfDesc(object.DescName);
    // An object whose description has no row in the kinds table is named by its type instead, and
    // one without a player is shown as side 0.
    out << "#" << object.Id << " " << (row ? row->name : common::ToUtf8(object.GetObjectTypeName()))
        << " (" << common::ToUtf8(object.DescName) << ") side "
        << (object.GetPlayer() ? object.GetPlayer()->Id : 0) << " flags "
        << Hex(object.GameObjectFlags);
    if (const objects::GameObjectPtr& holder = object.GetHolder()) out << " holder #" << holder->Id;
    out << " health " << object.Health;
    const math::vec3 at = object.NextState().Transformation.GetPosition();
    out << " at (" << at.x << ", " << at.y << ", " << at.z << ")";
    // Movement, runtime flags and orders exist only on units; for other objects the line ends at
    // the position.
    if (const auto* unit = dynamic_cast<const objects::Unit*>(&object)) {
        out << " moving " << Hex(unit->MovingFlags) << " runtime " << Hex(unit->RuntimeFlags)
            << " micro-AI state " << unit->MicroAIState << " orders "
            << unit->MicroAICommands.size();
    }
    return out.str();
}

std::string FormatBreach(const Breach& breach, const std::string& program) {
    std::ostringstream out;
    out << "BREACH " << breach.rule << ": seed " << breach.seed << ", tick " << breach.tick << " ("
        << breach.phase << "): " << breach.detail;
    // A negative value means the breach has not been seen to end, so no length is printed; 0 and
    // up are.
    if (breach.lasted >= 0) out << " [lasted " << breach.lasted << " tick(s)]";
    out << "\n";
    for (const std::string& unit : breach.units)
        out << "    " << unit << "\n";
    out << "    replay: " << program << " --seed=" << breach.seed << "\n";
    return out.str();
}

} // namespace battle_soak
