#pragma once
// A world of the scenery, battlefield and effect kinds for their tests: desc files of a stand, a
// fuel depot, a tree, a ruin, an anti-tank and an anti-personnel mine, an obstacle, a trench, a
// bridge, a detonation, an effect and a shell, models made in memory for the descs that have
// one, and a tick driver.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"

namespace object_testing {

class WorldKinds : public ObjectWorld {
public:
    static constexpr const wchar_t* kStand = L"Stands/crate.dsc";
    static constexpr const wchar_t* kSupply = L"Supplies/fuel.dsc";
    static constexpr const wchar_t* kTree = L"Trees/oak.dsc";
    static constexpr const wchar_t* kRuin = L"Ruins/crate.dsc";
    static constexpr const wchar_t* kDetonation = L"Detonations/big.dsc";
    static constexpr const wchar_t* kEffect = L"Effects/smoke.dsc";
    static constexpr const wchar_t* kShell = L"Shells/shell.dsc";
    static constexpr const wchar_t* kTankMine = L"Mines/at.dsc";       // Type 0
    static constexpr const wchar_t* kPersonalMine = L"Mines/ap.dsc";   // Type 1
    static constexpr const wchar_t* kObstacle = L"Obstacles/wire.dsc"; // Damage 3
    static constexpr const wchar_t* kTrench = L"Trenches/line.dsc";
    // Health 100, FixedHealth 40, AshesPerHit 0.25, the detonation as its effect.
    static constexpr const wchar_t* kBridge = L"Bridges/span.dsc";

    WorldKinds();
    ~WorldKinds();

    // Every object the manager's creators made since the world began, in order.
    static std::vector<objects::GameObjectPtr>& Created();
    // Those of one kind.
    template <class Kind>
    static std::vector<boost::intrusive_ptr<Kind>> CreatedOf() {
        std::vector<boost::intrusive_ptr<Kind>> found;
        for (const objects::GameObjectPtr& object : Created()) {
            if (auto* kind = dynamic_cast<Kind*>(object.get())) found.emplace_back(kind);
        }
        return found;
    }

    // Binds the desc to a model made from the shape (the desc names "<desc>.xmdl").
    static void GiveModel(const std::wstring& descName, desc_testing::ModelShape shape);

    // An object of the desc at the position, made through the manager's creators.
    template <class Kind>
    static boost::intrusive_ptr<Kind> Make(const std::wstring& descName,
                                           const math::vec3& position = {}) {
        objects::Transformation place;
        place.SetPosition(position);
        const objects::GameObjectPtr object = objects::CreateGameObject(descName, place);
        return boost::intrusive_ptr<Kind>(dynamic_cast<Kind*>(object.get()));
    }

    // One game tick: the clock at the tick, then Live and ApplyChanges of each object.
    static void Tick(std::int32_t tick, std::initializer_list<objects::GameObject*> objects);
};

} // namespace object_testing
