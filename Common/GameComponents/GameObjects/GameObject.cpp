/*
 * Gives game objects their common behaviour: a desc looked up by name, a model, an owner, order
 * queues, visibility, damage, sounds and saving. A fresh object goes through Initialize, a loaded
 * one through load, RestoreFromSaveState and RestoreLinks; both paths meet in
 * ReinitializeFromDesc, which must succeed before the desc is relied on. Movement is written to
 * the next state and announced by flag bits that ApplyChanges and UpdateRenderTransform later
 * consume. Leaving play hands the object to the null player instead of clearing its owner, because
 * much of the code reads the owner without a null check.
 */
#include "Common/GameComponents/GameObjects/GameObject.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <boost/archive/archive_exception.hpp>
#include <boost/format.hpp>
#include <boost/serialization/string.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Locale/StringTable.h"
#include "Common/BaseComponents/Math/Angles.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/Sound/SoundManager.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Countries.h"
#include "Common/GameComponents/GameObjects/DamageFormulas.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/PlacementGrid.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Models/ModelManager.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"

namespace objects {

namespace {

// The nation name voices begin with, by the owner's Country; one outside the table speaks as
// "unknown".
std::wstring CountryName(std::int32_t country) {
    const std::wstring& name = GetCountryName(country);
    return name.empty() ? GetCountryName(0) : name;
}

} // namespace

// Returned by reference, so the same call serves to read and to set the bits. The function-local
// static is created on first use and can therefore be used during other static initialisation.
std::uint32_t& DebugFlags() {
    static std::uint32_t flags = 0;
    return flags;
}

// The dynamic_cast yields null for a null desc as well as for one of another class, so both end in
// the same exception. The local desc pointer keeps the object alive until the returned pointer has
// taken its own reference.
boost::intrusive_ptr<GameObjectDesc> GetDesc(const std::wstring& descName) {
    descs::DescPtr desc = DescManager::Instance().GetDesc(descName);
    auto* objectDesc = dynamic_cast<GameObjectDesc*>(desc.get());
    if (objectDesc == nullptr) throw COMMON_FAILURE(L"Incorrect desc class (%s)") % descName;
    return boost::intrusive_ptr<GameObjectDesc>(objectDesc);
}

bool IsTransientObject(const GameObject& object) {
    return object.Category == 1;
}

// The model keeps a pointer back to this object. The constructors below set it too, and the
// destructor clears it.
GameObject::GameObject(boost::intrusive_ptr<Player> owner) : owner_(std::move(owner)) {
    model_.SetHolder(this);
}

GameObject::GameObject(std::int32_t category, std::uint32_t objectFlags, std::uint32_t classFlags)
    : MapObject(category, 0, objectFlags), owner_(GetNullPlayer()), ClassFlags(classFlags),
      RenderFlags(render_flags::kShown) {
    model_.SetHolder(this);
}

// The desc is looked up in the initialiser list, so an unknown name throws before the object
// exists. Health, fuel and ammunition are not taken from it here; Initialize does that.
GameObject::GameObject(const std::wstring& descName, std::int32_t id, std::int32_t category,
                       std::uint32_t objectFlags, std::uint32_t classFlags)
    : MapObject(category, id, objectFlags), desc_(objects::GetDesc(descName)),
      owner_(GetNullPlayer()), ClassFlags(classFlags), RenderFlags(render_flags::kShown),
      DescName(descName) {
    model_.SetHolder(this);
}

GameObject::~GameObject() {
    // Links to other objects and players go first, the save record last.
    towed_.reset();
    StateCommands.clear();
    MicroAICommands.clear();
    container_.reset();
    particleSystems_.clear();
    killer_.reset();
    owner_.reset();
    DieEventName.clear();
    // The holder goes before the model, so that whatever SetModel does on release no longer finds
    // this half-destroyed object through it.
    model_.SetHolder(nullptr);
    model_.SetModel(nullptr);
    desc_.reset();
}

// ReinitializeFromDesc has to come first, as it loads the desc_ the following lines read. Full
// health, fuel and ammunition are set here and not there because restored objects share that
// method and must keep the values they were saved with.
void GameObject::Initialize() {
    if (DebugFlags() & debug_flags::kLogCreation)
        debug::Log(boost::wformat(L"CreateGameObject(\"%s\",%i)") % DescName % Id);
    if (DebugFlags() & debug_flags::kTraceNewObjects) GameObjectFlags |= object_flags::kTrace;
    ReinitializeFromDesc();
    Name = desc_->Name;
    Fuel = static_cast<float>(desc_->Fuel);
    Ammo = desc_->Ammo;
    Health = desc_->Health;
}

void GameObject::EndTick() {}

// Works once per load: the flag is cleared first, so a second call leaves the orders alone. The
// loaded mask is taken back only if the object can still carry out all of it; otherwise the orders
// are worked out anew.
void GameObject::KeepStoredOrders() {
    if (!enabledOrdersStored_) return;
    enabledOrdersStored_ = false;
    if (IsPlayableOrderMask(storedEnabledOrders_)) {
        EnabledOrders = storedEnabledOrders_;
    } else {
        RecomputeEnabledOrders();
    }
}

// Any bit left after removing the available and base orders makes the mask unplayable. With
// AvailableOrders 0b0101, a stored 0b0111 leaves 0b0010, so it is refused unless kBase holds that
// bit.
bool GameObject::IsPlayableOrderMask(std::uint32_t mask) const {
    return (mask & ~(AvailableOrders | order_bits::kBase)) == 0;
}

void GameObject::RecomputeEnabledOrders() {
    UpdateStatusFlags();
}

// Applies to an object for which RestoreFromSaveState has not run. It is flagged as dying and
// removed, and a repeated call changes nothing.
void GameObject::MarkIfLeftOutOfMission() {
    if (restored_ || leftOutOfMission_) return;
    leftOutOfMission_ = true;
    GameObjectFlags |= object_flags::kDying | object_flags::kRemoved;
    // A desc that fails to load leaves it without one: nothing of it is in play to need it.
    try {
        desc_ = objects::GetDesc(DescName);
    } catch (...) { desc_.reset(); }
}

// Reports by DescName and Id and does not touch desc_, since it is also called when the desc could
// not be loaded.
void GameObject::RecordDescError(const std::wstring& message) {
    DescManager::Instance().AddDescError(DescName, Id, CurrentState().Transformation.GetMatrix(),
                                         (GameObjectFlags & object_flags::kFixedPlacement) ? 1 : 0,
                                         message);
}

// Can run more than once on the same object, so flags are both set and cleared and the name is
// filled only when empty. Health, fuel and ammunition are left to the caller. It throws on an
// unusable desc, after recording load and class errors with the DescManager.
void GameObject::ReinitializeFromDesc() {
    // Without a model the desc's box is the object's.
    NotePlacementChanged(*this);
    try {
        desc_ = objects::GetDesc(DescName);
    } catch (...) {
        RecordDescError(L"Can't load desc");
        throw COMMON_FAILURE(L"Can't load desc (%s)") % DescName;
    }
    // GetDesc proves only that the desc is some GameObjectDesc. Comparing type names also catches
    // a desc that belongs to a different kind of object.
    if (GetObjectTypeName() != desc_->GetObjectTypeName()) {
        RecordDescError((boost::wformat(L"Incorrect class (%s, desc: %s)") % GetObjectTypeName() %
                         desc_->GetObjectTypeName())
                            .str());
        throw COMMON_FAILURE(L"Incorrect Desc(%s) for %s") % DescName % GetObjectTypeName();
    }
    if (desc_->TargetType < 0 || desc_->TargetType > 15)
        throw COMMON_FAILURE(L"Incorrect TargetType in %s") % DescName;
    // The limit of 1 matches DecreaseHealth, which turns anything below 1 into 0. A desc health of
    // 0.5 therefore counts as having no health at all.
    if (desc_->Health < 1.0f) {
        GameObjectFlags |= object_flags::kNoHealth;
    } else {
        GameObjectFlags &= ~object_flags::kNoHealth;
    }
    if (Name.empty()) Name = desc_->Name;
    TargetCost = desc_->TargetCost;
    BindModel();
    renderTransform_ = CurrentState().Transformation.GetMatrix();
    model_.SetWorldTransform(renderTransform_);
    // Replaces the mask read by load. IsPlayableOrderMask compares with AvailableOrders, so stored
    // orders should be judged after the available ones have been settled again.
    AvailableOrders = 1;
    // Type 1 is shown permanently and type 2 starts hidden. Type 0 is not touched here:
    // UpdateVisibilityFlags decides it from the fog and the owner.
    if (desc_->VisibilityType == 1) {
        ClassFlags |= class_flags::kAlwaysVisible;
        RenderFlags |= render_flags::kShown;
        visibilityCountdown_ = 0;
    } else if (desc_->VisibilityType == 2) {
        ClassFlags &= ~class_flags::kAlwaysVisible;
        RenderFlags &= ~render_flags::kShown;
    }
}

// An empty model name leaves model_ as it is. The lookup by name is reached when GetModelName
// supplies a name although the desc has no ModelFile. Locators are checked at once, so a desc that
// does not fit its model fails here with its name in the message.
void GameObject::BindModel() {
    const std::wstring modelName = GetModelName();
    if (modelName.empty()) return;
    boost::intrusive_ptr<models::Model> model = !desc_->ModelFile.empty()
                                                    ? desc_->GetModel()
                                                    : ModelManager::Instance().GetModel(modelName);
    model_.SetModel(model);
    if (!model_.HasModel()) return;
    for (int i = 0; i < desc_->PivotCount; ++i) {
        if (!model_.IsValidLocator(desc_->PivotLocators[i]))
            throw COMMON_FAILURE(L"Incorrect PivotLocator(%i) in %s") % desc_->PivotLocators[i] %
                DescName;
    }
    // A rotation needs a bone to turn, so a locator that exists but is attached to none, with a
    // negative bone index, is refused as well.
    for (const GameObjectDesc::RotationDescriptor& rotation : desc_->Rotations) {
        if (!model_.IsValidLocator(rotation.Locator) ||
            model_.GetAttachedLocatorBone(rotation.Locator) < 0)
            throw COMMON_FAILURE(L"Incorrect RotationLocator(%i) in %s") % rotation.Locator %
                DescName;
    }
}

// Builds a new record and puts it in place of the old one at the very end, so an exception on the
// way leaves the earlier record intact. Flag bits tell RestoreFromSaveState which optional fields
// carry a value. Health, fuel and ammunition are written by save itself.
void GameObject::FillSaveState() {
    std::unique_ptr<GameObjectSaveState> record = CreateSaveState();
    // Writes the bit both ways, so the result does not depend on the flags a new record starts
    // with.
    auto keep = [&](bool on, std::uint32_t bit) {
        if (on) {
            record->Flags |= bit;
        } else {
            record->Flags &= ~bit;
        }
    };
    keep(GameObjectFlags & object_flags::kFixedPlacement, save_flags::kFixedPlacement);
    keep(GameObjectFlags & object_flags::kStrategic, save_flags::kStrategic);
    keep(ClassFlags & class_flags::kSelectable, save_flags::kSelectable);
    keep(GameObjectFlags & object_flags::kOrderLock, save_flags::kOrderLock);
    keep(GameObjectFlags & object_flags::kPlacementRenderPending,
         save_flags::kPlacementRenderPending);
    if (!DieEventName.empty()) {
        record->DieEventName = DieEventName;
        record->Flags |= save_flags::kDieEventName;
    }
    // Frame and damage zone states are stored only when marked as changed. Without the bit, a
    // restored object keeps what binding its model gave it.
    if (model_.HasModel()) {
        if (model_.GetMarks() & ObjectModel::FramesChanged) {
            record->ModelFrames = model_.GetState().Frames;
            record->Flags |= save_flags::kModelFrames;
        }
        if (model_.GetMarks() & ObjectModel::DamageZonesChanged) {
            record->DamageZones = model_.GetState().DamageZoneFlags;
            record->Flags |= save_flags::kDamageZones;
        }
    }
    // Both queues share one bit: if either has commands, both are stored, and on restoring both
    // are replaced, an empty one included.
    if (!MicroAICommands.empty() || !StateCommands.empty()) {
        record->MicroAICommands = MicroAICommands;
        record->StateCommands = StateCommands;
        record->Flags |= save_flags::kCommands;
    }
    // Remembers an object still drawn although the fog covers it. Only type 0 needs this, as the
    // other types get their visibility from the desc.
    if ((RenderFlags & render_flags::kShown) && (GameObjectFlags & object_flags::kFogged) &&
        desc_ && desc_->VisibilityType == 0)
        record->Flags |= save_flags::kShownFogged;
    if (GrenadeTimer != 0) {
        record->GrenadeTimer = GrenadeTimer;
        record->Flags |= save_flags::kGrenadeTimer;
    }
    saveState_ = std::move(record);
}

// The order matters. The desc and the owner come first because setting them rewrites flags; the
// record's bits are then laid over the result. Without a record the object keeps the desc's state
// and its owner.
void GameObject::RestoreFromSaveState() {
    restored_ = true;
    if (DebugFlags() & debug_flags::kTraceNewObjects) GameObjectFlags |= object_flags::kTrace;
    ReinitializeFromDesc();
    boost::intrusive_ptr<Player> owner =
        PlayerId > 0 ? managers::ObjectManager::Instance().GetPlayer(PlayerId) : GetNullPlayer();
    // AssignPlayer returns early when the owner's Id does not change and then does not write
    // PlayerId. An object already held by the null player would otherwise keep the number read
    // from the file.
    if (owner->Id == 0) PlayerId = 0;
    AssignPlayer(owner);
    GameObjectSaveState* record = saveState_.get();
    if (record == nullptr) return;
    // The counterpart of keep in FillSaveState: a missing save bit clears the flag, overriding
    // what the desc or the constructor set.
    auto take = [&](std::uint32_t saveBit, std::uint32_t& word, std::uint32_t bit) {
        if (record->Flags & saveBit) {
            word |= bit;
        } else {
            word &= ~bit;
        }
    };
    take(save_flags::kFixedPlacement, GameObjectFlags, object_flags::kFixedPlacement);
    take(save_flags::kPlacementRenderPending, GameObjectFlags,
         object_flags::kPlacementRenderPending);
    if (GameObjectFlags & object_flags::kFixedPlacement) SyncRenderState();
    take(save_flags::kSelectable, ClassFlags, class_flags::kSelectable);
    take(save_flags::kStrategic, GameObjectFlags, object_flags::kStrategic);

    // The record keeps its states: an airplane parked on its air base is restored twice (with
    // the base's seats, then from the map's list), and a second exchange would hand back the
    // states the desc set in between.
    std::uint32_t marks = model_.GetMarks() & ~ObjectModel::FramesChanged;
    // The exchange works on a copy, which receives the model's former states and is then dropped.
    // The changed mark is set only if the exchange succeeds, and FillSaveState later reads that
    // mark to decide whether to store the frames again.
    std::vector<models::ModelFrameState> frames = record->ModelFrames;
    if ((record->Flags & save_flags::kModelFrames) && model_.SwapFrameStates(frames))
        marks |= ObjectModel::FramesChanged;
    model_.SetMarks(marks);
    marks &= ~ObjectModel::DamageZonesChanged;
    std::vector<std::uint8_t> zones = record->DamageZones;
    if ((record->Flags & save_flags::kDamageZones) && model_.SwapDamageZoneStates(zones))
        marks |= ObjectModel::DamageZonesChanged;
    model_.SetMarks(marks);

    if (record->Flags & save_flags::kDieEventName) DieEventName = record->DieEventName;
    // Health, fuel and ammunition bits carry nothing in a stored record: the values read with
    // the object stay.
    if (record->Flags & save_flags::kCommands) {
        MicroAICommands = record->MicroAICommands;
        StateCommands = record->StateCommands;
    }
    if (record->Flags & save_flags::kShownFogged) RestoreShownFogged();
    if (record->Flags & save_flags::kGrenadeTimer) GrenadeTimer = record->GrenadeTimer;
    // Unlike the bits handled by take, this one is only ever added: a record without it leaves the
    // present lock alone.
    if (record->Flags & save_flags::kOrderLock) GameObjectFlags |= object_flags::kOrderLock;
}

// Decides how an object seen through the fog goes on after loading. Cases 6 and 11 are shown with
// no countdown. Cases 3, 8 and 9 just have the countdown stopped. The rest get a fresh countdown
// of kVisibilityLinger, at the end of which Live hides them.
void GameObject::RestoreShownFogged() {
    switch (GetLeafId()) {
        case 6:  // Effect
        case 11: // Ruin
            RenderFlags |= render_flags::kShown;
            visibilityCountdown_ = 0;
            break;
        case 3: // Bridge
        case 8: // House
        case 9: // Mine
            visibilityCountdown_ = 0;
            break;
        default:
            visibilityCountdown_ = kVisibilityLinger;
            break;
    }
}

void GameObject::ReleaseSaveState() {
    saveState_.reset();
}

// Must follow the last RestoreFromSaveState: with the record freed, a further call would stop
// after the desc and owner and bring back none of the saved flags or commands.
void GameObject::RestoreLinks() {
    ReleaseSaveState();
}

// Stamps both states with the same tick, so neither looks older than the other when the object
// enters play.
void GameObject::Activate() {
    const std::int32_t tick = GameTimer::Instance().GetTick();
    CurrentStateRef().Epoch = tick;
    NextStateRef().Epoch = tick;
    UpdateVisibilityFlags();
    ResetIdleSoundTimer();
}

// Passes a move on to the map once. MarkTransformChanged raises the flag, and clearing it here
// makes further calls free until the next move.
void GameObject::ApplyChanges() {
    if (!(GameObjectFlags & object_flags::kTransformChanged)) return;
    // Objects drawn inside a container are not on the map, unless they fly.
    if (!(GameObjectFlags & object_flags::kInContainer) || (GameObjectFlags & object_flags::kAir))
        map::GameMap::Instance().MoveObject(*this);
    GameObjectFlags &= ~object_flags::kTransformChanged;
    RenderFlags |= render_flags::kApplied;
    GameObjectFlags |= object_flags::kMoved;
}

// Runs one tick in a fixed order: visibility countdown, orders, idle sound, then the front state
// command. Dying or dead objects skip orders and idle sound, but their state commands still run.
void GameObject::Live(std::int32_t tick) {
    NextStateRef().Epoch = tick;
    // Zero means no countdown is running, so the object is hidden once, on the step from 1 to 0.
    // Starting at 3, the third call hides it.
    if (visibilityCountdown_ > 0 && --visibilityCountdown_ == 0) {
        RenderFlags &= ~render_flags::kShown;
        OnVisibilityChanged();
    }
    if (!IsDyingOrDead()) {
        ProcessCommands();
        // The timer is decremented only when IsIdle holds, because the second operand is not
        // evaluated otherwise. A busy object keeps its remaining time.
        if (IsIdle() && --idleSoundTimer_ <= 0) {
            ResetIdleSoundTimer();
            PlaySound(desc_->Sounds.IdleSound, 1);
        }
    }
    if (!StateCommands.empty()) {
        // The local pointer keeps the command alive should it leave the queue while being
        // processed.
        const boost::intrusive_ptr<GameObjectCommand> front = StateCommands.front();
        front->Process(*this);
    }
    GameObjectFlags |= object_flags::kLived;
}

void GameObject::UpdateRenderTransform() {
    if (!(RenderFlags & render_flags::kRefreshTransform)) return;
    renderTransform_ = NextState().Transformation.GetMatrix();
    model_.SetWorldTransform(renderTransform_);
    RenderFlags &= ~render_flags::kRefreshTransform;
}

void GameObject::FixPlacement() {
    FixPlacementRender();
}

// Changes only what is drawn. The offset is combined with the next state's matrix, and the state
// itself is not given the offset.
void GameObject::PlaceRenderTransform(const math::mat4x4& offset) {
    FixPlacement();
    SetRenderTransform(math::Multiply(NextState().Transformation.GetMatrix(), offset));
}

// Places the object on the map cell or on the deck, whichever is higher, while the drawn height
// starts from the exact ground. With cell height 2.0, ground 1.8 and the deck at 3.5, both are
// 3.5; with no deck hit, the object stands at 2.0 and is drawn at 1.8.
void GameObject::PlaceRenderTransform(const math::plane& deck, const math::mat4x4& offset) {
    Transformation& place = NextStateRef().Transformation;
    const math::vec3 position = place.GetPosition();
    float height = map::GameMap::Instance().GetCellHeight(position);
    math::vec3 hit;
    // The line runs straight up through the position, so hit.y is the deck's height there. A deck
    // plane that gives no intersection is ignored.
    const bool onDeck = deck.IntersectLine(hit, position, position + math::vec3::UNIT_Y);
    if (onDeck) height = std::max(height, hit.y);
    place.MoveTo({position.x, height, position.z});
    float ground = 0.0f;
    if (map::GameMap::Instance().GetGroundHeight(position, ground)) {
        GameObjectFlags &= ~object_flags::kPlacementRenderPending;
        math::mat4x4 placement;
        MakeTransform(placement,
                      {position.x, onDeck ? std::max(ground, hit.y) : ground, position.z},
                      math::vec3::UNIT_Y, place.GetHeading());
        SetRenderTransform(math::Multiply(placement, offset));
    } else {
        // With no ground height to be had, the drawn transform follows the state just placed, and
        // the pending bit stays as it was.
        SetRenderTransform(math::Multiply(place.GetMatrix(), offset));
    }
    GameObjectFlags |= object_flags::kStateChanged;
}

void GameObject::FixPlacementRender() {
    GameObjectFlags &= ~object_flags::kPlacementRenderPending;
}

void GameObject::FixPlacementWithRender() {
    GameObjectFlags |= object_flags::kPlacementRenderPending;
    FixPlacement();
}

// Raises only kStateChanged. ApplyChanges and UpdateRenderTransform wait for other bits, so a
// caller who wants the map and the drawn model to follow also needs MarkTransformChanged.
void GameObject::SetTransform(const math::mat4x4& matrix) {
    NextStateRef().Transformation.SetMatrix(matrix);
    GameObjectFlags |= object_flags::kStateChanged;
}

// Moves the drawn model without touching either state. The next UpdateRenderTransform with
// kRefreshTransform set overwrites this pose.
void GameObject::SetRenderPose(const math::vec3& position, const math::vec3& up, float heading) {
    MakeTransform(renderTransform_, position, up, heading);
    model_.SetWorldTransform(renderTransform_);
}

void GameObject::MarkTransformChanged() {
    GameObjectFlags |= object_flags::kTransformChanged | object_flags::kStateChanged;
    RenderFlags |= render_flags::kRefreshTransform;
}

void GameObject::Disappear() {
    // Its holder may hold the last reference.
    const GameObjectPtr keep(this);
    // Copied before Deactivate, which clears container_ by way of LeavePlay; LeaveHolder below
    // still needs to know the holder.
    const GameObjectPtr holder = container_;
    disappeared_ = true;
    GameObjectFlags |= object_flags::kDying;
    Deactivate();
    map::GameMap::Instance().RemoveObject(this);
    LeaveHolder(holder);
}

// Accepts a null holder. One that is dying, dead or already releasing its members is not called
// back.
void GameObject::LeaveHolder(const GameObjectPtr& holder) {
    if (holder && !holder->IsDyingOrDead() && !holder->ReleasingMembers)
        holder->LetGoOfMember(*this);
}

void GameObject::RemoveFromMap() {
    map::GameMap::Instance().UnregisterObject(*this);
}

void GameObject::Deactivate() {
    // In this order: what the object holds is let go while it is still in play. A rail car
    // frees the wagons waiting for its chain by walking the chain's links, which leaving play
    // cuts.
    ReleaseHeld();
    LeavePlay();
}

// The owner goes through SetPlayer, so the former player forgets the object and owner_ ends up as
// the null player, not as a null pointer. Anything that needs the owner or the killer, such as
// ReportLoss, has to run earlier.
void GameObject::LeavePlay() {
    ClearContainer();
    visibilityCountdown_ = 0;
    DropOwner();
    killer_.reset();
    AvailableOrders = 0;
    EnabledOrders = 0;
    StopAllSounds();
}

void GameObject::ReleaseHeld() {
    MicroAICommands.clear();
    StateCommands.clear();
}

void GameObject::DropOwner() {
    SetPlayer(GetNullPlayer());
}

// Returns the health really lost, which can exceed the amount: from 10, a hit of 9.5 leaves 0.5,
// which is cut to 0, and 10 is returned. An invulnerable object returns 0, yet its owner still
// gets the event position.
float GameObject::DecreaseHealth(float amount) {
    const float before = Health;
    if (!IsInvulnerable()) {
        Health -= amount;
        if (Health < 1.0f) Health = 0.0f;
    }
    if (owner_->AllianceId != 0 &&
        !(GameObjectFlags & (object_flags::kCrew | object_flags::kPassenger)))
        owner_->SetEventPosition(GetPosition());
    GameObjectFlags |= object_flags::kValuesChanged;
    return before - Health;
}

void GameObject::SetPlayer(boost::intrusive_ptr<Player> player) {
    AssignPlayer(player);
}

// A null player stands for the null player object, and an unchanged Id ends the call with nothing
// altered. The object is taken off the old owner's list while owner_ still points to that owner.
void GameObject::AssignPlayer(const boost::intrusive_ptr<Player>& player) {
    const boost::intrusive_ptr<Player> newOwner = player ? player : GetNullPlayer();
    if (owner_ && newOwner->Id == owner_->Id) return;
    if (owner_ && owner_->AllianceId != 0) owner_->RemoveObject(this);
    // ClassFlags still describe the former owner here, so this must come before
    // UpdateVisibilityFlags. A fogged object passing from a friendly owner to one that shares no
    // view stays visible for kVisibilityLinger ticks instead of vanishing at once.
    if ((GameObjectFlags & object_flags::kFogged) && desc_ && desc_->VisibilityType != 1) {
        if (newOwner->Flags & player_flags::kSharesView) {
            visibilityCountdown_ = 0;
        } else if (ClassFlags & class_flags::kFriendly) {
            visibilityCountdown_ = kVisibilityLinger;
        }
    }
    owner_ = newOwner;
    PlayerId = owner_->Id;
    if (PlayerId != 0) owner_->AddObject(this);
    GameObjectFlags |= object_flags::kValuesChanged;
    UpdateVisibilityFlags();
}

// Derives the object's flags from the owner's relation to the current player. It may set kShown
// but does not clear it; hiding is left to the countdown in Live. Needs a valid owner_, while a
// missing desc counts as visibility type 0.
void GameObject::UpdateVisibilityFlags() {
    const std::uint32_t relation = owner_->Flags;
    if (relation & player_flags::kCurrent) {
        ClassFlags |= class_flags::kOwnedByCurrent | class_flags::kFriendly;
        ClassFlags &= ~class_flags::kEnemy;
    } else {
        ClassFlags &=
            ~(class_flags::kOwnedByCurrent | class_flags::kFriendly | class_flags::kEnemy);
        if (relation & player_flags::kEnemy) ClassFlags |= class_flags::kEnemy;
        if (relation & player_flags::kSharesView) ClassFlags |= class_flags::kFriendly;
    }
    const bool sharesView = (relation & player_flags::kSharesView) != 0;
    const std::int32_t visibilityType = desc_ ? desc_->VisibilityType : 0;
    if (visibilityType == 0) {
        if (!(GameObjectFlags & object_flags::kFogged) || sharesView || visibilityCountdown_ != 0)
            RenderFlags |= render_flags::kShown;
    } else if (visibilityType == 1) {
        RenderFlags |= render_flags::kShown;
    }
    // HitTest demands kPickable, so for categories 0 and 4 picking depends on a shared view. Other
    // categories keep the bit they have.
    if (Category == 0 || Category == 4) {
        if (sharesView) {
            RenderFlags |= render_flags::kPickable;
            visibilityCountdown_ = 0;
        } else {
            RenderFlags &= ~render_flags::kPickable;
        }
    }
    OnVisibilityChanged();
    // Two different words are involved: the class flag says the object can be selected in
    // principle, the object flag that it can be now, which requires the current player to own it.
    if (ClassFlags & class_flags::kSelectable) {
        if (relation & player_flags::kCurrent) {
            GameObjectFlags |= object_flags::kSelectable;
        } else {
            GameObjectFlags &= ~object_flags::kSelectable;
        }
    }
}

bool GameObject::IsInvulnerable() const {
    return (owner_->Flags & player_flags::kHealthKept) &&
           ScriptEventStore::Instance().IsEventPresent(L"mcloud");
}

// Fuel stops at zero, and the result tells whether a usable amount remains. Taking 7 from 5 leaves
// 0 and returns false; an exact use of the last fuel returns false too.
bool GameObject::ConsumeFuel(float amount) {
    Fuel = std::max(Fuel - amount, 0.0f);
    GameObjectFlags |= object_flags::kValuesChanged;
    return Fuel > math::EPSILON;
}

void GameObject::AddFuel(float amount) {
    Fuel = std::min(Fuel + amount, GetMaxFuel());
    GameObjectFlags |= object_flags::kValuesChanged;
}

void GameObject::ConsumeAmmo(std::int32_t count) {
    Ammo = std::max(Ammo - count, 0);
    GameObjectFlags |= object_flags::kValuesChanged;
}

void GameObject::AddAmmo(std::int32_t count) {
    Ammo = std::min(Ammo + count, GetMaxAmmo());
    GameObjectFlags |= object_flags::kValuesChanged;
}

// Only this object's condition is checked, not the other's, so the answer can differ when the two
// are swapped: a dying object has no enemies by this test, though the other may still count it as
// one.
bool GameObject::IsEnemy(const GameObject& other) const {
    if (GameObjectFlags & (object_flags::kDying | object_flags::kDead | object_flags::kInContainer))
        return false;
    return IsEnemyOf(*other.owner_);
}

// Alliance 0 is hostile to nobody. Alliances 1 and 2 are enemies; 1 and 0 are not, nor are two
// players of alliance 1.
bool GameObject::IsEnemyOf(const Player& player) const {
    return owner_->AllianceId != 0 && player.AllianceId != 0 &&
           owner_->AllianceId != player.AllianceId;
}

bool GameObject::IsVisibleTo(std::int32_t alliance) const {
    return map::GameMap::Instance().GetVisibilityMap().IsVisible(GetPosition(), alliance);
}

std::int32_t GameObject::GetAllianceId() const {
    return owner_->AllianceId;
}

std::wstring GameObject::GetOwnerName() const {
    return owner_->Name;
}

const math::mat4x4& GameObject::GetCurrentMatrix() const {
    return CurrentState().Transformation.GetMatrix();
}

const math::mat4x4& GameObject::GetCurrentInverse() const {
    return CurrentState().Transformation.GetInverse();
}

float GameObject::GetCurrentHeading() const {
    return CurrentState().Transformation.GetHeading();
}

const math::mat4x4& GameObject::GetNextMatrix() const {
    return NextState().Transformation.GetMatrix();
}

float GameObject::GetNextHeading() const {
    return NextState().Transformation.GetHeading();
}

map::CoverValues GameObject::GetCoverValues() const {
    map::CoverValues values;
    if (!desc_) return values;
    values.Transparency = desc_->Transparency;
    values.VehiclePassability = desc_->VehiclePassability;
    values.HumanPassability = desc_->HumanPassability;
    values.IgnoreSquare = desc_->IgnoreSquare;
    values.FullSquare = desc_->FullSquare;
    return values;
}

// Counts viewers and reacts only to the first one. Each call needs a matching
// ReleaseViewReference, which clears the bit when the count returns to zero.
void GameObject::AddViewReference() {
    if (viewReferences_++ == 0) {
        RenderFlags |= render_flags::kInView;
        OnVisibilityChanged();
    }
}

void GameObject::ReleaseViewReference() {
    if (--viewReferences_ == 0) {
        RenderFlags &= ~render_flags::kInView;
        OnVisibilityChanged();
    }
}

math::box GameObject::GetBoundingBox() const {
    if (model_.HasModel()) return model_.GetBoundingBox();
    return desc_ ? desc_->BoundingBox : math::box();
}

// Starts from the drawn transform, so the point follows the picture and not the current state. A
// drawn height of 10 with Size.y of 1.5 gives 13.
math::vec3 GameObject::GetOverheadPoint() const {
    math::vec3 point = renderTransform_.GetTranslation();
    point.y += 2.0f * GetBoundingBox().Size.y;
    return point;
}

math::box GameObject::GetWorldBoundingBox() const {
    return math::box::Transform(GetBoundingBox(), CurrentState().Transformation.GetMatrix());
}

std::wstring GameObject::GetModelName() const {
    return desc_ ? desc_->ModelFile : std::wstring();
}

math::vec3 GameObject::GetBoundingCenter() const {
    return GetBoundingBox().Origin;
}

// The ray is carried into the object's own space, where model and box are unrotated. The point
// returned is the object's position, not the spot that was hit, and it is written even when the
// ray misses.
bool GameObject::HitTest(const math::ray& ray, math::vec3& point) const {
    if ((GameObjectFlags & object_flags::kRemoved) || !(RenderFlags & render_flags::kPickable) ||
        Category == 1)
        return false;
    math::ray local;
    math::ray::Transformed(local, ray, CurrentState().Transformation.GetInverse());
    point = CurrentState().Transformation.GetPosition();
    if (model_.HasModel()) return model_.Intersects(local);
    return desc_ && desc_->BoundingBox.OverlapsRay(local);
}

// Works like HitTest but without its exclusions. An object with no model is tested against a fixed
// box here, not against the desc's.
bool GameObject::IntersectRay(const math::ray& ray, math::vec3& point) const {
    math::ray local;
    math::ray::Transformed(local, ray, CurrentState().Transformation.GetInverse());
    point = CurrentState().Transformation.GetPosition();
    if (model_.HasModel()) return model_.Intersects(local);
    return math::box(math::vec3::ZERO, {0.5f, 0.5f, 0.5f}).OverlapsRay(local);
}

// Both ends are moved into the object's space, and the hit point is moved back to world space
// before returning. A false result means there was no hit or no model, or that the object is of
// category 1.
bool GameObject::HitTestParts(const math::vec3& from, const math::vec3& to, int& zone,
                              math::vec3& point) const {
    zone = -1;
    if (Category == 1 || !model_.HasModel()) return false;
    const Transformation& place = CurrentState().Transformation;
    if (!model_.IntersectRay(from.Transformed(place.GetInverse()),
                             to.Transformed(place.GetInverse()), zone, point))
        return false;
    point.TransformCoord(place.GetMatrix());
    return true;
}

// Old hits are dropped first, so an early false leaves the list empty. Only the centre is
// transformed; the radius is passed as it is, which presumes a transform without scaling.
bool GameObject::CollectDamageZoneHits(const math::vec3& centre, float radius,
                                       std::vector<models::Model::DamageZoneHit>& hits) const {
    hits.clear();
    if (Category == 1 || !model_.HasModel()) return false;
    return model_.CollectDamageZoneHits(
        centre.Transformed(CurrentState().Transformation.GetInverse()), radius, hits);
}

GameObjectPtr GameObject::FindContained(std::int32_t) const {
    return GetNullGameObject();
}

std::int32_t GameObject::GetDamagePart(std::int32_t, float& ratio) const {
    ratio = 0.0f;
    return 0;
}

float GameObject::CalcSplashDamage(float power, float armor, float closeness) const {
    // The qualifier is needed: unqualified, the name would find this member function and hide the
    // free one with four parameters.
    return objects::CalcSplashDamage(kDamageFormulaKind, power, armor, closeness);
}

float GameObject::CalcDirectDamage(float power, float armor, float distance) const {
    return objects::CalcDirectDamage(kDamageFormulaKind, power, armor, distance);
}

void GameObject::AssignNewId() {
    Id = ++managers::ObjectManager::Instance().ObjectIds;
    PlayerId = owner_->Id;
}

void GameObject::ResetFromDesc(std::uint32_t mask) {
    if (mask & ResetName) Name = desc_->Name;
    if (mask & ResetHealth) Health = desc_->Health;
    if (mask & ResetFuel) Fuel = static_cast<float>(desc_->Fuel);
    if (mask & ResetAmmo) Ammo = desc_->Ammo;
}

// Takes the desc's model again without repeating the locator checks of BindModel.
void GameObject::ReloadModel() {
    if (!desc_->ModelFile.empty()) model_.SetModel(desc_->GetModel());
}

void GameObject::UpdateStatusFlags() {
    EnabledOrders = 1;
}

void GameObject::ClearContainer() {
    container_.reset();
}

void GameObject::OnVisibilityChanged() {
    UpdateParticleSystems();
}

// A dying or dead object counts as idle too, so callers that care must test for it, as Live does.
// A front command whose id is -1 also counts as idle, matching the -1 that GetCurrentCommandId
// gives for no command.
bool GameObject::IsIdle() const {
    if (IsDyingOrDead() || MicroAICommands.empty()) return true;
    return MicroAICommands.front()->GetCmdId() == -1;
}

std::int32_t GameObject::GetCurrentCommandId() const {
    if (IsDyingOrDead() || MicroAICommands.empty()) return -1;
    return MicroAICommands.front()->GetCmdId();
}

// Commands are only marked and stay in the queue; none is removed or run here.
void GameObject::InterruptCommands() {
    for (const auto& command : MicroAICommands)
        command->MarkInterrupted();
}

void GameObject::InterruptStateCommands() {
    for (const auto& command : StateCommands)
        command->MarkInterrupted();
}

void GameObject::ProcessCommands() {
    if (MicroAICommands.empty()) return;
    // The order may leave the queue while it runs.
    const boost::intrusive_ptr<GameObjectCommand> front = MicroAICommands.front();
    front->Process(*this);
}

void GameObject::DrawDebugText() {
    render::Renderer* renderer = ::GetRenderer();
    if (renderer == nullptr) return;
    renderer->ScreenLogError((boost::wformat(L"GameObjectId: %d") % Id).str());
    renderer->ScreenLogError(DescName);
    renderer->ScreenLogError((boost::wformat(L"PlayerId: %d") % PlayerId).str());
    renderer->ScreenLogError((boost::wformat(L"GameObjectFlags: 0x%08x") % GameObjectFlags).str());
    renderer->ScreenLogError((boost::wformat(L"Health: %.2f") % Health).str());
    renderer->ScreenLogError((boost::wformat(L"Ammo: %d") % Ammo).str());
}

// Three conditions must hold together: not removed, shown or carried in a container, and in view
// or naval. A naval object's effects therefore stay on outside the view, and a carried object's
// effects do not need kShown.
bool GameObject::ParticleSystemsVisible() const {
    return !(GameObjectFlags & object_flags::kRemoved) &&
           ((RenderFlags & render_flags::kShown) ||
            (GameObjectFlags & object_flags::kInContainer)) &&
           ((RenderFlags & render_flags::kInView) || (GameObjectFlags & object_flags::kNaval));
}

void GameObject::UpdateParticleSystems() {
    const bool visible = ParticleSystemsVisible();
    for (const auto& system : particleSystems_)
        system->SetVisible(visible);
}

// The random part keeps objects that fall idle together from sounding together. Live counts the
// value down once per idle tick.
void GameObject::ResetIdleSoundTimer() {
    idleSoundTimer_ = 400 + math::GetGameRandom().Next(1600);
}

void GameObject::OnCommandFinished() {
    lastCommandTick_ = GameTimer::Instance().GetTick();
    ResetIdleSoundTimer();
}

std::int32_t GameObject::GetEffectLocator() const {
    return desc_ ? desc_->EffectLocator : -1;
}

// Loss and kill are credited separately, so an object without a known killer still counts as its
// owner's loss. Players of alliance 0 get neither.
void GameObject::ReportLoss() {
    if (Category != 0) return;
    if (owner_->AllianceId != 0) owner_->AddLoss(*this);
    if (killer_ && killer_->AllianceId != 0) killer_->AddKill(*this);
}

void GameObject::SetKiller(boost::intrusive_ptr<Player> player) {
    killer_ = std::move(player);
}

// The position is returned by value, so it is copied out while the lock is still held.
math::vec3 GameObject::GetPosition() const {
    const StateLock guard(*this);
    return CurrentState().Transformation.GetPosition();
}

math::vec3 GameObject::GetMovement() const {
    return NextState().Transformation.GetPosition() - GetPosition();
}

// Falls back to the object's own name when the string table has no text. Needs a loaded desc.
std::wstring GameObject::GetDisplayName() const {
    const std::wstring& text = StringTable::Instance().GetString(desc_->NameId);
    return text.empty() ? Name : text;
}

math::mat4x4 GameObject::GetLocatorTransform(int locator) const {
    return model_.GetLocatorTransform(locator);
}

math::vec3 GameObject::GetLocatorPosition(int locator) const {
    return model_.GetLocatorPosition(locator);
}

math::vec3 GameObject::GetPivotPosition(int pivot) const {
    if (pivot < 0 || pivot >= 4) return math::vec3::ZERO;
    return GetLocatorPosition(desc_->PivotLocators[pivot]);
}

// The centre is in the model's own space, as no transform is applied. It is left unwritten when
// the zone is not valid.
bool GameObject::GetDamageZoneCentre(int zone, math::vec3& centre) const {
    if (!model_.IsValidDamageZone(zone)) return false;
    centre = model_.GetModel()->DamageZones[zone].Box.Origin;
    return true;
}

void GameObject::PlaySound(const std::wstring& scheme, std::int32_t mode) {
    if (scheme.empty()) return;
    SoundManager::Instance().PlayForObject(this, scheme,
                                           static_cast<SoundManager::Attachment>(mode));
}

void GameObject::StopSound(const std::wstring& scheme) {
    if (scheme.empty()) return;
    SoundManager::Instance().StopScheme(this, scheme);
}

void GameObject::StopSoundList(const std::vector<std::wstring>& schemes) {
    if (schemes.empty()) return;
    SoundManager::Instance().StopSchemes(this, schemes);
}

void GameObject::StopAllSounds() {
    SoundManager::Instance().StopObjectSounds(this);
}

// Heard only for the current player's own objects. The scheme joins country and name with a dot: a
// voice "Move" from a country outside the table becomes "unknown.Move".
void GameObject::PlayVoice(const std::wstring& name) {
    if (!(ClassFlags & class_flags::kOwnedByCurrent) || name.empty()) return;
    SoundManager::Instance().PlayForObjectAtOrigin(this,
                                                   CountryName(owner_->Country) + L"." + name);
}

// With a country prefix, objects of alliance 0 stay silent. The current player's own objects use
// PlayForObjectAtOrigin; for anyone else's, the sound is attached to the object.
void GameObject::PlaySoundOrVoice(const std::wstring& name, bool withCountry) {
    if (name.empty()) return;
    std::wstring scheme = name;
    if (withCountry) {
        if (owner_->AllianceId == 0) return;
        scheme = CountryName(owner_->Country) + L"." + name;
    }
    if (ClassFlags & class_flags::kOwnedByCurrent) {
        SoundManager::Instance().PlayForObjectAtOrigin(this, scheme);
    } else {
        SoundManager::Instance().PlayForObject(this, scheme, SoundManager::Attachment::Attached);
    }
}

template <class Archive>
void GameObject::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    ar << make_nvp("Name", Name);
    ar << make_nvp("DescName", DescName);
    ar << make_nvp("Id", Id);
    ar << make_nvp("PlayerId", PlayerId);
    // Written through a plain pointer, which is null if no record has been built, so FillSaveState
    // has to run beforehand for the flags and commands to be stored.
    const GameObjectSaveState* record = saveState_.get();
    ar << make_nvp("SaveState", record);
    ar << make_nvp("Health", Health);
    ar << make_nvp("Fuel", Fuel);
    ar << make_nvp("Ammo", Ammo);
    ar << make_nvp("AvailableOrders", AvailableOrders);
    ar << make_nvp("EnabledOrders", EnabledOrders);
}

