#pragma once
// A world of the land unit kinds for their tests: desc files of a tank manned by two riflemen,
// a tractor, a cannon served by two, a rifleman and a sapper with its mine; the soldier's
// model (posture zones, idle and seat tracks) and the cannon's (transition tracks) made in
// memory; the real creators registered.
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"

namespace object_testing {

class LandUnitWorld : public ObjectWorld {
public:
    static constexpr const wchar_t* kLuTank = L"Units/panzer.dsc";
    static constexpr const wchar_t* kLuTractor = L"Units/tractor.dsc";
    static constexpr const wchar_t* kLuCannon = L"Units/cannon.dsc";
    static constexpr const wchar_t* kLuRifleman = L"Units/grenadier.dsc";
    static constexpr const wchar_t* kLuSapper = L"Units/sapper.dsc";
    static constexpr const wchar_t* kLuMine = L"Mines/tellermine.dsc";

    LandUnitWorld();
    ~LandUnitWorld();

    // The soldier model: "damagezone_stand", "damagezone_crouch", "damagezone_prone"; idle
    // tracks 1 and 2 of standing and running; the march and battle tracks.
    static desc_testing::ModelShape SoldierModelShape();
    // Binds the desc (cached) to a model of the shape.
    static void GiveLuModel(const std::wstring& descName, desc_testing::ModelShape shape);

    template <class Kind>
    static boost::intrusive_ptr<Kind> Make(const std::wstring& descName,
                                           const math::vec3& position = {}) {
        objects::Transformation place;
        place.SetPosition(position);
        const objects::GameObjectPtr object = objects::CreateGameObject(descName, place);
        return boost::intrusive_ptr<Kind>(dynamic_cast<Kind*>(object.get()));
    }
};

// The descs and models of the land unit world, written into another world: a tank manned by
// two riflemen, a tractor, a cannon, a rifleman and a sapper.
void WriteLandUnitDescs(const ObjectWorld& world);

} // namespace object_testing
