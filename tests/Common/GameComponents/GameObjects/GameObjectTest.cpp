/*
 * Checks the base behaviour of game objects: creation from a desc, the null object, the map's view
 * of an object, save records, the step from next to current state, counters, owners, orders and
 * hit tests. Most tests make a unit through ObjectWorld, set flags, fields or a record directly,
 * make one call and look at the bits and values it left. Object manager, descs, map, event store
 * and random generator are shared state, so tests put back or reset much of what they change
 * there. Changes of place go into the next state and need a mark before ApplyChanges makes them
 * current.
 */
#include "Common/GameComponents/GameObjects/GameObject.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/World/Trigger.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"
#include "ObjectWorld.h"
#include "TestOrder.h"

#include <gtest/gtest.h>

namespace {

using managers::ObjectManager;
using object_testing::ObjectWorld;
using objects::GameObject;
using objects::GameObjectPtr;
using objects::Player;
namespace of = objects::object_flags;
namespace cf = objects::class_flags;
namespace rf = objects::render_flags;
namespace sf = objects::save_flags;

objects::Transformation PlaceAt(const math::vec3& position) {
    objects::Transformation place;
    place.SetPosition(position);
    return place;
}

// GoogleTest builds a new fixture for each test, so world_ is set up before the test body runs and
// torn down after it.
class GameObjectWorld : public ::testing::Test {
protected:
    ObjectWorld world_;
};

// Creation --------------------------------------------------------------------------------

TEST_F(GameObjectWorld, ObjectsAfterAResetTakeIdsFromOneAndStartWithEqualStates) {
    // A counter of 40 makes the reset visible: without it the objects would get 41 and 42. The
    // counter holds the last id given out, hence 2 after two creations.
    ObjectManager::Instance().ObjectIds = 40;
    ObjectManager::Instance().Reset();
    const GameObjectPtr first =
        objects::CreateGameObject(ObjectWorld::kTrigger, PlaceAt({1, 2, 3}));
    const GameObjectPtr second =
        objects::CreateGameObject(ObjectWorld::kTrigger, PlaceAt({4, 5, 6}));
    EXPECT_EQ(first->Id, 1);
    EXPECT_EQ(second->Id, 2);
    EXPECT_EQ(ObjectManager::Instance().ObjectIds, 2);
    ASSERT_NE(dynamic_cast<objects::Trigger*>(first.get()), nullptr);
    EXPECT_EQ(first->Category, 1);
    EXPECT_EQ(first->GameObjectFlags & of::kFogged, of::kFogged);
    EXPECT_EQ(first->ClassFlags, 0u);
    EXPECT_EQ(first->EnabledOrders, 1u);
    EXPECT_EQ(first->AvailableOrders, 1u);
    EXPECT_EQ(first->GetPosition(), (math::vec3{1, 2, 3}));
    // Both states start out equal, so a first ApplyChanges has no leftover move to carry out.
    EXPECT_EQ(first->NextState().Transformation.GetMatrix(),
              first->CurrentState().Transformation.GetMatrix());
    EXPECT_EQ(first->PlayerId, 0);
    EXPECT_EQ(first->GetPlayer(), objects::GetNullPlayer());
}

TEST_F(GameObjectWorld, InitializeTakesNameAndCountersFromTheDescEvenOverAGivenName) {
    auto unit = ObjectWorld::MakeUnit();
    EXPECT_EQ(unit->Name, L"Tiger");
    EXPECT_EQ(unit->Health, 80.0f);
    EXPECT_EQ(unit->Fuel, 50.0f);
    EXPECT_EQ(unit->Ammo, 20);
    // Initialize is run a second time on a renamed object to show that the desc's name wins over
    // one set earlier.
    unit->Name = L"Renamed";
    unit->Initialize();
    EXPECT_EQ(unit->Name, L"Tiger");
}

TEST_F(GameObjectWorld, UnknownKindFailsAfterTheCounterAdvanced) {
    // The tank's creator is taken away: its desc loads, its creator is missing.
    ObjectManager::Instance().UnregisterCreator(L"Tank");
    try {
        objects::CreateGameObject(ObjectWorld::kTank, PlaceAt({}));
        ADD_FAILURE() << "created an object of an unknown kind";
    } catch (const common::failure& error) {
        EXPECT_NE(error.GetText().find(L"Unknown ClassName Tank"), std::wstring::npos);
    }
    // Creators are kept in the manager singleton, so the one removed above has to come back for
    // the code that runs afterwards.
    ObjectManager::Instance().RegisterCreators();
    // The id is taken before the creator is looked up, so a failed creation uses one up: the
    // counter stands at 1 although no object exists.
    EXPECT_EQ(ObjectManager::Instance().ObjectIds, 1);
}

TEST_F(GameObjectWorld, CreationLogsOneLineUnderTheDebugFlag) {
    // The capture has to be in place before the creation, since it can hold only what is logged
    // while it lives. The line is expected to name the desc and the id, here 1.
    testing_support::LogCapture log;
    objects::DebugFlags() = objects::debug_flags::kLogCreation;
    objects::CreateGameObject(ObjectWorld::kTrigger, PlaceAt({}));
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("CreateGameObject(\"Triggers/mark.dsc\",1)"), std::string::npos);
}

TEST_F(GameObjectWorld, AnArchiveBuiltObjectHasNoIdAndTheNullPlayer) {
    // The default constructor takes neither desc nor id and does not go through the manager, so
    // what is checked here is the bare starting state that loading later fills in.
    const boost::intrusive_ptr<objects::Trigger> trigger(new objects::Trigger);
    EXPECT_EQ(trigger->Id, 0);
    EXPECT_EQ(trigger->PlayerId, 0);
    EXPECT_EQ(trigger->GetPlayer(), objects::GetNullPlayer());
    EXPECT_EQ(trigger->GetOwnerListIndex(), -1);
    EXPECT_EQ(trigger->RenderFlags, rf::kShown);
}

