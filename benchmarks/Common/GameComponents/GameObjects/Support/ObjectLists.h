#pragma once
// What the object benchmarks do to a list of game objects: save records filled and released,
// the list written and read in either archive form, the records applied after a read, and the
// list taken down.
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/GameObject.h"

namespace benchmarks {

using ObjectList = std::vector<objects::GameObjectPtr>;

enum class ArchiveForm { Binary, Xml };

const char* FormName(ArchiveForm form);

// The map's parameters for an open square of the size, and its object trees built; no terrain.
void PrepareOpenMap(float size);
// The map's objects let go and its trees built again, for the next run.
void ClearOpenMap();

// Players 1 and 2 of alliances 1 and 2 listed with the object manager, the first current.
void AddRivalPlayers();

void FillSaveStates(const ObjectList& list);
void ReleaseSaveStates(const ObjectList& list);

// The list under the root item "Objects", as a mission's objects file holds it.
void WriteObjects(ArchiveForm form, const ObjectList& list, std::ostream& out);
std::string WriteObjects(ArchiveForm form, const ObjectList& list);
// Writes and keeps nothing: a mission's XML of 50,000 manned units runs to gigabytes, whose
// copies in a growing string would be measured instead of the archive. Gives the byte count.
std::size_t WriteAndCountObjects(ArchiveForm form, const ObjectList& list);
ObjectList ReadObjects(ArchiveForm form, const std::string& bytes);

// What a load does after reading: the records applied, then links restored and the tick ended.
void RestoreObjects(const ObjectList& list);

// Queues emptied and objects deactivated (orders' targets, crews and garrisons hold each other
// until then), the list emptied and the object manager reset.
void DropObjects(ObjectList& list);

} // namespace benchmarks
