// The render cache's decals and grass: the buffers shared by texture, the decal buckets by
// priority and the grass kept per leaf across cycles.
#include <algorithm>
#include <cstring>

#include "Common/Engine/Renderer.h"
#include "Common/Engine/Texture2DEffect.h"
#include "Common/GameComponents/Map/Decal.h"
#include "Common/GameComponents/Map/Grass.h"
#include "Common/GameComponents/Map/MapEffectSupport.h"
#include "Common/GameComponents/Map/MapRenderCache.h"

namespace map {

namespace {

render::TexturePtr BaseTextureOf(const Decal& decal) {
    return decal.GetDesc() != nullptr ? decal.GetDesc()->TextureObject : nullptr;
}

render::TexturePtr BumpTextureOf(const Decal& decal) {
    return decal.GetDesc() != nullptr ? decal.GetDesc()->BumpTexture : nullptr;
}

} // namespace

// ---- Decals ----

void MapRenderCache::AddDecalsToBuckets(const common::PodVector<Decal*>& decals) {
    // A decal without a desc counts as priority 0, and a priority outside the buckets, say -1,
    // lands in bucket 0 as well.
    for (Decal* decal : decals) {
        const std::int32_t priority = decal->GetDesc() != nullptr ? decal->GetDesc()->Priority : 0;
        // Descs keep their priority within the buckets; one made otherwise goes first.
        const bool known = priority >= 0 && priority < kDecalPriorities;
        decalBuckets_[static_cast<std::size_t>(known ? priority : 0)].PushBack(decal);
    }
}

// Picks the first buffer that is unclaimed, or claimed for the same pair of textures, and has
// room, and adds one if none fits. The buffer comes back claimed and locked, and stays locked for
// further decals until UnlockDecal.
MapRenderCache::DecalBuffer&
MapRenderCache::TakeDecalBuffer(const Decal& decal, std::int32_t vertices, bool freePartOnly) {
    const render::TexturePtr base = BaseTextureOf(decal);
    const render::TexturePtr bump = BumpTextureOf(decal);
    auto found =
        std::find_if(decalBuffers_.begin(), decalBuffers_.end(), [&](const DecalBuffer& b) {
            const bool textures =
                b.Active == nullptr || (render::SameTexture(b.Active->BaseTexture, base) &&
                                        render::SameTexture(b.Active->BumpTexture, bump));
            // The sum has to stay below kDecalVertices, so a buffer is never filled to its very
            // last vertex. A buffer added below skips this test; PlaceDecal has bounded the count
            // by then.
            return textures && b.Range.VertexCount + vertices < kDecalVertices;
        });
    if (found == decalBuffers_.end()) {
        decalBuffers_.push_back(MakeDecalBuffer());
        // Adding to the list invalidates iterators, so the new buffer is looked up again from the
        // end.
        found = decalBuffers_.end() - 1;
    }
    DecalBuffer& buffer = *found;
    // Active points at one of the two instances the buffer itself holds, and being set is what
    // marks the buffer as claimed.
    if (buffer.Active == nullptr) {
        buffer.Active = bump ? static_cast<BaseDecalEffectInstance*>(buffer.Bump.get())
                             : static_cast<BaseDecalEffectInstance*>(buffer.Plain.get());
        buffer.Active->BaseTexture = base;
        buffer.Active->BumpTexture = bump;
    }
    // A buffer locked earlier is reused as it is. LockedFrom records which vertex the locked
    // pointer starts at, so that vertices already in the mesh can be left out of the lock.
    if (buffer.Vertices == nullptr) {
        buffer.LockedFrom = freePartOnly ? buffer.Range.VertexCount : 0;
        const render::VertexLock lock =
            freePartOnly && buffer.LockedFrom > 0
                ? buffer.Mesh->LockVertices(buffer.LockedFrom, kDecalVertices - buffer.LockedFrom)
                : buffer.Mesh->LockVertices(0, 0);
        buffer.Vertices = static_cast<std::uint8_t*>(lock.Data);
    }
    return buffer;
}

// Copies the decal's vertices behind those already in a buffer of its textures. Both callers
// ignore the result, so an empty or oversized decal is simply not drawn.
bool MapRenderCache::PlaceDecal(const Decal& decal, bool freePartOnly) {
    const geometry::VertexBuffer& vertices = decal.Mesh.GetVertexBuffer();
    const auto n = static_cast<std::int32_t>(vertices.GetSize());
    // Tested before a buffer is taken, so that a rejected decal neither claims nor locks one.
    if (n > kDecalMeshVertices || n == 0) return false;
    DecalBuffer& buffer = TakeDecalBuffer(decal, n, freePartOnly);
    // VertexCount counts from the start of the mesh, the locked pointer from LockedFrom. With 300
    // vertices present and only the free part locked, the first decal goes to 0; after its 6
    // vertices the next goes to 306 - 300 = 6.
    const std::size_t at = std::size_t(buffer.Range.VertexCount - buffer.LockedFrom);
    std::memcpy(buffer.Vertices + at * sizeof(DecalVertex), vertices.GetData(),
                std::size_t(n) * sizeof(DecalVertex));
    buffer.Range.VertexCount += n;
    // The vertices form a plain triangle list without indices: 12 vertices make 4 triangles.
    buffer.Range.PrimitiveCount = buffer.Range.VertexCount / 3;
    return true;
}

void MapRenderCache::UnlockDecal(DecalBuffer& buffer) {
    if (buffer.Vertices != nullptr) buffer.Mesh->UnlockVertices();
    buffer.Vertices = nullptr;
    buffer.LockedFrom = 0;
}

// Rebuilds all decal geometry from the buckets, reusing the buffers. Every claim and range is
// reset before the first decal is placed, since TakeDecalBuffer searches the whole list.
void MapRenderCache::BuildDecalGeometry() {
    for (DecalBuffer& buffer : decalBuffers_) {
        UnlockDecal(buffer);
        buffer.Active = nullptr;
        buffer.Range = TriangleRange();
    }
    // Buckets are walked from 0 up, so lower priorities come first within a buffer and claim
    // buffers first.
    for (const common::PodVector<Decal*>& bucket : decalBuckets_) {
        for (const Decal* decal : bucket)
            PlaceDecal(*decal, false);
    }
    UnlockDecalBuffers();
}

// Appends one decal without a rebuild. It does not enter the buckets, so the next
// BuildDecalGeometry keeps it only if AddDecalsToBuckets was given it too. The buffer stays locked
// until UnlockDecalBuffers.
void MapRenderCache::AddDecalNow(const Decal& decal) {
    PlaceDecal(decal, true);
}

void MapRenderCache::UnlockDecalBuffers() {
    for (DecalBuffer& buffer : decalBuffers_)
        UnlockDecal(buffer);
}

// ---- Grass ----

MapRenderCache::GrassBuffer& MapRenderCache::TakeGrassBuffer(const render::TexturePtr& texture,
                                                             std::int32_t key,
                                                             std::int32_t vertices) {
    // The first buffer, in order, that is free or the key's of the same texture, with room.
    const auto takes = [&](const GrassBuffer& b) {
        const render::TexturePtr& own = b.Instance->GetTexture();
        const bool free = !own;
        const bool same = own && render::SameTexture(own, texture) && b.Key == key;
        // Unlike the decal test, this one lets a buffer fill up to exactly kGrassVertices.
        return (free || same) && b.Range.VertexCount + vertices < kGrassVertices + 1;
    };
    std::size_t found = grassBuffers_.size();
    if (!freeGrass_.empty()) found = *freeGrass_.begin();
    // A free buffer is empty: it has room for any chunk.
    if (found < grassBuffers_.size() && !takes(grassBuffers_[found])) {
        found = static_cast<std::size_t>(
            std::find_if(grassBuffers_.begin(), grassBuffers_.end(), takes) -
            grassBuffers_.begin());
    } else if (const auto keyed = grassByKey_.find(key); keyed != grassByKey_.end()) {
        // The key's indices are in ascending order, so the search can stop at the free buffer
        // found above. With 5 free and the key holding 2 and 7, buffer 2 is tried; if it is full,
        // 7 ends the loop and 5 is taken.
        for (const std::size_t index : keyed->second) {
            if (index >= found) break;
            if (takes(grassBuffers_[index])) {
                found = index;
                break;
            }
        }
    }
    // The new buffer's index is the old size, which is what found holds here.
    if (found == grassBuffers_.size()) AddGrassBuffer();
    GrassBuffer& buffer = grassBuffers_[found];
    // The texture is set before RekeyGrass, which reads it to decide whether the buffer is still
    // free.
    if (!buffer.Instance->GetTexture()) {
        buffer.Instance->SetTexture(texture);
        RekeyGrass(found, key);
    }
    buffer.Stale = 0;
    if (buffer.Vertices == nullptr) {
        buffer.Vertices = static_cast<GrassVertex*>(buffer.Mesh->LockVertices(0, 0).Data);
        // The index pointer starts behind the triangles already present (10 triangles, 30 indices)
        // and moves on with each quad, while Vertices stays at the start and is indexed by
        // VertexCount.
        buffer.Indices = buffer.Mesh->LockIndices(0, 0).Data + buffer.Range.PrimitiveCount * 3;
    }
    return buffer;
}

void MapRenderCache::AddGrassBuffer() {
    grassBuffers_.push_back(MakeGrassBuffer());
    const std::size_t index = grassBuffers_.size() - 1;
    grassByKey_[grassBuffers_[index].Key].push_back(index);
    freeGrass_.insert(index);
}

// Moves a buffer to another key's list and brings freeGrass_ into line with its texture. The
// buffer must be listed under its current Key, or the erase would hit the wrong entry; both lists
// stay sorted for the searches.
void MapRenderCache::RekeyGrass(std::size_t index, std::int32_t key) {
    GrassBuffer& buffer = grassBuffers_[index];
    std::vector<std::size_t>& old = grassByKey_[buffer.Key];
    old.erase(std::lower_bound(old.begin(), old.end(), index));
    std::vector<std::size_t>& now = grassByKey_[key];
    now.insert(std::lower_bound(now.begin(), now.end(), index), index);
    buffer.Key = key;
    if (buffer.Instance->GetTexture()) {
        freeGrass_.erase(index);
    } else {
        freeGrass_.insert(index);
    }
}

namespace {

// One quad of a tuft: four vertices counting the corner code up from first, two triangles.
void AppendGrassQuad(MapRenderCache::GrassBuffer& buffer, const Grass& item, float first,
                     float texIndex, float angle) {
    const std::int32_t base = buffer.Range.VertexCount;
    for (int k = 0; k < 4; ++k) {
        GrassVertex& v = buffer.Vertices[base + k];
        v.Position = item.Pos;
        v.Color = item.Color;
        // All four vertices share the tuft's position, so Corner alone tells them apart: 4 to 7
        // for the first quad, 8 to 11 for the second.
        v.Corner = first + static_cast<float>(k);
        v.TexIndex = texIndex;
        v.Size = item.Size;
        v.Angle = angle;
    }
    // Indices are 16 bits wide, which limits how many vertices a buffer may hold. For base 8 the
    // quad is 8, 9, 10, 10, 11, 8.
    const auto b = static_cast<std::uint16_t>(base);
    const std::uint16_t quad[6] = {b,
                                   static_cast<std::uint16_t>(b + 1),
                                   static_cast<std::uint16_t>(b + 2),
                                   static_cast<std::uint16_t>(b + 2),
                                   static_cast<std::uint16_t>(b + 3),
                                   b};
    std::copy(std::begin(quad), std::end(quad), buffer.Indices);
    buffer.Indices += 6;
    buffer.Range.PrimitiveCount += 2;
    buffer.Range.VertexCount += 4;
}

} // namespace

void MapRenderCache::AddGrass(std::int32_t leafIndex, const GrassPatchContainer& grass) {
    if (!IsDetailOn() || grass.GetContainers().empty() || HasLeafGrass(leafIndex)) return;
    for (const GrassContainer& group : grass.GetContainers()) {
        // A kind without a texture has nothing to draw (and could not key a buffer).
        if (group.Elements.empty() || !group.Desc || !group.Desc->TextureObject) continue;
        const render::TexturePtr texture = group.Desc->TextureObject;
        const auto texId = static_cast<float>(group.Desc->TexId);
        // Each tuft takes two quads of four vertices.
        std::int32_t remaining = 8 * static_cast<std::int32_t>(group.Elements.size());
        std::int32_t chunkLeft = 0;
        GrassBuffer* buffer = nullptr;
        for (const Grass& item : group.Elements) {
            if (chunkLeft == 0) {
                // A group too big for one buffer is split into chunks. kGrassVertices must be a
                // multiple of 8, or chunkLeft would step past 0 and no new buffer would be taken.
                const std::int32_t chunk = std::min(remaining, kGrassVertices);
                remaining -= chunk;
                buffer = &TakeGrassBuffer(texture, leafIndex, chunk);
                chunkLeft = chunk;
            }
            AppendGrassQuad(*buffer, item, 4.0f, texId + 1.0f, item.Angle * 2.0f);
            // The second quad stands a quarter turn from the first: an Angle of 0.5 gives 1.0 and
            // about 2.57.
            AppendGrassQuad(*buffer, item, 8.0f, texId, item.Angle * 2.0f + 1.5707964f);
            chunkLeft -= 8;
        }
    }
}

// Also clears the stale mark of the leaf's buffers, which is how grass already built survives
// FinishGrass. A key whose buffers were all released keeps an empty list, hence the test at the
// end.
bool MapRenderCache::HasLeafGrass(std::int32_t leafIndex) {
    const auto keyed = grassByKey_.find(leafIndex);
    if (keyed == grassByKey_.end()) return false;
    for (const std::size_t index : keyed->second)
        grassBuffers_[index].Stale = 0;
    return !keyed->second.empty();
}

void MapRenderCache::DropLeafGrass(std::int32_t leafIndex) {
    const auto keyed = grassByKey_.find(leafIndex);
    if (keyed == grassByKey_.end()) return;
    // A copy, because ReleaseGrass takes each index out of the very list being walked.
    const std::vector<std::size_t> dropped = keyed->second;
    for (const std::size_t index : dropped)
        ReleaseGrass(index);
}

// Starts a cycle: AddGrass clears the mark for leaves still wanted, and FinishGrass releases
// whatever keeps it.
void MapRenderCache::MarkGrassStale() {
    for (GrassBuffer& buffer : grassBuffers_)
        buffer.Stale = 1;
}

void MapRenderCache::FinishGrass() {
    for (std::size_t index = 0; index < grassBuffers_.size(); ++index) {
        if (grassBuffers_[index].Stale != 0) {
            ReleaseGrass(index);
        } else {
            UnlockGrass(grassBuffers_[index]);
        }
    }
}

void MapRenderCache::UnlockGrass(GrassBuffer& buffer) {
    // Both locks are taken together, so the vertex pointer stands for the two of them.
    if (buffer.Vertices != nullptr) {
        buffer.Mesh->UnlockVertices();
        buffer.Mesh->UnlockIndices();
    }
    buffer.Vertices = nullptr;
    buffer.Indices = nullptr;
}

// Empties a buffer for reuse under key -1. The texture has to go before RekeyGrass, which then
// lists the buffer as free; a buffer already free passes through unchanged.
void MapRenderCache::ReleaseGrass(std::size_t index) {
    GrassBuffer& buffer = grassBuffers_[index];
    UnlockGrass(buffer);
    buffer.Range = TriangleRange();
    buffer.Instance->SetTexture(nullptr);
    RekeyGrass(index, -1);
    buffer.Stale = 0;
}

} // namespace map
