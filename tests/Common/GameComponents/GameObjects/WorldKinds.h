#pragma once
// A world of the scenery and effect kinds for their tests: desc files of a stand, a fuel depot,
// a tree, a ruin, a detonation, an effect and a shell, models made in memory for the descs
// that have one, and a tick driver.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Descs/ModelFixture.h"
#include "ObjectWorld.h"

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
    // Writes a model made from the shape under "Models/" for the model manager to load.
    void SaveModel(const std::wstring& fileName, desc_testing::ModelShape shape) const;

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
