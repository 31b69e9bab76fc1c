// The armament at work: choosing a gun for a target, the per-tick state machine of every gun,
// the stocks and turrets turning, and the target bookkeeping of a gun.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Math/Angles.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/ArmamentDesc.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/ObjectModel.h"
#include "Common/GameComponents/GameObjects/Units/Armament.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

const math::vec3 kTickStockAxis{-1.0f, 0.0f, 0.0f};
// Above this the low byte of GameObjectFlags marks a target dying, dead or removed.
constexpr std::uint32_t kTargetAliveLimit = 63;
// A zenith shot is aimed once the turret is within this much of the target's bearing.
constexpr float kZenithTurnTolerance = math::PI * -0.05f;
// What ResetGunTimers gives a reversing gun before its turret turns back.
constexpr std::int32_t kResetWaitingTicks = 10;

// A turret without turning speed (the desc's default) takes its bearing at once: stepping by
// nothing it would never face the target, nor turn back to rest.
bool TurnsByStep(const TurretDescriptor& desc) {
    return desc.RotationSpeed > math::EPSILON;
}

// Why the guns could not fire, as ChooseGun and TestFire collect it.
struct GunRemarks {
    bool ShortOfCrew = false;
    bool OutOfAmmo = false;
    bool OutOfRange = false;
    bool TooFar = false;
    bool NoFireMode = false;

    bool Any() const { return ShortOfCrew || OutOfAmmo || OutOfRange || TooFar || NoFireMode; }
};

bool OutsideGunSector(const GunDescriptor& gun, const math::vec3& toTarget, bool fold) {
    // A gun on a turret passes here whatever the bearing; its turning limits are tested later, in
    // TurnTurret.
    if (gun.TurretNumber >= 0) return false;
    float bearing = math::GetAngle(toTarget.x, toTarget.z);
    // Brings a bearing past half a turn to the negative side, where the left sector is measured:
    // 1.5 pi becomes -0.5 pi, which a left sector of 0.6 pi admits.
    if (fold && bearing > math::PI) bearing -= math::TWO_PI;
    return bearing < -gun.LeftFiringSector || bearing > gun.RightFiringSector;
}

// Whether the gun reaches the distance; the remarks and the range needed otherwise.
bool GunReaches(const GunDescriptor& gun, float distance, const Armament::FireRangeTest& test,
                float& requiredRange, GunRemarks& remarks) {
    const float factor = test.RangeFactor;
    // Records why the gun missed. The range is scaled like the tests: a radius of 100 with factor
    // 0.9 asks for 90, and the maximum keeps the largest demand over the guns tried so far.
    auto missed = [&](float range) {
        if (test.ReportRequiredRange) {
            remarks.OutOfRange = true;
            requiredRange = std::max(requiredRange, range * factor);
        } else {
            remarks.TooFar = true;
        }
        return false;
    };
    // Past its direct dead zone a gun is settled in this branch, hit or miss. The comparisons are
    // strict, so a target exactly at the scaled radius is out of reach.
    if (gun.CanFireDirect && distance > gun.DirectDeadZone) {
        if (gun.DirectMaxRadius * factor > distance) return true;
        if (gun.CanFireBallistic && gun.BallisticMaxRadius * factor > distance) return true;
        return missed(gun.DirectMaxRadius);
    }
    if (gun.CanFireBallistic && distance > gun.BallisticDeadZone) {
        if (gun.BallisticMaxRadius * factor > distance) return true;
        return missed(gun.BallisticMaxRadius);
    }
    // Reached inside the dead zones, and also by a gun that has neither a direct nor a ballistic
    // mode.
    remarks.NoFireMode = true;
    return false;
}

// The states TickGun drops to idle when no sequence owns the gun. Reverse is not among them,
// because a released gun still has to bring its turret back.
bool IsAimingOrFiringState(std::int32_t state) {
    switch (state) {
        case Armament::GS_Aimed:
        case Armament::GS_MoveToDirect:
        case Armament::GS_MoveToBallistic:
        case Armament::GS_MoveToZenith:
        case Armament::GS_MoveToBombardment:
        case Armament::GS_Aiming:
        case Armament::GS_Ready:
        case Armament::GS_BurstFire:
            return true;
        default:
            return false;
    }
}

} // namespace

// --- Gun ---

