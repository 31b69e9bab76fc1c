#pragma once

namespace managers {

// The object world: players, the registry of objects, id counters and the creators of the
// object kinds by type name. Created with the mission, destroyed at exit.
class ObjectManager {
public:
    static ObjectManager& Instance();

    ObjectManager();
    ~ObjectManager();
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;
};

} // namespace managers
