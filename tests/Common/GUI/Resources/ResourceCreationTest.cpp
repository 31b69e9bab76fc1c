// Controls created from resources: the common step (window, rectangle, style words, texture,
// border, font) and each class's own settings, over a recording renderer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/Engine/FontResource.h"
#include "Common/Engine/FontTable.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GUI/Label.h"
#include "Common/GUI/Picture.h"
#include "Common/GUI/ProgressBar.h"
#include "Common/GUI/Resources/ListResources.h"
#include "Common/GUI/Resources/PictureResources.h"
#include "Common/GUI/Resources/ProgressBarResource.h"
#include "Common/GUI/Resources/ResourceTestSupport.h"
#include "Common/GUI/Resources/WindowResources.h"
#include "Common/GUI/Support/GuiTestFixture.h"
#include "Common/GUI/WindowManager.h"

namespace {

using gui::Rect;

// Every texture file loads as 256 x 128 pixels.
class SizedTextureRenderer : public gui_test::RecordingRenderer {
public:
    // The name and the bytes are ignored and a fixed description is used instead, so expected
    // coordinates can be worked out by hand: 64 pixels across are 64 / 256 = 0.25, and 32 down are
    // 32 / 128 = 0.25.
    render::TextureImplPtr LoadTextureImpl(const std::wstring&, render::TextureDataPtr data,
                                           poly::PolyContext) override {
        render::TextureDesc desc;
        desc.Type = render::TexturePlain;
        desc.Usage = render::UsageRenderTarget;
        desc.Width = 256;
        desc.Height = 128;
        desc.MipLevels = 1;
        desc.Format = render::FormatA8R8G8B8;
        return CreateTextureImpl(desc, std::move(data));
    }
};

// Every character 8 x 16 pixels.
render::FontResource ResourceTestFont() {
    render::FontResource font = render::FontResource::MakeEmpty();
    font.Glyphs = {math::vec4(0, 0, 8, 16)};
    font.Tables.resize(1);
    font.SizeFactor = 1.0f;
    return font;
}

// Each test starts with a visible 800 x 600 parent window over the renderer above. No font is
// added here: a test that lays out text must call AddDefaultFont before it creates the control,
// and the test of the label that cannot be made depends on the font's absence.
class ResourceCreationTest : public gui_test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        auto renderer = std::make_unique<SizedTextureRenderer>();
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards. It
        // does not own the renderer.
        renderer_ = renderer.get();
        InstallRenderer(std::move(renderer));
        // A fatal failure in SetUp keeps the test body from running, so no test works with a
        // parent that was not created.
        ASSERT_TRUE(parent_.Create(gui::StyleVisible, Rect(0, 0, 800, 600), nullptr, 99));
    }
    void TearDown() override {
        // Members are destroyed only after TearDown has run, so the parent is closed by hand,
        // before the base fixture takes down its own part. This is the reverse of the order in
        // SetUp.
        parent_.Close();
        GuiTest::TearDown();
    }
    void AddDefaultFont() {
        // A label resource starts with the font name "Default", so one that leaves Font alone
        // finds this entry.
        renderer_->GetFontTable().GetEntries().emplace(L"Default",
                                                       render::FontEntry(ResourceTestFont()));
    }

    gui_test::GuiTextureFolder textures_{"picture.dds", "atlas.dds", "panel.dds", "bar.dds",
                                         "label.dds"};
    gui::Window parent_;
};