void Armament::Gun::SetTarget(const boost::intrusive_ptr<GameObject>& target,
                              const math::vec3& point, const math::mat4x4& ownerTransform) {
    GunFlags &= ~GunBallistic;
    TargetObject = target;
    // A null target leaves the state and GunHasTarget alone. If that flag was set on a gun that is
    // neither idle nor reversing, the next UpdateTarget reports the target as lost.
    if (!target) return;
    Next.State = IsFlyingAircraft(*target) ? GS_MoveToZenith : GS_MoveToDirect;
    // Kept in the target's frame so that UpdateTarget can transform it again as the target moves
    // and turns.
    PointOnObject = point;
    TargetPosition = math::TransformCoord(point, target->CurrentState().Transformation.GetMatrix());
    LocalTarget = ToOwnerFrame(TargetPosition, ownerTransform);
    GunFlags |= GunHasTarget;
}

void Armament::Gun::SetFireType(std::int32_t fireType, const math::vec3& point,
                                const math::mat4x4& ownerTransform) {
    TargetObject.reset();
    switch (fireType) {
        case 0:
            GunFlags &= ~GunBallistic;
            Next.State = GS_MoveToDirect;
            break;
        case 1:
            GunFlags |= GunBallistic;
            Next.State = GS_MoveToBallistic;
            break;
        case 3:
            GunFlags |= GunBallistic;
            Next.State = GS_MoveToBombardment;
            break;
        default:
            break;
    }
    // The point is taken even when the fire type was not one of the cases above and the state
    // stayed as it was.
    TargetPosition = point;
    LocalTarget = ToOwnerFrame(point, ownerTransform);
    // Must go together with the dropped object: UpdateTarget takes a set flag without an object
    // for a lost target.
    GunFlags &= ~GunHasTarget;
}

bool Armament::Gun::UpdateTarget(const math::mat4x4& ownerTransform) {
    if (Next.State == GS_Idle || Next.State == GS_Reverse) return false;
    if (GunFlags & GunHasTarget) {
        // The low byte exceeds 63 exactly when bit 0x40 or 0x80 is set: 0x3F is still followed,
        // 0x41 is lost. The null test has to stay in front, as the other two read the object.
        if (!TargetObject || (TargetObject->GameObjectFlags & 0xFFu) > kTargetAliveLimit ||
            !map::GameMap::Instance().IsInside(TargetObject->GetPosition()))
            return true;
        TargetPosition = math::TransformCoord(
            PointOnObject, TargetObject->CurrentState().Transformation.GetMatrix());
    }
    // Done for a fixed place as well, since the owner may have moved even if the target has not.
    LocalTarget = ToOwnerFrame(TargetPosition, ownerTransform);
    return false;
}

void Armament::Gun::StartAiming(const math::mat4x4& ownerTransform) {
    // IsReadyToFire takes this flag to mean that the delay was already drawn; clearing it lets the
    // new sequence draw its own.
    GunFlags &= ~GunBurstDone;
    Next.State = GS_Aiming;
    const math::vec3 target =
        TargetObject ? math::TransformCoord(PointOnObject,
                                            TargetObject->CurrentState().Transformation.GetMatrix())
                     : TargetPosition;
    LocalTarget = ToOwnerFrame(target, ownerTransform);
}

bool Armament::Gun::IsReadyToFire(const GunDescriptor& desc) {
    if (Next.State != GS_Ready && Next.State != GS_BurstFire) return false;
    // Only an armed sequence has a delay before its first shot.
    if (!(GunFlags & GunArmed)) return true;
    // Later calls just watch the timer, which TickGun counts down. Without this test each call
    // would draw a new delay and the gun might never fire.
    if (Current.DelayFlag || (GunFlags & GunBurstDone)) return DelayTimer < 1;
    // Written to Next, where TickGun sees it and holds the gun in its ready state instead of
    // releasing it.
    Next.DelayFlag = true;
    DelayTimer = desc.DelayTime;
    // A zero DelayTime skips the draw, so it takes no number from the shared game generator, and
    // the gun is ready in this same call.
    if (desc.DelayTime != 0) DelayTimer += math::GetGameRandom().Next(desc.DelayTime);
    return DelayTimer < 1;
}

