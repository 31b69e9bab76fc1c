/*
 * Runs a trench as a row of segments with indexed places for soldiers. The places are the shared
 * state: an ObjectId of 0 means nobody holds it, a negative one is a reservation by that soldier,
 * a positive one an occupant. Live periodically sends one nearby soldier to a free place; a place
 * is then reserved, occupied or cancelled, and later left. LeavePlay empties the places and lifts
 * soldiers still below ground. Picking, digging and edge tests share one band test around the
 * segments, and RestoreLinks turns loaded ids back into pointers.
 */
#include "Common/GameComponents/GameObjects/World/Trench.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

// The parameter of the point's projection on the segment's axis: 0 at From, 1 at its end.
// A segment of no length has no axis.
bool TrenchAxisParameter(const TrenchSegment& segment, const math::vec3& point, float& t) {
    // Dir spans the whole segment and is not a unit vector, hence the division by its squared
    // length. With Dir (4, 0, 0), a point 1 along the axis gives 4 / 16 = 0.25.
    const float length2 = math::Dot(segment.Dir, segment.Dir);
    if (length2 <= 0.0f) return false;
    t = math::Dot(point - segment.From, segment.Dir) / length2;
    return true;
}

// The point lies beside the segment, within width of its axis.
bool TrenchBandHolds(const TrenchSegment& segment, const math::vec3& point, float width) {
    float t = 0.0f;
    // The band ends flat at both ends of the segment. The distance below includes height, which is
    // why callers with a sunken point raise it by Depth first.
    if (!TrenchAxisParameter(segment, point, t) || t < 0.0f || t > 1.0f) return false;
    const math::vec3 offset = point - (segment.From + segment.Dir * t);
    return math::Dot(offset, offset) <= width * width;
}

// A soldier who left his place without climbing out stands sunk this close to it.
constexpr float kTrenchSunkReach = 1.0f;
// Below the ground by more than this, a soldier stands sunk.
constexpr float kTrenchSunkBand = 0.03f;

// Soldiers are called in from this far around the trench.
constexpr float kTrenchRecruitRadius = 20.0f;
// A group's trench rule: bits 2-3 of its flag word, 1 keeps its soldiers out, 2 sends them.
constexpr std::uint32_t kTrenchGroupShift = 2;
// A flag word of 8 gives (8 >> 2) & 3 = 2, which accepts. The values 0 and 3 match neither rule
// and leave the choice to the later test.
constexpr std::uint32_t kTrenchGroupRuleMask = 3;
constexpr std::uint32_t kTrenchGroupRefuses = 1;
constexpr std::uint32_t kTrenchGroupAccepts = 2;

// Crew and servicemen are wanted elsewhere: they count as twice as far.
float TrenchRecruitWeight(const GameObject& soldier) {
    const auto* desc = dynamic_cast<const SoldierDesc*>(&soldier.GetDesc());
    return desc != nullptr && (desc->CanBeCrew || desc->SupplyType != 0) ? 2.0f : 1.0f;
}

// An unknown id and an object whose own id is 0 both come back as null, so callers need just one
// check.
GameObjectPtr TrenchLookUp(std::int32_t id) {
    const map::MapObjectPtr found = map::GameMap::Instance().GetObject(id);
    if (!found || found->GetId() == 0) return nullptr;
    return AsGameObject(found);
}

} // namespace

Trench::Trench() : LeafBase(kCategory, kObjectFlags, kClassFlags) {
    RenderFlags |= render_flags::kPickable;
}

