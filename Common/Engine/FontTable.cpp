#include "Common/Engine/FontTable.h"

namespace render {

void TextDrawImpl::Begin(FontEntry&) {}

void TextDrawImpl::End() {}

void TextDrawImpl::DrawText(const QueuedText&, const math::vec3&, std::uint32_t) {}

void TextDrawImpl::DrawTextClipped(const QueuedText&, const math::vec3&, const ClipRect&,
                                   std::uint32_t) {}

} // namespace render
