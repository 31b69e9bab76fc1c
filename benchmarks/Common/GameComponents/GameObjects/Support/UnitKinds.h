#pragma once
// A mission's population of every unit kind for the benchmarks: desc files of a tank and a
// cannon each manned by two soldiers, a truck, a soldier, an airfield, an airplane, a ship with
// two turrets, a harbor, a submarine, two rail cars and a torpedo; of a house for four
// soldiers; and of a tree to compare with; the models their bindings need.
#include <functional>

#include "Common/BaseComponents/Math/Vector.h"
#include "ObjectLists.h"

namespace benchmarks {

using PlaceOf = std::function<math::vec3(int index)>;

// Writes the descs into the desc manager's folder and the models into "Models/" through the
// mounted file system.
void WriteUnitKindDescs();

// Objects of the kinds in turn, made as a mission makes them (crews and turrets with their
// units, every airfield with an airplane parked on it, the rail cars coupled in pairs) and
// owned by players 1 and 2 by whole rounds of kinds in turn, so that each side holds about half
// of every kind. Only the top-level objects are listed and counted.
ObjectList MakeMixedUnits(int count, const PlaceOf& place);
ObjectList MakeTrees(int count, const PlaceOf& place);
// Houses manned by `garrison` soldiers each (at most four), owned by players 1 and 2 in turn.
ObjectList MakeGarrisonedHouses(int count, int garrison, const PlaceOf& place);

} // namespace benchmarks
