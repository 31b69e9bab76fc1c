/*
 * Checks which object answers when the layers of the effect code call one another: an effect
 * passes its drawing calls to the implementation it was built on, and an effect instance refers
 * back to its effect. RecordingEffectImpl makes the forwarding visible by writing to a Journal
 * owned by the test, so the journal is declared before the effect that writes to it. Reference
 * counts are read after calls that take a smart pointer, to show that no reference is left behind.
 */
#include "Common/Engine/BasicEffect.h"

#include <gtest/gtest.h>

#include <functional>

#include "Common/Engine/EffectInstance.h"
#include "Common/Engine/RenderErrors.h"
#include "EngineTestSupport.h"

namespace {

using engine_test::Journal;
using engine_test::RecordingEffectImpl;

// Fills in the overrides with fixed answers so that the tests can construct an instance and look
// at what it inherits.
class Instance : public render::EffectInstance {
public:
    using EffectInstance::EffectInstance;
    void Apply() override {}
    bool Equals(std::int32_t, const EffectInstance&) const override { return false; }
    std::int32_t PassType(std::int32_t) const override { return 5; }
    void SetPassParameters(std::int32_t) override {}
};

// An implementation with nothing of its own but Load: the base answers the rest.
class GenericImpl : public render::EffectImpl {
public:
    void Load(const std::wstring& name) override { SetName(name); }
};

TEST(BasicEffect, TheBaseForwardsToItsImplementationAndHasPriorityZero) {
    Journal journal;
    const render::BasicEffectPtr effect(
        new render::BasicEffect(new RecordingEffectImpl(journal, 2)));
    // The 2 can only come from the fake, because the base implementation's Begin returns 0.
    EXPECT_EQ(2, effect->Begin());
    effect->BeginPass(1);
    effect->EndPass();
    effect->End();
    EXPECT_EQ((Journal{"Begin", "BeginPass 1", "EndPass", "End"}), journal);
    EXPECT_EQ(0, effect->GetPriority());
    // The fake's constructor calls SetName even with an empty string, so the name counts as set
    // though it is empty.
    EXPECT_TRUE(effect->HasName());
    EXPECT_EQ(L"", effect->GetName());
}

TEST(BasicEffect, IsSameIsTheSameObjectAndReleasesItsArgument) {
    Journal journal;
    const render::BasicEffectPtr effect(
        new render::BasicEffect(new RecordingEffectImpl(journal, 1)));
    const render::BasicEffectPtr other(
        new render::BasicEffect(new RecordingEffectImpl(journal, 1)));
    EXPECT_TRUE(effect->IsSame(effect));
    // A reference kept by IsSame would leave 2 here.
    EXPECT_EQ(1, effect->GetRefCount());
    EXPECT_FALSE(effect->IsSame(other));
    EXPECT_FALSE(effect->IsSame(nullptr));
}

TEST(EffectInstance, SameEffectComparesTheEffects) {
    Journal journal;
    const render::BasicEffectPtr effect(
        new render::BasicEffect(new RecordingEffectImpl(journal, 1)));
    // Built with the same arguments as the first, so only object identity tells the two effects
    // apart.
    const render::BasicEffectPtr other(
        new render::BasicEffect(new RecordingEffectImpl(journal, 1)));
    Instance a(effect), b(effect), c(other);
    EXPECT_TRUE(a.SameEffect(b));
    EXPECT_FALSE(a.SameEffect(c));
    EXPECT_EQ(L"", a.GetName());
    EXPECT_EQ(0, a.GetFlags());
    EXPECT_EQ(effect, a.GetEffect());
}

TEST(EffectImpl, TheGenericImplementationDrawsNoPassAndRefusesEverythingElse) {
    GenericImpl impl;
    EXPECT_FALSE(impl.HasName());
    impl.Load(L"Effects/Coloring");
    EXPECT_TRUE(impl.HasName());
    EXPECT_EQ(L"Effects/Coloring", impl.GetName());
    EXPECT_EQ(0, impl.Begin());
    EXPECT_NO_THROW(impl.BeginPass(0));
    EXPECT_NO_THROW(impl.EndPass());
    EXPECT_NO_THROW(impl.End());

    render::TexturePtr texture(new render::Texture());
    std::vector<std::wstring> names;
    const std::vector<std::function<void()>> refused = {
        [&] { impl.GetTechniqueByName(L"T"); },
        [&] { impl.GetPassByName(0, L"P"); },
        [&] { impl.GetParameterNames(names); },
        [&] { impl.HasParameter(L"vColor"); },
        [&] { impl.GetParameterByName(L"vColor"); },
        [&] { impl.SetTexture(1, texture); },
        [&] { impl.SetMatrix(1, math::mat4x4()); },
        [&] { impl.SetVector3(1, math::vec3()); },
        [&] { impl.SetBool(1, true); },
    };
    for (const auto& call : refused) {
        try {
            call();
            // Reached only when the call returned normally; ADD_FAILURE does not stop the test, so
            // the remaining calls are still tried.
            ADD_FAILURE() << "not refused";
        } catch (const render::NotRealized& error) {
            EXPECT_STREQ(L"Calling function of Generic EffectImpl", error.GetText());
        }
    }
    EXPECT_EQ(1, texture->GetRefCount()) << "the refused texture is let go";
}

} // namespace
