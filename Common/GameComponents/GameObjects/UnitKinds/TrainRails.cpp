// Where a rail car stands: its chain, its rails and the zone around it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwctype>
#include <limits>
#include <string>
#include <vector>

#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GameSpline.h"
#include "Common/GameComponents/Map/Zone.h"

namespace objects {

namespace {

// Zones of this name prefix (in any case) are where rail cars unload.
constexpr wchar_t kTrainUnloadZonePrefix[] = L"zone_unload_";

// The linked car, when it is a rail car.
Train* TrainLink(const UnitPtr& link) {
    return dynamic_cast<Train*>(link.get());
}

// One counter for every walk, whatever it visits: two walks never share a number, so a mark
// left by one is never taken for another's.
std::uint32_t NextTrainWalk() {
    static std::uint32_t walks = 0;
    return ++walks;
}

// Follows the Parent or Child links from the car; stops at the end of the chain or where the
// links come back to a car already passed (a loop from a broken file). Each walk marks the cars
// it passes with a number of its own: a visit must not walk the links itself.
template <class Visit>
void WalkTrainLinks(Train* from, bool towardChild, Visit visit) {
    const std::uint32_t walk = NextTrainWalk();
    from->WalkMark = walk;
    Train* car = from;
    for (;;) {
        Train* next = TrainLink(towardChild ? car->Child : car->Parent);
        if (!next || next->WalkMark == walk) return;
        next->WalkMark = walk;
        if (visit(*next)) return;
        car = next;
    }
}

// The last car reached through the links.
Train* TrainChainEnd(Train* from, bool towardChild) {
    Train* end = from;
    WalkTrainLinks(from, towardChild, [&end](Train& car) {
        end = &car;
        return false;
    });
    return end;
}

bool StartsWithUnloadPrefix(const std::wstring& name) {
    const std::wstring prefix = kTrainUnloadZonePrefix;
    if (name.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (static_cast<wchar_t>(std::towlower(name[i])) != prefix[i]) return false;
    }
    return true;
}

} // namespace

bool Train::IsLocomotive() const {
    return (AbilityFlags & ability_flags::kCanTow) != 0;
}

Train* Train::GetEngine() {
    if (IsLocomotive()) return this;
    Train* engine = nullptr;
    const auto findEngine = [&engine](Train& car) {
        if (car.IsLocomotive()) engine = &car;
        return engine != nullptr;
    };
    WalkTrainLinks(this, true, findEngine);
    if (!engine) WalkTrainLinks(this, false, findEngine);
    return engine;
}

Train* Train::GetHeadCar() {
    return TrainChainEnd(this, false);
}

Train* Train::GetTailCar() {
    return TrainChainEnd(this, true);
}

std::vector<Train*> Train::GetLinkedCars(bool towardChild) {
    std::vector<Train*> cars;
    WalkTrainLinks(this, towardChild, [&cars](Train& car) {
        cars.push_back(&car);
        return false;
    });
    return cars;
}

std::vector<Train*> Train::GetChainCars() {
    std::vector<Train*> cars = GetLinkedCars(true);
    for (Train* car : GetLinkedCars(false)) {
        if (std::find(cars.begin(), cars.end(), car) == cars.end()) cars.push_back(car);
    }
    if (std::find(cars.begin(), cars.end(), this) == cars.end()) cars.push_back(this);
    return cars;
}

Train* Train::GetEndCar(std::int32_t end) {
    return end == Direction ? GetHeadCar() : GetTailCar();
}

std::int32_t Train::GetConnector(std::int32_t end) const {
    const TrainDesc& desc = static_cast<const TrainDesc&>(GetDesc());
    return end == Direction ? desc.ConnectorFront : desc.ConnectorBack;
}

math::vec3 Train::ConnectorPoint(std::int32_t end) const {
    return GetModel()
        .GetLocatorPosition(GetConnector(end))
        .Transformed(NextState().Transformation.GetMatrix());
}

std::int32_t Train::FindNearestRailPoint(const math::vec3& point) const {
    if (!Rails) return -1;
    std::int32_t nearest = -1;
    float best = std::numeric_limits<float>::max();
    for (std::int32_t i = 0; i < RailPointCount; ++i) {
        const float distance = math::LengthSquared((*Rails)[i] - point);
        if (nearest == -1 || distance < best) {
            nearest = i;
            best = distance;
        }
    }
    return nearest;
}

void Train::SetRailSegment(const math::vec3& point) {
    std::int32_t segment = FindNearestRailPoint(point);
    if (segment > 0) {
        if (segment == RailPointCount - 1) {
            --segment;
        } else {
            const float before = math::LengthSquared((*Rails)[segment - 1] - point);
            const float after = math::LengthSquared((*Rails)[segment + 1] - point);
            if (before < after) --segment;
        }
    }
    static_cast<TrainState&>(NextStateRef()).RailSegment = segment;
}

float Train::RailHeading(std::int32_t point) const {
    // Points from the mission file: a short or missing rail has no heading to read.
    if (!Rails || RailPointCount < 2 || point < 0 || point >= RailPointCount) return 0.0f;
    const std::int32_t from = point == 0 ? 0 : point - 1;
    const std::int32_t to = point == RailPointCount - 1 ? point : point + 1;
    const math::vec3 course = (*Rails)[to] - (*Rails)[from];
    return std::atan2(course.z, course.x);
}

math::vec3 Train::RailDirectionAt(std::int32_t point) const {
    if (!Rails || RailPointCount < 2 || point < 0 || point >= RailPointCount) return {};
    if (point == RailPointCount - 1) return (*Rails)[point] - (*Rails)[point - 1];
    return (*Rails)[point + 1] - (*Rails)[point];
}

void Train::Activate() {
    Unit::Activate();
    FindRails();
    // Neither the units a car halted for its rails stands for nor how long it has waited are
    // stored: loaded so, it looks round again (else it would set out into them for a tick) and
    // waits afresh.
    if (NextUnitState().MovingState == UMS_PathBlocked) {
        StoreLastPosition();
        CollectObstacles();
        StartRailWait();
    }
}

void Train::FindRails() {
    const map::GameSpline* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    const math::vec3 position = GetPosition();
    for (const map::GameSpline& spline : map::GameMap::Instance().GetSplines().GetSplines()) {
        for (const math::vec3& point : spline.Points) {
            const float distance = math::LengthSquared(point - position);
            if (!nearest || distance < best) {
                nearest = &spline;
                best = distance;
            }
        }
    }
    if (!nearest) {
        Rails = nullptr;
        RailPointCount = 0;
        RailKey = {-1, -1};
        AbilityFlags &= ~ability_flags::kCanMove;
        debug::Log(boost::wformat(L"Train %s without rails!") % GetObjectName());
        return;
    }
    // The key keeps the spline's 8-byte id in two halves, the low one first.
    const auto id = static_cast<unsigned long long>(nearest->Id);
    RailKey = {static_cast<std::int32_t>(id & 0xffffffffu), static_cast<std::int32_t>(id >> 32)};
    Rails = &nearest->Points;
    RailPointCount = static_cast<std::int32_t>(nearest->Points.size());
    SetRailSegment(position);
    TrainState& next = static_cast<TrainState&>(NextStateRef());
    next.SetRailDirection(0);

    // The car faces toward higher rail indices when its forward axis points along the rails.
    const math::vec3 forward = GetForwardDirection(next);
    const std::int32_t ahead = next.RailSegment + 1;
    Direction =
        ahead < RailPointCount && math::Dot(forward, (*Rails)[ahead] - position) > 0.0f ? 0 : 1;
    if (MovingFlags & moving_flags::kMoving) {
        next.TargetRailPoint = PlannedRailPoint(next.RouteDestination);
        next.SetRailDirection(PlannedRailDirection(next.TargetRailPoint, next.RailSegment));
    }
    MarkStateChanged();
    UpdateUnloadZone();
    ApplyChanges();
}

void Train::UpdateUnloadZone() {
    InUnloadZone = false;
    map::GameMap& gameMap = map::GameMap::Instance();
    const math::vec3 position = GetPosition();
    const map::Zone* zone =
        gameMap.GetZones().GetLeafZone(gameMap.FindObjectLeafIndex(position.x, position.z));
    if (zone && StartsWithUnloadPrefix(zone->Name)) InUnloadZone = true;
}

} // namespace objects
