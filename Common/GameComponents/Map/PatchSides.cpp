/*
 * Translates quad-tree sides to patch slots and finds opposite sides, answering 4 where there is
 * none.
 */
#include "Common/GameComponents/Map/PatchSides.h"

namespace map {

int GetNeighbourOrder(int treeSide) {
    switch (treeSide) {
        case 0:
            return 0;
        case 1:
            return 3;
        case 2:
            return 1;
        case 3:
            return 2;
        default:
            return 4;
    }
}

int GetOppositeNeighbour(int slot) {
    switch (slot) {
        case 0:
            return 1;
        case 1:
            return 0;
        case 2:
            return 3;
        case 3:
            return 2;
        default:
            return 4;
    }
}

int GetOppositeEdge(int edgeSide) {
    // Side 3 gives (3 + 2) % 4 = 1; without the range test, -1 would also give 1.
    return edgeSide >= 0 && edgeSide < 4 ? (edgeSide + 2) % 4 : 4;
}

} // namespace map
