#pragma once
#include <vector>

#include "Common/Engine/RenderTypes.h"
#include "Platform/Direct3D9/D3D9.h"

namespace render {

// A vertex declaration of the Direct3D back end: the engine's elements and the device's
// declaration made from them (none when the device refused it).
class VertexDeclaration {
public:
    std::vector<VertexElement> Elements;
    platform::IDirect3DVertexDeclaration9* Declaration = nullptr;
};

namespace d3dRender {

// The device elements of engine elements, closed by the end element.
std::vector<platform::D3DVERTEXELEMENT9> ToD3DElements(const std::vector<VertexElement>& elements);
// Makes the device's declaration into the record; a refusal goes to the debugger output.
void CreateVertexDeclaration(platform::IDirect3DDevice9* device, VertexDeclaration& declaration);

} // namespace d3dRender
} // namespace render
