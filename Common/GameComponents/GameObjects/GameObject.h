#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/assume_abstract.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Common/CompactRecursiveLock.h"
#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/BaseComponents/Math/Ray.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/Descs/CargoDescription.h"
#include "Common/GameComponents/GameObjects/Descs/GameObjectDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/GameObjectState.h"
#include "Common/GameComponents/GameObjects/ObjectModel.h"
#include "Common/GameComponents/Map/MapObject.h"

class Lua;

namespace map {
class DebugShapeBatch;
}

namespace managers {
class InstancingManager;
}

namespace partsys {
class ParticleSystem;
}

namespace objects {

class Player;
class GameObject;
class GameObjectCommandDesc;

using GameObjectPtr = boost::intrusive_ptr<GameObject>;

// The desc of a file name (relative to "Descs/") as a game object desc; a desc of another
// family fails with "Incorrect desc class (%s)".
boost::intrusive_ptr<GameObjectDesc> GetDesc(const std::wstring& descName);

// A thing on the map: unit, house, bridge, tree, trigger, mine, shell and the rest. Every kind
// closes it with GameObjectLeaf, which adds the current and next state. Counted: the manager,
// the players, the map, containers and pending sound requests hold objects. The map reaches it
// through map::MapObject, which holds its id, category and GameObjectFlags.
//
// Objects keep two states: the current one, read by the world and by drawing, and the next one,
// written by this tick; ApplyChanges publishes the next into the current under the lock.
class GameObject : public map::MapObject {
public:
    // Kind 0 of the damage formulas.
    static constexpr int kDamageFormulaKind = 0;
    // Ticks an object stays shown after it passed out of the current player's sight.
    static constexpr std::int32_t kVisibilityLinger = 29;

    // The null object's: owned by the given player, category 7, every word 0.
    explicit GameObject(boost::intrusive_ptr<Player> owner);
    // What archives build before loading: id 0, the null player as owner.
    GameObject(std::int32_t category, std::uint32_t objectFlags, std::uint32_t classFlags);
    // From a desc: the desc fetched by name (its failure passes to the caller).
    GameObject(const std::wstring& descName, std::int32_t id, std::int32_t category,
               std::uint32_t objectFlags, std::uint32_t classFlags);
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // The kind's type name ("Trigger"); the same answer as its desc. The leaf id 1..24 is the
    // map interface's GetLeafId.
    virtual const std::wstring& GetObjectTypeName() const = 0;

    // Once after creation from the desc: name, fuel, ammunition and health from the desc.
    virtual void Initialize();
    // The end of a load's tick: the object rebuilds what it does not store. Its order masks are
    // not worked out again: play keeps them at each event that changes what the object may be
    // ordered, and a saved mission goes on with those it had (KeepStoredOrders).
    virtual void EndTick();
    virtual void RestoreFromSaveState();
    virtual void FillSaveState();
    virtual void ReleaseSaveState();
    // Whether RestoreLinks reads the record again (links to other objects, members' records):
    // only then is it kept from RestoreFromSaveState until RestoreLinks.
    virtual bool ReadsSaveStateForLinks() const { return false; }
    virtual void RestoreLinks();
    virtual void Activate();
    void ApplyChanges() override;
    virtual void Live(std::int32_t tick);
    virtual void NoOperation() {}
    virtual void UpdateRenderTransform();
    // The draw passes (GameObjectDrawing.cpp). A drawable object (IsDrawable) queues its
    // model's subsets: those no instancing batch draws for the scene and shadow passes, all of
    // them for the lighting pass.
    virtual void Render();
    virtual void RenderShadow();
    virtual void RenderLighting();
    // All subsets under the debug word's model pass.
    virtual void RenderDebugPass();
    // The overlays the debug word asks for, added to a view's debug batch: the model pass,
    // the radius circle, the box, the damage zones; the kinds add their own.
    virtual void RenderDebugInfo(map::DebugShapeBatch& batch);
    // A drawable object's instanced subsets join the frame's instancing batch.
    void RenderToBatch(managers::InstancingManager& batch) override;
    // A circle of radius 0.5 at the current position, for objects without a model.
    virtual void RenderMarker(const math::color4& colour);
    void FixPlacement() override;
    virtual void PlaceRenderTransform(const math::mat4x4& offset);
    // On a carrier's deck: the next state on the higher of the cell's height and the deck,
    // drawn upright there (on the precise ground where it is higher) and carried by the offset.
    virtual void PlaceRenderTransform(const math::plane& deck, const math::mat4x4& offset);
    void FixPlacementRender() override;
    // Dying without remains: deactivated and queued for removal from the map.
    virtual void Disappear();
    // Dying without remains as Disappear, but the object alone, as a script's RemoveObject
    // names it: what goes along with its Disappear for its own sake (a rail car's chain) stays.
    virtual void DisappearAlone() { Disappear(); }
    // Out of the map's index (which deactivates the object).
    virtual void RemoveFromMap();
    // Out of play for good: lets go of what it holds (ReleaseHeld), then leaves play.
    void Deactivate() override;
    virtual void PlaySelectionVoice() {}
    virtual void SetDislocation(const math::vec3&) {}
    virtual bool CanBoardSoldier(const GameObject&) const { return false; }
    virtual bool CanBoardVehicle(const GameObject&) const { return false; }
    virtual bool IsDisabled() const { return false; }
    // Takes the posture of a crew or passenger seat.
    virtual void EnterAsCrew(const CargoDescription&) {}
    // The next state's matrix := the matrix; marks the next state changed.
    virtual void SetTransform(const math::mat4x4& matrix);
    virtual void SyncRenderState() {}
    virtual void SetRenderTransform(const math::mat4x4&) {}
    // Leaves copy the next state into the current one.
    void CopyLeafState() override {}

