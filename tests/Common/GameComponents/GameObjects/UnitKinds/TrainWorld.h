#pragma once
// Rail cars on the moving tests' open ground: a locomotive and a wagon (TrainCars.h); rails are
// map splines the tests lay before placing cars.
#include <cstdint>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"
#include "Common/GameComponents/GameObjects/Units/MovingWorld.h"
#include "Common/GameComponents/Map/GameSpline.h"
#include "Common/GameComponents/Map/Zone.h"
#include "TrainCars.h"

namespace train_testing {

class TrainWorld : public moving_testing::MovingWorld {
protected:
    static constexpr const wchar_t* kLocomotive = L"Units/locomotive.dsc";
    static constexpr const wchar_t* kWagon = L"Units/wagon.dsc";
    static constexpr float kHalfLength = kCarHalfLength;

    TrainWorld() {
        WriteCarDesc(kLocomotive, L"Engine", 0.5f);
        WriteCarDesc(kWagon, L"Wagon", 0.0f);
    }

    // A spline of the map (rails) with the id and points.
    void LayRails(long long id, std::vector<math::vec3> points) {
        map::GameSpline spline;
        spline.Id = id;
        spline.Points = std::move(points);
        map_.GetSplines().Insert(spline);
    }
    // Straight rails along x at z, one point every step from x = from.
    void LayStraightRails(long long id, float from, float step, int count, float z = 0.0f) {
        std::vector<math::vec3> points;
        for (int i = 0; i < count; ++i)
            points.push_back({from + step * float(i), 0.0f, z});
        LayRails(id, std::move(points));
    }
    // A zone of the name made of the object leaf under the point.
    void AddZoneAt(std::int32_t id, const std::wstring& name, const math::vec3& point) {
        map::Zone zone(id);
        zone.Name = name;
        zone.Leaves = {map_.FindObjectLeafIndex(point.x, point.z)};
        map_.GetZones().Insert(zone, map::GameMap::GetObjectLeafCount());
    }

    // A car of the desc placed, registered and activated; heading 0 faces +x.
    boost::intrusive_ptr<objects::Train> Car(const wchar_t* desc, const math::vec3& point,
                                             float heading = 0.0f) {
        return Place<objects::Train>(point, heading, desc);
    }
    static const objects::TrainState& RailState(const objects::Train& car) {
        return car.LeafNextState();
    }
    static objects::TrainState& RailStateRef(objects::Train& car) {
        return static_cast<objects::TrainState&>(car.NextStateRef());
    }
    // The second car becomes the first one's Child.
    static void Link(objects::Train& parent, objects::Train& child) {
        parent.SetChild(objects::UnitPtr(&child));
        child.SetParent(objects::UnitPtr(&parent));
    }

private:
    void WriteCarDesc(const wchar_t* file, const wchar_t* name, float speed) {
        const std::wstring model = std::wstring(name) + L".xmdl";
        world_.WriteDesc(file, CarDesc(name, speed, model));
        object_testing::ObjectWorld::Desc(file).TakeModel(CarModel(model));
    }
};

} // namespace train_testing
