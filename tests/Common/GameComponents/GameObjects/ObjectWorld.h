#pragma once
// A small object world for the tests: desc files of a trigger and a tank in a temporary
// "Descs/" folder, the manager reset, and a unit kind of the tests.
#include <cstdint>
#include <string>

#include "Common/GameComponents/Descs/BasicDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Support/TempDir.h"

namespace object_testing {

// A unit as far as the object core sees one: category 0, fogged, selectable; it counts the
// visibility changes it is told of, its deactivations and the orders it started.
class TestUnit
    : public objects::GameObjectLeaf<TestUnit, objects::GameObject, objects::GameObjectState,
                                     objects::GameObjectSaveState, objects::TankDesc, 18> {
public:
    TestUnit(const std::wstring& descName, std::int32_t id,
             const objects::Transformation& transform);

    void OnVisibilityChanged() override {
        ++VisibilityChanges;
        GameObject::OnVisibilityChanged();
    }

    void Deactivate() override {
        ++Deactivations;
        GameObject::Deactivate();
    }

    void OnCommandStarting() override { ++CommandStarts; }
    bool DefersInterfaceOrders() const override { return SwitchingPosture; }

    int VisibilityChanges = 0;
    int Deactivations = 0;
    int CommandStarts = 0;
    // Interface orders are then only appended.
    bool SwitchingPosture = false;
};

class ObjectWorld {
public:
    static constexpr const wchar_t* kTrigger = L"Triggers/mark.dsc";
    static constexpr const wchar_t* kTank = L"Units/tank.dsc";
    // The shell of ballistic guns.
    static constexpr const wchar_t* kShell = L"Shells/shell.dsc";

    ObjectWorld();
    ~ObjectWorld();

    // The cached desc of a name, to change its values for a test.
    static objects::GameObjectDesc& Desc(const std::wstring& name);
    // Writes a desc file under "Descs/" for the desc manager to load.
    void WriteDesc(const std::wstring& name, const descs::DescPtr& desc) const;
    const std::filesystem::path& Root() const { return dir_.Path(); }
    // Writes a framed model made from the shape under "Models/" for the model manager to load.
    void SaveModel(const std::wstring& fileName, desc_testing::ModelShape shape) const;

    static boost::intrusive_ptr<TestUnit> MakeUnit(const math::vec3& position = {});
    // A player listed with the manager; relations as the current player sees them.
    static boost::intrusive_ptr<objects::Player> AddPlayer(std::int32_t id, std::int32_t alliance);
    static void MakeCurrent(const boost::intrusive_ptr<objects::Player>& player);
    // The side lost one unit, counted by the class counter and by the loss counter of the unit
    // type, and the killer's side killed it (and lost nothing); "when" names the moment checked.
    static void ExpectOneLoss(const objects::Player& side, const objects::Player& killer,
                              std::int32_t objects::PlayerTypes::PlayerStat::*kind,
                              std::int32_t unitType, const char* when);

private:
    testing_support::TempDir dir_;
};

} // namespace object_testing