    virtual const GameObjectState& CurrentState() const = 0;
    virtual const GameObjectState& NextState() const = 0;
    virtual GameObjectState& NextStateRef() = 0;
    virtual GameObjectState& CurrentStateRef() = 0;

    // Health -= amount, a result below 1 becoming 0; returns the health removed.
    virtual float DecreaseHealth(float amount);
    virtual void SetPlayer(boost::intrusive_ptr<Player> player);
    virtual std::int32_t GetAmmo1() const { return 0; }
    virtual std::int32_t GetMaxAmmo1() const { return 0; }
    virtual std::int32_t GetAmmo2() const { return 0; }
    virtual std::int32_t GetMaxAmmo2() const { return 0; }
    // True while fuel is left.
    virtual bool ConsumeFuel(float amount);
    virtual void AddFuel(float amount);
    virtual void ConsumeAmmo(std::int32_t count);
    virtual void AddAmmo(std::int32_t count);
    virtual bool IsEnemy(const GameObject& other) const;
    void AddViewReference() override;
    void ReleaseViewReference() override;
    // The model's box, else the desc's.
    math::box GetBoundingBox() const override;
    virtual math::vec3 GetOverheadPoint() const;
    virtual math::box GetWorldBoundingBox() const;
    virtual std::wstring GetModelName() const;
    // The ray against the object while it is pickable and on the map.
    virtual bool HitTest(const math::ray& ray, math::vec3& point) const;
    // The ray against the object's box, with no state test.
    bool IntersectRay(const math::ray& ray, math::vec3& point) const override;
    virtual math::vec3 GetBoundingCenter() const;
    virtual std::int32_t GetDamagePartCount() const { return 0; }
    virtual std::int32_t GetDamagePart(std::int32_t index, float& ratio) const;
    virtual float CalcSplashDamage(float power, float armor, float closeness) const;
    virtual float CalcDirectDamage(float power, float armor, float distance) const;
    virtual bool IsUnit() const { return false; }
    // The member of that id this object carries; the null object in the base.
    virtual GameObjectPtr FindContained(std::int32_t id) const;
    // Moves another object's crew into this one; nothing in the base.
    virtual void TakeOverCrew(GameObject&) {}
    // Mans the object with soldiers of the given descs; nothing in the base.
    virtual void AssignCrew(const std::vector<std::wstring>&, const boost::intrusive_ptr<Player>&) {
    }
    // True when whole afterwards.
    virtual bool Repair(float) { return true; }
    float GetTargetHeight() const override { return 0.0f; }
    // Whether the alliance sees the visibility cell under the current position.
    virtual bool IsVisibleTo(std::int32_t alliance) const;
    virtual void AssignNewId();
    // Bits of ResetFromDesc's mask.
    enum ResetMask : std::uint32_t {
        ResetName = 0x2,
        ResetHealth = 0x4,
        ResetFuel = 0x8,
        ResetAmmo = 0x10
    };
    virtual void ResetFromDesc(std::uint32_t mask);
    virtual void ReloadModel();
    virtual void UpdateStatusFlags();
    // Once the load's steps are over: EnabledOrders back to what the object's record gave, on
    // this object and on every one it holds; the steps that rebuild its abilities move it. A
    // mask play could not have left (an editor's, an older save's, a hand edit's) is worked out
    // afresh from what the object can do instead.
    virtual void KeepStoredOrders();
    // A copy of the same kind, desc, place and owner with a fresh id.
    virtual GameObjectPtr Clone() const = 0;
    virtual bool HasCrew() const { return false; }
    virtual bool HasPassengers() const { return false; }
    // With a model, its subsets (those no batch draws / all of them); without, the white
    // marker. The editor draws what the game would hide.
    virtual void RenderEditor();
    virtual void RenderEditorLighting();
    virtual void ClearContainer();
    virtual void OnVisibilityChanged();
    virtual bool IsIdle() const;
    virtual void ProcessCommands();
    // Whether the object's tick carries out the orders queued on it.
    virtual bool TakesOrders() const { return true; }
    // Six lines on the renderer's screen log.
    virtual void DrawDebugText();
    // (Re)fetches the desc and checks that it fits the kind.
    virtual void ReinitializeFromDesc();
    // Between two ticks (GameObjectAnimation.cpp). Once a drawn frame: the drawn placement
    // interpolated when the object moved, the attached systems carried along, the spinning
    // parts turned, the model animated, finished systems dropped.
    virtual void DoUpdateAnimation(float factor);
    // The same for an object drawn relative to a carrier (offset: the carrier's drawn
    // placement); the interpolation also runs when forced, and attached systems are the
    // carrier's to move.
    virtual void UpdateAnimationWithOffset(float factor, const math::mat4x4& offset, bool force);
    // The base ignores the offset; units draw relative to it.
    virtual void InterpolateRenderTransformWith(float factor, const math::mat4x4& offset);
    virtual void InterpolateRenderTransform(float factor);
    // Attached particle systems follow the drawn placement; nothing in the base.
    virtual void UpdateAttachedParticles(const math::mat4x4&) {}
    virtual void UpdateParticleSystems();
    virtual bool IsConnected() const { return towed_ != nullptr; }
    virtual void ResetIdleSoundTimer();
    virtual void OnCommandStarting() {}
    // True while interface orders may only be appended (a unit switching between march and
    // battle); then one given to an empty queue is dropped.
    virtual bool DefersInterfaceOrders() const { return false; }
    virtual void OnCommandFinished();
    // Command descriptors (Orders/CommandDescs.h): the order the object offers under the
    // cursor at a point, on a click at a target (the null object for none) along the pick
    // segment, for a target picked without a segment, and the buttons of its order panel (the
    // list replaced). None, and an empty list, in the base.
    virtual boost::intrusive_ptr<GameObjectCommandDesc>
    GetCursorCommandDesc(const math::vec3& point);
    virtual boost::intrusive_ptr<GameObjectCommandDesc>
    GetContextCommandDesc(GameObjectPtr target, const math::vec3& pickStart,
                          const math::vec3& pickPoint);
    virtual boost::intrusive_ptr<GameObjectCommandDesc>
    GetObjectCommandDesc(GameObjectPtr target, const math::vec3& point);
    virtual void
    GetOrderCommandDescs(std::vector<boost::intrusive_ptr<GameObjectCommandDesc>>& descs);
    virtual std::unique_ptr<GameObjectSaveState> CreateSaveState() const = 0;
    // Script properties by key (GameObjectLua.cpp). GetValue pushes the value and answers how
    // many values it pushed (0 for a key it does not know); SetValue takes the value at stack
    // index 3 and answers a ValueResult. Kinds answer their own keys and pass the rest on; the
    // base answers the keys every object has, and refuses a write of a read-only one before it
    // looks at the value.
    enum ValueResult : int {
        kValueWriteProtected = 0,
        kValueBad = 1,
        kValueDone = 2,
        kValueUnknown = 3
    };
    virtual int GetValue(Lua& lua, std::string_view key);
    virtual int SetValue(Lua& lua, const std::string& key);
    // Makes the script class of that name with what every object type has: "__GetValue",
    // "__SetValue", "Die", "Disappear", "SetSelectable", "SetStrategic".
    static void RegisterLuaClass(Lua& lua, const std::wstring& className);
    // The same, leaving the class's method table on the stack for that many more methods.
    static void OpenLuaClass(Lua& lua, const std::wstring& className, int moreMethods);
    // Pushes the object as a script object of its type's class: 1, or 0 with nothing pushed
    // when the state has no class of that name.
    int PushToLua(Lua& lua);
    // The object a script object at the index holds; anything else raises the Lua error
    // "incorrect object" at the level (Lua::ToObjectOf).
    static GameObjectPtr FromLua(Lua& lua, int index, int level);
    virtual std::int32_t GetEffectLocator() const;
    // Counts the loss of a unit with its owner and the kill with its killer.
    virtual void ReportLoss();

