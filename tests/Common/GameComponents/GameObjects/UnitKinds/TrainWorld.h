#pragma once
// Rail cars on the moving tests' open ground: a locomotive and a wagon 4 long and 2 wide
// (box half-size 2 x 1 x 1), each with its front coupling point 2 ahead of its origin and its
// back one 2 behind; rails are map splines the tests lay before placing cars.
#include <cstdint>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/TrainDesc.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"
#include "Common/GameComponents/GameObjects/Units/MovingWorld.h"
#include "Common/GameComponents/Map/GameSpline.h"
#include "Common/GameComponents/Map/Zone.h"

namespace train_testing {

class TrainWorld : public moving_testing::MovingWorld {
protected:
    static constexpr const wchar_t* kLocomotive = L"Units/locomotive.dsc";
    static constexpr const wchar_t* kWagon = L"Units/wagon.dsc";
    // Half the car's length: the coupling points' distance from its origin.
    static constexpr float kHalfLength = 2.0f;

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
        boost::intrusive_ptr<objects::TrainDesc> desc(new objects::TrainDesc);
        desc->Name = name;
        desc->Health = 100.0f;
        desc->TerrainDescriptors[0].MaxSpeed = speed;
        desc->TerrainDescriptors[0].MaxAcceleration = 0.1f;
        desc->BoundingRadius = 2.5f;
        desc->BoundingBox = math::box(math::vec3::ZERO, {kHalfLength, 1.0f, 1.0f});
        desc->ConnectorFront = 0;
        desc->ConnectorBack = 1;
        desc->ModelFile = std::wstring(name) + L".xmdl";
        world_.WriteDesc(file, desc);
        desc_testing::ModelShape shape;
        shape.name = desc->ModelFile;
        shape.locators = {{L"connector_front"}, {L"connector_back"}};
        boost::intrusive_ptr<models::Model> model = desc_testing::MakeModel(shape);
        model->Locators[0].Transform.SetTranslation({kHalfLength, 0.0f, 0.0f});
        model->Locators[1].Transform.SetTranslation({-kHalfLength, 0.0f, 0.0f});
        model->Box = math::box(math::vec3::ZERO, {kHalfLength, 1.0f, 1.0f});
        object_testing::ObjectWorld::Desc(file).TakeModel(model);
    }
};

} // namespace train_testing
