#include "Common/Engine/CompareTextures.h"

#include <gtest/gtest.h>

#include "EngineTestSupport.h"

namespace {

using render::TexturePtr;

// What a model's textures are compared by: everything but the file name.
constexpr std::int32_t kContent = 0x1BF;

TexturePtr Dynamic(std::int32_t width, std::int32_t height, std::int32_t format) {
    render::TextureDesc desc;
    desc.Type = render::TexturePlain;
    desc.Usage = render::UsageDynamic;
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.Format = format;
    return TexturePtr(new render::Texture(desc));
}

TEST(CompareTextures, ReportsTheFirstDifferenceAsked) {
    engine_test::ProcessRenderer renderer;
    engine_test::DiskFolder folder;
    folder.Write("a.dds", "pixels one");
    folder.Write("same.dds", "pixels one");
    folder.Write("other.dds", "pixels two");
    auto file = [&](const wchar_t* name) {
        return TexturePtr(new render::Texture(name, folder.Context()));
    };
    const TexturePtr a = file(L"a.dds");
    struct Case {
        const char* what;
        TexturePtr first, second;
        std::int32_t flags, difference;
    };
    const Case cases[] = {
        {"the same bytes in another file", a, file(L"same.dds"), kContent, 0},
        {"other bytes", a, file(L"other.dds"), kContent, render::DifferentPixels},
        {"one file twice", a, file(L"a.dds"), kContent, 0},
        {"one missing", a, nullptr, kContent, render::OneTextureMissing},
        {"both missing", nullptr, nullptr, kContent, 0},
        {"other names, names asked", a, file(L"same.dds"), render::DifferentFileName,
         render::DifferentFileName},
        {"other names, names skipped", a, file(L"same.dds"),
         render::DifferentFileName | render::CompareSkipFileName, 0},
        {"a file and a dynamic texture", a, Dynamic(4, 4, render::FormatA8R8G8B8), kContent,
         render::DifferentUsage},
        {"sizes", Dynamic(4, 4, render::FormatA8R8G8B8), Dynamic(8, 4, render::FormatA8R8G8B8),
         kContent, render::DifferentSize},
        {"sizes not asked", Dynamic(4, 4, render::FormatA8R8G8B8),
         Dynamic(8, 4, render::FormatA8R8G8B8), render::DifferentFormat, 0},
        {"formats", Dynamic(4, 4, render::FormatA8R8G8B8), Dynamic(4, 4, render::FormatX8R8G8B8),
         kContent, render::DifferentFormat},
        {"two empty dynamic textures", Dynamic(4, 4, render::FormatA8R8G8B8),
         Dynamic(4, 4, render::FormatA8R8G8B8), kContent, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.difference, render::CompareTextures(c.first, c.second, c.flags)) << c.what;
}

} // namespace
