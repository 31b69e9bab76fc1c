#pragma once
// A gun model and an armament desc made in memory for the armament tests.
#include <boost/intrusive_ptr.hpp>

#include "Common/GameComponents/GameObjects/Descs/ArmamentDesc.h"
#include "Common/GameComponents/Models/Model.h"

namespace armament_testing {

// Locators of the test model.
constexpr int kBaseLocator = 0;   // on the turret bone, at (0, 1, 0)
constexpr int kStockLocator = 1;  // on the stock bone, its +Z raised by kStockElevation
constexpr int kBarrelLocator = 2; // on the barrel bone
constexpr int kFireLocator = 3;   // on the barrel bone, at (2, 1, 2): bearing pi/4
constexpr int kLooseLocator = 4;  // carried by no bone
constexpr float kStockElevation = 0.2f;

// Bones root 0, turret 1, stock 2 (under the turret), barrel 3 (under the stock), all at rest
// on their parents.
boost::intrusive_ptr<models::Model> ArmamentTestModel();
// The same model with one damage zone filling its box of 2 m, for units that are fired at.
boost::intrusive_ptr<models::Model> ArmamentTestModelWithHull();

// A turret and two guns: the main gun on the turret with stock and barrel, three shots a burst
// plus up to two, two rounds of Ammo1 a shot, two crew, the reload slower with missing crew,
// ballistic by default; the hull gun without turret, single shots of Ammo2. Capacities 10 and
// 4; a priority table of 16 rows.
objects::ArmamentDesc ArmamentTestDesc();

} // namespace armament_testing
