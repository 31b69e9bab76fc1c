#pragma once
// What the tests of the Direct3D textures share: a renderer installed as the process-wide one
// (so that textures made by handle reach it), a folder of texture files and a DDS writer.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/d3dTexture.h"
#include "D3DTestSupport.h"

namespace d3d_test {

inline void PutWord(std::string& bytes, std::size_t offset, std::uint32_t value) {
    if (bytes.size() < offset + 4) bytes.resize(offset + 4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

// A DDS file of width x height A8R8G8B8 texels, all of one value, with its caps2 word.
inline std::string DdsFile(std::uint32_t width, std::uint32_t height, std::uint32_t texel,
                           std::uint32_t caps2 = 0, std::uint32_t depth = 1) {
    std::string bytes(128, '\0');
    PutWord(bytes, 0, 0x20534444);
    PutWord(bytes, 4, 124);
    PutWord(bytes, 8, 0x1007 | (depth > 1 ? 0x800000 : 0));
    PutWord(bytes, 12, height);
    PutWord(bytes, 16, width);
    PutWord(bytes, 24, depth);
    PutWord(bytes, 76, 32);
    PutWord(bytes, 80, 0x41);
    PutWord(bytes, 88, 32);
    PutWord(bytes, 92, 0xFF0000);
    PutWord(bytes, 96, 0xFF00);
    PutWord(bytes, 100, 0xFF);
    PutWord(bytes, 104, 0xFF000000);
    PutWord(bytes, 108, 0x1000);
    PutWord(bytes, 112, caps2);
    const std::uint32_t faces = (caps2 & 0x200) ? 6 : 1;
    for (std::uint32_t i = 0; i < width * height * depth * faces; ++i)
        PutWord(bytes, bytes.size(), texel);
    return bytes;
}

inline std::uint32_t FirstTexel(const render::LockedSurface& surface) {
    std::uint32_t texel;
    std::memcpy(&texel, surface.Pixels, 4);
    return texel;
}

// The renderer is the process-wide one: textures made by handle reach it.
class InstalledRendererTest : public D3DRendererTest {
protected:
    template <class Renderer = render::d3dRender::d3dRenderer>
    Renderer& Install() {
        auto made = std::make_unique<Renderer>();
        Renderer& renderer = *made;
        InstallRenderer(std::move(made));
        renderer.Init(&window_, settings_);
        installed_ = &renderer;
        folder_ = poly::PolyContext(
            poly::CreateDiskContext(common::FromUtf8(dir_.Path().string()) + L"/"));
        return renderer;
    }
    void TearDown() override {
        folder_ = poly::PolyContext();
        DeleteRenderer();
        D3DRendererTest::TearDown();
    }
    platform::FakeDevice9& InstalledDevice() {
        return *static_cast<platform::FakeDevice9*>(installed_->GetDevice());
    }
    void WriteTexture(const std::string& name, const std::string& bytes) {
        testing_support::WriteFileBytes(dir_ / name, bytes);
    }
    render::TexturePtr FromFile(const std::wstring& name) {
        return new render::Texture(name, folder_);
    }
    static render::d3dRender::d3dBaseTextureImpl& Impl(const render::TexturePtr& texture) {
        return dynamic_cast<render::d3dRender::d3dBaseTextureImpl&>(*texture->GetImpl());
    }

    render::d3dRender::d3dRenderer* installed_ = nullptr;
    poly::PolyContext folder_;
};

} // namespace d3d_test