bool Armament::Gun::StartDelay(float distance) {
    // The flag makes the flight time be set once per shot; later calls see the timer as TickGun
    // has counted it down. A distance of 550 gives 5.5, cut to 5 ticks, and anything under 100
    // gives 0, so the first call already answers true.
    if (!(GunFlags & GunAimFixed)) {
        GunFlags |= GunAimFixed;
        ExplosionTimer = static_cast<std::int32_t>(10.0f * distance * 0.001f);
    }
    if (ExplosionTimer > 0)
        GunFlags |= GunShotInFlight;
    else
        GunFlags &= ~GunShotInFlight;
    return ExplosionTimer <= 0;
}

bool Armament::Gun::IsFireTypeState() const {
    // MoveStock writes Next.FireType only on arrival, so a match means the stock is there. A gun
    // that already had the fire type matches without moving.
    switch (Next.State) {
        case GS_MoveToDirect:
            return Next.FireType == 0;
        case GS_MoveToBallistic:
            return Next.FireType == 1;
        case GS_MoveToZenith:
            return Next.FireType == 2;
        case GS_MoveToBombardment:
            return Next.FireType == 3;
        default:
            return false;
    }
}

bool Armament::Gun::MoveStock(const GunDescriptor& desc, std::int32_t fireType) {
    float wanted = 0.0f;
    switch (fireType) {
        case 0:
            wanted = desc.StockDirectAngle;
            break;
        case 1:
            wanted = desc.StockBallisticAngle;
            break;
        case 2:
            wanted = desc.StockZenithAngle;
            break;
        case 3:
            // Bombardment has no elevation of its own: the stock angle is left as it is and the
            // fire type counts as reached at once.
            Next.FireType = 3;
            return true;
        default:
            throw COMMON_FAILURE(L"Unknown FireType");
    }
    // Steps start from Current and are written to Next, so calling this twice before Next becomes
    // current still moves the stock by one step only.
    const float current = Current.StockTurnAngle;
    // A stock without elevation speed (the desc's default, and every gun without a stock) takes
    // its elevation at once: stepping by nothing it would never reach it, and the gun would wait
    // for its fire type for ever.
    if (fireType != Current.FireType && desc.StockRotationSpeed > math::EPSILON &&
        desc.StockRotationSpeed <= std::fabs(wanted - current) + math::EPSILON) {
        // With a speed of 0.1, going from 0 to 0.25 passes 0.1 and 0.2; the 0.05 left is less than
        // a step, so the next call lands on 0.25 and sets the fire type.
        Next.StockTurnAngle =
            current + (wanted > current ? desc.StockRotationSpeed : -desc.StockRotationSpeed);
        return false;
    }
    Next.StockTurnAngle = wanted;
    Next.FireType = fireType;
    return true;
}

void Armament::Gun::Release(const ArmamentDesc& armament, std::int32_t turretIndex) {
    // An unarmed gun keeps its state, so calling this again after the sequence was disarmed does
    // nothing.
    if (!(GunFlags & GunArmed)) return;
    GunFlags |= GunReleased;
    if (turretIndex < 0 || static_cast<std::size_t>(turretIndex) >= armament.TurretDescs.size()) {
        Next.State = GS_Idle;
        return;
    }
    // With a turret the gun does not rest yet: TickGun counts the waiting time down in this state
    // and then turns the turret back.
    Next.State = GS_Reverse;
    WaitingCommandTimer = armament.TurretDescs[turretIndex].WaitingCommandTime;
}

// --- Armament ---

const GunDescriptor& Armament::GetGunDesc(const Gun& gun) const {
    // Unchecked: the desc must be bound and the gun's index valid. GetGunTurret tests both and
    // answers null.
    return desc_->GunDescs[gun.Index];
}

const TurretDescriptor* Armament::GetGunTurret(const Gun& gun) const {
    if (desc_ == nullptr || !desc_->IsValidGunIndex(gun.Index)) return nullptr;
    const std::int32_t turret = desc_->GunDescs[gun.Index].TurretNumber;
    // The position must exist in the desc and in the live list, because GetTurret uses it to index
    // Turrets without a further test.
    if (turret < 0 || static_cast<std::size_t>(turret) >= desc_->TurretDescs.size() ||
        static_cast<std::size_t>(turret) >= Turrets.size())
        return nullptr;
    return &desc_->TurretDescs[turret];
}