    // Death and what it leaves behind (GameObjectDeath.cpp).
    enum class Remains { Without, With };
    // Dying, the loss reported, deactivated, off the map, the death sound; the base ignores
    // the remains argument, which the kinds read.
    virtual void Die(Remains remains);
    // Hits; the base takes no damage.
    virtual void OnDirectHit(const GameObjectPtr& attacker, float damage, float caliber,
                             std::int32_t zone, const math::vec3& point, float distance);
    // The zones a blast sphere touches, each with its point in the object's space.
    virtual void OnSplashHit(const GameObjectPtr& attacker, float damage, float caliber,
                             const std::vector<models::Model::DamageZoneHit>& zones,
                             const math::vec3& centre, float radius);
    virtual void TakeDamage(const GameObjectPtr& attacker, float amount);
    // A unit ran into the object: it breaks and falls away from the unit when the unit's
    // passability allows.
    virtual void OnCollision(GameObject& unit);
    // One effect of the desc's list, at the effect locator when there is one.
    virtual void SpawnEffect(bool falling, const math::vec3& direction);
    // The last step of a death: the die event (value: the id), the loss, out of play, the dead
    // bit. What the object holds stays until its final Die, which still needs it: its orders
    // (an order's target is let go there), a unit's crew and passengers. That Die counts no
    // loss again.
    void CompleteDeath();
    // The die event alone: the script event of the die-event name, valued with the id.
    void RaiseDieEvent();
    // The effect, the decal and the ruin (falling along the direction) of a destroyed object.
    void CreateRemains(bool falling, const math::vec3& direction);
    void CreateStandingRemains() { CreateRemains(false, math::vec3::ZERO); }
    // Started, made visible as the object's systems are, and kept with the object.
    void AttachParticleSystem(const boost::intrusive_ptr<partsys::ParticleSystem>& system);
    // Kept with the object, made visible as its systems are, not started.
    void KeepParticleSystem(const boost::intrusive_ptr<partsys::ParticleSystem>& system);

