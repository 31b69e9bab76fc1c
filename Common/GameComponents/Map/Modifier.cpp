/*
 * Answers ray, height and terrain queries on a mesh laid over the relief, and reads and writes
 * such meshes and the container that owns them. Height queries drop a vertical ray onto the mesh,
 * and the face it hits is looked up in the runs of terrainIds_. The container holds plain owning
 * pointers, so its loading, validation and clearing decide when each modifier is deleted.
 */
#include "Common/GameComponents/Map/Modifier.h"

#include <algorithm>
#include <set>

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/Texture.h"

namespace map {

namespace {

constexpr float kModifierProbeHeight = 1000.0f;

// The point's own y is ignored, so a point below the surface still gets its height; a surface
// above the probe's start is not found.
math::ray ModifierProbe(const math::vec3& point) {
    return math::ray(math::vec3(point.x, kModifierProbeHeight, point.z), math::vec3::NEG_UNIT_Y);
}

} // namespace

template <class Archive>
void Modifier::TerrainIdSubset::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("TerrainId", TerrainId);
    ar& make_nvp("LastFace", LastFace);
}

Modifier::Modifier() : mesh_(ModifierVertex::FVF, geometry::TriangleList, 0) {}

// Defined here, where render::Texture is a complete type, because releasing the counted pointer
// needs it.
Modifier::~Modifier() = default;

void Modifier::SetTexture(boost::intrusive_ptr<render::Texture> texture) {
    texture_ = std::move(texture);
}

void DrawMeshNormals(const geometry::Mesh& mesh) {
    render::Renderer* renderer = ::GetRenderer();
    if (renderer == nullptr) return;
    const math::color4 red(1.0f, 0.0f, 0.0f, 1.0f);
    const geometry::VertexBuffer& vertices = mesh.GetVertexBuffer();
    for (std::uint32_t i = 0; i < vertices.GetSize(); ++i) {
        const auto* v = reinterpret_cast<const ModifierVertex*>(vertices.GetVertex(i));
        renderer->AuxDrawLine(v->Position, v->Position + v->Normal * 2.0f, red, math::mat4x4());
    }
}

void Modifier::DrawNormals() const {
    DrawMeshNormals(mesh_);
}

bool Modifier::IntersectRay(const math::ray& r, math::vec3& point) const {
    return mesh_.IntersectRay(point, r);
}

// On a miss, height keeps the value the caller gave it.
bool Modifier::GetHeight(const math::vec3& point, float& height) const {
    math::vec3 hit;
    if (!mesh_.IntersectRay(hit, ModifierProbe(point))) return false;
    height = hit.y;
    return true;
}

// Runs must be in ascending order of LastFace. With runs ending at faces 9 and 14, face 9 belongs
// to the first, face 10 to the second, and face 15 gives -1.
std::int32_t Modifier::GetFaceTerrain(std::uint32_t face) const {
    for (const TerrainIdSubset& subset : terrainIds_) {
        // A negative LastFace is ruled out before the cast, which would turn -1 into the largest
        // unsigned value and match every face.
        if (subset.LastFace >= 0 && static_cast<std::uint32_t>(subset.LastFace) >= face) {
            return subset.TerrainId;
        }
    }
    return -1;
}

bool Modifier::GetHeightAndTerrain(const math::vec3& point, float& height,
                                   std::int32_t& terrain) const {
    math::vec3 hit;
    std::uint32_t face = 0;
    // The indexed search is used because the face number is needed as well as the hit point. Both
    // outputs are written only on a hit.
    if (!geometry::IntersectRayIndexed(hit, face, mesh_.GetIndexBuffer(), mesh_.GetVertexBuffer(),
                                       ModifierProbe(point))) {
        return false;
    }
    height = hit.y;
    terrain = GetFaceTerrain(face);
    return true;
}