Armament::Turret* Armament::GetTurret(const Gun& gun) {
    const TurretDescriptor* desc = GetGunTurret(gun);
    // GetGunTurret returns a pointer into the desc's vector, so the difference from its start is
    // the turret's position.
    return desc == nullptr ? nullptr : &Turrets[desc - desc_->TurretDescs.data()];
}

std::int32_t Armament::ChooseGun(const GameObject& target, const math::vec3& toTarget,
                                 float& requiredRange, bool acceptLowPriority,
                                 const FireRangeTest& test) const {
    if (desc_ == nullptr) return kNoGunAvailable;
    if (ArmamentFlags & AllShortOfCrew) return kAllShortOfCrew;
    if (ArmamentFlags & AllOutOfAmmo) return kAllOutOfAmmo;
    const float distance = toTarget.Length();
    const int targetType = target.GetDesc().TargetType;
    // The early answers above return before this line and leave the caller's value unchanged.
    requiredRange = 0.0f;
    GunRemarks remarks;
    std::int32_t best = -1;
    // Lets the first gun become the best even with a score of 0; best stays -1 only when there are
    // no guns.
    float bestScore = -std::numeric_limits<float>::infinity();
    const std::size_t count = std::min(Guns.size(), desc_->GunDescs.size());
    for (std::size_t i = 0; i < count; ++i) {
        const GunDescriptor& gun = desc_->GunDescs[i];
        const std::uint32_t flags = Guns[i].GunFlags;
        bool qualifies = false;
        if (flags & GunShortOfCrew)
            remarks.ShortOfCrew = true;
        else if (flags & GunOutOfAmmo)
            remarks.OutOfAmmo = true;
        else if (test.SkipSectorTest || !OutsideGunSector(gun, toTarget, false))
            qualifies = GunReaches(gun, distance, test, requiredRange, remarks);
        const float score =
            qualifies ? desc_->GetGunPriority(targetType, static_cast<int>(i)) : 0.0f;
        // Strictly greater, so of two guns with equal priority the earlier one wins.
        if (score > bestScore) {
            bestScore = score;
            best = static_cast<std::int32_t>(i);
        }
    }
    // A gun that did not qualify scored 0 and fails both limits. A best score of 1.0 passes the
    // limit of 0 but not the limit of 1.
    if (best >= 0 && bestScore > (acceptLowPriority ? 0.0f : 1.0f)) return best;
    // One gun may leave a remark while another reaches the target with too low a priority; the
    // remark is then still the answer.
    if (remarks.OutOfRange) return kTargetOutOfRange;
    if (remarks.OutOfAmmo) return kAllOutOfAmmo;
    if (remarks.ShortOfCrew) return kAllShortOfCrew;
    if (remarks.TooFar) return kTargetTooFar;
    if (remarks.NoFireMode) return kNoFireMode;
    return kNoGunChosen;
}

std::int32_t Armament::TestFire(const math::vec3& toPlace, float& requiredRange,
                                const FireRangeTest& test) const {
    if (desc_ == nullptr) return kNoGunAvailable;
    if (ArmamentFlags & AllShortOfCrew) return kAllShortOfCrew;
    if (ArmamentFlags & AllOutOfAmmo) return kAllOutOfAmmo;
    const std::size_t count = std::min(Guns.size(), desc_->GunDescs.size());
    if (count == 0) return kNoGunAvailable;
    const float distance = toPlace.Length();
    requiredRange = 0.0f;
    GunRemarks remarks;
    for (std::size_t i = 0; i < count; ++i) {
        const GunDescriptor& gun = desc_->GunDescs[i];
        // These guns leave no remark, nor do those outside their sector.
        if (Guns[i].GunFlags & (GunShortOfCrew | GunOutOfAmmo)) continue;
        if (!test.SkipSectorTest && OutsideGunSector(gun, toPlace, true)) continue;
        // Guns are tried in descriptor order and the first that reaches ends the search, so
        // requiredRange may hold the demand of an earlier gun even on success.
        if (GunReaches(gun, distance, test, requiredRange, remarks))
            return static_cast<std::int32_t>(i);
    }
    if (remarks.OutOfRange) return kTargetOutOfRange;
    if (remarks.NoFireMode) return kNoFireMode;
    if (remarks.TooFar) return kTargetTooFar;
    // GunReaches leaves a remark whenever it fails, so this is reached only if every gun was
    // skipped before its range was tested.
    return kNoGunAvailable;
}