    // Containers and towing (GameObjectContainers.cpp).
    // Cargo of the container at the matrix: off the map (air objects stay on it).
    virtual void EnterContainer(const math::mat4x4& matrix, const GameObjectPtr& container);
    // Out of the container at the matrix, back on the map.
    virtual void ExitContainer(const math::mat4x4& matrix, const GameObjectPtr& container);
    // The null object in the base.
    virtual GameObjectPtr FindContained() const;
    enum class UnloadHealth { Intact, Damaged };
    enum class UnloadSide { Beside, Behind };
    enum class UnloadTarget { Point, WalkAway };
    // Puts a contained unit out beside (or behind) this object, facing the point or walking
    // away from the object.
    virtual void UnloadUnit(const GameObjectPtr& unit, UnloadHealth health, UnloadSide side,
                            const math::vec3& point, UnloadTarget target);
    virtual void Connect(const GameObjectPtr& object);
    virtual void Disconnect();
    // The desc names a connector locator (units that tow or are towed).
    bool HasConnectorLocator() const;

    // What the map reads of the states, the owner, the holder, the desc and the model.
    const math::mat4x4& GetCurrentMatrix() const override;
    const math::mat4x4& GetCurrentInverse() const override;
    float GetCurrentHeading() const override;
    const math::mat4x4& GetNextMatrix() const override;
    float GetNextHeading() const override;
    map::MapObject* GetHolderObject() const override { return container_.get(); }
    std::int32_t GetAllianceId() const override;
    std::wstring GetObjectName() const override { return Name; }
    std::wstring GetOwnerName() const override;
    const models::Model* GetPathModel() const override { return model_.GetModel().get(); }
    map::CoverValues GetCoverValues() const override;