TEST_F(GameObjectWorld, DescChecksNameTheirFault) {
    // Descs are reached by reference and read when a unit is made, so this change affects the
    // MakeUnit call that follows. 16 is refused as a target type, while 2 is a value other tests
    // use.
    ObjectWorld::Desc(ObjectWorld::kTank).TargetType = 16;
    EXPECT_THROW(ObjectWorld::MakeUnit(), common::failure);
    ObjectWorld::Desc(ObjectWorld::kTank).TargetType = 2;
    // A tank kind on a trigger desc.
    boost::intrusive_ptr<object_testing::TestUnit> wrong(
        new object_testing::TestUnit(ObjectWorld::kTrigger, 3, PlaceAt({})));
    try {
        // The constructor accepts a desc of another kind without complaint; the mismatch is found
        // in Initialize, whose message gives both the desc and the expected kind.
        wrong->Initialize();
        FAIL();
    } catch (const common::failure& error) {
        EXPECT_NE(error.GetText().find(L"Incorrect Desc(Triggers/mark.dsc) for Tank"),
                  std::wstring::npos);
    }
}

TEST_F(GameObjectWorld, PivotsAndRotationsTheModelCannotCarryNameTheirLocator) {
    objects::GameObjectDesc& desc = ObjectWorld::Desc(ObjectWorld::kTank);
    desc.ModelFile = L"tank.xmdl";
    // The model has a single locator, index 0, which hangs on no bone. That one model serves both
    // cases: pivot 7 does not exist at all, and rotation 0 exists but has nothing to turn.
    desc.TakeModel(desc_testing::MakeFramedModel({L"tank.xmdl", {{L"locator_loose"}}}));
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"a pivot the model lacks",
         [&] {
             desc.PivotCount = 1;
             desc.PivotLocators[0] = 7;
         },
         L"Incorrect PivotLocator(7) in Units/tank.dsc"},
        {"a rotation on a locator without a bone",
         [&] {
             desc.Rotations = {{L"spin", 0, 1.0f}};
         },
         L"Incorrect RotationLocator(0) in Units/tank.dsc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        try {
            ObjectWorld::MakeUnit();
            ADD_FAILURE() << "made";
        } catch (const common::failure& error) {
            EXPECT_NE(error.GetText().find(c.text), std::wstring::npos);
        }
        // The desc is shared by the cases, so the spoilt fields are cleared again; otherwise the
        // pivot error would also appear in the rotation case.
        desc.PivotCount = 0;
        desc.Rotations.clear();
    }
}

TEST_F(GameObjectWorld, DestroyingAnObjectReleasesItsOrdersContainerAndTowedObject) {
    boost::intrusive_ptr<object_testing::TestOrder> order(new object_testing::TestOrder(1, 0));
    const GameObjectPtr container = objects::CreateGameObject(ObjectWorld::kTrigger, PlaceAt({}));
    const GameObjectPtr towed = objects::CreateGameObject(ObjectWorld::kTrigger, PlaceAt({}));
    // The counts are taken as a baseline instead of being compared with fixed numbers, so the test
    // does not depend on how many references creation itself leaves behind.
    const int containerRefs = container->GetRefCount();
    const int towedRefs = towed->GetRefCount();
    {
        GameObjectPtr object = objects::CreateGameObject(ObjectWorld::kTrigger, PlaceAt({}));
        object->MicroAICommands.push_back(order);
        object->StateCommands.push_back(order);
        object->SetContainer(container);
        object->SetTowed(towed);
        // One reference belongs to the local pointer, one to each of the two lists, which makes
        // three. When the scope ends the object goes, and 1 must remain.
        EXPECT_EQ(order->GetRefCount(), 3);
    }
    EXPECT_EQ(order->GetRefCount(), 1);
    EXPECT_EQ(container->GetRefCount(), containerRefs);
    EXPECT_EQ(towed->GetRefCount(), towedRefs);
}

// The null object ---------------------------------------------------------------------------

TEST_F(GameObjectWorld, TheNullObjectAnswersHarmlesslyOrNamesTheOperation) {
    // The null object stands in for a missing one. Simple questions get neutral answers, so
    // callers may ask without a check, while operations that need a real object throw a failure
    // naming the operation.
    const GameObjectPtr null = objects::GetNullGameObject();
    EXPECT_EQ(null->Category, 7);
    EXPECT_EQ(null->Id, 0);
    EXPECT_EQ(null->GameObjectFlags, 0u);
    EXPECT_EQ(null->ClassFlags, 0u);
    EXPECT_EQ(null->RenderFlags, 0u);
    EXPECT_EQ(null->GetPlayer(), objects::GetNullPlayer());
    EXPECT_FALSE(null->IsConnected());
    EXPECT_TRUE(null->IsIdle());
    EXPECT_EQ(null->GetBoundingBox(), math::box());

    GameObject& object = *null;
    // as_const picks the const overloads of CurrentState and NextState; the writable access goes
    // through the separate Ref methods, which must fail as well.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"GetObjectTypeName", [&] { object.GetObjectTypeName(); }},
        {"GetLeafId", [&] { object.GetLeafId(); }},
        {"ApplyChanges", [&] { object.ApplyChanges(); }},
        {"Live", [&] { object.Live(1); }},
        {"Render", [&] { object.Render(); }},
        {"RenderShadow", [&] { object.RenderShadow(); }},
        {"FixPlacement", [&] { object.FixPlacement(); }},
        {"FixPlacementRender", [&] { object.FixPlacementRender(); }},
        {"CurrentState", [&] { std::as_const(object).CurrentState(); }},
        {"NextState", [&] { std::as_const(object).NextState(); }},
        {"NextStateRef", [&] { object.NextStateRef(); }},
        {"Clone", [&] { object.Clone(); }},
        {"RenderEditor", [&] { object.RenderEditor(); }},
        {"CurrentStateRef", [&] { object.CurrentStateRef(); }},
        {"DoUpdateAnimation", [&] { object.DoUpdateAnimation(0.5f); }},
        {"CreateSaveState", [&] { object.CreateSaveState(); }},
    };
    for (const auto& [operation, call] : calls) {
        SCOPED_TRACE(operation);
        try {
            call();
            ADD_FAILURE() << "no failure";
        } catch (const common::failure& error) {
            const std::wstring text = error.GetText();
            // The operation name is widened character by character, which works because the names
            // are plain ASCII.
            const std::wstring expected =
                L"NullGameObject::" + std::wstring(operation, operation + std::strlen(operation));
            // Just the end of the text is compared, so whatever the failure puts in front of the
            // operation does not matter.
            EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
        }
    }
}

// The map's view ------------------------------------------------------------------------------