Trench::Trench(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {
    RenderFlags |= render_flags::kPickable;
}

Trench::~Trench() = default;

// Connections to a trench that cannot be found are dropped. Places are emptied instead of erased,
// because soldiers address them by index and erasing one would shift the rest.
void Trench::RestoreLinks() {
    LeafBase::RestoreLinks();
    Connections.erase(std::remove_if(Connections.begin(), Connections.end(),
                                     [](TrenchConnection& link) {
                                         link.Trench = TrenchLookUp(link.TrenchId);
                                         return link.Trench == nullptr;
                                     }),
                      Connections.end());
    for (TrenchPosition& place : Positions) {
        // Reservations (negative ids) belong to soldiers on their way; they stay.
        if (place.ObjectId <= 0) continue;
        place.Object = TrenchLookUp(place.ObjectId);
        if (place.Object) {
            place.Object->SetContainer(this);
        } else {
            place.ObjectId = 0;
        }
    }
}

// Only the epoch passes from the next state to the current one; a placement written to the next
// state is not taken over here.
void Trench::ApplyChanges() {
    CurrentStateRef().Epoch = NextState().Epoch;
    RenderFlags &= ~render_flags::kTickChange;
    GameObjectFlags &= ~object_flags::kStateChanged;
}

void Trench::Live(std::int32_t tick) {
    GameObjectFlags &= ~object_flags::kLived;
    // ApplyChanges later copies this tick into the current state.
    NextStateRef().Epoch = tick;
    RecruitSoldiers();
}

// The trench is not put on the ground or stood upright; the pending request is simply dropped.
void Trench::FixPlacement() {
    GameObjectFlags &= ~object_flags::kPlacementRenderPending;
}

void Trench::LeavePlay() {
    for (TrenchConnection& link : Connections) {
        link.Trench.reset();
        link.TrenchId = 0;
    }
    for (TrenchPosition& place : Positions) {
        // A reservation goes with the trench: nobody walks into a place of it any more.
        if (place.ObjectId < 0) place.ObjectId = 0;
        if (!place.Object) continue;
        // A soldier leaving its place empties it itself: it is held until it has left.
        const GameObjectPtr occupant = place.Object;
        // A soldier gets its own way out of a vanished trench, while other occupants merely lose
        // their container. The place is cleared afterwards in both cases.
        if (auto* soldier = dynamic_cast<Soldier*>(occupant.get())) {
            soldier->LeaveGoneTrench();
        } else {
            occupant->ClearContainer();
        }
        place.Object.reset();
        place.ObjectId = 0;
    }
    // This follows the emptying of the places because the search passes over soldiers that still
    // have a holder. It also needs the segments and places to tell where the ground was dug.
    RaiseSunkSoldiers();
    LeafBase::LeavePlay();
}

bool Trench::IsDugAt(const math::vec3& point) const {
    for (const TrenchSegment& segment : Segments) {
        // A soldier in the trench stands Depth below the segments' level, so the point is raised
        // by that much before it is compared with the band.
        if (TrenchBandHolds(segment, point + math::vec3::UNIT_Y * Depth, Width)) return true;
    }
    for (const TrenchPosition& place : Positions) {
        // Around a place only the horizontal distance counts, so the depth of the point does not
        // matter.
        const float dx = place.Position.x - point.x;
        const float dz = place.Position.z - point.z;
        if (dx * dx + dz * dz <= kTrenchSunkReach * kTrenchSunkReach) return true;
    }
    return false;
}

void Trench::RaiseSunkSoldiers() {
    map::GameMap& map = map::GameMap::Instance();
    // The search radius grows until it covers the farthest place plus the sunk reach and the
    // farthest segment end plus Width. An end 12 away with a Width of 2 asks for at least 14.
    float reach = kTrenchSunkReach;
    for (const TrenchPosition& place : Positions)
        reach = std::max(reach, (place.Position - GetPosition()).Length() + kTrenchSunkReach);
    for (const TrenchSegment& segment : Segments) {
        for (const math::vec3& end : {segment.From, segment.From + segment.Dir})
            reach = std::max(reach, (end - GetPosition()).Length() + Width);
    }
    map::GameMap::ObjectList found;
    map.CollectUnits(GetPosition(), reach, found, [this, &map](const map::MapObject& object) {
        const auto* soldier = dynamic_cast<const Soldier*>(&object);
        if (soldier == nullptr || soldier->GetHolder()) return false;
        // The next state is read, so a soldier moved during this tick is judged by where it is
        // about to stand.
        const math::vec3 at = soldier->NextState().Transformation.GetPosition();
        // On ground at 10, a soldier at 9.98 is left alone and one at 9.5 is raised, provided it
        // is within the dug area. Without that last test, soldiers standing low for other reasons
        // nearby would be lifted as well.
        return at.y < map.GetCellHeight(at) - kTrenchSunkBand && IsDugAt(at);
    });
    // The soldiers are raised only after the search has finished, so none is moved while the map
    // is being walked.
    for (const map::MapObjectPtr& object : found) {
        if (auto* soldier = dynamic_cast<Soldier*>(AsGameObject(object).get()))
            soldier->StandOnGround();
    }
}

bool Trench::HitTest(const math::ray& ray, math::vec3& point) const {
    if (Segments.empty()) return false;
    math::ray local;
    // The box is in the trench's own space and needs the transformed ray, whereas the segments are
    // in world space and are tested with the original one. The box test saves the walk over the
    // segments when the ray misses.
    math::ray::Transformed(local, ray, CurrentState().Transformation.GetInverse());
    if (!Box.OverlapsRay(local)) return false;
    for (const TrenchSegment& segment : Segments) {
        math::vec3 hit;
        if (!math::plane(segment.From, segment.Normal).IntersectRay(hit, ray)) continue;
        // The plane has no limits, so the hit must also fall within the segment's band. The first
        // segment that matches in list order supplies the point, even if a later one is nearer to
        // the ray's start.
        if (TrenchBandHolds(segment, hit, Width)) {
            point = hit;
            return true;
        }
    }
    return false;
}

bool Trench::IntersectRay(const math::ray& ray, math::vec3& point) const {
    return HitTest(ray, point);
}

void Trench::ResetFromDesc(std::uint32_t mask) {
    // The name bit is taken out of the mask, so a reset from the desc leaves the trench's name as
    // it is.
    LeafBase::ResetFromDesc(mask & ~ResetName);
}

int Trench::GetValue(Lua& lua, std::string_view key) {
    // The number is counted from the places at each read, which is why SetValue refuses to write
    // it.
    if (key == "Room") return lua.PushInteger(CountFreePositions());
    return LeafBase::GetValue(lua, key);
}

int Trench::SetValue(Lua& lua, const std::string& key) {
    if (key == "Room") return kValueWriteProtected;
    return LeafBase::SetValue(lua, key);
}

void Trench::RecruitSoldiers() {
    // The value is compared before it is lowered: from 3, two calls return and leave 1, and the
    // third one searches.
    if (RecruitCountdown-- >= 2) return;
    // The countdown is renewed before the check for room, so a full trench also waits for the next
    // round. The random part varies the interval.
    RecruitCountdown = 10 + math::GetGameRandom().Next(10);
    if (CountFreePositions() == 0) return;
    const math::vec3 centre = GetPosition();
    const std::int32_t tick = GameTimer::Instance().GetTick();
    map::GameMap::ObjectList found;
    map::GameMap::Instance().CollectUnits(
        centre, kTrenchRecruitRadius, found, [this, tick](const map::MapObject& object) {
            const auto* unit = dynamic_cast<const Unit*>(&object);
            return unit != nullptr && IsRecruitCandidate(*unit, tick);
        });
    GameObjectPtr chosen;
    float best = 0.0f;
    for (const map::MapObjectPtr& object : found) {
        const GameObjectPtr soldier = AsGameObject(object);
        // The weight multiplies the squared distance: a soldier of weight 2 at 10 scores 200, the
        // same as an ordinary one at about 14.1.
        const float value =
            TrenchRecruitWeight(*soldier) * (soldier->GetPosition() - centre).LengthSquared();
        // A later candidate must be nearer by more than EPSILON: the first of equals stays.
        if (!chosen || value + math::EPSILON < best) {
            chosen = soldier;
            best = value;
        }
    }
    // Without a candidate the cast gives null and no order goes out. Room was checked above with
    // the same IsFree test, so a place is found, the one nearest to the soldier and not to the
    // centre.
    if (auto* soldier = dynamic_cast<Soldier*>(chosen.get()))
        soldier->OrderBoardToTrench(this, FindNearestFreePosition(soldier->GetPosition()));
}

// The conditions before the group rule bind every candidate. The rule can then refuse or accept
// outright, and only soldiers without such a rule are held to the waiting time at the end.
bool Trench::IsRecruitCandidate(const Unit& unit, std::int32_t tick) const {
    constexpr std::uint32_t kInside = object_flags::kCrew | object_flags::kPassenger;
    if (!(unit.GameObjectFlags & object_flags::kSoldier) || (unit.GameObjectFlags & kInside))
        return false;
    if (unit.IsInTrench() || !unit.MicroAICommands.empty() || unit.IsWatchingThroughBinoculars())
        return false;
    if (unit.MovingBehaviour != 2 || unit.MicroAIState != Unit::MAS_Free) return false;
    // An aggressive soldier stays out while nothing threatens it.
    if (unit.MicroAIBehaviour == Unit::MAIB_Agressive && unit.VisibleEnemyCount == 0 &&
        !unit.IsRecentlyAttacked())
        return false;
    // A trench with player 0 takes soldiers of any player; otherwise the owner must match.
    if (PlayerId != 0 && unit.PlayerId != PlayerId) return false;
    if (const UnitGroupPtr& group = unit.GetGroupRef()) {
        const std::uint32_t rule =
            (group->GetAIFlags() >> kTrenchGroupShift) & kTrenchGroupRuleMask;
        if (rule == kTrenchGroupRefuses) return false;
        // Accepting skips only the waiting time below, not the conditions above.
        if (rule == kTrenchGroupAccepts) return true;
    }
    // The soldier must have been without a command for long enough: with the last one at tick 100
    // and a coefficient of 50, it qualifies from tick 151.
    return unit.GetLastCommandTick() + unit.GetMicroAIBehaviourCoef() < tick;
}

// Squared distances are enough for comparing. Of equally near places the lower index wins, and -1
// means that none is free.
std::int32_t Trench::FindNearestFreePosition(const math::vec3& point) const {
    std::int32_t nearest = -1;
    float best = 0.0f;
    for (std::size_t i = 0; i < Positions.size(); ++i) {
        if (!Positions[i].IsFree()) continue;
        const math::vec3 offset = Positions[i].Position - point;
        const float distance = math::Dot(offset, offset);
        if (nearest < 0 || distance < best) {
            nearest = static_cast<std::int32_t>(i);
            best = distance;
        }
    }
    return nearest;
}

std::int32_t Trench::CountFreePositions() const {
    return static_cast<std::int32_t>(std::count_if(
        Positions.begin(), Positions.end(), [](const TrenchPosition& p) { return p.IsFree(); }));
}

std::int32_t Trench::CountOccupiedPositions() const {
    // Reservations have negative ids and are not counted, so a place can be neither free nor
    // occupied.
    return static_cast<std::int32_t>(
        std::count_if(Positions.begin(), Positions.end(),
                      [](const TrenchPosition& p) { return p.ObjectId > 0; }));
}

math::vec3 Trench::GetPositionPoint(std::int32_t index) const {
    // An invalid index yields the zero vector instead of an error, which a caller cannot tell from
    // a real point.
    return ValidPosition(index) ? Positions[static_cast<std::size_t>(index)].Position
                                : math::vec3::ZERO;
}

bool Trench::IsPositionTaken(std::int32_t index, std::int32_t soldierId) const {
    // An invalid index counts as taken, so nobody is sent there.
    if (!ValidPosition(index)) return true;
    const std::int32_t holder = Positions[static_cast<std::size_t>(index)].ObjectId;
    // Without a soldier id, any holder or reservation blocks the place. With one, the soldier's
    // own hold does not: a holder of -7 is open to soldier 7 and taken for soldier 8.
    if (soldierId < 1) return holder != 0;
    return holder != 0 && std::abs(holder) != soldierId;
}

void Trench::ReservePosition(const GameObject& soldier, std::int32_t index) {
    // The negated id marks a soldier on its way. The present holder is not looked at, so callers
    // need to ask IsPositionTaken beforehand.
    if (ValidPosition(index)) Positions[static_cast<std::size_t>(index)].ObjectId = -soldier.Id;
}

void Trench::CancelReservation(const GameObject& soldier, std::int32_t index) {
    if (!ValidPosition(index)) return;
    TrenchPosition& place = Positions[static_cast<std::size_t>(index)];
    // Only the soldier's own reservation is lifted; an occupant's positive id or another soldier's
    // reservation stays.
    if (place.ObjectId == -soldier.Id) place.ObjectId = 0;
}

bool Trench::OccupyPosition(const GameObjectPtr& soldier, std::int32_t index, math::vec3& point) {
    if (!soldier || !ValidPosition(index)) return false;
    TrenchPosition& place = Positions[static_cast<std::size_t>(index)];
    // A place can be entered when nobody holds it or when this soldier reserved it. On refusal
    // neither the place nor the output point changes.
    if (place.ObjectId != 0 && place.ObjectId != -soldier->Id) return false;
    place.Object = soldier;
    place.ObjectId = soldier->Id;
    // The soldier stands below the stored position: a height of 10 with a Depth of 1.5 puts it at
    // 8.5.
    point = place.Position - math::vec3(0.0f, Depth, 0.0f);
    return true;
}

void Trench::Leave(const GameObject& soldier) {
    for (TrenchPosition& place : Positions) {
        // The match is by pointer, so a mere reservation, which has no Object, is not touched
        // here.
        if (place.Object.get() != &soldier) continue;
        place.Object.reset();
        place.ObjectId = 0;
        return;
    }
}

math::vec3 Trench::GetEdgePoint(const math::vec3& point, const math::vec3& toward) const {
    // Works from a sunken point back up to the segments' level. If no segment holds it, the point
    // is returned as it came, without being raised.
    const math::vec3 raised = point + math::vec3::UNIT_Y * Depth;
    for (const TrenchSegment& segment : Segments) {
        if (!TrenchBandHolds(segment, raised, Width)) continue;
        // This is the segment's direction turned a quarter in the horizontal plane: Dir (1, 0, 0)
        // gives (0, 0, 1).
        const math::vec3 side(-segment.Dir.z, 0.0f, segment.Dir.x);
        // The sign picks the side on which the target lies. The factor 1.1 carries a point on the
        // axis just past the band: with a Width of 2 it moves 2.2 sideways.
        const float sign = math::Dot(toward - raised, side) >= 0.0f ? 1.1f : -1.1f;
        return raised + math::Normalized(side) * (sign * Width);
    }
    return point;
}

template <class Archive>
void TrenchState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "SpecialObjectState", boost::serialization::base_object<SpecialObjectState>(*this));
}