    // The null object answers these harmlessly; a kind may not.
    const std::wstring& GetDescFileName() const { return DescName; }
    const boost::intrusive_ptr<GameObjectDesc>& GetDescPtr() const { return desc_; }
    const GameObjectDesc& GetDesc() const { return *desc_; }
    const boost::intrusive_ptr<Player>& GetPlayer() const { return owner_; }
    const boost::intrusive_ptr<Player>& GetKiller() const { return killer_; }
    void SetKiller(boost::intrusive_ptr<Player> player);
    ObjectModel& GetModel() { return model_; }
    const ObjectModel& GetModel() const { return model_; }
    const GameObjectPtr& GetHolder() const { return container_; }
    void SetContainer(GameObjectPtr container) { container_ = std::move(container); }
    // A member that dies or is taken out of the game on its own leaves the lists of the holder
    // that lists it (a carrier's crew or passengers, a house's garrison or assault group): the
    // holder's counts follow as when he gets off. Called once the member's death step is done;
    // a holder that is itself going keeps its lists.
    virtual void LetGoOfMember(GameObject&) {}
    // While set, the object lets go of its members itself (they die with it, or it puts out
    // those its hits killed): their own deaths ask nothing of it. Not stored.
    bool ReleasingMembers = false;
    const GameObjectPtr& GetTowed() const { return towed_; }
    void SetTowed(GameObjectPtr towed) { towed_ = std::move(towed); }
    GameObjectSaveState* GetSaveState() const { return saveState_.get(); }
    void SetSaveState(std::unique_ptr<GameObjectSaveState> state) { saveState_ = std::move(state); }
    const math::mat4x4& GetRenderTransform() const { return renderTransform_; }
    std::int32_t GetVisibilityCountdown() const { return visibilityCountdown_; }
    void SetVisibilityCountdown(std::int32_t ticks) { visibilityCountdown_ = ticks; }
    std::int32_t GetViewReferences() const { return viewReferences_; }
    std::int32_t GetIdleSoundTimer() const { return idleSoundTimer_; }
    std::int32_t GetLastCommandTick() const { return lastCommandTick_; }
    std::int32_t GetOwnerListIndex() const { return ownerListIndex_; }
    // Switches the model to the track; nothing waits for its end.
    void SetAnimation(int track);
    // Switches the model to the track and marks its end: the current epoch plus the track's
    // length in ticks, rounded up.
    void PlayAnimation(int track);
    // The current epoch has reached the end of the track played last.
    bool IsAnimationDone() const;
    // The tick at which the animation played last ends.
    std::int32_t GetAnimationEndTick() const { return animationEndTick_; }
    void SetAnimationEndTick(std::int32_t tick) { animationEndTick_ = tick; }
    void SetOwnerListIndex(std::int32_t index) { ownerListIndex_ = index; }
    std::vector<boost::intrusive_ptr<partsys::ParticleSystem>>& GetParticleSystems() {
        return particleSystems_;
    }

    void Lock() const { lock_.lock(); }
    void Unlock() const { lock_.unlock(); }
    // Holds the object's lock for a scope.
    class StateLock {
    public:
        explicit StateLock(const GameObject& object) : object_(object) { object_.Lock(); }
        ~StateLock() { object_.Unlock(); }
        StateLock(const StateLock&) = delete;
        StateLock& operator=(const StateLock&) = delete;

    private:
        const GameObject& object_;
    };
    // The current state's position, read under the lock.
    math::vec3 GetPosition() const override;
    math::vec3 GetMovement() const;

    void MarkStateChanged() { GameObjectFlags |= object_flags::kStateChanged; }
    void MarkTransformChanged();
    void ClearStateChanged() { GameObjectFlags &= ~object_flags::kStateChanged; }
    void SetFlags(std::uint32_t mask) { GameObjectFlags |= mask; }
    void ClearFlags(std::uint32_t mask) { GameObjectFlags &= ~mask; }
    bool IsDyingOrDead() const {
        return (GameObjectFlags & (object_flags::kDying | object_flags::kDead)) != 0;
    }
    // Taken out of the game by Disappear rather than killed: what it carried goes with it.
    bool HasDisappeared() const { return disappeared_; }
    // Read by a load only as another's link (an order's target that had left play before the
    // mission was saved) and never restored: it stands for that object, out of play.
    bool IsLeftOutOfMission() const { return leftOutOfMission_; }
    // Called by the load for every object it read: one it never restored is marked out of
    // play, dying and off the map as it was, with its desc for those that look at it.
    void MarkIfLeftOutOfMission();
    bool IsCrew() const { return (GameObjectFlags & object_flags::kCrew) != 0; }