bool Armament::IsOutsideDeadZone(const math::vec3& point, const math::vec3& fallbackOrigin,
                                 std::int32_t gunIndex) const {
    if (desc_ == nullptr || !IsValidGunIndex(gunIndex) || !desc_->IsValidGunIndex(gunIndex))
        return false;
    const GunDescriptor& gun = desc_->GunDescs[gunIndex];
    const TurretDescriptor* turret = GetGunTurret(Guns[gunIndex]);
    // Turret positions are in the model's frame, so the point and the fallback origin have to be
    // given in the owner's frame too.
    const math::vec3 origin =
        turret != nullptr ? Turrets[gun.TurretNumber].Position : fallbackOrigin;
    const float distance = (point - origin).Length();
    // Being clear of one mode's dead zone is enough; the maximum radii are not looked at here.
    if ((gun.CanFireBallistic && distance > gun.BallisticDeadZone + math::EPSILON) ||
        (gun.CanFireDirect && distance > gun.DirectDeadZone + math::EPSILON))
        return true;
    return gun.CanFireZenith;
}

bool Armament::SetAimingMode(std::int32_t gunIndex, std::int32_t fireType) {
    // Without a desc there is no stock to wait for, so the step counts as done; a bad index
    // answers false.
    if (desc_ == nullptr) return true;
    if (!IsValidGunIndex(gunIndex) || !desc_->IsValidGunIndex(gunIndex)) return false;
    const bool reached = Guns[gunIndex].MoveStock(desc_->GunDescs[gunIndex], fireType);
    // Set on arrival too, because MoveStock writes the next angle in either case. The gun's
    // AimingMode field is not changed here.
    ArmamentFlags |= StocksMoved;
    return reached;
}

// Asking is not free of effects: the first question in an armed sequence starts the delay and may
// draw from the game generator.
bool Armament::IsGunReadyToFire(Gun& gun) const {
    return desc_ != nullptr && desc_->IsValidGunIndex(gun.Index) &&
           gun.IsReadyToFire(desc_->GunDescs[gun.Index]);
}

void Armament::Tick(bool wholeUnitAimed) {
    if (desc_ == nullptr) return;
    // The lists can differ in length until Initialize has matched them to the desc; extra entries
    // on either side get no tick.
    const std::size_t count = std::min(Guns.size(), desc_->GunDescs.size());
    for (std::size_t i = 0; i < count; ++i)
        TickGun(Guns[i], desc_->GunDescs[i], wholeUnitAimed);
}