TEST_F(GameObjectWorld, TheMapSeesStatesOwnerHolderAndDescThroughItsInterface) {
    auto unit = ObjectWorld::MakeUnit({3, 0, 4});
    auto car = ObjectWorld::MakeUnit();
    objects::GameObjectDesc& desc = ObjectWorld::Desc(ObjectWorld::kTank);
    desc.Transparency = 0.25f;
    desc.VehiclePassability = 70;
    desc.HumanPassability = 40;
    math::mat4x4 turned;
    objects::MakeTransform(turned, {5, 1, 6}, math::vec3::UNIT_Y, 0.5f);
    // SetTransform changes the next state alone. The checks below therefore expect the current
    // matrix still at (3, 0, 4) and the next one equal to the turned matrix.
    unit->SetTransform(turned);

    // From here on the unit is read through the map's const interface, so these checks cover what
    // the map can learn without knowing the object's class.
    const map::MapObject& seen = *unit;
    EXPECT_EQ(seen.GetId(), unit->Id);
    EXPECT_EQ(seen.GetCategory(), 0);
    EXPECT_TRUE(seen.IsFogged());
    EXPECT_EQ(seen.GetLeafId(), 18);
    EXPECT_EQ(seen.GetCurrentMatrix().GetTranslation(), (math::vec3{3, 0, 4}));
    // The product is compared exactly, without a tolerance, so the cached inverse has to belong to
    // the current matrix and not to the turned next one.
    EXPECT_EQ(math::Multiply(seen.GetCurrentMatrix(), seen.GetCurrentInverse()),
              math::mat4x4::Identity());
    EXPECT_EQ(seen.GetNextMatrix(), turned);
    EXPECT_EQ(seen.GetCurrentHeading(), unit->CurrentState().Transformation.GetHeading());
    // Transparency and the two passabilities were given different values above, so that two fields
    // swapped on the way would show.
    const map::CoverValues cover = seen.GetCoverValues();
    EXPECT_EQ(cover.Transparency, 0.25f);
    EXPECT_EQ(cover.VehiclePassability, 70);
    EXPECT_EQ(cover.HumanPassability, 40);
    EXPECT_EQ(cover.IgnoreSquare, desc.IgnoreSquare);
    EXPECT_EQ(cover.FullSquare, desc.FullSquare);
    EXPECT_EQ(seen.GetBridgeKind(), 0);

    EXPECT_EQ(seen.GetHolderObject(), nullptr);
    unit->SetContainer(car);
    EXPECT_EQ(seen.GetHolderObject(), car.get());
    // AsGameObject leads from the map's interface back to the object, and it must be the same
    // instance, not a copy.
    EXPECT_EQ(&objects::AsGameObject(*seen.GetHolderObject()), car.get());

    const auto friendA = ObjectWorld::AddPlayer(1, 3);
    const auto friendB = ObjectWorld::AddPlayer(2, 3);
    // Both units still have the null player, so their alliances are equal, but alliance 0 means
    // none and does not make allies.
    EXPECT_FALSE(unit->IsAlly(*car)) << "owners without alliance are no allies";
    unit->SetPlayer(friendA);
    // The owners are two different players, 1 and 2, who share alliance 3: being allies depends on
    // the alliance, not on having the same owner.
    car->SetPlayer(friendB);
    EXPECT_EQ(seen.GetAllianceId(), 3);
    EXPECT_TRUE(seen.IsAlly(*car));
    car->SetPlayer(ObjectWorld::AddPlayer(4, 5));
    EXPECT_FALSE(seen.IsAlly(*car));
}

TEST_F(GameObjectWorld, TheMapsNullObjectIsTheManagersAndConvertsBack) {
    const map::MapObjectPtr null = map::GetNullObject();
    EXPECT_EQ(null, objects::GetNullGameObject());
    EXPECT_EQ(null->GetId(), 0);
    EXPECT_EQ(null->GetCategory(), 7);
    EXPECT_EQ(objects::AsGameObject(null), objects::GetNullGameObject());
    // An empty pointer stays empty and does not turn into the null object, so callers have to tell
    // the two apart.
    EXPECT_EQ(objects::AsGameObject(map::MapObjectPtr()), nullptr);
}

// On the map ---------------------------------------------------------------------------------

// The map singleton over 128 m with its trees, emptied again afterwards.
class GameObjectOnMap : public GameObjectWorld {
protected:
    // The map parameters are a member, and members are initialized before the constructor body, so
    // the trees are built with the sizes from Parameters. On the way out Clear runs in the
    // destructor body, while those parameters are still in force.
    GameObjectOnMap() { map::GameMap::Instance().BuildTrees(); }
    ~GameObjectOnMap() override { map::GameMap::Instance().Clear(); }

    static map::MapInfoData Parameters() {
        map::MapInfoData data;
        data.MapSize = 128.0f;
        data.PatchSize = 32.0f;
        return data;
    }

    map_test::ScopedMapParameters parameters_{Parameters()};
};

