#pragma once
// Real soldiers driven tick by tick on the grid of the damage tests: a trooper desc of health
// 100 whose model has three muzzles and every posture track (0.25 s each, 3 ticks), an idle track
// per posture, the seat, mine and supplying tracks and the three posture zones; the game generator
// at state 1; the remains of the damage world.
#include <string>
#include <vector>

#include "../Units/DamageWorld.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "LandUnitWorld.h"

namespace soldier_testing {

using objects::Soldier;

class SoldierWorld : public damage_testing::DamageWorld {
protected:
    static constexpr const wchar_t* kTrooper = L"Units/trooper.dsc";
    static constexpr float kTrackSeconds = 0.25f;
    static constexpr std::int32_t kTrackTicks = 3;

    SoldierWorld() {
        world_.WriteDesc(kTrooper, MakeTrooperDesc());
        object_testing::LandUnitWorld::GiveLuModel(kTrooper, TrooperShape());
        for (models::AnimationTrack& track :
             object_testing::ObjectWorld::Desc(kTrooper).GetModel()->Animation.Tracks)
            track.TrackTime = kTrackSeconds;
        testing_support::TickDriver::SetRandomState(1);
    }

    // The trooper's values in a new desc, for descs that differ from it in a field or two.
    static boost::intrusive_ptr<objects::SoldierDesc> MakeTrooperDesc() {
        boost::intrusive_ptr<objects::SoldierDesc> desc(new objects::SoldierDesc);
        desc->Name = L"Trooper";
        desc->ModelFile = L"trooper.xmdl";
        desc->Health = 100.0f;
        desc->MicroAIMinTimeout = 0;
        desc->ChangePositionTime = 5;
        desc->BoundingRadius = 1.0f;
        desc->BoundingBox = math::box(math::vec3::ZERO, {0.5f, 1.0f, 0.5f});
        desc->TerrainDescriptors[0].MaxSpeed = 0.5f;
        desc->MaxTurnSpeed = 0.5f;
        desc->TurnAcceleration = 0.5f;
        desc->DistanceToDestination = 1.0f;
        desc->RuinDescs = {kRuin};
        desc->Acknowledges.Sounds[Voice::Damage] = L"wounded";
        desc->Acknowledges.Sounds[Voice::CriticalDamage] = L"dying";
        return desc;
    }
    static objects::SoldierDesc& TrooperDesc() {
        return static_cast<objects::SoldierDesc&>(object_testing::ObjectWorld::Desc(kTrooper));
    }
    static desc_testing::ModelShape TrooperShape() {
        desc_testing::ModelShape shape;
        shape.damageZones = {L"damagezone_stand", L"damagezone_crouch", L"damagezone_prone"};
        // A muzzle for each posture row of a gun's fire locators.
        shape.locators = {
            {L"muzzle_standing", -1}, {L"muzzle_sitting", -1}, {L"muzzle_crawling", -1}};
        for (const wchar_t* posture : {L"walking", L"running", L"sitting", L"crawling"}) {
            for (const wchar_t* kind :
                 {L"move_", L"movetoidle_", L"aim_", L"fire_", L"death_", L"binocular_"})
                shape.tracks.push_back(kind + std::wstring(posture));
            shape.tracks.push_back(L"firesecondary_" + std::wstring(posture) + L"_first");
            shape.tracks.push_back(L"firesecondary_" + std::wstring(posture) + L"_second");
        }
        for (const wchar_t* idle :
             {L"standing_idle_01", L"running_idle_01", L"sitting_idle_01", L"crawling_idle_01",
              L"mine_sitting", L"mine_crawling", L"supplying", L"cargo_sitting_01"})
            shape.tracks.push_back(idle);
        return shape;
    }

    // A trooper of the world's player at the point, in the game.
    boost::intrusive_ptr<Soldier> Trooper(const math::vec3& point = CellPoint(2, 2)) {
        auto soldier = Place<Soldier>(point, 0.0f, kTrooper);
        soldier->SetPlayer(owner_);
        return soldier;
    }
    // Out of the game and off the map, with whatever it holds.
    void Drop(const objects::GameObjectPtr& object) {
        object->Deactivate();
        Remove(object);
    }
    // The name of the soldier's running track, or "" for none.
    static std::wstring TrackOf(const Soldier& soldier) {
        const int track = soldier.GetModel().GetAnimationTrack();
        if (track < 0) return std::wstring();
        return soldier.GetModel()
            .GetModel()
            ->Animation.Tracks[static_cast<std::size_t>(track)]
            .Name;
    }

    // A script order of the class, the id and the payload's values, queued behind the unit's.
    template <class Order, class... Values>
    static objects::GameObjectCommandPtr Give(objects::Unit& unit, std::int32_t id,
                                              Values... values) {
        objects::GameObjectCommandPtr order(
            new Order(id, {values...}, objects::order_types::kScript));
        order->Add(unit, objects::AddMode::Append);
        return order;
    }
    // Ticks until the order has left its new and running states, at most the limit; the
    // ticks run.
    int RunUntilEnded(const objects::GameObjectCommand& order, int limit) {
        using State = objects::GameObjectCommand::State;
        int ticks = 0;
        while (ticks < limit &&
               (order.GetState() == State::New || order.GetState() == State::Running)) {
            driver_.Step();
            ++ticks;
        }
        return ticks;
    }

    using Voice = objects::UnitDesc::AcknowledgeSound::Voice;
};

} // namespace soldier_testing