template <class Archive>
void TrenchSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "SpecialSave", boost::serialization::base_object<SpecialObjectSaveState>(*this));
}

template <class Archive>
void TrenchSegment::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("From", From);
    ar& make_nvp("Dir", Dir);
    ar& make_nvp("Normal", Normal);
    ar& make_nvp("Length", Length);
}

template <class Archive>
void TrenchPosition::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    // An occupant found by id, else an id not relinked yet; a reservation without occupant is
    // written as 0.
    const std::int32_t occupant = Object ? Object->Id : std::max(ObjectId, 0);
    ar << make_nvp("Position", Position);
    ar << make_nvp("Distance", Distance);
    ar << make_nvp("Object", occupant);
}

template <class Archive>
void TrenchPosition::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar >> make_nvp("Position", Position);
    ar >> make_nvp("Distance", Distance);
    // Only the id is read here. The pointer stays empty until RestoreLinks looks the object up,
    // once the others can be found by id.
    ar >> make_nvp("Object", ObjectId);
    AlwaysFree = 0;
    Object.reset();
}

template <class Archive>
void TrenchConnection::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    // The linked trench's id; a link not relinked yet keeps the id it was read with.
    const std::int32_t linked = Trench ? Trench->Id : TrenchId;
    ar << make_nvp("Point", Point);
    ar << make_nvp("Distance", Distance);
    ar << make_nvp("Trench", linked);
    ar << make_nvp("TrenchDistance", TrenchDistance);
}