    // The relation bits and what is shown, from the owner's relation to the current player.
    void UpdateVisibilityFlags();
    // Changes the owner, keeping the players' object lists and the visibility countdown.
    void AssignPlayer(const boost::intrusive_ptr<Player>& player);
    // The owner has player flag 0x10 while the script event "mcloud" is set.
    bool IsInvulnerable() const;
    // Owners of both have non-zero alliances that differ.
    bool IsEnemyOf(const Player& player) const;
    // The front order's id; -1 while dying or dead or without orders.
    std::int32_t GetCurrentCommandId() const;
    void InterruptCommands();
    void InterruptStateCommands();

    float GetMaxHealth() const { return desc_->Health; }
    float GetMaxFuel() const { return static_cast<float>(desc_->Fuel); }
    std::int32_t GetMaxAmmo() const { return desc_->Ammo; }
    bool HasFullHealth() const { return Health == desc_->Health; }
    bool HasFullFuel() const { return Fuel == static_cast<float>(desc_->Fuel); }
    // The string table's text of the desc's name id, else the object's name.
    std::wstring GetDisplayName() const;
    void SetFuel(float fuel) { Fuel = fuel; }
    void SetAmmo(std::int32_t ammo) { Ammo = ammo; }
    // Binds the desc's model, or the model the kind names, and checks the desc's locators.
    void BindModel();

    // 1 after a jump or when both states have one epoch; else the clock's part of the tick.
    float GetInterpolationFactor() const;
    // UpdateAnimationWithOffset at the clock's factor.
    void UpdateAnimation(const math::mat4x4& offset, bool force);
    // On the map, shown or drawn inside its container, and with a model.
    bool IsDrawable() const;
    // The transform the model is drawn with.
    const math::mat4x4& GetRenderPlacement() const { return model_.GetWorldTransform(); }
    // Drawn with the matrix, the render transform a copy of it.
    void SetRenderPlacement(const math::mat4x4& matrix);
    void SetRenderPose(const math::vec3& position, const math::vec3& up, float heading);
    void FixPlacementWithRender();
    math::mat4x4 GetLocatorTransform(int locator) const;
    math::vec3 GetLocatorPosition(int locator) const;
    math::vec3 GetPivotPosition(int pivot) const;
    bool GetDamageZoneCentre(int zone, math::vec3& centre) const;
    // A segment against the model's damage zones (zone -1: a visible frame); the hit point in
    // world space. False for category 1 and without a model.
    bool HitTestParts(const math::vec3& from, const math::vec3& to, int& zone,
                      math::vec3& point) const override;
    // The enabled damage zones a sphere (world space) touches.
    bool CollectDamageZoneHits(const math::vec3& centre, float radius,
                               std::vector<models::Model::DamageZoneHit>& hits) const;

    // Sound requests by scheme name; an empty name asks for nothing.
    void PlaySound(const std::wstring& scheme, std::int32_t mode);
    void StopSound(const std::wstring& scheme);
    void StopSoundList(const std::vector<std::wstring>& schemes);
    void StopAllSounds();
    // Only for objects of the current player: "<country>.<name>" at the listener.
    void PlayVoice(const std::wstring& name);
    void PlaySoundOrVoice(const std::wstring& name, bool withCountry);