// The three cases differ only in the flags. An object in a container is moved without being
// indexed again, unless it is also flying.
TEST_F(GameObjectOnMap, ApplyingAMoveReindexesTheObjectUnlessItRidesInAContainer) {
    map::GameMap& map = map::GameMap::Instance();
    const struct {
        const char* name;
        std::uint32_t flags;
        bool moved;
    } cases[] = {
        {"on the ground", 0, true},
        {"inside a container", of::kInContainer, false},
        {"flying inside a container", of::kInContainer | of::kAir, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto unit = ObjectWorld::MakeUnit({1, 0, 1});
        map.RegisterObject(unit);
        unit->GameObjectFlags |= c.flags;
        // Registering the unit may mark the lists as stale too, so the marks are cleared right
        // before the move that is to be measured.
        map.ClearFlags(map::MapStaticListsStale | map::MapDynamicListsStale);
        math::mat4x4 place;
        place.SetTranslation({5, 0, 5});
        unit->SetTransform(place);
        // ApplyChanges acts on the mark, not on a comparison of the matrices, so the new place has
        // to be announced.
        unit->MarkTransformChanged();
        unit->ApplyChanges();
        EXPECT_EQ((map.GetFlags() & map::MapDynamicListsStale) != 0, c.moved)
            << "a fogged unit marks the views' dynamic lists";
        EXPECT_FALSE(unit->GameObjectFlags & of::kTransformChanged);
        // The position changes in all three cases; what the container suppresses is the new
        // indexing alone.
        EXPECT_EQ(unit->GetPosition(), (math::vec3{5, 0, 5}));
    }
    // The marks are cleared in each round, so this looks at what the last case left.
    EXPECT_FALSE(map.GetFlags() & map::MapStaticListsStale);
}

// Two ways off the map are compared. Disappear marks the object as dying and removed, deactivates
// it and puts it in the map's queue, where lookup by id still finds it. RemoveFromMap takes it out
// of the index at once, so the lookup returns the null object.
TEST_F(GameObjectOnMap, DisappearQueuesTheRemovalRemoveFromMapUnregisters) {
    map::GameMap& map = map::GameMap::Instance();
    auto leaving = ObjectWorld::MakeUnit();
    auto vanishing = ObjectWorld::MakeUnit();
    map.RegisterObjects({leaving, vanishing});
    vanishing->Disappear();
    EXPECT_TRUE(vanishing->GameObjectFlags & of::kDying);
    EXPECT_TRUE(vanishing->GameObjectFlags & of::kRemoved);
    // Deactivation must happen exactly once on either way, so the test unit counts it.
    EXPECT_EQ(vanishing->Deactivations, 1);
    ASSERT_EQ(map.GetRemovedObjects().size(), 1u);
    EXPECT_EQ(map.GetRemovedObjects().front(), vanishing);

    leaving->RemoveFromMap();
    EXPECT_EQ(leaving->Deactivations, 1);
    EXPECT_EQ(map.GetObject(leaving->Id), objects::GetNullGameObject());
    EXPECT_EQ(objects::AsGameObject(map.GetObject(vanishing->Id)), vanishing)
        << "a queued removal stays indexed";
}

TEST_F(GameObjectOnMap, SeenWhereTheAlliancesGridCountsTheCellUnderIt) {
    map::VisibilityMap& visibility = map::GameMap::Instance().GetVisibilityMap();
    visibility.Resize();
    auto seen = ObjectWorld::MakeUnit({10, 0, -20});
    auto unseen = ObjectWorld::MakeUnit({30, 0, -20});
    EXPECT_FALSE(seen->IsVisibleTo(1)) << "an alliance without a grid sees nothing";
    map::VisibilityMap::AllianceGrid& grid = visibility.MakeAllianceGrid(1);
    // The grid is a flat array stored row by row: the z coordinate picks the row and x the place
    // within it. For the unit at (10, 0, -20) that is row(-20) * row length + column(10).
    const std::size_t cell =
        std::size_t(visibility.CellIndex(-20.0f)) * std::size_t(visibility.GetRowLength()) +
        std::size_t(visibility.CellIndex(10.0f));
    // A count above zero makes the cell visible. The second unit stands 20 m further along x, in a
    // cell left at zero, and alliance 2 still has no grid.
    grid[cell] = 2;
    EXPECT_TRUE(seen->IsVisibleTo(1));
    EXPECT_FALSE(unseen->IsVisibleTo(1));
    EXPECT_FALSE(seen->IsVisibleTo(2));
    // The visibility map belongs to the map singleton, so the grid made here must not outlive the
    // test.
    visibility.Clear();
}

// Save records ------------------------------------------------------------------------------

struct SaveBitCase {
    const char* name;
    std::uint32_t objectFlags;
    std::uint32_t classFlags;
    std::uint32_t saveFlag;
};

TEST_F(GameObjectWorld, SaveFlagsFollowTheObjectBitsBothWays) {
    const SaveBitCase cases[] = {
        {"fixed placement", of::kFixedPlacement, 0, sf::kFixedPlacement},
        {"selectable", 0, cf::kSelectable, sf::kSelectable},
        {"strategic", of::kStrategic, 0, sf::kStrategic},
        {"order lock", of::kOrderLock, 0, sf::kOrderLock},
        {"placement pending", of::kPlacementRenderPending, 0, sf::kPlacementRenderPending},
    };
    for (const SaveBitCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto unit = ObjectWorld::MakeUnit();
        unit->ClassFlags &= ~cf::kSelectable; // units are selectable from their constructor
        unit->GameObjectFlags |= c.objectFlags;
        unit->ClassFlags |= c.classFlags;
        unit->FillSaveState();
        ASSERT_NE(unit->GetSaveState(), nullptr);
        // kShownFogged is masked out because it is not the subject of any row; all other bits must
        // match exactly, so an extra one fails the test.
        EXPECT_EQ(unit->GetSaveState()->Flags & ~sf::kShownFogged, c.saveFlag);

        auto restored = ObjectWorld::MakeUnit();
        // The bits are removed before the restore, so finding them set afterwards can only be the
        // work of the record.
        restored->GameObjectFlags &= ~c.objectFlags;
        restored->ClassFlags &= ~c.classFlags;
        auto record = std::make_unique<objects::GameObjectSaveState>();
        record->Flags = c.saveFlag;
        // The object takes ownership of the record, which is why it is moved in and read later
        // through GetSaveState.
        restored->SetSaveState(std::move(record));
        restored->RestoreFromSaveState();
        EXPECT_EQ(restored->GameObjectFlags & c.objectFlags, c.objectFlags);
        EXPECT_EQ(restored->ClassFlags & c.classFlags, c.classFlags);
    }
}

TEST_F(GameObjectWorld, AnObjectWithNothingTransientStoresFlagsOnly) {
    auto unit = ObjectWorld::MakeUnit();
    unit->ClassFlags &= ~cf::kSelectable;
    unit->FillSaveState();
    EXPECT_EQ(unit->GetSaveState()->Flags & ~sf::kShownFogged, 0u);
    unit->DieEventName = L"Dead";
    unit->GrenadeTimer = 4;
    unit->MicroAICommands.push_back(new object_testing::TestOrder(2, 0));
    // Filling again must pick up the changes made since the first time. The name, the timer and
    // the one order each add their own bit, while the empty list of state commands adds none.
    unit->FillSaveState();
    const objects::GameObjectSaveState& record = *unit->GetSaveState();
    EXPECT_EQ(record.Flags & ~sf::kShownFogged,
              sf::kDieEventName | sf::kGrenadeTimer | sf::kCommands);
    EXPECT_EQ(record.DieEventName, L"Dead");
    EXPECT_EQ(record.GrenadeTimer, 4);
    EXPECT_EQ(record.MicroAICommands.size(), 1u);
    EXPECT_TRUE(record.StateCommands.empty());
    // The reference record points into the state released here and must not be used after this
    // line.
    unit->ReleaseSaveState();
    EXPECT_EQ(unit->GetSaveState(), nullptr);
}

TEST_F(GameObjectWorld, HealthFuelAndAmmoBitsOfARecordRestoreNothing) {
    // Nothing stores these values: a record that names them keeps what the object read.
    auto unit = ObjectWorld::MakeUnit();
    unit->Health = 12.0f;
    unit->Fuel = 3.0f;
    unit->Ammo = 2;
    auto record = std::make_unique<objects::GameObjectSaveState>();
    // The bits are set while the record carries no matching values, so a restore that obeyed them
    // would overwrite the 12, 3 and 2 set above.
    record->Flags = sf::kHealth | sf::kFuel | sf::kAmmo;
    unit->SetSaveState(std::move(record));
    unit->RestoreFromSaveState();
    EXPECT_EQ(unit->Health, 12.0f);
    EXPECT_EQ(unit->Fuel, 3.0f);
    EXPECT_EQ(unit->Ammo, 2);
}

TEST_F(GameObjectWorld, ShownFoggedObjectsLingerByKind) {
    const struct {
        int leafId;
        std::int32_t countdown;
    } cases[] = {{18, 29}};
    for (const auto& c : cases) {
        auto unit = ObjectWorld::MakeUnit();
        // The expected countdown depends on the kind of object, so the test first makes sure that
        // the unit really has the leaf id of the row.
        ASSERT_EQ(unit->GetLeafId(), c.leafId);
        auto record = std::make_unique<objects::GameObjectSaveState>();
        record->Flags = sf::kShownFogged;
        unit->SetSaveState(std::move(record));
        unit->RestoreFromSaveState();
        EXPECT_EQ(unit->GetVisibilityCountdown(), c.countdown);
    }
}

TEST_F(GameObjectWorld, RestoreFindsTheOwnerByIdAndFallsBackToTheNullPlayer) {
    const auto axis = ObjectWorld::AddPlayer(1, 1);
    // This imitates loading: a default-constructed object gets its fields one by one, and
    // RestoreFromSaveState then turns the stored player id into a real owner.
    boost::intrusive_ptr<objects::Trigger> loaded(new objects::Trigger);
    loaded->DescName = ObjectWorld::kTrigger;
    loaded->Id = 9;
    loaded->PlayerId = 1;
    // The current state alone is set, as after reading a file. The restore has to copy it to the
    // next state, or the first ApplyChanges could move the object back to the origin.
    loaded->CurrentStateRef().Transformation.SetPosition({5, 0, 5});
    loaded->RestoreFromSaveState();
    EXPECT_EQ(loaded->GetPlayer(), axis);
    EXPECT_EQ(axis->GetObjects().size(), 1u);
    // Loading leaves both states equal: the first ApplyChanges moves nothing.
    EXPECT_EQ(loaded->NextState().Transformation.GetMatrix(),
              loaded->CurrentState().Transformation.GetMatrix());
    loaded->ApplyChanges();
    EXPECT_EQ(loaded->GetPosition(), (math::vec3{5, 0, 5}));

    boost::intrusive_ptr<objects::Trigger> orphan(new objects::Trigger);
    orphan->DescName = ObjectWorld::kTrigger;
    // No player has the id 7, so the restore gives the null player and also resets the stored id
    // to 0, keeping the two in agreement.
    orphan->PlayerId = 7;
    orphan->RestoreFromSaveState();
    EXPECT_EQ(orphan->PlayerId, 0);
    EXPECT_EQ(orphan->GetPlayer(), objects::GetNullPlayer());
    axis->Reset();
}

TEST_F(GameObjectWorld, FrameStatesComeBackOnlyForAModelOfTheSameFrameCount) {
    boost::intrusive_ptr<models::Model> model(new models::Model(L"m"));
    model->Frames.resize(2);
    // The model has two frames. A record with two is taken over, one with three is ignored as a
    // whole, even though its first two entries would fit.
    for (std::size_t stored : {std::size_t{2}, std::size_t{3}}) {
        SCOPED_TRACE(stored);
        auto unit = ObjectWorld::MakeUnit();
        unit->GetModel().SetModel(model);
        auto record = std::make_unique<objects::GameObjectSaveState>();
        record->Flags = sf::kModelFrames;
        record->ModelFrames.resize(stored);
        // Frame 1 is hidden in the record and shown in the fresh model, so its visibility
        // afterwards tells which of the two was used.
        record->ModelFrames[1].Visible = false;
        unit->SetSaveState(std::move(record));
        unit->GetModel().SetModel(model); // re-read after the desc bound none
        unit->RestoreFromSaveState();
        const bool taken = stored == 2;
        EXPECT_EQ(unit->GetModel().GetState().Frames.size(), 2u);
        EXPECT_EQ(unit->GetModel().GetState().Frames[1].Visible, !taken);
        // The mark for changed frames has to appear only when the record was used; an ignored
        // record must not announce a change.
        EXPECT_EQ((unit->GetModel().GetMarks() & objects::ObjectModel::FramesChanged) != 0, taken);
    }
}

TEST_F(GameObjectWorld, ARecordRestoredTwiceGivesItsFrameAndZoneStatesBothTimes) {
    // An airplane parked on its air base is restored with the base's seats and again from the
    // map's list, its desc setting its frames between the two.
    boost::intrusive_ptr<models::Model> model(new models::Model(L"m"));
    model->Frames.resize(2);
    model->DamageZones.resize(2);
    auto unit = ObjectWorld::MakeUnit();
    auto record = std::make_unique<objects::GameObjectSaveState>();
    record->Flags = sf::kModelFrames | sf::kDamageZones;
    record->ModelFrames.resize(2);
    record->ModelFrames[1].Visible = false;
    record->DamageZones = {1, 0};
    unit->SetSaveState(std::move(record));
    // Restoring must read the record without emptying it. If the frame states were moved out in
    // the first round, the second would leave the model as SetModel made it, with frame 1 shown
    // and both zones whole.
    for (int restore = 0; restore < 2; ++restore) {
        SCOPED_TRACE(restore);
        unit->GetModel().SetModel(model); // the desc's frames: all shown, every zone whole
        unit->RestoreFromSaveState();
        EXPECT_FALSE(unit->GetModel().GetState().Frames[1].Visible);
        EXPECT_EQ(unit->GetModel().GetState().DamageZoneFlags, (std::vector<std::uint8_t>{1, 0}));
    }
}

// State records -----------------------------------------------------------------------------

TEST_F(GameObjectWorld, ApplyChangesPublishesTheNextStateOnlyWhenItChanged) {
    auto unit = ObjectWorld::MakeUnit({1, 0, 1});
    unit->NextStateRef().Transformation.SetPosition({9, 0, 9});
    unit->NextStateRef().Epoch = 5;
    unit->RenderFlags |= rf::kTickChange | rf::kJump;
    unit->ApplyChanges();
    EXPECT_EQ(unit->GetPosition(), (math::vec3{1, 0, 1}));
    EXPECT_EQ(unit->CurrentState().Epoch, 5);
    EXPECT_EQ(unit->RenderFlags & (rf::kTickChange | rf::kJump), 0u);

    unit->MarkStateChanged();
    unit->ApplyChanges();
    EXPECT_EQ(unit->GetPosition(), (math::vec3{9, 0, 9}));
    EXPECT_EQ(unit->GameObjectFlags & of::kStateChanged, 0u);

    unit->MarkTransformChanged();
    unit->ApplyChanges();
    // One comparison checks two things: the request bit kTransformChanged is gone and kMoved has
    // taken its place.
    EXPECT_EQ(unit->GameObjectFlags & (of::kTransformChanged | of::kMoved), of::kMoved);
    EXPECT_NE(unit->RenderFlags & rf::kApplied, 0u);
}

TEST_F(GameObjectWorld, ACloneIsANewObjectOfTheSameDescPlaceAndOwner) {
    const auto axis = ObjectWorld::AddPlayer(1, 1);
    auto unit = ObjectWorld::MakeUnit({3, 0, 4});
    unit->SetPlayer(axis);
    // Health and name are changed to values the desc does not have. The copy comes out with 80 and
    // "Tiger", which shows that it is initialized from the desc and takes just place and owner
    // from the original.
    unit->Health = 5.0f;
    unit->Name = L"Hurt";
    const std::int32_t before = ObjectManager::Instance().ObjectIds;
    const GameObjectPtr copy = unit->Clone();
    EXPECT_EQ(ObjectManager::Instance().ObjectIds, before + 1);
    // A clone is a new object for the manager as well and draws the next id from the counter.
    EXPECT_EQ(copy->Id, before + 1);
    EXPECT_NE(dynamic_cast<object_testing::TestUnit*>(copy.get()), nullptr);
    EXPECT_EQ(copy->DescName, unit->DescName);
    EXPECT_EQ(copy->GetPosition(), (math::vec3{3, 0, 4}));
    EXPECT_EQ(copy->GetPlayer(), axis);
    EXPECT_EQ(copy->Health, 80.0f);
    EXPECT_EQ(copy->Name, L"Tiger");
    axis->Reset();
}

// Health, fuel, ammunition ------------------------------------------------------------------

TEST_F(GameObjectWorld, CountersStopAtTheirLimits) {
    auto unit = ObjectWorld::MakeUnit();
    unit->Health = 1.2f;
    // Taking 0.5 from 1.2 would leave 0.7, which is less than one point, so health drops to 0. The
    // return value is what was really taken, the full 1.2 and not the 0.5 asked for.
    EXPECT_FLOAT_EQ(unit->DecreaseHealth(0.5f), 1.2f);
    EXPECT_EQ(unit->Health, 0.0f);
    EXPECT_NE(unit->GameObjectFlags & of::kValuesChanged, 0u);

    unit->Fuel = 2.0f;
    // The result says whether fuel is left, not whether the amount was available: using 2 of 2
    // succeeds but returns false.
    EXPECT_FALSE(unit->ConsumeFuel(2.0f));
    EXPECT_EQ(unit->Fuel, 0.0f);
    // 0 + 70 is cut to the desc's 50, so the next call takes 10 of 50 and returns true.
    unit->AddFuel(70.0f);
    EXPECT_EQ(unit->Fuel, 50.0f);
    EXPECT_TRUE(unit->ConsumeFuel(10.0f));

    unit->Ammo = 3;
    // Asking for 5 of 3 rounds stops at 0 and does not go negative; adding 25 afterwards stops at
    // the desc's 20.
    unit->ConsumeAmmo(5);
    EXPECT_EQ(unit->Ammo, 0);
    unit->AddAmmo(25);
    EXPECT_EQ(unit->Ammo, 20);
}

// Damage is held off while the owner carries kHealthKept and the script event is set. Nothing is
// taken and 0 is returned, but the values still count as changed, and the owner is given the place
// of the hit.
TEST_F(GameObjectWorld, AnInvulnerableObjectKeepsItsHealthButNotesTheEvent) {
    const auto axis = ObjectWorld::AddPlayer(1, 1);
    auto unit = ObjectWorld::MakeUnit({7, 0, 8});
    unit->SetPlayer(axis);
    axis->Flags |= objects::player_flags::kHealthKept;
    ScriptEventStore::Instance().SetEvent(L"mcloud", nullptr);
    // Making the unit may already have set this bit, so it is cleared for the check after the hit
    // to mean something.
    unit->GameObjectFlags &= ~of::kValuesChanged;
    EXPECT_EQ(unit->DecreaseHealth(30.0f), 0.0f);
    EXPECT_EQ(unit->Health, 80.0f);
    EXPECT_NE(unit->GameObjectFlags & of::kValuesChanged, 0u);
    EXPECT_NE(axis->Flags & objects::player_flags::kEventPending, 0u);
    EXPECT_EQ(axis->EventPosition, (math::vec3{7, 0, 8}));
    ScriptEventStore::Instance().ClearEvent(L"mcloud");
    // The player's flag is still set here. With the event cleared it no longer protects the unit,
    // and the full 30 points are taken.
    EXPECT_FLOAT_EQ(unit->DecreaseHealth(30.0f), 30.0f);
    axis->Reset();
}

// Owners and relations ----------------------------------------------------------------------

TEST_F(GameObjectWorld, EnemiesAreOwnersOfDifferentNonZeroAlliances) {
    // mine and theirs are alliances, with 0 for none, and myFlags go on the first unit. The last
    // three rows use hostile alliances, so the flag alone makes the answer false.
    const struct {
        std::int32_t mine, theirs;
        std::uint32_t myFlags;
        bool enemy;
    } cases[] = {
        {1, 0, 0, false},
        {1, 2, 0, true},
        {1, 1, 0, false},
        {0, 2, 0, false},
        {1, 2, of::kDying, false},
        {1, 2, of::kDead, false},
        {1, 2, of::kInContainer, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mine << " vs " << c.theirs << " flags " << c.myFlags);
        // Every case adds players 1 and 2 again, so the manager is emptied first.
        ObjectManager::Instance().Reset();
        const auto me = ObjectWorld::AddPlayer(1, c.mine);
        const auto them = ObjectWorld::AddPlayer(2, c.theirs);
        auto a = ObjectWorld::MakeUnit();
        auto b = ObjectWorld::MakeUnit();
        a->SetPlayer(me);
        b->SetPlayer(them);
        a->GameObjectFlags |= c.myFlags;
        EXPECT_EQ(a->IsEnemy(*b), c.enemy);
        // IsEnemyOf is asked of the second unit, which carries none of the flags, so alliances
        // alone decide. For 1 against 2 with a dying first unit, IsEnemy is false while this is
        // true.
        EXPECT_EQ(b->IsEnemyOf(*me), c.mine != 0 && c.theirs != 0 && c.mine != c.theirs);
    }
}

TEST_F(GameObjectWorld, AnObjectLeavingAFriendStaysShownTwentyNineTicks) {
    const auto mine = ObjectWorld::AddPlayer(1, 1);
    const auto enemy = ObjectWorld::AddPlayer(2, 2);
    // Friendly and enemy are seen from the current player, so he has to be set before the unit
    // changes hands.
    ObjectWorld::MakeCurrent(mine);
    auto unit = ObjectWorld::MakeUnit();
    unit->SetPlayer(mine);
    ASSERT_NE(unit->RenderFlags & rf::kShown, 0u);
    ASSERT_NE(unit->ClassFlags & cf::kFriendly, 0u);
    unit->SetPlayer(enemy);
    EXPECT_EQ(unit->GetVisibilityCountdown(), 29);
    EXPECT_NE(unit->ClassFlags & cf::kEnemy, 0u);
    const int before = unit->VisibilityChanges;
    // The countdown starts at 29 and each Live takes one off, so 28 calls leave 1 and the unit is
    // still shown. The 29th reaches 0, hides the unit and reports one visibility change.
    for (int tick = 1; tick <= 28; ++tick)
        unit->Live(tick);
    EXPECT_NE(unit->RenderFlags & rf::kShown, 0u);
    EXPECT_EQ(unit->VisibilityChanges, before);
    unit->Live(29);
    EXPECT_EQ(unit->RenderFlags & rf::kShown, 0u);
    EXPECT_EQ(unit->VisibilityChanges, before + 1);
    // A further tick must not hide the unit again or report a second change.
    unit->Live(30);
    EXPECT_EQ(unit->VisibilityChanges, before + 1);
    mine->Reset();
    enemy->Reset();
}

TEST_F(GameObjectWorld, LossesAreReportedOnlyForUnitsAndNotAfterDeactivation) {
    const auto owner = ObjectWorld::AddPlayer(1, 1);
    const auto killer = ObjectWorld::AddPlayer(2, 2);
    owner->ResetLostCounters();
    auto unit = ObjectWorld::MakeUnit();
    unit->SetPlayer(owner);
    unit->SetKiller(killer);
    // One report books the loss on both sides: in the owner's lost statistics and his counter for
    // this kind, and in the killer's killed statistics. The killer's own lost counter stays at 0.
    unit->ReportLoss();
    EXPECT_EQ(owner->LostStat.Total, 1);
    EXPECT_EQ(owner->LostStat.Tanks, 1);
    EXPECT_EQ(owner->LostStat.Score, 30);
    EXPECT_EQ(owner->GetLostCounter(4), 1);
    EXPECT_EQ(killer->KilledStat.Total, 1);
    EXPECT_EQ(killer->GetLostCounter(4), 0);

    // Deactivate cuts the ties to owner and killer and withdraws all orders. The report that
    // follows therefore leaves both totals at 1, so a unit is not counted twice.
    unit->Deactivate();
    EXPECT_EQ(unit->GetPlayer(), objects::GetNullPlayer());
    EXPECT_EQ(unit->GetKiller(), nullptr);
    EXPECT_EQ(unit->AvailableOrders | unit->EnabledOrders, 0u);
    unit->ReportLoss();
    EXPECT_EQ(owner->LostStat.Total, 1);
    EXPECT_EQ(killer->KilledStat.Total, 1);

    // The trigger has a valid owner and killer and is not deactivated, so what keeps it out of the
    // statistics is its kind.
    const GameObjectPtr trigger = objects::CreateGameObject(ObjectWorld::kTrigger, PlaceAt({}));
    trigger->SetPlayer(owner);
    trigger->SetKiller(killer);
    trigger->ReportLoss();
    EXPECT_EQ(owner->LostStat.Total, 1);
    owner->Reset();
}

// Orders and timers -------------------------------------------------------------------------

TEST_F(GameObjectWorld, OrdersAreProcessedFromTheFrontWhileTheObjectLives) {
    auto unit = ObjectWorld::MakeUnit();
    boost::intrusive_ptr<object_testing::TestOrder> first(new object_testing::TestOrder(5, 0));
    boost::intrusive_ptr<object_testing::TestOrder> second(new object_testing::TestOrder(6, 0));
    boost::intrusive_ptr<object_testing::TestOrder> state(new object_testing::TestOrder(-1, 0));
    unit->MicroAICommands = {first, second};
    unit->StateCommands = {state};
    EXPECT_FALSE(unit->IsIdle());
    EXPECT_EQ(unit->GetCurrentCommandId(), 5);
    // One tick processes the front order and the state command, and leaves the second order
    // waiting. The tick number is stored as the epoch of the next state.
    unit->Live(3);
    EXPECT_EQ(first->Processed, 1);
    EXPECT_EQ(second->Processed, 0);
    EXPECT_EQ(state->Processed, 1);
    EXPECT_EQ(unit->NextState().Epoch, 3);
    EXPECT_NE(unit->GameObjectFlags & of::kLived, 0u);

    // A dying object carries out no more orders and counts as idle, although its queue still holds
    // both. State commands go on running, as the second count below shows.
    unit->GameObjectFlags |= of::kDying;
    EXPECT_TRUE(unit->IsIdle());
    EXPECT_EQ(unit->GetCurrentCommandId(), -1);
    unit->Live(4);
    EXPECT_EQ(first->Processed, 1);
    EXPECT_EQ(state->Processed, 2);

    // Interrupting concerns the orders alone; the state command keeps running.
    unit->InterruptCommands();
    EXPECT_EQ(first->GetState(), objects::GameObjectCommand::State::Interrupted);
    EXPECT_EQ(state->GetState(), objects::GameObjectCommand::State::Running);
}

TEST_F(GameObjectWorld, TheIdleTimerTakesOneDrawOfTheGameGenerator) {
    auto unit = ObjectWorld::MakeUnit();
    for (std::uint32_t seed : {1u, 77u, 123456u}) {
        // The game's generator and a local one start from the same seed, so the local draw
        // predicts the result. A draw from 0 to 1599 on top of 400 gives a timer from 400 to 1999.
        math::GetGameRandom().SetState(seed);
        math::RandomGenerator expected(seed);
        const int draw = expected.Next(1600);
        unit->ResetIdleSoundTimer();
        EXPECT_EQ(unit->GetIdleSoundTimer(), 400 + draw);
        // Equal generator states prove that exactly one number was drawn. An extra draw would
        // shift every later random result of the game.
        EXPECT_EQ(math::GetGameRandom().GetState(), expected.GetState());
        EXPECT_GE(unit->GetIdleSoundTimer(), 400);
        EXPECT_LE(unit->GetIdleSoundTimer(), 1999);
    }
}

TEST_F(GameObjectWorld, ViewReferencesMarkTheObjectInViewOnTheOuterSteps) {
    auto unit = ObjectWorld::MakeUnit();
    // References are counted, and only the step from none to one and back to none is a change of
    // visibility. The four calls below therefore add two, not four.
    const int before = unit->VisibilityChanges;
    unit->AddViewReference();
    unit->AddViewReference();
    EXPECT_NE(unit->RenderFlags & rf::kInView, 0u);
    unit->ReleaseViewReference();
    EXPECT_NE(unit->RenderFlags & rf::kInView, 0u);
    unit->ReleaseViewReference();
    EXPECT_EQ(unit->RenderFlags & rf::kInView, 0u);
    EXPECT_EQ(unit->VisibilityChanges, before + 2);
}

TEST_F(GameObjectWorld, HitTestsNeedAPickableObjectOnTheMapIntersectRayDoesNot) {
    auto unit = ObjectWorld::MakeUnit({10, 0, 0});
    const math::ray ray({10, 5, 0}, {0, -1, 0});
    math::vec3 point;
    // Without the pickable bit HitTest refuses before it looks at the geometry, while IntersectRay
    // answers for the same ray.
    unit->RenderFlags &= ~rf::kPickable;
    EXPECT_FALSE(unit->HitTest(ray, point));
    EXPECT_TRUE(unit->IntersectRay(ray, point));
    EXPECT_EQ(point, (math::vec3{10, 0, 0}));
    unit->RenderFlags |= rf::kPickable;
    EXPECT_TRUE(unit->HitTest(ray, point));
    // This ray comes down 10 m to the side, so a pickable unit is still missed when the geometry
    // does not fit.
    EXPECT_FALSE(unit->HitTest(math::ray({20, 5, 0}, {0, -1, 0}), point));
}

TEST_F(GameObjectWorld, PartHitsAreFoundInObjectSpaceAndReportedInTheWorld) {
    boost::intrusive_ptr<models::Model> model(new models::Model(L"parts"));
    models::Frame frame;
    frame.Box = math::box({0, 0, 0}, {1, 1, 6});
    model->Frames = {frame};
    model->DamageZones.resize(2);
    // Boxes are given by centre and half size. Along z the first zone reaches from -1 to 1 and the
    // second from 4 to 6, with the frame spanning both and the gap between them.
    model->DamageZones[0].Box = math::box({0, 0, 0}, {1, 1, 1});
    model->DamageZones[1].Box = math::box({0, 0, 5}, {1, 1, 1});
    model->Box = math::box({0, 0, 2}, {1, 1, 6});
    auto unit = ObjectWorld::MakeUnit({10, 0, 0});
    unit->GetModel().SetModel(model);

    // -2 is no index of a zone, so a call that left the variable alone would be noticed.
    int zone = -2;
    math::vec3 point;
    // The unit stands at x = 10, so the segment runs through the middle of the model in object
    // space. It would meet both zones, and the nearer one wins: entered at z = -1, reported back
    // in world coordinates.
    ASSERT_TRUE(unit->HitTestParts({10, 0, -10}, {10, 0, 10}, zone, point));
    EXPECT_EQ(zone, 0);
    EXPECT_EQ(point, (math::vec3{10, 0, -1}));
    // State 0 takes the first zone out of the test, so the same segment now goes on to the second.
    unit->GetModel().SetDamageZoneState(0, 0);
    ASSERT_TRUE(unit->HitTestParts({10, 0, -10}, {10, 0, 10}, zone, point));
    EXPECT_EQ(zone, 1);
    // World x = 0 is x = -10 for the model, well outside its boxes.
    EXPECT_FALSE(unit->HitTestParts({0, 0, -10}, {0, 0, 10}, zone, point));

    std::vector<models::Model::DamageZoneHit> hits;
    // The sphere's centre is (0, 0, 5) in object space, the middle of the second zone.
    EXPECT_TRUE(unit->CollectDamageZoneHits({10, 0, 5}, 0.5f, hits));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].Zone, 1);
    // This sphere sits in the middle of the first zone, which was taken out above, and the second
    // starts at z = 4, too far for a radius of 0.5.
    EXPECT_FALSE(unit->CollectDamageZoneHits({10, 0, 0}, 0.5f, hits));

    // A picking ray meets the model's visible frame; a hidden frame is not hit.
    unit->RenderFlags |= rf::kPickable;
    // The ray comes down at z = 3, in the gap between the two zones but inside the frame's box, so
    // a hit can come from the frame alone.
    const math::ray down({10, 5, 3}, {0, -1, 0});
    EXPECT_TRUE(unit->HitTest(down, point));
    unit->GetModel().GetStateRef().Frames[0].Visible = false;
    EXPECT_FALSE(unit->HitTest(down, point));
    // Once a model is bound IntersectRay goes by its visible frames too, so hiding the only one
    // leaves nothing to hit.
    EXPECT_FALSE(unit->IntersectRay(down, point));

    // Transient objects have no parts.
    const GameObjectPtr trigger = objects::CreateGameObject(ObjectWorld::kTrigger, PlaceAt({}));
    trigger->GetModel().SetModel(model);
    // The segment runs straight through the model at the origin, where a unit would report a zone,
    // so the refusal comes from the kind of object.
    EXPECT_FALSE(trigger->HitTestParts({0, 0, -10}, {0, 0, 10}, zone, point));
    EXPECT_FALSE(trigger->CollectDamageZoneHits({0, 0, 0}, 1.0f, hits));
}

} // namespace
