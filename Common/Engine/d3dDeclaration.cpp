/*
 * Translates the engine's vertex elements into Direct3D 9 elements and has the device make a
 * vertex declaration from them. CreateVertexDeclaration runs the list through ToD3DElements and
 * stores the resulting pointer, or null on failure, in the record it was given.
 */
#include "Common/Engine/d3dDeclaration.h"

#include <cstdint>

#include "Common/Engine/DebugTrace.h"

namespace render {
namespace d3dRender {

using namespace platform;

namespace {

// Engine usages 0..10; the last two are both texture coordinates.
const D3DDECLUSAGE kUsages[] = {
    D3DDECLUSAGE_POSITION,    D3DDECLUSAGE_POSITIONT,    D3DDECLUSAGE_NORMAL,
    D3DDECLUSAGE_BLENDWEIGHT, D3DDECLUSAGE_BLENDINDICES, D3DDECLUSAGE_PSIZE,
    D3DDECLUSAGE_COLOR,       D3DDECLUSAGE_TEXCOORD,     D3DDECLUSAGE_BINORMAL,
    D3DDECLUSAGE_TANGENT,     D3DDECLUSAGE_TEXCOORD,
};

} // namespace

std::vector<D3DVERTEXELEMENT9> ToD3DElements(const std::vector<VertexElement>& elements) {
    std::vector<D3DVERTEXELEMENT9> made;
    // One more than the input, for the end element.
    made.reserve(elements.size() + 1);
    for (const VertexElement& element : elements) {
        D3DVERTEXELEMENT9 one;
        one.Stream = static_cast<std::uint16_t>(element.Stream);
        one.Offset = static_cast<std::uint16_t>(element.Offset);
        one.Type = static_cast<std::uint8_t>(element.Type);
        one.Method = D3DDECLMETHOD_DEFAULT;
        // The table has 11 entries, so the range test guards the index. Usage 10 becomes TEXCOORD
        // through the table, while 12 is passed on as 12.
        one.Usage = element.Usage >= 0 && element.Usage <= 10
                        ? static_cast<std::uint8_t>(kUsages[element.Usage])
                        : static_cast<std::uint8_t>(element.Usage);
        one.UsageIndex = static_cast<std::uint8_t>(element.UsageIndex);
        made.push_back(one);
    }
    // Direct3D gets no element count and reads up to this marker, so even an empty list needs it.
    made.push_back(D3DDECL_END_);
    return made;
}

void CreateVertexDeclaration(IDirect3DDevice9* device, VertexDeclaration& declaration) {
    const std::vector<D3DVERTEXELEMENT9> elements = ToD3DElements(declaration.Elements);
    IDirect3DVertexDeclaration9* made = nullptr;
    const HRESULT result = device->CreateVertexDeclaration(elements.data(), &made);
    if (FAILED_(result)) {
        DebugTrace(L"Failed to create declaration (%x)\n") % static_cast<std::uint32_t>(result);
        // The record then holds null, which tells its users that there is no declaration.
        made = nullptr;
    }
    declaration.Declaration = made;
}

} // namespace d3dRender
} // namespace render
