/*
 * Builds a snapshot of the game objects reachable from the map's index and answers lookups against
 * it. Scan seeds the list from the index, then walks that list while it grows, recording who holds
 * whom and adding linked objects, and last spreads presence from indexed holders down to their
 * members. The queries look objects up by address and report the flags and listings as Scan left
 * them.
 */
#include "WorldView.h"

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace battle_soak {

namespace {

// ListingsOf returns a reference, so its answer for an unknown object must outlive the call.
const std::vector<WorldView::Listing> kNoListings;

} // namespace

// An object met again keeps its entry and its single place in the list, so the walk in Scan ends
// even when objects refer to each other in a circle.
WorldView::Entry& WorldView::Add(const objects::GameObjectPtr& object) {
    auto [at, added] = entries_.try_emplace(object.get());
    if (added) objects_.push_back(object);
    return at->second;
}

WorldView WorldView::Scan() {
    WorldView view;
    const auto& indexedObjects = map::GameMap::Instance().GetAllObjects().GetObjectsById();
    // Room for the indexed objects and as many held or linked to: one allocation a tick.
    view.objects_.reserve(2 * indexedObjects.size());
    view.entries_.reserve(2 * indexedObjects.size());
    for (const map::MapObjectPtr& indexed : indexedObjects) {
        if (auto* game = common::CountedCast<objects::GameObject>(indexed.get())) {
            Entry& entry = view.Add(objects::GameObjectPtr(game));
            entry.indexed = entry.present = true;
        }
    }
    // Every holder's members and every link, the list growing as the walk goes on.
    for (std::size_t i = 0; i < view.objects_.size(); ++i) {
        // A copy, not a reference: Add may grow objects_ during this pass and move its elements.
        const objects::GameObjectPtr object = view.objects_[i];
        // The map's nodes stay where they are as it grows.
        Entry& holder = view.entries_.find(object.get())->second;
        // Records the relation both ways: the member's listing names the holder, and the holder's
        // members feed the presence pass below. A member found in two lists gets two listings.
        auto hold = [&](const objects::GameObjectPtr& member, const char* list) {
            if (!member) return;
            view.Add(member).listings.push_back({object.get(), list});
            holder.members.push_back(member.get());
        };
        if (auto* unit = objects::AsUnit(object.get())) {
            for (const objects::GameObjectPtr& member : unit->Crew.Members)
                hold(member, "crew");
            for (const objects::GameObjectPtr& member : unit->Passengers.Members)
                hold(member, unit->Passengers.HasFixedSeats() ? "seats" : "passengers");
            if (auto* ship = dynamic_cast<objects::Ship*>(unit)) {
                for (const objects::GameObjectPtr& member : ship->Turrets.Members)
                    hold(member, "turrets");
            }
        } else if (auto* house = dynamic_cast<objects::House*>(object.get())) {
            for (const objects::GameObjectPtr& member : house->Garrison.Members)
                hold(member, "garrison");
            for (const objects::UnitPtr& member : house->AssaultGroup)
                hold(member, "assault group");
        } else if (auto* trench = dynamic_cast<objects::Trench*>(object.get())) {
            for (const objects::TrenchPosition& place : trench->Positions)
                hold(place.Object, "trench places");
        }
        // Links leave no listing and no member, so being linked to does not make an object
        // present.
        view.AddLinksOf(object);
    }
    // Present: on the index, or held by a present holder.
    std::vector<const Entry*> work;
    for (const objects::GameObjectPtr& object : view.objects_) {
        const Entry& entry = view.entries_.find(object.get())->second;
        if (entry.indexed && !entry.members.empty()) work.push_back(&entry);
    }
    // If an indexed house holds A and A holds B, the house marks A, then A marks B. Members of a
    // holder that is itself only linked to stay absent, though they do have listings.
    while (!work.empty()) {
        const Entry* holder = work.back();
        work.pop_back();
        for (const objects::GameObject* member : holder->members) {
            Entry& entry = view.entries_.find(member)->second;
            // Also ends circular holding, since an entry is queued here only when its flag first
            // turns true.
            if (entry.present) continue;
            entry.present = true;
            work.push_back(&entry);
        }
    }
    return view;
}

// Objects added here land at the end of objects_, so Scan's loop reaches them later and follows
// their links too.
void WorldView::AddLinksOf(const objects::GameObjectPtr& object) {
    auto link = [this](const objects::GameObjectPtr& other) {
        if (other) Add(other);
    };
    link(object->GetHolder());
    link(object->GetTowed());
    auto* unit = objects::AsUnit(object.get());
    if (unit == nullptr) return;
    link(unit->GetParentRef());
    link(unit->Child);
    link(unit->SuppliedObject);
    link(unit->GetUnloadedCrewRef());
    link(unit->StateChanger);
    link(unit->GetFollowUnitRef());
    for (const objects::GameObjectPtr& member : unit->CannonCrew)
        link(member);
    if (auto* car = dynamic_cast<objects::Train*>(unit)) link(car->CouplingPartner);
}

bool WorldView::IsPresent(const objects::GameObject* object) const {
    const auto at = entries_.find(object);
    return at != entries_.end() && at->second.present;
}

bool WorldView::IsIndexed(const objects::GameObject* object) const {
    const auto at = entries_.find(object);
    return at != entries_.end() && at->second.indexed;
}

// The order matters: the object is dereferenced only once its address is found present. Dying or
// dead is read at the time of the call, not of the scan.
bool WorldView::IsLive(const objects::GameObject* object) const {
    return object != nullptr && IsPresent(object) && !object->IsDyingOrDead();
}

// An empty result means either an unknown object or one that no scanned list holds. The holders
// named may themselves be absent.
const std::vector<WorldView::Listing>&
WorldView::ListingsOf(const objects::GameObject* object) const {
    const auto at = entries_.find(object);
    return at == entries_.end() ? kNoListings : at->second.listings;
}

} // namespace battle_soak
