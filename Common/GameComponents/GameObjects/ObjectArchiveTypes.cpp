/*
 * Tells the archive library which classes may be met behind a base pointer and how each one climbs
 * to its base. Every kind has two parallel chains, one for the object and one for its save record,
 * and both are linked a step at a time. RegisterKind makes the links nearest the kind,
 * RegisterUnitKind adds the step up to Unit, and RegisterArchiveTypes supplies the shared upper
 * steps and lists the kinds.
 */
#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"

#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/GameComponents/GameObjects/Bonus.h"
#include "Common/GameComponents/GameObjects/GameObjectState.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airfield.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Harbor.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Submarine.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Torpedo.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitSaveState.h"
#include "Common/GameComponents/GameObjects/World/Bridge.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/GameObjects/World/Effect.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameObjects/World/Mine.h"
#include "Common/GameComponents/GameObjects/World/Obstacle.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "Common/GameComponents/GameObjects/World/Shell.h"
#include "Common/GameComponents/GameObjects/World/Stand.h"
#include "Common/GameComponents/GameObjects/World/Supply.h"
#include "Common/GameComponents/GameObjects/World/Tree.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/GameObjects/World/Trigger.h"

namespace objects {

namespace {

// A kind saved through GameObject pointers: its leaf, its object and its save record.
template <class Kind, class Save, class SaveBase>
void RegisterKind() {
    // Kind is linked only as far as its own LeafBase. The caller must link that LeafBase to the
    // class above it, and SaveBase must itself be linked up to GameObjectSaveState, or the chain
    // stops short of the base.
    poly::RegisterBaseClass<Save, SaveBase>();
    poly::RegisterExportedClass<Save>();
    poly::RegisterBaseClass<Kind, typename Kind::LeafBase>();
    poly::RegisterExportedClass<Kind>();
}

// A unit kind: its leaf over the unit, then the kind.
template <class Kind, class Save>
void RegisterUnitKind() {
    // For Tank the object chain becomes Tank, Tank::LeafBase, Unit, GameObject, and the record
    // chain TankSaveState, UnitSaveState, GameObjectSaveState. The last step of each is shared by
    // the unit kinds and made once in RegisterArchiveTypes.
    poly::RegisterBaseClass<typename Kind::LeafBase, Unit>();
    RegisterKind<Kind, Save, UnitSaveState>();
}

} // namespace

void RegisterArchiveTypes() {
    // These three are registered as pointer classes with no base link, unlike the object kinds
    // below.
    poly::RegisterPointerClass<Player>();
    poly::RegisterPointerClass<Player::SpawnItem>();
    poly::RegisterPointerClass<scripts::Bonus>();

    poly::RegisterPointerClass<GameObjectSaveState>();
    // Trigger is written out by hand, but these five calls are the same ones that Effect gets from
    // its LeafBase line and RegisterKind.
    poly::RegisterBaseClass<TriggerSaveState, GameObjectSaveState>();
    poly::RegisterExportedClass<TriggerSaveState>();
    poly::RegisterBaseClass<Trigger::LeafBase, GameObject>();
    poly::RegisterBaseClass<Trigger, Trigger::LeafBase>();
    poly::RegisterExportedClass<Trigger>();
    // The upper step of both unit chains, which RegisterUnitKind relies on and does not make
    // itself.
    poly::RegisterBaseClass<Unit, GameObject>();
    poly::RegisterBaseClass<UnitSaveState, GameObjectSaveState>();

    // Standing and shell objects are middle levels: they are linked to their bases here but not
    // exported, as only the kinds built on them are.
    poly::RegisterBaseClass<StandingObjectSaveState, GameObjectSaveState>();
    poly::RegisterBaseClass<StandingObject, GameObject>();
    poly::RegisterBaseClass<ShellObjectSaveState, GameObjectSaveState>();
    poly::RegisterBaseClass<ShellObject, GameObject>();
    // Each standing kind takes two lines that must agree on the middle level: the LeafBase goes to
    // StandingObject and the record to StandingObjectSaveState. Stand thus climbs through
    // Stand::LeafBase and StandingObject to GameObject.
    poly::RegisterBaseClass<Stand::LeafBase, StandingObject>();
    RegisterKind<Stand, StandSaveState, StandingObjectSaveState>();
    poly::RegisterBaseClass<Supply::LeafBase, StandingObject>();
    RegisterKind<Supply, SupplySaveState, StandingObjectSaveState>();
    poly::RegisterBaseClass<Tree::LeafBase, StandingObject>();
    RegisterKind<Tree, TreeSaveState, StandingObjectSaveState>();
    poly::RegisterBaseClass<Ruin::LeafBase, StandingObject>();
    RegisterKind<Ruin, RuinSaveState, StandingObjectSaveState>();
    poly::RegisterBaseClass<House::LeafBase, StandingObject>();
    RegisterKind<House, HouseSaveState, StandingObjectSaveState>();
    // Detonation and Effect have no middle level, so both their object and record chains go
    // straight to the root classes.
    poly::RegisterBaseClass<Detonation::LeafBase, GameObject>();
    RegisterKind<Detonation, DetonationSaveState, GameObjectSaveState>();
    poly::RegisterBaseClass<Effect::LeafBase, GameObject>();
    RegisterKind<Effect, EffectSaveState, GameObjectSaveState>();
    poly::RegisterBaseClass<Shell::LeafBase, ShellObject>();
    RegisterKind<Shell, ShellSaveState, ShellObjectSaveState>();
    // The middle level shared by Mine, Obstacle and Trench, again linked without being exported.
    poly::RegisterBaseClass<SpecialObjectSaveState, GameObjectSaveState>();
    poly::RegisterBaseClass<SpecialObject, GameObject>();
    poly::RegisterBaseClass<Mine::LeafBase, SpecialObject>();
    RegisterKind<Mine, MineSaveState, SpecialObjectSaveState>();
    poly::RegisterBaseClass<Obstacle::LeafBase, SpecialObject>();
    RegisterKind<Obstacle, ObstacleSaveState, SpecialObjectSaveState>();
    poly::RegisterBaseClass<Trench::LeafBase, SpecialObject>();
    RegisterKind<Trench, TrenchSaveState, SpecialObjectSaveState>();
    // Bridge is a standing object, not a special one, despite its place after Trench.
    poly::RegisterBaseClass<Bridge::LeafBase, StandingObject>();
    RegisterKind<Bridge, BridgeSaveState, StandingObjectSaveState>();
    // Torpedo's header lies among the unit kinds, yet it derives from ShellObject, so
    // RegisterUnitKind would give it the wrong base and record.
    poly::RegisterBaseClass<Torpedo::LeafBase, ShellObject>();
    RegisterKind<Torpedo, TorpedoSaveState, ShellObjectSaveState>();
    RegisterUnitKind<Tank, TankSaveState>();
    RegisterUnitKind<Vehicle, VehicleSaveState>();
    RegisterUnitKind<Cannon, CannonSaveState>();
    RegisterUnitKind<Soldier, SoldierSaveState>();
    RegisterUnitKind<Airfield, AirfieldSaveState>();
    RegisterUnitKind<Airplane, AirplaneSaveState>();
    RegisterUnitKind<Harbor, HarborSaveState>();
    RegisterUnitKind<Ship, ShipSaveState>();
    RegisterUnitKind<Submarine, SubmarineSaveState>();
    RegisterUnitKind<Train, TrainSaveState>();

    RegisterOrderArchiveTypes();
}

} // namespace objects