// Reads in the same order as save writes, and the two must change together. The owner is not
// resolved here; PlayerId waits for RestoreFromSaveState.
template <class Archive>
void GameObject::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar >> make_nvp("Name", Name);
    ar >> make_nvp("DescName", DescName);
    ar >> make_nvp("Id", Id);
    ar >> make_nvp("PlayerId", PlayerId);
    saveState_.reset();
    GameObjectSaveState* record = nullptr;
    // Each object owns its record: one named by an earlier object is another's (and may be
    // freed already, so it is not looked at), and a file that names it twice is damaged.
    try {
        ar >> make_nvp("SaveState", record);
    } catch (...) {
        // The library leaves a record that failed part way in the pointer: ours to free.
        if (record != nullptr && !ar.LastPointerNamedAnEarlierObject()) delete record;
        throw;
    }
    if (record != nullptr) {
        if (ar.LastPointerNamedAnEarlierObject()) {
            throw boost::archive::archive_exception(
                boost::archive::archive_exception::input_stream_error, "shared save record");
        }
        // Ownership passes to the object only after the check above, so a shared record is never
        // freed twice.
        saveState_.reset(record);
    }
    ar >> make_nvp("Health", Health);
    ar >> make_nvp("Fuel", Fuel);
    ar >> make_nvp("Ammo", Ammo);
    ar >> make_nvp("AvailableOrders", AvailableOrders);
    ar >> make_nvp("EnabledOrders", EnabledOrders);
    // Kept apart because UpdateStatusFlags overwrites EnabledOrders. KeepStoredOrders later
    // decides whether this copy is put back.
    storedEnabledOrders_ = EnabledOrders;
    enabledOrdersStored_ = true;
}

} // namespace objects

// The templates save and load are defined in this source file, so they must be instantiated here
// for other translation units to link against them.
HV3_INSTANTIATE_SAVE_LOAD(objects::GameObject)
