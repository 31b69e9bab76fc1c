// Orders inside what holds them in files: a unit's two queues and a player's pending spawn order
// ("Commands"), both read before the map's zones exist.
#include <string>

#include <gtest/gtest.h>

#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "OrderTestSupport.h"

namespace {

using namespace objects;
using object_testing::Form;
using State = GameObjectCommand::State;

// Round trip of a spawn order in both archive forms: states, payloads and the shared target are
// checked on the copy that was read, then a second save of it must give the same bytes.
TEST(OrderHolders, ASpawnOrderKeepsItsOrdersAsTheyWere) {
    object_testing::EnsureRegistered();
    const GameObjectPtr target = object_testing::MakeFixtureTrigger(L"T9", 9, {});
    Player written;
    boost::intrusive_ptr<Player::SpawnItem> spawn(new Player::SpawnItem);
    spawn->SpawnName = L"North";
    // Commands is filled by hand below, so the flag that goes with it is set by hand too.
    spawn->Flags |= Player::SpawnItem::kHasCommands;
    // Zone 99 is in no zone set: spawn lists are read before the zones and keep the id.
    GameObjectCommandPtr move(new MoveToZoneCommand(42, {99, 0.0f}, order_types::kScript));
    move->SetState(State::Running);
    GameObjectCommandPtr event(new SetEventCommand({L"arrived", nullptr}, order_types::kScript));
    event->SetState(State::Interrupted);
    // Both of the last orders hold the same trigger, so the read has to give back one object, not
    // two. Neither gets a SetState call, which makes them the New entries among the four.
    spawn->Commands = {move, event, new BoardCommand(21, {target}, order_types::kScript),
                       new FollowCommand(41, {target, 12.5f}, order_types::kScript)};
    written.Spawns.push_back(spawn);

    for (Form form : {Form::Binary, Form::Xml}) {
        SCOPED_TRACE(object_testing::FormName(form));
        const std::string bytes = object_testing::Save(form, "Player", written);
        // A fresh Player for each form, so nothing read in the first pass can satisfy the checks
        // of the second.
        Player read;
        object_testing::Load(form, bytes, "Player", read);
        ASSERT_EQ(read.Spawns.size(), 1u);
        const auto& commands = read.Spawns[0]->Commands;
        ASSERT_EQ(commands.size(), 4u);
        EXPECT_EQ(commands[0]->GetState(), State::Running);
        // The cast to a reference throws std::bad_cast when the order came back as another class,
        // which fails the test.
        EXPECT_EQ(dynamic_cast<const MoveToZoneCommand&>(*commands[0]).Zone, 99);
        EXPECT_EQ(commands[1]->GetState(), State::Interrupted);
        EXPECT_EQ(commands[2]->GetState(), State::New);
        const auto& board = dynamic_cast<const BoardCommand&>(*commands[2]);
        const auto& follow = dynamic_cast<const FollowCommand&>(*commands[3]);
        // Must come first: two null pointers would pass the equality below, and GetId needs an
        // object.
        ASSERT_TRUE(board.Object);
        EXPECT_EQ(board.Object, follow.Object);
        EXPECT_EQ(board.Object->GetId(), 9);
        // 12.5 has an exact binary float value, so plain equality holds here.
        EXPECT_EQ(follow.Distance, 12.5f);
        // Covers the fields that have no check of their own above.
        EXPECT_EQ(object_testing::Save(form, "Player", read), bytes);
    }
}

TEST(OrderHolders, AUnitKeepsBothQueuesAsTheyWere) {
    // Declared before the truck, so it is destroyed after it.
    unit_testing::UnitWorld world;
    const GameObjectPtr target = object_testing::MakeFixtureTrigger(L"T9", 9, {});
    const boost::intrusive_ptr<objects::Unit> truck = unit_testing::UnitWorld::MakeTruck();
    GameObjectCommandPtr move(new MoveToZoneCommand(42, {99, 0.0f}, order_types::kScript));
    move->SetState(State::Running);
    GameObjectCommandPtr follow(new FollowCommand(41, {target, 12.5f}, order_types::kInterface));
    GameObjectCommandPtr moving(new ChangeMovingBehaviourCommand(53, {2}, order_types::kScript));
    moving->SetState(State::Interrupted);
    truck->MicroAICommands = {move, follow};
    truck->StateCommands = {moving};

    // The records are filled before the first save, for the truck and for its crew, who are
    // objects of their own. The read below requires a save state to be there.
    truck->FillSaveState();
    for (const GameObjectPtr& member : truck->Crew.Members)
        member->FillSaveState();

    for (Form form : {Form::Binary, Form::Xml}) {
        SCOPED_TRACE(object_testing::FormName(form));
        const std::string bytes = object_testing::Save(form, "Object", GameObjectPtr(truck));
        GameObjectPtr read;
        object_testing::Load(form, bytes, "Object", read);
        ASSERT_TRUE(read && read->GetSaveState());
        // The loaded record writes back as it was read, before anything is restored.
        EXPECT_EQ(object_testing::Save(form, "Object", read), bytes);

        read->RestoreFromSaveState();
        ASSERT_EQ(read->MicroAICommands.size(), 2u);
        ASSERT_EQ(read->StateCommands.size(), 1u);
        // front and back are valid because the size was asserted to be 2. The running move comes
        // first and the new follow order last, as they were queued.
        const auto& readMove =
            dynamic_cast<const MoveToZoneCommand&>(*read->MicroAICommands.front());
        EXPECT_EQ(readMove.GetState(), State::Running);
        EXPECT_EQ(readMove.Zone, 99);
        const auto& readFollow = dynamic_cast<const FollowCommand&>(*read->MicroAICommands.back());
        EXPECT_EQ(readFollow.GetState(), State::New);
        ASSERT_TRUE(readFollow.Object);
        EXPECT_EQ(readFollow.Object->GetId(), 9);
        EXPECT_EQ(read->StateCommands.front()->GetState(), State::Interrupted);
        // The read unit is deactivated in each pass; the original serves both forms and is
        // deactivated after the loop.
        read->Deactivate();
    }
    truck->Deactivate();
}

} // namespace
