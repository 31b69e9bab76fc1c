// Crew recruiting through the tick driver: which idle soldiers around a gun or a vehicle with
// free crew seats are called to board it, nearest first.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "MicroAIWorld.h"

namespace {

// A soldier kind that says whether its desc lets it man a vehicle.
class RcSoldier
    : public objects::GameObjectLeaf<RcSoldier, objects::Unit, unit_testing::TestUnitState,
                                     unit_testing::TestUnitSave, objects::SoldierDesc, 14> {
public:
    using Leaf = objects::GameObjectLeaf<RcSoldier, objects::Unit, unit_testing::TestUnitState,
                                         unit_testing::TestUnitSave, objects::SoldierDesc, 14>;
    RcSoldier(const std::wstring& descName, std::int32_t id,
              const objects::Transformation& transform)
        : Leaf(descName, id, transform, 0, objects::object_flags::kSoldier, 0) {}
    // Answers from the field below, so a test can mix soldiers who are fit to man vehicles with
    // others who are not.
    bool CanServeAsCrew() const override { return CrewCapable; }
    bool CrewCapable = false;
};

using RcTank = path_testing::ProbeUnit<18, 0, objects::VehicleDesc>;

class Recruiting : public microai_testing::MicroAIWorld {
protected:
    Recruiting() {
        // The order fixes the indices that the cases use: 0 is "first" and 1 is "second".
        for (const char* name : {"first", "second"})
            groups_.push_back(new unit_testing::ListGroup(std::wstring(name, name + 6)));
        // The recruiter's state tick lies well past the soldiers' last orders.
        driver_.Run(60);
    }

    // An armed recruiter of the kind with the free crew seats.
    template <class Kind>
    boost::intrusive_ptr<Kind> Recruiter(std::int32_t seats) {
        auto unit = Place<Kind>(kAt);
        // The model has to be set before the armament is built, because the building reads it.
        unit->GetModel().SetModel(armament_testing::ArmamentTestModel());
        objects::BuildArmament(unit->Armament, Guns(), unit->GetModel(), unit->DescName);
        unit->Armament.ResetWithAmmo(Guns());
        unit->SetPlayer(own_);
        // The recruiter gets no crew here, so the capacity is also the number of free seats, and 0
        // stands for a full crew.
        unit->Crew.SetCapacity(seats);
        unit->CheckMicroAITimeout = 100;
        return unit;
    }
    // Places a soldier the given distance from the recruiter along x; a distance of 20 gives x =
    // -40. A group of -1 leaves him without one.
    boost::intrusive_ptr<RcSoldier> Soldier(float distance, int group = -1,
                                            bool crewCapable = false) {
        auto soldier = Place<RcSoldier>(kAt + math::vec3(distance, 0, 0), 0.0f, kRifleman);
        soldier->SetPlayer(own_);
        soldier->CrewCapable = crewCapable;
        if (group >= 0) soldier->Group = groups_[std::size_t(group)];
        // Far longer than the single step a case takes, so the soldier's own group check does not
        // come due. Only the recruiter's does.
        soldier->CheckGroupMAITimeout = 1000;
        return soldier;
    }
    // Called means that the soldier's first command is a routine board command aimed at this very
    // recruiter. A command of another class, or one for another unit, does not count.
    static bool IsCalled(const objects::Unit& soldier, const objects::Unit& recruiter) {
        // Calling front on an empty list is undefined, so a soldier without commands has to be
        // sorted out first.
        if (soldier.MicroAICommands.empty()) return false;
        const auto* board =
            dynamic_cast<const objects::BoardCommand*>(soldier.MicroAICommands.front().get());
        return board != nullptr && board->Object.get() == &recruiter && board->GetCmdId() == 21 &&
               board->GetOrderType() == objects::order_types::kKindRoutine;
    }

