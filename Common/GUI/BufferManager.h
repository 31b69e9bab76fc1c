#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/EffectInstance.h"
#include "Common/Engine/Texture.h"
#include "Common/GUI/Buffer.h"
#include "Common/GUI/GuiEffects.h"
#include "Common/GUI/Rect.h"

namespace gui {

// A list of batches with its current one. A request goes to the current batch when it fits,
// else to the first batch of the list that fits (same format and primitive, no instance or a
// compatible one, room left), else to a new batch at the end. The batches that may still
// take a quad are indexed by format, primitive and instance, so that the first fit is found
// without walking the whole list.
class BatchList {
public:
    // The batch and whether it had no instance before (it then took the requested one).
    using Slot = std::pair<Buffer*, bool>;

    Slot Get(render::EffectInstance* instance, std::uint32_t format, std::int32_t stride,
             std::int32_t primitive, std::int32_t vertices, std::int32_t indices);
    // The batch's instance changed: moves it to its new group.
    void Rekey(Buffer& batch, render::EffectInstance* instance);
    // Commits every batch; all are empty and without instance afterwards.
    void CommitAll();
    // Takes the instance out of every batch that holds it (their contents are dropped at the
    // next commit).
    void DropInstance(const render::EffectInstance* instance);

    const std::vector<std::unique_ptr<Buffer>>& GetBatches() const { return batches_; }
    Buffer* GetCurrent() const { return current_ < 0 ? nullptr : batches_[current_].get(); }

private:
    using Key = std::tuple<std::uint32_t, std::int32_t, const render::EffectInstance*>;
    static Key KeyOf(const Buffer& batch);
    static bool Fits(const Buffer& batch, const render::EffectInstance* instance,
                     std::uint32_t format, std::int32_t primitive, std::int32_t vertices,
                     std::int32_t indices);
    // The first batch of the group that fits, dropping from the group those too full for
    // any quad; -1 when none.
    std::int32_t FirstFitIn(std::set<std::int32_t>& group, const render::EffectInstance* instance,
                            std::uint32_t format, std::int32_t primitive, std::int32_t vertices,
                            std::int32_t indices);
    std::int32_t FindFirstFit(const render::EffectInstance* instance, std::uint32_t format,
                              std::int32_t primitive, std::int32_t vertices, std::int32_t indices);
    std::int32_t IndexOf(const Buffer& batch) const;

    std::vector<std::unique_ptr<Buffer>> batches_;
    std::int32_t current_ = -1;
    std::map<Key, std::set<std::int32_t>> open_;
    std::map<const Buffer*, std::int32_t> positions_;
};

// The draw batches of the window manager: coloured rectangles and outlines in the first list,
// textured quads in the second, one effect instance per texture.
class BufferManager {
public:
    using Slot = BatchList::Slot;

    BufferManager();
    ~BufferManager();
    BufferManager(const BufferManager&) = delete;
    BufferManager& operator=(const BufferManager&) = delete;

    // Batches of the formats 0x42, 0x142 and 0x102; none without a renderer.
    Slot GetColorBuffer(render::EffectInstance* instance, std::int32_t vertices,
                        std::int32_t indices, std::int32_t primitive);
    Slot GetColorTexBuffer(render::EffectInstance* instance, std::int32_t vertices,
                           std::int32_t indices, std::int32_t primitive);
    Slot GetTexBuffer(render::EffectInstance* instance, std::int32_t vertices, std::int32_t indices,
                      std::int32_t primitive);

    void FillRect(const Rect& rect, float depth, std::uint32_t color);
    void FrameRect(const Rect& rect, float depth, std::uint32_t color);
    void DrawTexturedRect(const Rect& rect, float depth, render::TexturePtr texture,
                          const math::vec2& uv0, const math::vec2& uv1);
    // The batch takes the kept instance of the scratch instance's texture (the scratch one
    // itself is kept when there is none yet).
    void GetEffectInstance(Buffer& batch);
    // Commits the second list, then the first.
    void Flush();

    // The instance for coloured geometry; none by default, so such geometry is not drawn.
    void SetColorInstance(std::shared_ptr<render::EffectInstance> instance);
    render::EffectInstance* GetColorInstance() const { return colorInstance_.get(); }
    // Called by the owner of an instance that goes: no batch may keep it.
    void DropInstance(const render::EffectInstance* instance);
    // Forgets every batch and instance.
    void Clear();

    const BatchList& GetFirstList() const { return first_; }
    const BatchList& GetSecondList() const { return second_; }
    const std::vector<std::unique_ptr<TextureEffectInstance>>& GetInstances() const {
        return instances_;
    }

private:
    BatchList first_;
    BatchList second_;
    std::shared_ptr<render::EffectInstance> colorInstance_;
    std::unique_ptr<TextureEffectInstance> scratch_;
    std::vector<std::unique_ptr<TextureEffectInstance>> instances_;
};

} // namespace gui
