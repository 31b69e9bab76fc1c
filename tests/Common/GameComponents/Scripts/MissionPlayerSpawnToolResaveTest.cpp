// A mission whose script orders reinforcements of its player on its first start: the spawn
// orders it appends are saved with the player, and the built tool, loading and saving the
// mission (its script sees it has started before), keeps every byte of them.
#include <cstdint>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

constexpr const wchar_t* kPstLorry = L"Units/lorry.dsc";

// The score the script adds marks its first start.
const wchar_t* const kPstScript =
    L"function PostCreate()\n"
    L"  local blue = GetPlayer(1)\n"
    L"  if blue.ScoreAddition ~= 0 then return end\n"
    L"  blue:AddScore(1)\n"
    L"  blue:Spawn({'Armor', 'Trucks'}, 'Ford')\n"
    L"  blue:Spawn('Trucks', 'Ford', {spread = 0})\n"
    L"  blue:Spawn('Armor', 'Bay', {group = 'Alpha', spread = 4, selectable = false,\n"
    L"    commands = {{die = true}, {set_event = {name = 'landed', data = 'Bay'}},\n"
    L"      {change_cargo_group = 'Bravo'}, {dislocation = {8, 0, 8}}}})\n"
    L"end\n";

// Takes spawn orders through the tool: the script appends them during Load, ResaveWithTool loads
// and saves the mission, and Reload brings them back to be compared with what was ordered.
class MissionPlayerSpawnToolResave : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override { WriteDesc(kPstLorry, TractorDesc()); }

    // Copies the flags in the order of the player's Spawns, so one vector comparison checks the
    // number of orders, their sequence and their values together.
    static std::vector<std::uint32_t> SpawnFlags(const objects::Player& player) {
        std::vector<std::uint32_t> flags;
        for (const auto& order : player.Spawns)
            flags.push_back(order->Flags);
        return flags;
    }
};

TEST_F(MissionPlayerSpawnToolResave, TheToolKeepsTheSpawnOrdersByteForByte) {
    mission_.SetScriptText(kPstScript);
    WriteMission([](const PlayerPtr& player) {
        // The script's 'Ford' and 'Bay' refer to these names. Bay's first point, (-20, 0, -10), is
        // the one EventPosition is expected to equal once the script has run.
        player->SpawnDescriptors = {{L"Ford", {{{10, 0, 20}, {30, 0, 40}}}},
                                    {L"Bay", {{{-20, 0, -10}, {0, 0, 0}}}}};
        objects::ReinforcementDesc lorry;
        lorry.DescName = kPstLorry;
        lorry.Count = 3;
        // Starts as a copy of the lorry, so only the differing fields are set. Its cargo entry
        // keeps Count 3 while the carrier's own Count is 1.
        objects::ReinforcementDesc carrier = lorry;
        carrier.Count = 1;
        carrier.Experience = 0.25f;
        carrier.Cargo.push_back(lorry);
        // Trucks holds one entry and Armor two, so the first order, which asks for both, gets 1 +
        // 2 = 3.
        managers::ObjectManager::Instance().GetReinforcements().Reinforcements = {
            {L"Trucks", {lorry}}, {L"Armor", {carrier, lorry}}};
        return std::vector<objects::GameObjectPtr>{MakeObject(kPstLorry, {0, 0, 0}, player)};
    });
    Load();
    const PlayerPtr blue = managers::ObjectManager::Instance().GetPlayer(1);
    // Three Spawn calls give three orders: 6 for both to Ford, and 0x1 | 0x4 | 0x8 = 13 for the
    // one to Bay.
    ASSERT_EQ(SpawnFlags(*blue), (std::vector<std::uint32_t>{6, 6, 0x1 | 0x4 | 0x8}));
    EXPECT_EQ(blue->Spawns[0]->Reinforcement.size(), 3u) << "both lists, in table order";
    EXPECT_EQ(blue->EventPosition, math::vec3(-20, 0, -10));

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    const PlayerPtr reloaded = managers::ObjectManager::Instance().GetPlayer(1);
    // The saved score of 1 makes PostCreate return at its check. A second full run would raise it
    // to 2 and append three more orders.
    EXPECT_EQ(reloaded->ScoreAddition, 1) << "the script ordered them once";
    ASSERT_EQ(SpawnFlags(*reloaded), (std::vector<std::uint32_t>{6, 6, 0x1 | 0x4 | 0x8}));
    const objects::Player::SpawnItem& bay = *reloaded->Spawns[2];
    EXPECT_EQ(bay.SpawnName, L"Bay");
    EXPECT_EQ(bay.GroupName, L"Alpha");
    EXPECT_EQ(bay.Spread, 4.0f);
    // Armor lists the carrier first, so at(0) is the carrier, and its cargo is the entry of 3
    // lorries.
    EXPECT_EQ(bay.Reinforcement.at(0).Cargo.at(0).Count, 3);
    ASSERT_EQ(bay.Commands.size(), 4u);
    EXPECT_TRUE(dynamic_cast<const objects::DieCommand*>(bay.Commands[0].get()));
    const auto* landed = dynamic_cast<const objects::SetEventCommand*>(bay.Commands[1].get());
    ASSERT_NE(landed, nullptr);
    EXPECT_EQ(landed->Name, L"landed");
    const auto* cargo =
        dynamic_cast<const objects::ChangeCargoGroupCommand*>(bay.Commands[2].get());
    ASSERT_NE(cargo, nullptr);
    EXPECT_EQ(cargo->GroupName, L"Bravo");
    const auto* move =
        dynamic_cast<const objects::ChangeDislocationCommand*>(bay.Commands[3].get());
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->Dislocation, math::vec3(8, 0, 8));
}

} // namespace