    // What a search reads of every object it looks at stands together at the object's start, on
    // as few lines as may be: the map's part (kind, flags), then the target cost, the lock
    // (GetPosition), the desc and the owner, then the model. The destructor releases the links,
    // the owner, the model and the desc itself; of what it leaves to the members, the save
    // record goes last, so it is declared before the model and everything after it.
    std::int32_t TargetCost = 0;

private:
    mutable common::CompactRecursiveLock lock_;
    boost::intrusive_ptr<GameObjectDesc> desc_;
    boost::intrusive_ptr<Player> owner_;
    std::unique_ptr<GameObjectSaveState> saveState_;

public:
    std::uint32_t ClassFlags = 0;
    std::uint32_t AvailableOrders = 0;
    std::uint32_t EnabledOrders = 0;
    std::uint32_t RenderFlags = 0;

private:
    ObjectModel model_;
    // What only saving and drawing read comes next, so that what a standing object's tick
    // reads, from PlayerId on, stands together with a unit's own per-tick fields.
    math::mat4x4 renderTransform_;

public:
    std::wstring Name;
    std::wstring DescName;
    std::wstring DieEventName;
    std::int32_t PlayerId = 0;
    float Fuel = 0.0f;
    std::int32_t Ammo = 0;
    float Health = 0.0f;
    std::int32_t GrenadeTimer = 0;
    CommandQueue MicroAICommands;
    CommandQueue StateCommands;
    std::int32_t UnloadTimer = 0;
    // What a supplier keeps between its transfers (units only; never saved): the countdowns
    // of the ammunition and repair transfers, each re-armed after a successful transfer when
    // its flag is set, and whether Ammo2 may be supplied before Ammo1 is full.
    struct ServiceBookkeeping {
        std::int32_t Ammo1Countdown = 0;
        std::int32_t Ammo2Countdown = 0;
        std::int32_t RepairCountdown = 0;
        std::uint8_t RearmAmmo1 = 0;
        std::uint8_t RearmAmmo2 = 0;
        std::uint8_t RearmRepair = 0;
        std::uint8_t AllowAmmo2 = 0;
    };
    ServiceBookkeeping Service;

protected:
    // Out of play: no container, no view, nobody's, no killer, no orders offered, silent.
    virtual void LeavePlay();
    // Whether play could have left the object with this EnabledOrders: only orders it is
    // offered (AvailableOrders) and the base order.
    virtual bool IsPlayableOrderMask(std::uint32_t mask) const;
    // EnabledOrders worked out from what the object can do now, as a load's tick once did.
    virtual void RecomputeEnabledOrders();
    // Dying or taken out of the game: the holder it had, living and not letting go of its
    // members itself, lets go of the object (LetGoOfMember).
    void LeaveHolder(const GameObjectPtr& holder);
    // What only a departure for good lets go: both order queues. Each order holds its target,
    // so objects ordered at each other (or one at itself) would hold each other for good.
    virtual void ReleaseHeld();
    // Leaving play, the object becomes nobody's.
    virtual void DropOwner();
    void SetIdleSoundTimer(std::int32_t ticks) { idleSoundTimer_ = ticks; }
    // Restore step 9: the countdown a restored object that was shown gets, by kind.
    void RestoreShownFogged();
    // Attached systems show while the object is on the map, shown (or carried) and in a view
    // (or naval).
    bool ParticleSystemsVisible() const;

private:
    void RecordDescError(const std::wstring& message);
    // The spinning parts turned, the model's animation run to the game time, finished
    // attached systems dropped.
    void AnimateModel();

    // The plain values stand where the tick wants them: what every tick reads last, next to a
    // unit's own fields.
    boost::intrusive_ptr<Player> killer_;
    std::vector<boost::intrusive_ptr<partsys::ParticleSystem>> particleSystems_;
    GameObjectPtr container_;
    std::int32_t viewReferences_ = 0;
    std::int32_t visibilityCountdown_ = 0;
    std::int32_t animationEndTick_ = 0;
    std::int32_t idleSoundTimer_ = 0;
    std::int32_t ownerListIndex_ = -1;
    std::int32_t lastCommandTick_ = 0;
    GameObjectPtr towed_;
    // Set by Disappear alone; not stored (an object that disappeared is off the map).
    bool disappeared_ = false;
    // Neither stored: set by a restore, and by a load for what it did not restore.
    bool restored_ = false;
    bool leftOutOfMission_ = false;
    // EnabledOrders as the object's record gave it, until KeepStoredOrders puts it back.
    bool enabledOrdersStored_ = false;
    std::uint32_t storedEnabledOrders_ = 0;

    friend class boost::serialization::access;
    // "Name", "DescName", "Id", "PlayerId", "SaveState", "Health", "Fuel", "Ammo",
    // "AvailableOrders", "EnabledOrders".
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

// Category 1: effects, triggers, detonations, shells and torpedoes.
bool IsTransientObject(const GameObject& object);

} // namespace objects

BOOST_SERIALIZATION_ASSUME_ABSTRACT(objects::GameObject)
