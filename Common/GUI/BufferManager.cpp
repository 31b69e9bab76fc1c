/*
 * Gathers rectangles, outlines and textured quads into shared batches, so that geometry with the
 * same format, primitive and effect goes out in one draw. A draw call gets a batch from one of two
 * lists through BatchList::Get, appends indices and then vertices, and Flush later commits both
 * lists. Batches and the index of open batches refer to effect instances by raw pointer. An
 * instance therefore has to outlive its use there or be dropped first, and a listed batch changes
 * instance through Rekey so that its index key stays right.
 */
#include "Common/GUI/BufferManager.h"

#include <cstring>

#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/Engine/RendererFactory.h"

namespace gui {

namespace {

// The smallest request of the GUI: one quad. A batch that cannot take it leaves the index.
constexpr std::int32_t kQuadVertices = 4;
constexpr std::int32_t kQuadIndices = 6;

struct ColorVertex {
    float X, Y, Z;
    std::uint32_t Color;
};
// The vertices are copied byte for byte into a stream whose stride GetColorBuffer gives as 16, so
// padding here would shift every vertex after the first.
static_assert(sizeof(ColorVertex) == 16, "0x42 vertices are 16 bytes");

struct TexVertex {
    float X, Y, Z, U, V;
};
static_assert(sizeof(TexVertex) == 20, "0x102 vertices are 20 bytes");

template <class Vertex>
void WriteVertices(std::uint8_t* at, const Vertex (&vertices)[4]) {
    if (at != nullptr) std::memcpy(at, vertices, sizeof vertices);
}

// The corners run round the rectangle from the top left. The two triangles of FillRect and the
// four edges of FrameRect both rely on this order.
void WriteRectVertices(Buffer& batch, const Rect& rect, float depth, std::uint32_t color) {
    const ColorVertex vertices[4] = {{rect.Left, rect.Top, depth, color},
                                     {rect.Right, rect.Top, depth, color},
                                     {rect.Right, rect.Bottom, depth, color},
                                     {rect.Left, rect.Bottom, depth, color}};
    WriteVertices(batch.AddVertices(4), vertices);
}

} // namespace

// ---- BatchList ----

BatchList::Key BatchList::KeyOf(const Buffer& batch) {
    return Key(batch.GetFormat(), batch.GetPrimitive(), batch.GetInstance());
}

bool BatchList::Fits(const Buffer& batch, const render::EffectInstance* instance,
                     std::uint32_t format, std::int32_t primitive, std::int32_t vertices,
                     std::int32_t indices) {
    if (batch.GetFormat() != format || batch.GetPrimitive() != primitive) return false;
    if (!batch.HasRoom(vertices, indices)) return false;
    const render::EffectInstance* own = batch.GetInstance();
    // A batch without instance takes any request, while a request without instance fits only such
    // a batch.
    return own == nullptr || (instance != nullptr && own->SameEffect(*instance));
}

std::int32_t BatchList::IndexOf(const Buffer& batch) const {
    auto it = positions_.find(&batch);
    return it != positions_.end() ? it->second : -1;
}

std::int32_t BatchList::FirstFitIn(std::set<std::int32_t>& group,
                                   const render::EffectInstance* instance, std::uint32_t format,
                                   std::int32_t primitive, std::int32_t vertices,
                                   std::int32_t indices) {
    for (auto it = group.begin(); it != group.end();) {
        const Buffer& batch = *batches_[*it];
        if (Fits(batch, instance, format, primitive, vertices, indices)) return *it;
        // HasRoom wants the totals to stay below the limits, so a batch of quads is full at 255 of
        // them: 1020 + 4 is not below 1024. A batch that is merely too small for this request
        // stays in the group for smaller ones.
        if (!batch.HasRoom(kQuadVertices, kQuadIndices)) {
            it = group.erase(it);
        } else {
            ++it;
        }
    }
    return -1;
}

std::int32_t BatchList::FindFirstFit(const render::EffectInstance* instance, std::uint32_t format,
                                     std::int32_t primitive, std::int32_t vertices,
                                     std::int32_t indices) {
    if (vertices < kQuadVertices || indices < kQuadIndices) {
        // Smaller than any indexed request: batches left out of the index may still take it.
        for (std::size_t i = 0; i < batches_.size(); ++i) {
            if (Fits(*batches_[i], instance, format, primitive, vertices, indices)) {
                return static_cast<std::int32_t>(i);
            }
        }
        return -1;
    }
    std::int32_t best = -1;
    auto consider = [&](std::set<std::int32_t>& group) {
        const std::int32_t found =
            FirstFitIn(group, instance, format, primitive, vertices, indices);
        // Several groups can match, the one without instance and those with an equal effect.
        // Taking the lowest index gives the same batch as a walk from the front of the list: 5
        // from one group and 2 from another give 2.
        if (found >= 0 && (best < 0 || found < best)) best = found;
    };
    const Key lowest(format, primitive, nullptr);
    // The map sorts by format and primitive before instance, so the matching groups lie side by
    // side and the walk can stop at the first other pair.
    for (auto it = open_.lower_bound(lowest); it != open_.end(); ++it) {
        if (std::get<0>(it->first) != format || std::get<1>(it->first) != primitive) break;
        const render::EffectInstance* own = std::get<2>(it->first);
        if (own == nullptr || (instance != nullptr && own->SameEffect(*instance))) {
            consider(it->second);
        }
    }
    return best;
}

BatchList::Slot BatchList::Get(render::EffectInstance* instance, std::uint32_t format,
                               std::int32_t stride, std::int32_t primitive, std::int32_t vertices,
                               std::int32_t indices) {
    std::int32_t chosen = -1;
    if (current_ >= 0 &&
        Fits(*batches_[current_], instance, format, primitive, vertices, indices)) {
        chosen = current_;
    } else {
        chosen = FindFirstFit(instance, format, primitive, vertices, indices);
    }
    if (chosen < 0) {
        chosen = static_cast<std::int32_t>(batches_.size());
        batches_.push_back(std::make_unique<Buffer>(nullptr, format, stride, primitive));
        // The position must be recorded before the Rekey below, which does nothing for a batch it
        // cannot find and would leave the new one without its instance.
        positions_[batches_.back().get()] = chosen;
        open_[KeyOf(*batches_.back())].insert(chosen);
    }
    current_ = chosen;
    Buffer& batch = *batches_[chosen];
    if (batch.GetInstance() != nullptr) return Slot(&batch, false);
    Rekey(batch, instance);
    return Slot(&batch, true);
}

void BatchList::Rekey(Buffer& batch, render::EffectInstance* instance) {
    const std::int32_t index = IndexOf(batch);
    if (index < 0) return;
    // The old group has to be found before SetInstance, because KeyOf reads the instance the batch
    // holds at that moment.
    auto group = open_.find(KeyOf(batch));
    if (group != open_.end()) {
        group->second.erase(index);
        if (group->second.empty()) open_.erase(group);
    }
    batch.SetInstance(instance);
    if (batch.HasRoom(kQuadVertices, kQuadIndices)) open_[KeyOf(batch)].insert(index);
}

void BatchList::CommitAll() {
    for (auto& batch : batches_)
        batch->Commit();
    current_ = -1;
    // Commit has emptied the batches and cleared their instances, so the old keys no longer match.
    // The rebuilt index also brings back the batches that had left it as full.
    open_.clear();
    for (std::size_t i = 0; i < batches_.size(); ++i) {
        open_[KeyOf(*batches_[i])].insert(static_cast<std::int32_t>(i));
    }
}

void BatchList::DropInstance(const render::EffectInstance* instance) {
    for (auto& batch : batches_) {
        if (batch->GetInstance() == instance) Rekey(*batch, nullptr);
    }
}

// ---- BufferManager ----

BufferManager::BufferManager() = default;
BufferManager::~BufferManager() = default;

BufferManager::Slot BufferManager::GetColorBuffer(render::EffectInstance* instance,
                                                  std::int32_t vertices, std::int32_t indices,
                                                  std::int32_t primitive) {
    // Without a renderer a new Buffer would get no mesh and would stay in the list, so the request
    // stops here.
    if (::GetRenderer() == nullptr) return Slot(nullptr, false);
    return first_.Get(instance, FormatColor, 16, primitive, vertices, indices);
}

// The stride of 24 is three position floats, a 32-bit colour and two texture floats: 12 + 4 + 8
// bytes.
BufferManager::Slot BufferManager::GetColorTexBuffer(render::EffectInstance* instance,
                                                     std::int32_t vertices, std::int32_t indices,
                                                     std::int32_t primitive) {
    if (::GetRenderer() == nullptr) return Slot(nullptr, false);
    // Controls ask for these themselves; they are drawn with the textured quads.
    return second_.Get(instance, FormatColorTex, 24, primitive, vertices, indices);
}

BufferManager::Slot BufferManager::GetTexBuffer(render::EffectInstance* instance,
                                                std::int32_t vertices, std::int32_t indices,
                                                std::int32_t primitive) {
    if (::GetRenderer() == nullptr) return Slot(nullptr, false);
    return second_.Get(instance, FormatTex, 20, primitive, vertices, indices);
}

void BufferManager::FillRect(const Rect& rect, float depth, std::uint32_t color) {
    Buffer* batch = GetColorBuffer(colorInstance_.get(), 4, 6, geometry::TriangleList).first;
    if (batch == nullptr) return;
    batch->AddQuadIndices(static_cast<std::uint16_t>(batch->GetVertexCount()));
    WriteRectVertices(*batch, rect, depth, color);
}

void BufferManager::FrameRect(const Rect& rect, float depth, std::uint32_t color) {
    Buffer* batch = GetColorBuffer(colorInstance_.get(), 4, 8, geometry::LineList).first;
    if (batch == nullptr) return;
    const auto first = static_cast<std::uint16_t>(batch->GetVertexCount());
    if (std::uint16_t* at = batch->AddIndices(8)) {
        // The modulo closes the outline: with first = 4 the lines are 4-5, 5-6, 6-7 and 7-4.
        for (std::uint16_t edge = 0; edge < 4; ++edge) {
            at[edge * 2] = static_cast<std::uint16_t>(first + edge);
            at[edge * 2 + 1] = static_cast<std::uint16_t>(first + (edge + 1) % 4);
        }
    }
    WriteRectVertices(*batch, rect, depth, color);
}

void BufferManager::DrawTexturedRect(const Rect& rect, float depth, render::TexturePtr texture,
                                     const math::vec2& uv0, const math::vec2& uv1) {
    if (!scratch_) scratch_ = std::make_unique<TextureEffectInstance>();
    // The scratch instance serves as a search key: with the texture set, SameEffect can find a
    // batch that already draws it. It is reused from call to call as long as its texture is found
    // among the batches or the kept instances.
    scratch_->SetTexture(std::move(texture));
    const Slot slot = GetTexBuffer(scratch_.get(), 4, 6, geometry::TriangleList);
    Buffer* batch = slot.first;
    if (batch == nullptr) return;
    batch->AddQuadIndices(static_cast<std::uint16_t>(batch->GetVertexCount()));
    const TexVertex vertices[4] = {{rect.Left, rect.Top, depth, uv0.x, uv0.y},
                                   {rect.Right, rect.Top, depth, uv1.x, uv0.y},
                                   {rect.Right, rect.Bottom, depth, uv1.x, uv1.y},
                                   {rect.Left, rect.Bottom, depth, uv0.x, uv1.y}};
    WriteVertices(batch->AddVertices(4), vertices);
    // A batch that had no instance now points at the scratch one, whose texture the next call
    // replaces. It must get a lasting instance before that happens.
    if (slot.second) GetEffectInstance(*batch);
}

void BufferManager::GetEffectInstance(Buffer& batch) {
    if (!scratch_) return;
    for (auto& kept : instances_) {
        if (kept->SameEffect(*scratch_)) {
            second_.Rekey(batch, kept.get());
            return;
        }
    }
    // Moving the unique_ptr leaves the object at its address, so the batch's pointer stays valid,
    // also when the vector grows later. Kept instances stay until Clear, one for each distinct
    // effect.
    instances_.push_back(std::move(scratch_));
    second_.Rekey(batch, instances_.back().get());
    scratch_ = std::make_unique<TextureEffectInstance>();
}

void BufferManager::Flush() {
    second_.CommitAll();
    first_.CommitAll();
}

void BufferManager::SetColorInstance(std::shared_ptr<render::EffectInstance> instance) {
    // Batches hold the old instance by raw pointer, so they must let go before the assignment
    // below, which may destroy it.
    if (colorInstance_) DropInstance(colorInstance_.get());
    colorInstance_ = std::move(instance);
}

void BufferManager::DropInstance(const render::EffectInstance* instance) {
    first_.DropInstance(instance);
    second_.DropInstance(instance);
}

void BufferManager::Clear() {
    // The batches go before the instances they point at. Their destructor only unlocks, so
    // geometry that was not yet flushed is lost.
    first_ = BatchList();
    second_ = BatchList();
    colorInstance_.reset();
    scratch_.reset();
    instances_.clear();
}

} // namespace gui
