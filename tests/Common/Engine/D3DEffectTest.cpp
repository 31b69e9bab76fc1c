/*
 * Loads small effect files through the renderer and checks the wrapper around the D3DX effect:
 * lookups, parameter descriptions, setters, passes, includes and compile errors. The fixture
 * writes a sample effect before Init, and its Load helper keeps the loaded effect alive while a
 * test works on it. Tests then look either at the wrapper's answers or at the fake effect beneath
 * it, which records what it was given. Failures are injected into the fake or written as broken
 * source text.
 */
#include <cstdint>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/Engine/D3DTestSupport.h"
#include "Common/Engine/EngineTestSupport.h"
#include "Common/Engine/RenderErrors.h"
#include "Common/Engine/d3dEffect.h"

namespace {

using namespace platform;
using d3d_test::D3DRendererTest;
using render::d3dRender::d3dEffect;

// Declares ten parameters of different kinds; the struct type itself is not one of them. Their
// order and number matter, since the tests expect ten names beginning with arrBones, and a pass or
// technique index is its position in this text.
const char* const kKinds = R"(
struct Light { float3 Direction; float4 Color; };
float4x4 arrBones[8];
float3x2 mTexture;
int4 iMask = {1, 2, 3, 4};
bool abFlags[3] = {true, false, true};
float4 vColor;
float3 vDir[2];
texture tBase;
string sName = "after a texture";
Light light;
float fTime;
technique TechDraw { pass P0 { ZEnable = true; } pass Shadow { ZWriteEnable = false; } }
technique techOther { pass { CullMode = CW; } }
)";

class D3DEffects : public D3DRendererTest {
protected:
    void SetUp() override {
        D3DRendererTest::SetUp();
        WriteEffect("Kinds.fx", kKinds);
        Init();
    }
    // The returned reference relies on effect_ to hold the effect, so a second Load in the same
    // test may leave the earlier reference dangling.
    d3dEffect& Load(const std::wstring& name) {
        effect_ = renderer_->LoadEffectImpl(name);
        return static_cast<d3dEffect&>(*effect_);
    }
    FakeEffect& Fake(d3dEffect& effect) { return *static_cast<FakeEffect*>(effect.GetD3DEffect()); }
    void TearDown() override {
        // Let go before the base fixture takes its own parts down, so that no effect is still held
        // at that point.
        effect_.reset();
        D3DRendererTest::TearDown();
    }

    render::EffectImplPtr effect_;
};

TEST_F(D3DEffects, LookupsIgnoreLetterCaseAndNameWhatIsMissing) {
    d3dEffect& effect = Load(L"Effects/Kinds");
    EXPECT_EQ(L"Effects/Kinds.fx", effect.GetName());
    // Loading the same name again must hand back the same object and not compile a second copy.
    EXPECT_EQ(effect_.get(), renderer_->LoadEffectImpl(L"Effects/Kinds").get()) << "shared";
    EXPECT_EQ(1, effect.GetTechniqueByName(L"TECHOTHER"));
    EXPECT_EQ(1, effect.GetPassByName(0, L"shadow"));
    EXPECT_EQ(1, effect.GetParameterByName(L"MTEXTURE"));
    EXPECT_TRUE(effect.HasParameter(L"vcolor"));
    EXPECT_FALSE(effect.HasParameter(L"vColour"));

    // The stale entry shows that the list is replaced, not appended to. The names come back in the
    // spelling of the source, although lookups ignore case.
    std::vector<std::wstring> names{L"left over"};
    effect.GetTechniqueNames(names);
    EXPECT_EQ((std::vector<std::wstring>{L"TechDraw", L"techOther"}), names);
    effect.GetParameterNames(names);
    EXPECT_EQ(10u, names.size());
    EXPECT_EQ(L"arrBones", names.front());

    const struct {
        std::function<void()> call;
        const wchar_t* text;
    } failures[] = {
        {[&] { effect.GetTechniqueByName(L"Nope"); },
         L"Error in effect Effects/Kinds.fx\n Technique Nope not found"},
        {[&] { effect.GetPassByName(0, L"P9"); },
         L"Error in effect Effects/Kinds.fx\n Pass P9 not found in technique TechDraw"},
        {[&] { effect.GetParameterByName(L"vNone"); },
         L"Error in effect Effects/Kinds.fx\n Parameter vNone not found"},
        {[&] { effect.GetParameterDesc(L"vNone"); },
         L"Error in effect Effects/Kinds.fx\n Parameter vNone not found"},
    };
    for (const auto& failure : failures) {
        try {
            failure.call();
            ADD_FAILURE() << "no exception";
        } catch (const render::EffectException& error) {
            EXPECT_NE(std::wstring::npos, error.GetText().find(failure.text)) << error.what();
        }
    }
}

