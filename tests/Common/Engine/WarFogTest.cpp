// The war-fog parameters effects share: from the registered source with the switch on, the
// values that fog nothing otherwise.
#include "Common/Engine/WarFog.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/Engine/EngineTestSupport.h"

namespace {

// Three different values, so swapped components would show, and all of them exact in a float, so
// they can be compared with ==.
class FixedWarFogSource : public render::WarFogSource {
public:
    math::vec3 GetWarFogParams() const override { return math::vec3(1.0f / 64, 32, 0.5f); }
    render::TexturePtr GetWarFogTexture() const override { return Texture; }
    render::TexturePtr Texture{new render::Texture};
};

class WarFogTest : public ::testing::Test {
protected:
    // The source and the switch are global. The destructor body runs before source_ is destroyed,
    // so no later test finds a pointer to a dead source or a switch left off.
    ~WarFogTest() override {
        render::SetWarFogSource(nullptr);
        render::EnableWarFog(true);
    }
    engine_test::ParameterRecorder impl_;
    FixedWarFogSource source_;
};

TEST_F(WarFogTest, SwitchAndSourceDecideWhatEffectsGet) {
    struct Case {
        const char* name;
        bool source;
        bool enabled;
        bool fogged;
    };
    const Case cases[] = {{"source, switch on", true, true, true},
                          {"source, switch off", true, false, false},
                          {"no source, switch on", false, true, false}};
    // One helper serves every case, as source and switch are read at each ApplyWarFog.
    const render::WarFogHelper helper(impl_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        render::SetWarFogSource(c.source ? &source_ : nullptr);
        render::EnableWarFog(c.enabled);
        // Without clearing, a texture left by the previous case could pass for one set now; at()
        // throws if none was set.
        impl_.textures.clear();
        helper.ApplyWarFog(impl_);
        EXPECT_EQ(impl_.vectors3.at("parameter WarFogParams"),
                  c.fogged ? source_.GetWarFogParams() : render::WarFogHelper::kNoWarFog);
        EXPECT_EQ(impl_.textures.at("parameter WarFogTexture"),
                  c.fogged ? source_.Texture : render::TexturePtr());
    }
}

TEST_F(WarFogTest, ResetUnbindsTheTextureOnly) {
    render::SetWarFogSource(&source_);
    const render::WarFogHelper helper(impl_);
    helper.ApplyWarFog(impl_);
    impl_.calls.clear();
    helper.ResetWarFog(impl_);
    // The fog parameters keep their last values, because only the texture is set again, to null.
    EXPECT_EQ(impl_.calls, std::vector<std::string>{"set parameter WarFogTexture"});
    EXPECT_FALSE(impl_.textures.at("parameter WarFogTexture"));
    EXPECT_TRUE(render::IsWarFogEnabled());
}

} // namespace