template <class Archive>
void Modifier::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    // load reads these items in the same order; the two must change together.
    ar << make_nvp("Mesh", mesh_);
    ar << make_nvp("Texture", texture_);
    ar << make_nvp("TerrainId", terrainIds_);
    ar << make_nvp("EnableAlpha", enableAlpha_);
}

template <class Archive>
void Modifier::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar >> make_nvp("Mesh", mesh_);
    ar >> make_nvp("Texture", texture_);
    ar >> make_nvp("TerrainId", terrainIds_);
    // Three indices make a triangle: 12000 indices give 4000 and are kept, 12003 give 4001 and
    // empty the modifier.
    const std::uint32_t triangles = mesh_.GetIndexBuffer().GetSize() / 3;
    if (mesh_.GetVertexBuffer().GetSize() > kMaxVertices || triangles > kMaxTriangles) {
        mesh_.GetVertexBuffer().Clear();
        mesh_.GetIndexBuffer().Clear();
        mesh_.UpdateSubset();
        terrainIds_.clear();
        texture_.reset();
        debug::LogLine(L"Modifier is too big. please generate mesh");
    }
    // Read even for an emptied modifier, so that the archive stands at the right place for
    // whatever follows.
    ar >> make_nvp("EnableAlpha", enableAlpha_);
}

template <class T>
TModifierContainer<T>::~TModifierContainer() {
    Clear();
}

template <class T>
void TModifierContainer<T>::Clear() {
    for (T* modifier : modifiers_)
        delete modifier;
    modifiers_.clear();
}

template <class T>
void TModifierContainer<T>::Add(std::unique_ptr<T> modifier) {
    modifiers_.push_back(modifier.release());
}

template <class T>
void TModifierContainer<T>::Validate() {
    std::vector<T*> kept;
    // Reserved before anything is deleted, so the loop never has to allocate halfway through.
    kept.reserve(modifiers_.size());
    for (T* modifier : modifiers_) {
        if (modifier != nullptr && modifier->IsValid()) {
            kept.push_back(modifier);
            continue;
        }
        delete modifier;
        debug::LogLine(L"Invalid modifier - deleted");
    }
    modifiers_.swap(kept);
}

template <class T>
template <class Archive>
void TModifierContainer<T>::save(Archive& ar, const unsigned int) const {
    // The record never holds a modifier that cannot be drawn.
    const_cast<TModifierContainer*>(this)->Validate();
    // Saving can therefore delete modifiers from a container passed as const, and pointers to them
    // held elsewhere dangle.
    ar << boost::serialization::make_nvp("Modifiers", modifiers_);
}

template <class T>
template <class Archive>
void TModifierContainer<T>::load(Archive& ar, const unsigned int) {
    // Reading goes into a local list, so the modifiers already held stay untouched if the archive
    // throws.
    std::vector<T*> loaded;
    // A file may name one modifier twice (an object reference): each is owned once. Whatever
    // was made before a failure is freed with it.
    const auto adopt = [&] {
        std::set<T*> seen;
        std::vector<T*> unique;
        for (T* modifier : loaded) {
            // Keeps the first mention of each and the order: A, B, A, null becomes A, B. Without
            // this a shared modifier would be deleted twice.
            if (modifier != nullptr && seen.insert(modifier).second) unique.push_back(modifier);
        }
        return unique;
    };
    try {
        ar >> boost::serialization::make_nvp("Modifiers", loaded);
    } catch (...) {
        for (T* modifier : adopt())
            delete modifier;
        throw;
    }
    Clear();
    modifiers_ = adopt();
}

// The template's members are defined in this file, so a container of another type needs its own
// instantiation here.
template class TModifierContainer<Modifier>;

} // namespace map

HV3_INSTANTIATE_SERIALIZE(map::Modifier::TerrainIdSubset)
HV3_INSTANTIATE_SAVE_LOAD(map::Modifier)
HV3_INSTANTIATE_SAVE_LOAD(map::ModifierContainer)