TEST_F(D3DEffects, KindsAndElementCounts) {
    d3dEffect& effect = Load(L"Effects/Kinds");
    // Elements counts whole matrices for the float4x4 array (8), vectors for the float3 array (2)
    // and single components otherwise: float3x2 gives 3 * 2 = 6. Zero means one plain value, so
    // mTexture and fTime share kind 3 and differ only in the count. Texture and string share kind
    // 9.
    const struct {
        const wchar_t* name;
        std::int32_t kind;
        std::uint32_t elements;
    } cases[] = {
        {L"arrBones", 7, 8}, {L"mTexture", 3, 6}, {L"iMask", 2, 4}, {L"abFlags", 1, 3},
        {L"vColor", 6, 0},   {L"vDir", 5, 2},     {L"tBase", 9, 0}, {L"sName", 9, 0},
        {L"light", 8, 0},    {L"fTime", 3, 0},
    };
    for (const auto& one : cases) {
        const render::d3dRender::EffectParameterDesc desc = effect.GetParameterDesc(one.name);
        EXPECT_EQ(one.kind, desc.Kind) << std::string(one.name, one.name + wcslen(one.name));
        EXPECT_EQ(one.elements, desc.Elements)
            << std::string(one.name, one.name + wcslen(one.name));
    }
}

TEST_F(D3DEffects, SettersWidenAndCountByTheParameter) {
    d3dEffect& effect = Load(L"Effects/Kinds");
    FakeEffect& fake = Fake(effect);
    effect.SetVector3(effect.GetParameterByName(L"vColor"), math::vec3(1, 2, 3));
    // The float4 parameter gets its missing fourth component as 0.
    EXPECT_EQ((std::vector<float>{1, 2, 3, 0}), fake.Floats("vColor"));
    const std::uint8_t flags[] = {0, 7, 1};
    // No count is passed: the setter takes it from the parameter, so the array must hold at least
    // that many elements, here 3. The bytes cannot be handed on as they are, because a D3DX
    // Boolean is 32 bits wide.
    effect.SetBoolArray(effect.GetParameterByName(L"abFlags"), flags);
    // Widened one by one; the library keeps a Boolean as 0 or 1.
    EXPECT_EQ(1, fake.CountCalls("SetBoolArray"));
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 1}), fake.Ints("abFlags"));
    const math::vec3 directions[] = {math::vec3(1, 2, 3), math::vec3(4, 5, 6)};
    effect.SetVector3Array(effect.GetParameterByName(L"vDir"), directions);
    EXPECT_EQ(1, fake.CountCalls("SetFloatArray"));
    effect.SetInt(effect.GetParameterByName(L"iMask"), 9);
    EXPECT_EQ(9, fake.Ints("iMask").front());
}

