/*
 * Holds the editing and archive code for a map's grass, kept as tufts grouped by kind within each
 * leaf. The radius operations share one distance test, so counting, recolouring and removing at
 * the same point pick the same tufts. A saved group carries only the name of its kind; loading a
 * group asks the kind cache for the object, and the patch that owns the groups then drops those
 * left without one. Code that walks a loaded patch can therefore count on a kind in each group
 * read from the archive.
 */
#include "Common/GameComponents/Map/Grass.h"

#include <algorithm>

#include <boost/format.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/MessageBox.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Platform/Win32/MessageBox.h"

namespace map {

namespace {

// The ground plane is (x, z), so the point's y is compared with the tuft's z. Squared distances
// avoid a root; a radius of 0 matches nothing, not even a tuft exactly at the point.
bool GrassWithin(const Grass& tuft, const math::vec2& point, float radius) {
    const float dx = tuft.Pos.x - point.x;
    const float dz = tuft.Pos.z - point.y;
    return dx * dx + dz * dz < radius * radius;
}

// Channel c of a and b mixed by weight, packed back to a byte by truncation.
std::uint32_t GrassBlendChannel(float a, float b, float weight) {
    // Weight 1 gives a, weight 0 keeps b. Clamping before the scaling keeps the result within 0 to
    // 255, so a weight outside 0 to 1 cannot spill into the neighbouring channel once shifted; a
    // mix of 0.5 becomes 127.5 and is stored as 127.
    const float mixed = a * weight + b * (1.0f - weight);
    return static_cast<std::uint32_t>(std::clamp(mixed, 0.0f, 1.0f) * 255.0f);
}

} // namespace

template <class Archive>
void Grass::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("Pos", Pos);
    ar& make_nvp("Size", Size);
    ar& make_nvp("Angle", Angle);
    ar& make_nvp("Color", Color);
}

GrassContainer::GrassContainer() = default;

// The kind is dereferenced for its name, so desc must not be null.
GrassContainer::GrassContainer(const GrassDescPtr& desc) : DescName(desc->Name), Desc(desc) {}

template <class Archive>
void GrassContainer::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    ar << make_nvp("Elements", Elements);
    ar << make_nvp("DescName", DescName);
}

template <class Archive>
void GrassContainer::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar >> make_nvp("Elements", Elements);
    ar >> make_nvp("DescName", DescName);
    // Desc is not stored, so it is looked up once DescName has been read. A null result is left
    // for GrassPatchContainer::load to handle.
    Desc = GrassDescCache::Instance().Get(DescName);
}

std::int32_t GrassPatchContainer::CountInRadius(const math::vec2& point, float radius) const {
    std::int32_t count = 0;
    for (const GrassContainer& container : containers_) {
        for (const Grass& tuft : container.Elements)
            count += GrassWithin(tuft, point, radius) ? 1 : 0;
    }
    return count;
}

bool GrassPatchContainer::Recolour(const math::vec2& point, float radius,
                                   const math::color4& colour, float weight) {
    bool changed = false;
    for (GrassContainer& container : containers_) {
        for (Grass& tuft : container.Elements) {
            if (!GrassWithin(tuft, point, radius)) continue;
            const math::color4 old = math::color4::FromARGB(tuft.Color);
            // Alpha is blended like the colour channels, and the four bytes are packed back in
            // ARGB order.
            const std::uint32_t argb = GrassBlendChannel(colour.a, old.a, weight) << 24 |
                                       GrassBlendChannel(colour.r, old.r, weight) << 16 |
                                       GrassBlendChannel(colour.g, old.g, weight) << 8 |
                                       GrassBlendChannel(colour.b, old.b, weight);
            // Compared after packing, so a blend too weak to move any byte does not count as a
            // change.
            changed = changed || argb != tuft.Color;
            tuft.Color = argb;
        }
    }
    return changed;
}

bool GrassPatchContainer::RemoveInRadius(const math::vec2& point, float radius) {
    bool removed = false;
    for (GrassContainer& container : containers_) {
        std::vector<Grass>& tufts = container.Elements;
        // The tufts to keep are moved forward in their order; whether any were dropped must be
        // read from the new end before erase invalidates it.
        const auto end = std::remove_if(tufts.begin(), tufts.end(), [&](const Grass& tuft) {
            return GrassWithin(tuft, point, radius);
        });
        removed = removed || end != tufts.end();
        tufts.erase(end, tufts.end());
    }
    // This sweep takes each empty group, including one that Add made and nobody has filled, so it
    // can drop a group while the result is still false. Iterators and references into the
    // containers do not survive it.
    containers_.erase(std::remove_if(containers_.begin(), containers_.end(),
                                     [](const GrassContainer& c) { return c.Elements.empty(); }),
                      containers_.end());
    return removed;
}

GrassPatchContainer::Containers::iterator
GrassPatchContainer::FindByDesc(const std::wstring& name) {
    // May read the description file, since the cache loads a kind on first use.
    const GrassDesc* wanted = GrassDescCache::Instance().Get(name);
    if (wanted == nullptr) return containers_.end();
    return FindByDesc(*wanted);
}

GrassPatchContainer::Containers::iterator GrassPatchContainer::FindByDesc(const GrassDesc& desc) {
    return std::find_if(containers_.begin(), containers_.end(), [&](const GrassContainer& c) {
        // Kinds are matched by look rather than by name, so a group may be found under a different
        // DescName. A group without a kind matches nothing.
        return c.Desc != nullptr && c.Desc->SameLook(desc);
    });
}

GrassContainer& GrassPatchContainer::Add(const GrassDescPtr& desc) {
    containers_.emplace_back(desc);
    // The reference lasts only until the vector grows or is erased from.
    return containers_.back();
}

template <class Archive>
void GrassPatchContainer::save(Archive& ar, const unsigned int) const {
    ar << boost::serialization::make_nvp("Containers", containers_);
}

template <class Archive>
void GrassPatchContainer::load(Archive& ar, const unsigned int) {
    ar >> boost::serialization::make_nvp("Containers", containers_);
    for (auto it = containers_.begin(); it != containers_.end();) {
        if (it->Desc != nullptr) {
            ++it;
            continue;
        }
        // The log and the message both use DescName, so they must come before the erase that
        // destroys it. The erase returns the next group, which is why the iterator is advanced
        // only in the branch above.
        debug::Log(boost::wformat(L"Invalid grass desc %s") % it->DescName);
        (common::MessageBox(L"Invalid grass desc %s, some grass have been removed", L"",
                            platform::MB_ICONINFORMATION_, nullptr, false) %
         it->DescName)
            .Show();
        it = containers_.erase(it);
    }
}

const GrassPatchContainer* GrassMapContainer::FindPatch(std::int32_t leafIndex) const {
    // Uses find because indexing, as GetPatch does, would insert an empty patch for each leaf
    // merely asked about.
    const auto found = leaves_.find(leafIndex);
    return found == leaves_.end() ? nullptr : &found->second;
}

template <class Archive>
void GrassMapContainer::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("Grass", leaves_);
}

} // namespace map

HV3_INSTANTIATE_SERIALIZE(map::Grass)
HV3_INSTANTIATE_SAVE_LOAD(map::GrassContainer)
HV3_INSTANTIATE_SAVE_LOAD(map::GrassPatchContainer)
HV3_INSTANTIATE_SERIALIZE(map::GrassMapContainer)