template <class Archive>
void TrenchConnection::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar >> make_nvp("Point", Point);
    ar >> make_nvp("Distance", Distance);
    ar >> make_nvp("Trench", TrenchId);
    ar >> make_nvp("TrenchDistance", TrenchDistance);
    // The link is likewise restored from TrenchId in RestoreLinks, which removes the connection if
    // that trench is not found.
    Trench.reset();
}

template <class Archive>
void Trench::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    // The same function writes and reads, so the order of these lines is the order of the stored
    // data, and moving or adding a field changes the format. RecruitCountdown is not among the
    // fields listed here.
    ar& poly::LeafItem<LeafBase>(*this);
    // Lying counts end with the input instead of reserving room first.
    auto segments = poly::Collection(Segments);
    auto positions = poly::Collection(Positions);
    auto connections = poly::Collection(Connections);
    ar& make_nvp("Segments", segments);
    ar& make_nvp("Positions", positions);
    ar& make_nvp("Connections", connections);
    ar& make_nvp("Box", Box);
    ar& make_nvp("Width", Width);
    ar& make_nvp("Depth", Depth);
    ar& make_nvp("Length", Length);
}

} // namespace objects

// The templates are defined in this source file, so each type needs its instantiation here. Places
// and connections use the other macro because they have separate save and load functions.
HV3_INSTANTIATE_SERIALIZE(objects::TrenchState)
HV3_INSTANTIATE_SERIALIZE(objects::TrenchSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::TrenchSegment)
HV3_INSTANTIATE_SAVE_LOAD(objects::TrenchPosition)
HV3_INSTANTIATE_SAVE_LOAD(objects::TrenchConnection)
HV3_INSTANTIATE_SERIALIZE(objects::Trench::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Trench)
