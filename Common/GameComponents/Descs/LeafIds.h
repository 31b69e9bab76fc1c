#pragma once

// The leaf id of each of the 24 object kinds, numbered by their object-type names in
// alphabetical order ("Airfield" 1 ... "Vehicle" 24). Descs, objects, their creators and the map
// tell the kinds apart by these numbers; files store them, so they never change.
namespace descs {

enum LeafId : int {
    kAirfieldLeaf = 1,
    kAirplaneLeaf = 2,
    kBridgeLeaf = 3,
    kCannonLeaf = 4,
    kDetonationLeaf = 5,
    kEffectLeaf = 6,
    kHarborLeaf = 7,
    kHouseLeaf = 8,
    kMineLeaf = 9,
    kObstacleLeaf = 10,
    kRuinLeaf = 11,
    kShellLeaf = 12,
    kShipLeaf = 13,
    kSoldierLeaf = 14,
    kStandLeaf = 15,
    kSubmarineLeaf = 16,
    kSupplyLeaf = 17,
    kTankLeaf = 18,
    kTorpedoLeaf = 19,
    kTrainLeaf = 20,
    kTreeLeaf = 21,
    kTrenchLeaf = 22,
    kTriggerLeaf = 23,
    kVehicleLeaf = 24,
};

} // namespace descs