// Counts the extended-style notifications it receives.
class ExtStyleWindow : public gui::Window {
public:
    // The pair is recorded, old style first, and the call is not passed on to gui::Window.
    void OnExtStyleChanged(std::uint32_t oldStyle, std::uint32_t newStyle) override {
        calls.push_back({oldStyle, newStyle});
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
};

// The rectangle is 480 high while the top and bottom offsets add up to only 8 + 12 = 20, so a
// height taken from the borders cannot be mistaken for the height asked for.
gui::ControlResource ThreePartResource(std::uint32_t style) {
    gui::ControlResource resource;
    resource.Style = gui::StyleVisible | gui::StyleChild | style;
    resource.Rectangle = Rect(10, 20, 110, 500);
    resource.ClientOffset = Rect(0, 8, 0, 12);
    return resource;
}

TEST_F(ResourceCreationTest, AThreePartWindowIsAsHighAsItsBorders) {
    struct Case {
        std::uint32_t style;
        Rect rect;
    };
    // With the three-part style the bottom edge becomes 20 + 8 + 12 = 40 and the given 500 is
    // dropped; without it the rectangle is kept as it was. The border is the same in both cases.
    for (const Case& c :
         {Case{gui::StyleThreePart, Rect(10, 20, 110, 40)}, Case{0, Rect(10, 20, 110, 500)}}) {
        SCOPED_TRACE(c.style);
        gui::Window* window = ThreePartResource(c.style).CreateControl(&parent_);
        ASSERT_NE(nullptr, window);
        EXPECT_EQ(c.rect, window->GetRect());
        EXPECT_EQ(Rect(0, 8, 0, 12), window->GetBorder());
        // Controls made by CreateControl delete themselves on closing, so the pointer must not be
        // used after this line.
        window->Close();
    }
}

TEST_F(ResourceCreationTest, TheCommonStepGivesTheWindowEveryCommonProperty) {
    gui::ControlResource resource = ThreePartResource(0);
    resource.ControlId = 42;
    resource.ToolTipId = 7;
    resource.Texture = L"GUI/panel.dds";
    resource.Font = L"Small";
    resource.UserData = L"payload";
    gui::Window* window = resource.CreateControl(&parent_);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(42, window->GetId());
    EXPECT_EQ(&parent_, window->GetParent());
    EXPECT_EQ(1u, parent_.GetChildren().size());
    EXPECT_TRUE(window->GetAutoDelete());
    EXPECT_EQ(7, window->GetToolTipId());
    EXPECT_EQ(L"Small", window->GetFontName());
    EXPECT_EQ(L"payload", window->GetUserData());
    // This check is fatal because the next line reads the name through the data.
    ASSERT_TRUE(window->GetTexture()->GetData());
    EXPECT_EQ(L"GUI/panel.dds", window->GetTexture()->GetData()->GetName());
    window->Close();
    EXPECT_TRUE(parent_.GetChildren().empty()) << "closed and deleted itself";
}

TEST_F(ResourceCreationTest, ExtendedStyleIsToldOnlyWhenItChanges) {
    gui::ControlResource resource = ThreePartResource(0);
    ExtStyleWindow unchanged;
    // The window is a local variable, so it must not delete itself on closing, hence
    // AutoDelete::No. The resource's extended style still equals the one the window starts with,
    // so nothing is reported.
    resource.ApplyTo(unchanged, &parent_, gui::AutoDelete::No);
    EXPECT_TRUE(unchanged.calls.empty());
    EXPECT_FALSE(unchanged.GetAutoDelete());

    resource.ExtStyle = gui::ExtAlphaHit;
    ExtStyleWindow changed;
    resource.ApplyTo(changed, &parent_, gui::AutoDelete::No);
    ASSERT_EQ(1u, changed.calls.size());
    EXPECT_EQ(0u, changed.calls[0].first);
    EXPECT_EQ(gui::ExtAlphaHit, changed.calls[0].second);
    EXPECT_EQ(gui::ExtAlphaHit, changed.GetExtStyle());
}

TEST_F(ResourceCreationTest, APictureTakesItsTextureRectangle) {
    gui::PictureResource resource;
    resource.Texture = L"GUI/picture.dds";
    resource.TexCoords = Rect(0, 0, 64, 32);
    auto* picture = dynamic_cast<gui::Picture*>(resource.CreateControl(&parent_));
    ASSERT_NE(nullptr, picture);
    const Rect& uv = picture->GetTexCoords();
    // Half a texel is added to the scaled edge: 64 / 256 + 0.5 / 256 = 0.251953125 across and 32 /
    // 128 + 0.5 / 128 = 0.25390625 down.
    EXPECT_FLOAT_EQ(64.0f / 256 + 1.0f / 512, uv.Right);
    EXPECT_FLOAT_EQ(32.0f / 128 + 1.0f / 256, uv.Bottom);
    picture->Close();
}

TEST_F(ResourceCreationTest, CompositePartsDrawFromTheCompositesTexture) {
    gui::CompositePictureResource resource;
    resource.Texture = L"GUI/atlas.dds";
    resource.List.resize(2);
    // This name is there to be overwritten: CreateControl writes the composite's texture name into
    // the stored part, so the call changes the resource itself.
    resource.List[0].Texture = L"other.dds";
    resource.List[0].Rectangle = Rect(5, 6, 69, 38);
    resource.List[0].TexCoords = Rect(0, 0, 64, 32);
    resource.List[1].TexCoords = Rect(64, 32, 128, 128);
    auto* picture = dynamic_cast<gui::CompositePicture*>(resource.CreateControl(&parent_));
    ASSERT_NE(nullptr, picture);
    const auto& parts = picture->GetParts();
    ASSERT_EQ(2u, parts.size());
    EXPECT_EQ(picture->GetTexture(), parts[0].Texture);
    EXPECT_EQ(Rect(5, 6, 69, 38), parts[0].Rect);
    EXPECT_FLOAT_EQ(1.0f / 512, parts[0].UV0.x);
    EXPECT_FLOAT_EQ(1.0f / 256, parts[0].UV0.y);
    EXPECT_FLOAT_EQ(64.0f / 256 + 1.0f / 512, parts[0].UV1.x);
    EXPECT_FLOAT_EQ(32.0f / 128 + 1.0f / 256, parts[0].UV1.y);
    // The lower edge of 128 is the full texture height and the half texel still goes on top, 1 +
    // 0.5 / 128 = 1.00390625, so coordinates are not clamped to 1.
    EXPECT_FLOAT_EQ(1.0f + 1.0f / 256, parts[1].UV1.y);
    EXPECT_EQ(L"GUI/atlas.dds", resource.List[0].Texture) << "the stored part takes the texture";
    picture->Close();
}

TEST_F(ResourceCreationTest, CompositePartsOfASizelessTextureGetCoordinatesZero) {
    // A file that is not there gives a texture without implementation, of size 0.
    gui::CompositePictureResource resource;
    resource.Texture = L"GUI/missing.dds";
    resource.List.resize(1);
    resource.List[0].TexCoords = Rect(0, 0, 64, 32);
    auto* picture = dynamic_cast<gui::CompositePicture*>(resource.CreateControl(&parent_));
    ASSERT_NE(nullptr, picture);
    ASSERT_EQ(1u, picture->GetParts().size());
    // There is no size to divide by, so the result is a plain 0, even without the half texel that
    // a texture with a size gets.
    EXPECT_FLOAT_EQ(0.0f, picture->GetParts()[0].UV1.x);
    EXPECT_FLOAT_EQ(0.0f, picture->GetParts()[0].UV1.y);
    picture->Close();
}

TEST_F(ResourceCreationTest, ALabelTakesCaptionColourAndTextureRectangle) {
    // The font has to be there before CreateControl, which lays out the caption.
    AddDefaultFont();
    gui::LabelResource resource;
    resource.Style = gui::StyleVisible | gui::StyleChild | gui::TextLeft | gui::TextTop;
    resource.Rectangle = Rect(0, 0, 200, 40);
    resource.Caption = L"Hello";
    resource.Color = render::ColorValue(1, 0.5f, 0, 1);
    resource.Texture = L"GUI/label.dds";
    resource.TexCoords = Rect(0, 0, 128, 64);
    auto* label = dynamic_cast<gui::Label*>(resource.CreateControl(&parent_));
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(L"Hello", label->GetCaption());
    // Five characters of 8 pixels take 40 of the 200 pixels of width, so the whole caption fits.
    EXPECT_EQ(L"Hello", label->GetDisplayText()) << "the text was laid out";
    EXPECT_EQ(math::color4(1, 0.5f, 0, 1), label->GetColor());
    EXPECT_FLOAT_EQ(0.5f + 1.0f / 512, label->GetTexCoords().Right);
    label->Close();
}

TEST_F(ResourceCreationTest, ALabelThatCannotBeMadeIsClosedAndFreedBeforeTheErrorGoesOn) {
    // No default font: laying out the caption fails after the window was created.
    gui::LabelResource resource;
    resource.Style = gui::StyleVisible | gui::StyleChild;
    resource.Caption = L"Hello";
    // The caller gets no pointer when this throws and could not close the half-made window itself.
    // The next two checks show that neither the parent's list nor the focus still refers to it.
    EXPECT_THROW(resource.CreateControl(&parent_), common::exception);
    EXPECT_TRUE(parent_.GetChildren().empty());
    EXPECT_EQ(nullptr, gui::WindowManager::Instance().GetFocus());
}

TEST_F(ResourceCreationTest, AProgressBarResourceMakesTheBarOfItsType) {
    gui::ProgressBarResource resource;
    resource.Texture = L"GUI/bar.dds";
    resource.OffsetX = 3;
    resource.OffsetY = 4;
    resource.BarCoords = Rect(0, 0, 128, 16);
    resource.Coords = Rect(0, 16, 128, 32);
    for (std::int32_t type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        resource.ProgressType = type;
        gui::Window* window = resource.CreateControl(&parent_);
        auto* bar = dynamic_cast<gui::BaseProgressBar*>(window);
        ASSERT_NE(nullptr, bar);
        // All three comparisons run for every type, so they prove both that the right class was
        // made and that the other two were not.
        EXPECT_EQ(type == 0, dynamic_cast<gui::TextureProgressBar*>(bar) != nullptr);
        EXPECT_EQ(type == 1, dynamic_cast<gui::ColorProgressBar*>(bar) != nullptr);
        EXPECT_EQ(type == 2, dynamic_cast<gui::MaskedProgressBar*>(bar) != nullptr);
        EXPECT_EQ(3, bar->GetOffsetX());
        EXPECT_EQ(4, bar->GetOffsetY());
        EXPECT_FLOAT_EQ(0.5f + 1.0f / 512, bar->GetBarUV().Right);
        bar->Close();
    }
    // The values just outside the range 0 to 2 give a null pointer and not an exception, so a
    // caller has to check the result.
    for (std::int32_t type : {3, -1}) {
        resource.ProgressType = type;
        EXPECT_EQ(nullptr, resource.CreateControl(&parent_));
        EXPECT_TRUE(parent_.GetChildren().empty()) << "nothing was made";
    }
}

} // namespace