void Armament::TickGun(Gun& gun, const GunDescriptor& desc, bool wholeUnitAimed) {
    // The timers run before the state is looked at, so a BurstTimer of 1 no longer holds the gun
    // back in this tick.
    if (gun.BurstTimer > 0) --gun.BurstTimer;
    if (gun.DelayTimer > 0) --gun.DelayTimer;
    if (gun.ExplosionTimer > 0) --gun.ExplosionTimer;
    // A gun reset while it aimed or fired keeps its state but no sequence owns it any more:
    // it has nothing to aim at, so it rests instead of firing at the origin.
    if ((gun.GunFlags & GunReleased) && !(gun.GunFlags & GunArmed) &&
        IsAimingOrFiringState(gun.Next.State)) {
        gun.Next.State = GS_Idle;
        return;
    }
    switch (gun.Next.State) {
        case GS_Aimed:
            gun.Next.State = gun.BurstShots < 2 ? GS_Ready : GS_BurstFire;
            // Overrides the choice above: an armed gun between shots or still recoiling goes back
            // to aiming, so it keeps following its target until it may fire.
            if ((gun.GunFlags & GunArmed) && (gun.BurstTimer > 0 || (gun.GunFlags & GunRecoiling)))
                gun.Next.State = GS_Aiming;
            break;
        case GS_MoveToDirect:
        case GS_MoveToBallistic:
        case GS_MoveToZenith:
        case GS_MoveToBombardment:
            // The subtraction relies on the four MoveTo states standing in fire type order:
            // GS_MoveToZenith is 4, less 2 gives fire type 2. The result is not used, as the gun
            // stays in this state until StartAiming moves it on, and IsFireTypeState tells when
            // the stock has arrived.
            gun.MoveStock(desc, gun.Next.State - GS_MoveToDirect);
            ArmamentFlags |= StocksMoved;
            break;
        case GS_Aiming:
            Aim(gun, GS_Aimed, wholeUnitAimed);
            break;
        case GS_AimFailed:
            gun.Next.State = GS_Idle;
            break;
        case GS_Reverse:
            if (const TurretDescriptor* turretDesc = GetGunTurret(gun)) {
                Turret& turret = *GetTurret(gun);
                // A negative waiting time in the desc stops the countdown, so the turret stays
                // turned unless SetTurnToZero raises the flag.
                if (turretDesc->WaitingCommandTime >= 0 && gun.WaitingCommandTimer > 0) {
                    // Raised on the last tick of the wait, so the turn begins in that same tick: a
                    // timer of 10 starts it on the tenth.
                    if (gun.WaitingCommandTimer == 1) turret.TurnToZeroFlag = true;
                    --gun.WaitingCommandTimer;
                }
                if (turret.TurnToZeroFlag) TurnTurretBack(gun, turret, *turretDesc);
            }
            break;
        case GS_Ready:
        case GS_BurstFire:
            // While IsReadyToFire holds the gun through this flag, neither recoil nor release may
            // begin.
            if (!gun.Next.DelayFlag) {
                TurretAimed = false;
                gun.Next.RecoilSpeed = -desc.RecoilSpeed;
                gun.Next.RecoilAmount = 0.0f;
                // Has to come before Release, which may set Next to idle or reverse; Current then
                // still shows the firing state.
                gun.Current.State = gun.Next.State;
                gun.Release(*desc_, desc.TurretNumber);
            }
            break;
        default:
            break;
    }
}

void Armament::Aim(Gun& gun, std::int32_t aimedState, bool wholeUnitAimed) {
    switch (gun.AimingMode) {
        case 1:
            TurnTurret(gun, aimedState);
            break;
        case 0:
            // Otherwise the gun goes on aiming and asks again next tick, while its owner turns.
            if (wholeUnitAimed) gun.Next.State = aimedState;
            break;
        default:
            // RepairRestoredGuns keeps values read from a file from ending here.
            throw COMMON_FAILURE(L"Unknown aiming mode");
    }
}

void Armament::TurnTurret(Gun& gun, std::int32_t aimedState) {
    const TurretDescriptor* desc = GetGunTurret(gun);
    if (desc == nullptr) {
        // A turret the desc no longer has cannot aim the gun.
        gun.Next.State = GS_AimFailed;
        return;
    }
    Turret& turret = *GetTurret(gun);
    const math::vec3 toTarget = gun.LocalTarget - turret.Position;
    const float a = math::GetAngle(toTarget.x, toTarget.z);
    float h = gun.BaseBearing - a;
    if (h > math::PI) h = -a - gun.BaseBearing;
    if (std::fabs(h) > desc->TurnLeftAngle || std::fabs(h) > desc->TurnRightAngle) {
        gun.Next.State = GS_AimFailed;
        return;
    }
    const float current = turret.TurnAngle;
    const float diff = h - current;
    // The zenith tolerance is negative, about -0.157, and so widens the test. With a speed of 0.05
    // and 0.2 left to turn, 0.05 > 0.043 holds and the turret is on target, where a direct shot
    // would need more steps.
    const float tolerance = gun.Next.FireType == 2 ? kZenithTurnTolerance : math::EPSILON;
    if (!TurnsByStep(*desc) || desc->RotationSpeed > std::fabs(diff) + tolerance) {
        turret.NextTurnAngle = h;
        // The turret keeps following the target between shots, but the gun counts as aimed only
        // after the burst timer has run out.
        if (gun.BurstTimer <= 0) {
            gun.Next.State = aimedState;
            TurretAimed = true;
        }
    } else {
        float step = h > current ? 1.0f : -1.0f;
        // A difference of half a turn or more is shorter the other way round. From 3.0 to -3.0 it
        // is -6.0, yet only about 0.28 across the half-turn mark, so the turret steps up and
        // NormalizeAngle wraps the result.
        if (std::fabs(diff) + math::EPSILON >= math::PI) step = -step;
        turret.NextTurnAngle = math::NormalizeAngle(current + step * desc->RotationSpeed);
    }
    ArmamentFlags |= TurretsTurned;
}

