#pragma once
// What the world holds after a tick, as the rules read it: every object on the map's index,
// every member of a present holder's lists (crew, passengers, a ship's turrets, a house's
// garrison and assault group, a trench's places, an airfield's or carrier's seats),
// recursively, and every object a present one links to (the unit it serves, tows, is towed by,
// couples to, its crew member out, the unit changing its battle state). An object only linked
// to, neither indexed nor held, has left the game.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Common/GameComponents/GameObjects/GameObject.h"

namespace battle_soak {

class WorldView {
public:
    // Where a holder lists a member.
    struct Listing {
        objects::GameObject* holder;
        const char* list;
    };

    static WorldView Scan();

    // Every object found, in the order found (the index's id order first).
    const std::vector<objects::GameObjectPtr>& Objects() const { return objects_; }
    // On the index, or held by a present holder.
    bool IsPresent(const objects::GameObject* object) const;
    bool IsIndexed(const objects::GameObject* object) const;
    // Present, neither dying nor dead.
    bool IsLive(const objects::GameObject* object) const;
    const std::vector<Listing>& ListingsOf(const objects::GameObject* object) const;

private:
    struct Entry {
        bool indexed = false;
        bool present = false;
        std::vector<Listing> listings;
        // What it holds itself.
        std::vector<const objects::GameObject*> members;
    };
    Entry& Add(const objects::GameObjectPtr& object);
    void AddLinksOf(const objects::GameObjectPtr& object);

    std::vector<objects::GameObjectPtr> objects_;
    std::unordered_map<const objects::GameObject*, Entry> entries_;
};

} // namespace battle_soak