    static constexpr math::vec3 kAt{-60.0f, 0.0f, -60.0f};
    // Lives through all cases of a test, so flags a case sets on a group have to be cleared before
    // the next one.
    std::vector<boost::intrusive_ptr<unit_testing::ListGroup>> groups_;
};

TEST_F(Recruiting, IdleSoldiersAroundManTheFreeSeats) {
    struct Member {
        float distance;
        int group;
        bool crewCapable;
        bool called;
    };
    struct Case {
        const char* name;
        bool tank;
        std::int32_t seats;
        std::vector<Member> soldiers;
        // Optional change to the recruiter or the groups, made before any soldier is placed.
        std::function<void(objects::Unit& recruiter)> setUp;
    };
    // With one seat and soldiers at 20 and 10, only the one at 10 is called. In the group case the
    // soldier at 5 belongs to group 0, so those at 10 and 15 are passed over, the one at 20
    // follows, and one of the three seats stays free. At the radius, 30.5 less the sphere's 1 is
    // 29.5 and counts as within 30, while 31.5 less 1 is 30.5 and does not.
    const Case cases[] = {
        {"the nearest first", false, 1, {{20, -1, false, false}, {10, -1, false, true}}, {}},
        {"one group once a grouped soldier is chosen",
         false,
         3,
         {{5, 0, false, true}, {10, -1, false, false}, {15, 1, false, false}, {20, 0, false, true}},
         {}},
        {"beyond the radius", false, 1, {{40, -1, false, false}}, {}},
        // The soldier's sphere (radius 1) within 30 of the recruiter.
        {"at the radius", false, 2, {{30.5f, -1, false, true}, {31.5f, -1, false, false}}, {}},
        {"a cannon refuses those fit to man vehicles",
         false,
         2,
         {{10, -1, true, false}, {15, -1, false, true}},
         {}},
        {"a tank takes only those fit to man it",
         true,
         2,
         {{10, -1, false, false}, {15, -1, true, true}},
         {}},
        {"a group forbidding tanks",
         true,
         1,
         {{10, 0, true, false}},
         [this](objects::Unit&) { groups_[0]->AIFlags = 1u << 6; }},
        {"a group sending soldiers at once",
         true,
         1,
         {{10, 0, true, true}},
         [this](objects::Unit&) { groups_[0]->AIFlags = 2u << 6; }},
        {"a full crew", false, 0, {{10, -1, false, false}}, {}},
        {"a towed gun",
         false,
         1,
         {{10, -1, false, false}},
         [this](objects::Unit& recruiter) { recruiter.Parent = Truck(CellPoint(5, 5)); }},
        {"a gun out of ammunition",
         false,
         1,
         {{10, -1, false, false}},
         [](objects::Unit& recruiter) {
             // Runs after Recruiter has filled the ammunition, so the flag is not undone by that.
             recruiter.Armament.Guns[0].GunFlags |= objects::Armament::GunOutOfAmmo;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& group : groups_)
            group->AIFlags = 0;
        objects::UnitPtr recruiter;
        if (c.tank)
            recruiter = Recruiter<RcTank>(c.seats);
        else
            recruiter = Recruiter<path_testing::PwCannon>(c.seats);
        // Calling an empty std::function throws, so cases without a change are skipped.
        if (c.setUp) c.setUp(*recruiter);
        std::vector<boost::intrusive_ptr<RcSoldier>> soldiers;
        for (const Member& s : c.soldiers)
            soldiers.push_back(Soldier(s.distance, s.group, s.crewCapable));
        // Set only once all soldiers stand in place, so that the recruiter's check comes due in
        // the one step that follows.
        recruiter->CheckGroupMAITimeout = 1;
        driver_.Step();
        for (std::size_t i = 0; i < soldiers.size(); ++i)
            EXPECT_EQ(IsCalled(*soldiers[i], *recruiter), c.soldiers[i].called) << "soldier " << i;
        // Undoes the towing case before the gun is removed; for the other cases nothing changes.
        recruiter->Parent.reset();
        // The next case uses the same spot, so soldiers left behind would be candidates for its
        // recruiter.
        for (const auto& soldier : soldiers)
            Remove(soldier);
        Remove(recruiter);
    }
}

} // namespace