void Armament::TurnTurretBack(Gun& gun, Turret& turret, const TurretDescriptor& desc) {
    const float a = turret.TurnAngle;
    // The last step lands on 0 exactly and only then does the gun go idle. At a speed of 0.1 an
    // angle of 0.25 goes to 0.15, 0.05 and 0; without this branch it would swing to and fro around
    // rest.
    if (!TurnsByStep(desc) || desc.RotationSpeed > std::fabs(a) + math::EPSILON) {
        turret.NextTurnAngle = 0.0f;
        gun.Next.State = GS_Idle;
        turret.TurnToZeroFlag = false;
    } else {
        turret.NextTurnAngle = a > 0.0f ? a - desc.RotationSpeed : a + desc.RotationSpeed;
    }
    ArmamentFlags |= TurretsTurned;
}

void Armament::SetTurnToZero(std::int32_t turretIndex, bool value) {
    if (turretIndex >= 0 && static_cast<std::size_t>(turretIndex) < Turrets.size())
        Turrets[turretIndex].TurnToZeroFlag = value;
}

void Armament::CancelAll() {
    for (Gun& gun : Guns) {
        gun.GunFlags |= GunReleased;
        if (gun.GunFlags & GunArmed) {
            gun.Next.DelayFlag = false;
            for (Gun& other : Guns) {
                if (other.Index != 0) other.GunFlags &= ~GunArmed;
            }
            gun.TargetObject.reset();
        }
        // In TickGun a reversing gun turns its turret only with time left on this timer or with
        // the flag below set, so both must be cleared to keep the turret where it stands.
        gun.WaitingCommandTimer = 0;
        if (Turret* turret = GetTurret(gun)) turret->TurnToZeroFlag = false;
    }
}

void Armament::ResetGunTimers() {
    for (Gun& gun : Guns) {
        // A turret whose TurnToZeroFlag is already up goes on turning back, as the new waiting
        // time does not clear the flag.
        if (gun.Current.State == GS_Reverse) gun.WaitingCommandTimer = kResetWaitingTicks;
    }
}

void Armament::Animate(ObjectModel& model, float fraction) const {
    bool changed = false;
    for (const Turret& turret : Turrets) {
        if (turret.BaseBone < 0 ||
            std::fabs(turret.TurnAngle - turret.NextTurnAngle) <= math::EPSILON)
            continue;
        // A straight blend of the two angles: from 0.2 to 0.4 at fraction 0.5 the bone stands at
        // 0.3. Only the model changes, so the next tick starts from the same angles whatever was
        // drawn.
        model.SetBoneRotation(turret.BaseBone, math::vec3::UNIT_Y,
                              turret.TurnAngle +
                                  (turret.NextTurnAngle - turret.TurnAngle) * fraction);
        changed = true;
    }
    for (const Gun& gun : Guns) {
        const float from = gun.Current.StockTurnAngle;
        const float to = gun.Next.StockTurnAngle;
        if (gun.StockBone < 0 || from == to) continue;
        model.SetBoneRotation(gun.StockBone, kTickStockAxis, from + (to - from) * fraction);
        changed = true;
    }
    // Once after all rotations, and not at all when nothing moved.
    if (changed) model.UpdateBones();
}

void Armament::RepairRestoredGuns() {
    if (desc_ == nullptr) return;
    const std::size_t count = std::min(Guns.size(), desc_->GunDescs.size());
    for (std::size_t i = 0; i < count; ++i) {
        const GunDescriptor& desc = desc_->GunDescs[i];
        Gun& gun = Guns[i];
        // Aim throws on any other mode, so a bad value has to be replaced before the first tick.
        if (gun.AimingMode != 0 && gun.AimingMode != 1)
            gun.AimingMode = desc.TurretNumber >= 0 ? 1 : 0;
        // Loading copies Current into Next, so a bad fire type sits in both states and must be
        // replaced in both.
        for (GunState* state : {&gun.Current, &gun.Next}) {
            if (state->FireType < 0 || state->FireType > 3) state->FireType = desc.DefaultFireType;
        }
    }
}

} // namespace objects
