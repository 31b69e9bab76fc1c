/*
 * Default bodies for a texture implementation: a fixed debug line and a null data pointer.
 */
#include "Common/Engine/TextureImpl.h"

#include "Platform/Win32/DebugOutput.h"

namespace render {

void TextureImpl::Dump() const {
    platform::OutputDebugStringW(L"Basic Pure Virtual TextureImpl\n");
}

TextureDataPtr TextureImpl::GetData() const {
    return nullptr;
}

} // namespace render
