#pragma once
// The rail cars of the tests and benchmarks: a car 4 long and 2 wide (box half-size 2 x 1 x 1)
// with its front coupling point 2 ahead of its origin and its back one 2 behind; a locomotive
// is a car whose desc gives a speed.
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/TrainDesc.h"
#include "Common/GameComponents/Models/Model.h"

namespace train_testing {

// Half the car's length: the coupling points' distance from its origin.
constexpr float kCarHalfLength = 2.0f;

// The desc of a car of the name, with the speed (and acceleration 0.1) on its first terrain,
// wearing the model file.
inline boost::intrusive_ptr<objects::TrainDesc> CarDesc(const std::wstring& name, float speed,
                                                        const std::wstring& modelFile) {
    boost::intrusive_ptr<objects::TrainDesc> desc(new objects::TrainDesc);
    desc->Name = name;
    desc->Health = 100.0f;
    desc->TerrainDescriptors[0].MaxSpeed = speed;
    desc->TerrainDescriptors[0].MaxAcceleration = 0.1f;
    desc->BoundingRadius = 2.5f;
    desc->BoundingBox = math::box(math::vec3::ZERO, {kCarHalfLength, 1.0f, 1.0f});
    desc->ConnectorFront = 0;
    desc->ConnectorBack = 1;
    desc->ModelFile = modelFile;
    return desc;
}

// The car's model of the file name: its box and its two coupling points.
inline boost::intrusive_ptr<models::Model> CarModel(const std::wstring& file) {
    desc_testing::ModelShape shape;
    shape.name = file;
    shape.locators = {{L"connector_front"}, {L"connector_back"}};
    boost::intrusive_ptr<models::Model> model = desc_testing::MakeModel(shape);
    model->Locators[0].Transform.SetTranslation({kCarHalfLength, 0.0f, 0.0f});
    model->Locators[1].Transform.SetTranslation({-kCarHalfLength, 0.0f, 0.0f});
    model->Box = math::box(math::vec3::ZERO, {kCarHalfLength, 1.0f, 1.0f});
    return model;
}

} // namespace train_testing