TEST_F(D3DEffects, BeginSetsTheCommitEffectAndAFailedBeginDrawsNothing) {
    d3dEffect& effect = Load(L"Effects/Kinds");
    effect.SetTechnique(0);
    // Begin returns the number of passes. Between Begin and End the state manager holds this
    // effect as its commit effect, and End must clear it again.
    EXPECT_EQ(2, effect.Begin());
    EXPECT_EQ(effect.GetD3DEffect(), renderer_->GetStateManager().GetCommitEffect());
    // Bits 1 and 2 tell D3DX not to save device state or shader state, so nothing is restored at
    // End.
    EXPECT_EQ(0x3u, Fake(effect).BeginFlags());
    effect.BeginPass(0);
    EXPECT_EQ(1u, Device().State().RenderStates[D3DRS_ZENABLE]);
    effect.EndPass();
    effect.End();
    EXPECT_EQ(nullptr, renderer_->GetStateManager().GetCommitEffect());

    engine_test::DebugOutputCapture debug;
    Env().Failures.Fail("ID3DXEffect::Begin", E_FAIL_);
    // A failure gives 0 passes and no exception, so a loop over the passes simply draws nothing.
    // The commit effect must stay empty too, as no End will follow to clear it.
    EXPECT_EQ(0, effect.Begin());
    EXPECT_EQ(nullptr, renderer_->GetStateManager().GetCommitEffect());
    EXPECT_EQ(L"Failed to begin effect (errorcode=80004005)\n", debug.Text());
}

TEST_F(D3DEffects, IncludesAreReadFromTheEffectsFolder) {
    WriteEffect("common.fxh", "float4 vShared;\n");
    // A decoy next to the including file. Includes are looked up from the Effects folder, so
    // reading this one would leave vShared undeclared.
    WriteEffect("water/common.fxh", "this is not read\n");
    WriteEffect("water/Water.fx", "#include \"common.fxh\"\ntechnique T { pass P { } }\n");
    d3dEffect& effect = Load(L"Effects/water/Water");
    EXPECT_TRUE(effect.HasParameter(L"vShared"));
}

TEST_F(D3DEffects, BrokenEffectsFailWithTheCompilersLogAndAReloadKeepsTheOldEffect) {
    d3d_test::LogCapture log;
    WriteEffect("self.fxh", "#include \"self.fxh\"\n");
    // The array of 2000000000 float4 needs 32 billion bytes, more than a 32-bit size can hold, and
    // the self-including file would recurse without end. Both must finish as ordinary errors.
    const struct {
        const char* name;
        std::string text;
        const wchar_t* error;
    } cases[] = {
        {"truncated", "technique T {\n pass P {\n ZEnable = true;", L"Error creating effect"},
        {"unbalanced", "technique T { pass P { } } }", L"Error creating effect"},
        {"huge array", "float4 a[2000000000];", L"Error creating effect"},
        {"#error", "#error stop here\n", L"Error creating effect"},
        {"garbage", std::string("\x01\xff{{;;", 6), L"Error creating effect"},
        {"self include", "#include \"self.fxh\"\n", L"Error creating effect"},
        {"missing include", "#include \"none.fxh\"\n",
         L"Error opening effect include file Effects/none.fxh"},
    };
    for (const auto& one : cases) {
        // The cases share one file name, which works only because a failed load is not registered;
        // a kept effect could be returned for the next case without compiling it.
        WriteEffect("Bad.fx", one.text);
        try {
            renderer_->LoadEffectImpl(L"Effects/Bad");
            ADD_FAILURE() << one.name;
        } catch (const common::failure& error) {
            EXPECT_NE(std::wstring::npos, error.GetText().find(one.error))
                << one.name << ": " << error.what();
        }
    }
    int compilerLines = 0;
    for (const std::string& line : log.Lines()) {
        if (line.find("Error occured while compiling effect:") != std::string::npos)
            ++compilerLines;
    }
    // Seven cases fail, but the missing include has an error of its own, so only the other six are
    // required to leave a compiler line.
    EXPECT_GE(compilerLines, 6);
    EXPECT_EQ(nullptr, renderer_->GetEffectRegistry().Find(L"Effects/Bad.fx"));

    // A reload that fails keeps the effect compiled before.
    d3dEffect& effect = Load(L"Effects/Kinds");
    // The file is now broken, yet RestoreEffects must not throw, and the reference taken before
    // must still find the old technique.
    WriteEffect("Kinds.fx", "technique Broken {");
    EXPECT_NO_THROW(renderer_->RestoreEffects());
    EXPECT_EQ(0, effect.GetTechniqueByName(L"TechDraw"));
}

} // namespace
