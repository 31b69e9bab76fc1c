/*
 * Compiles effect texts through D3DXCreateEffect on a fake Direct3D 9 device and checks what comes
 * out: the described parameters, techniques and passes, the messages for broken texts, and the
 * calls a pass makes. The fixture sets up a window and a device, and its Compile helper returns
 * the code, the effect and the messages together. Effects made that way belong to the fixture,
 * which releases them before the device. Several tests share one large effect text, so a change to
 * it shifts the counts and call lists they expect.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "../Direct3D9/FakeD3DTestSupport.h"

namespace {

using namespace platform;
using fake_d3d_test::DeviceHolder;
using fake_d3d_test::MemoryInclude;
using fake_d3d_test::RecordingStateManager;

class EffectCompiler : public fake_d3d_test::FakeD3DTest {
protected:
    // The base class comes first, since the device is created inside the environment it prepares;
    // the device in turn takes a pointer to the window.
    void SetUp() override {
        FakeD3DTest::SetUp();
        window_.Name = L"Main";
        device_ = std::make_unique<DeviceHolder>(&window_);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the effects go before the device they were created on, and the
        // device before the base class takes down its environment.
        for (FakeEffect* effect : effects_)
            effect->Release();
        device_.reset();
        FakeD3DTest::TearDown();
    }

    // Compiles; the effect (or null) and the messages.
    struct Result {
        HRESULT Code = S_OK_;
        // Borrowed: the fixture holds the reference and releases it in TearDown, so a test must
        // not release it as well. Null when compiling failed.
        FakeEffect* Effect = nullptr;
        std::string Messages;
    };
    // Passes the text with its length, so a NUL inside it reaches the compiler instead of ending
    // the text. Messages can come with a successful compile too, so they are collected whatever
    // the code says.
    Result Compile(const std::string& source, const D3DXMACRO* defines = nullptr,
                   ID3DXInclude* include = nullptr) {
        Result result;
        ID3DXEffect* effect = nullptr;
        ID3DXBuffer* errors = nullptr;
        result.Code = D3DXCreateEffect(device_->Get(), source.data(),
                                       static_cast<std::uint32_t>(source.size()), defines, include,
                                       0, nullptr, &effect, &errors);
        // The cast relies on the fake library creating its effects as FakeEffect; it gives the
        // tests access to Ints, Floats and CountCalls.
        result.Effect = static_cast<FakeEffect*>(effect);
        if (errors != nullptr) {
            result.Messages.assign(static_cast<const char*>(errors->GetBufferPointer()));
            // The text is read up to its first NUL, so a size of exactly one more shows that the
            // buffer holds one closing NUL and nothing behind it.
            EXPECT_EQ(result.Messages.size() + 1, errors->GetBufferSize()) << "closing NUL";
            errors->Release();
        }
        // Registered at once, so the effect is released even when a later assertion ends the test.
        if (result.Effect != nullptr) effects_.push_back(result.Effect);
        return result;
    }

    // Looks the parameter up by name at the top level. It returns a value, so it can use EXPECT
    // but not ASSERT: after a failed lookup the caller still gets a description and goes on
    // comparing.
    D3DXPARAMETER_DESC Describe(ID3DXEffect* effect, const char* name) {
        D3DXPARAMETER_DESC desc;
        EXPECT_EQ(D3D_OK_,
                  effect->GetParameterDesc(effect->GetParameterByName(nullptr, name), &desc))
            << name;
        return desc;
    }

    FakeDevice9& Device() { return **device_; }

    // Declared before the device, which holds a pointer to it: members are destroyed in reverse
    // order, so the window outlives the device.
    WindowRecord window_;
    std::unique_ptr<DeviceHolder> device_;
    std::vector<FakeEffect*> effects_;
};

// Shared by several tests. The order of the states in P0 is the order of the calls they expect,
// and the order of the techniques gives the indexes 0 and 1.
const char* const kFullEffect = R"(
// Every kind of parameter.
struct Light { float3 Direction; float4 Color; };
float4x4 matWorld : WORLD;
float4x4 arrBones[8];
float3x2 mTexture;
int4 iMask = {1, 2, 3, 4};
bool abFlags[3] = {true, false, true};
bool bAlpha = true;
float fTime = 0.5f;
float4 vColor = float4(1, 0.5, 0.25, 1);
texture tBase;
sampler sBase = sampler_state { Texture = <tBase>; MinFilter = Linear; AddressU = Clamp; };
string sName = "coloured";
Light light;
static float hidden = 3;

float4 VSMain(float4 p : POSITION) : POSITION { return mul(p, matWorld); }
float4 PSMain() : COLOR { if (fTime > 0) { return vColor; } return 0; }

technique TechDraw < string Group = "main"; > {
    pass P0 {
        ZEnable = true;
        AlphaBlendEnable = <bAlpha>;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        CullMode = None;
        FogStart = 2;
        Sampler[1] = <sBase>;
        Texture[2] = <tBase>;
        ColorOp[0] = Modulate;
        VertexShader = compile vs_2_0 VSMain();
        PixelShader = compile ps_2_0 PSMain();
    }
    pass P1 { ZWriteEnable = false; PixelShader = NULL; }
}
technique TechShadow { pass { AlphaRef = <fTime>; } }
)";

TEST_F(EffectCompiler, DescribesParametersOfEveryKindTechniquesAndPasses) {
    const Result result = Compile(kFullEffect);
    ASSERT_EQ(S_OK_, result.Code) << result.Messages;
    ID3DXEffect* effect = result.Effect;
    D3DXEFFECT_DESC desc;
    ASSERT_EQ(D3D_OK_, effect->GetDesc(&desc));
    EXPECT_EQ(12u, desc.Parameters) << "the static variable is not a parameter";
    EXPECT_EQ(2u, desc.Techniques);
    // VSMain and PSMain.
    EXPECT_EQ(2u, desc.Functions);

    // For numeric parameters the bytes are rows times columns times 4, times the elements for an
    // array: arrBones is 4 * 4 * 4 * 8 = 512, mTexture 3 * 2 * 4 = 24. Bools take four bytes too,
    // so abFlags has 12. Elements is 0 for what is not an array, objects have no size, and light
    // adds up its members: 3 + 4 floats are 28 bytes.
    struct Expected {
        const char* name;
        D3DXPARAMETER_CLASS cls;
        D3DXPARAMETER_TYPE type;
        std::uint32_t rows, columns, elements, bytes;
    } const table[] = {
        {"matWorld", D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 4, 4, 0, 64},
        {"arrBones", D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 4, 4, 8, 512},
        {"mTexture", D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 3, 2, 0, 24},
        {"iMask", D3DXPC_VECTOR, D3DXPT_INT, 1, 4, 0, 16},
        {"abFlags", D3DXPC_SCALAR, D3DXPT_BOOL, 1, 1, 3, 12},
        {"fTime", D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1, 0, 4},
        {"tBase", D3DXPC_OBJECT, D3DXPT_TEXTURE, 0, 0, 0, 0},
        {"sBase", D3DXPC_OBJECT, D3DXPT_SAMPLER, 0, 0, 0, 0},
        {"sName", D3DXPC_OBJECT, D3DXPT_STRING, 0, 0, 0, 0},
        {"light", D3DXPC_STRUCT, D3DXPT_VOID, 0, 0, 0, 28},
    };
    for (const Expected& row : table) {
        const D3DXPARAMETER_DESC got = Describe(effect, row.name);
        EXPECT_STREQ(row.name, got.Name);
        EXPECT_EQ(row.cls, got.Class) << row.name;
        EXPECT_EQ(row.type, got.Type) << row.name;
        EXPECT_EQ(row.rows, got.Rows) << row.name;
        EXPECT_EQ(row.columns, got.Columns) << row.name;
        EXPECT_EQ(row.elements, got.Elements) << row.name;
        EXPECT_EQ(row.bytes, got.Bytes) << row.name;
    }
    EXPECT_STREQ("WORLD", Describe(effect, "matWorld").Semantic);
    EXPECT_EQ(2u, Describe(effect, "light").StructMembers);
    EXPECT_EQ(nullptr, effect->GetParameterByName(nullptr, "hidden"));

    // Initial values as written.
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 3, 4}), result.Effect->Ints("iMask"));
    // Bools are held as whole numbers, 1 for true and 0 for false.
    EXPECT_EQ((std::vector<std::int32_t>{1, 0, 1}), result.Effect->Ints("abFlags"));
    EXPECT_EQ((std::vector<float>{1, 0.5f, 0.25f, 1}), result.Effect->Floats("vColor"));
    EXPECT_EQ(std::vector<float>{0.5f}, result.Effect->Floats("fTime"));

    D3DXTECHNIQUE_DESC technique;
    ASSERT_EQ(D3D_OK_, effect->GetTechniqueDesc(effect->GetTechnique(0), &technique));
    EXPECT_STREQ("TechDraw", technique.Name);
    EXPECT_EQ(2u, technique.Passes);
    // The string Group in the angle brackets after the technique's name.
    EXPECT_EQ(1u, technique.Annotations);
    D3DXPASS_DESC pass;
    ASSERT_EQ(D3D_OK_, effect->GetPassDesc(effect->GetPass(effect->GetTechnique(0), 1), &pass));
    EXPECT_STREQ("P1", pass.Name);
    ASSERT_EQ(D3D_OK_, effect->GetPassDesc(effect->GetPass(effect->GetTechnique(1), 0), &pass));
    EXPECT_STREQ("", pass.Name) << "an unnamed pass";
    // TechShadow has a single pass, so index 1 is past its end and gives null, as does technique 2
    // below.
    EXPECT_EQ(nullptr, effect->GetPass(effect->GetTechnique(1), 1));
    EXPECT_EQ(nullptr, effect->GetTechnique(2));
    EXPECT_EQ(effect->GetTechnique(1), effect->GetTechniqueByName("TechShadow"));
    EXPECT_EQ(effect->GetTechnique(0), effect->GetCurrentTechnique()) << "the first at first";

    // A handle of another kind is refused.
    D3DXPARAMETER_DESC unused;
    // Handles share one type, so passing a technique where a parameter is wanted compiles; the
    // call itself has to notice it.
    EXPECT_EQ(D3DERR_INVALIDCALL_, effect->GetParameterDesc(effect->GetTechnique(0), &unused));
    // One vertex and one pixel shader, both from P0. The NULL in P1 creates none, and TechShadow
    // names none.
    EXPECT_EQ(2,
              Device().CountCalls("CreateVertexShader") + Device().CountCalls("CreatePixelShader"));
}

TEST_F(EffectCompiler, PreprocessorDecidesWithMacrosAndIncludes) {
    MemoryInclude include;
    // The inner file is reached through the outer one and tests a macro that comes from the
    // caller's list, so macros must carry through nested includes.
    include.Files["common.fxh"] = "#include \"inner.fxh\"\nfloat fCommon;\n";
    include.Files["inner.fxh"] = "#ifdef SHADERS_3_0\nfloat fModel3;\n#endif\n";
    const std::string source = R"(
#include "common.fxh"
#define COUNT 4
#define NAME fNamed
#if defined(GRAPH_DETAIL_NORMAL) && COUNT * 2 == 8
float NAME[COUNT];
#elif 1
float fWrong;
#else
float fWrong2;
#endif
#ifndef MISSING
  #if DETAIL_LEVEL > 1
  float fHigh;
  #else
  float fLow;
  #endif
#endif
#undef COUNT
#ifdef COUNT
float fUndefined;
#endif
#pragma message "built with defaults"
#pragma pack_matrix(row_major)
)";
    // The empty entry ends the list. A macro with a null or an empty value still counts as
    // defined, and DETAIL_LEVEL is 2, so "DETAIL_LEVEL > 1" selects fHigh and drops fLow.
    const D3DXMACRO defines[] = {
        {"GRAPH_DETAIL_NORMAL", nullptr}, {"SHADERS_3_0", ""}, {"DETAIL_LEVEL", "2"}, {}};
    const Result result = Compile(source, defines, &include);
    ASSERT_EQ(S_OK_, result.Code) << result.Messages;
    EXPECT_EQ("memory(23): warning: built with defaults\n", result.Messages)
        << "a pragma message comes back, the effect still compiles";
    std::vector<std::string> names;
    D3DXEFFECT_DESC desc;
    result.Effect->GetDesc(&desc);
    for (std::uint32_t i = 0; i < desc.Parameters; ++i) {
        D3DXPARAMETER_DESC parameter;
        result.Effect->GetParameterDesc(result.Effect->GetParameter(nullptr, i), &parameter);
        // The names are collected in order of declaration. None of the names from branches not
        // taken may turn up among them.
        names.push_back(parameter.Name);
    }
    // fModel3 comes first because common.fxh includes inner.fxh before it declares fCommon.
    EXPECT_EQ((std::vector<std::string>{"fModel3", "fCommon", "fNamed", "fHigh"}), names);
    // Both macros are replaced in "float NAME[COUNT]", which becomes fNamed with 4 elements.
    EXPECT_EQ(4u, Describe(result.Effect, "fNamed").Elements);
    EXPECT_EQ((std::vector<std::string>{"common.fxh", "inner.fxh"}), include.Opened);
    EXPECT_EQ(0, include.Open_) << "every opened include was closed";
}

TEST_F(EffectCompiler, BrokenTextsFailNamingTheLine) {
    MemoryInclude include;
    // Includes itself without end, so nothing but the limit on nesting can stop it.
    include.Files["self.fxh"] = "#include \"self.fxh\"\n";
    include.Files["broken.fxh"] = "float a;\nfloat b\n";
    // A chain from deep0 to deep20 that is finite and ends in a valid declaration, so the nesting
    // depth is the one thing wrong with it.
    include.Files["deep0.fxh"] = "#include \"deep1.fxh\"\n";
    for (int i = 1; i < 20; ++i) {
        include.Files["deep" + std::to_string(i) + ".fxh"] =
            "#include \"deep" + std::to_string(i + 1) + ".fxh\"\n";
    }
    include.Files["deep20.fxh"] = "float deepest;\n";
    struct Case {
        const char* what;
        // A string with its own length, because the NUL case has a zero in the middle: 8 + 1 + 8 =
        // 17 characters.
        std::string source;
        // Searched for anywhere in the messages, so a case may give the full position or just the
        // text. In the "huge total" case the sizes multiply: 60000 matrices of 64 bytes, ten times
        // over, are 38,400,000 bytes.
        const char* message;
    } const cases[] = {
        {"syntax", "float a;\nfloat b c;\n",
         "memory(2): error: syntax error: unexpected token 'c'"},
        {"#error", "\n#ifdef X\n#else\n#error no X defined\n#endif\n",
         "memory(4): error: #error no X defined"},
        {"truncated", "technique T {\n pass P {\n ZEnable = true;",
         "memory(3): error: syntax error: unexpected end of file"},
        {"unbalanced braces", "float4 f() { return 0;\n\n", "syntax error: unexpected end of file"},
        {"closing brace alone", "}\n", "memory(1): error: syntax error: unexpected token '}'"},
        {"unterminated #if", "#if 1\nfloat a;\n", "memory(1): error: unterminated conditional"},
        {"#endif alone", "\n#endif\n", "memory(2): error: #endif without #if"},
        {"huge array", "float4x4 a[100000000];", "memory(1): error: array size too large"},
        {"huge total", "struct S { float4x4 m[60000]; };\nS s[10];", "array size too large"},
        {"too many initializers", "float2 v = {1, 2, 3};", "too many initializers"},
        {"missing include", "\n#include \"nowhere.fxh\"\n",
         "memory(2): error: cannot open include file 'nowhere.fxh'"},
        {"self-including include", "#include \"self.fxh\"\n",
         "self.fxh(1): error: #include nested too deeply"},
        {"includes past 16", "#include \"deep0.fxh\"\n", "#include nested too deeply"},
        {"error inside an include", "#include \"broken.fxh\"\n",
         "broken.fxh(2): error: syntax error: unexpected end of file"},
        {"unknown state", "technique T { pass P { Wobble = 1; } }", "unknown state 'Wobble'"},
        {"bad state value", "technique T { pass P { CullMode = Sideways; } }",
         "invalid value 'Sideways'"},
        {"undeclared shader function",
         "technique T { pass P { VertexShader = compile vs_2_0 Missing(); } }",
         "undeclared identifier 'Missing'"},
        {"undeclared parameter", "technique T { pass P { Texture[0] = <tNone>; } }",
         "undeclared identifier 'tNone'"},
        {"garbage", std::string("\x01\x02\xff\xfe", 4), "memory(1): error: unexpected character"},
        {"NUL bytes", std::string("float a;\0float b;", 17), "unexpected character 0x00"},
        {"macro with arguments", "#define F(x) x\n", "macros with arguments are not supported"},
        {"division by zero", "#if 1 / 0\n#endif\n", "division by zero"},
        {"unterminated comment", "float a; /* no end\n\n",
         "memory(1): error: unterminated comment"},
        {"unterminated string", "string s = \"open\n;", "unterminated string"},
        {"redefinition", "float a;\nint a;\n", "memory(2): error: redefinition of 'a'"},
        {"unknown type", "float5 v;", "unknown type 'float5'"},
        {"self-referencing macro", "#define A A B\n#define B A\nA x;", "unknown type 'A'"},
        {"deep initializer",
         "float f = " + std::string(200, '{') + "1" + std::string(200, '}') + ";",
         "initializer nested too deeply"},
        {"unknown directive", "#frobnicate\n", "unknown preprocessor directive #frobnicate"},
    };
    for (const Case& c : cases) {
        // The counter runs on across the cases, so each one compares it with its value just
        // before.
        const int failedBefore = GetFakeD3DX().FailedCompiles;
        const Result result = Compile(c.source, nullptr, &include);
        EXPECT_EQ(E_FAIL_, result.Code) << c.what;
        EXPECT_EQ(nullptr, result.Effect) << c.what;
        EXPECT_NE(std::string::npos, result.Messages.find(c.message))
            << c.what << ": " << result.Messages;
        EXPECT_EQ(failedBefore + 1, GetFakeD3DX().FailedCompiles) << c.what;
        // An error raised inside an include must still close the files opened on the way to it, as
        // in the self-including and the broken case.
        EXPECT_EQ(0, include.Open_) << c.what << ": includes left open";
    }
}

TEST_F(EffectCompiler, PassStatesGoThroughTheStateManagerWithParameterValues) {
    const Result result = Compile(kFullEffect);
    ASSERT_NE(nullptr, result.Effect) << result.Messages;
    FakeEffect& effect = *result.Effect;
    RecordingStateManager manager;
    // From here on the pass states go to this recorder instead of the device.
    effect.SetStateManager(&manager);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3D_OK_, Device().CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                              &texture, nullptr));
    ASSERT_EQ(D3D_OK_, effect.SetTexture(effect.GetParameterByName(nullptr, "tBase"), texture));
    // The label is taken while the test still holds its own reference; the expected calls below
    // name the texture by it.
    const std::string textureLabel = LabelOf(texture);
    // Gives up the test's reference. The pointer stays usable because SetTexture made the effect
    // hold one, which is the single reference counted next.
    texture->Release();
    EXPECT_EQ(1u, static_cast<FakeTexture9*>(texture)->References()) << "the effect holds it";

    std::uint32_t passes = 0;
    ASSERT_EQ(D3D_OK_,
              effect.Begin(&passes, D3DXFX_DONOTSAVESTATE_ | D3DXFX_DONOTSAVESHADERSTATE_));
    EXPECT_EQ(2u, passes);
    const int deviceCallsBefore = Device().CountCalls("SetRenderState");
    ASSERT_EQ(D3D_OK_, effect.BeginPass(0));
    // One call per state in the order of P0, except that Sampler[1] unfolds into three: its
    // texture, then MinFilter Linear as (6, 2) and AddressU Clamp as (1, 3). The <bAlpha> of
    // AlphaBlendEnable arrives as the parameter's value, 1. FogStart is a float state, so the bits
    // of 2.0f are passed: 0x40000000 is 1073741824.
    EXPECT_EQ((std::vector<std::string>{
                  "SetRenderState(7, 1)",
                  "SetRenderState(27, 1)",
                  "SetRenderState(19, 5)",
                  "SetRenderState(20, 6)",
                  "SetRenderState(22, 1)",
                  "SetRenderState(36, 1073741824)", // 2.0f
                  "SetTexture(1, " + textureLabel + ")",
                  "SetSamplerState(1, 6, 2)",
                  "SetSamplerState(1, 1, 3)",
                  "SetTexture(2, " + textureLabel + ")",
                  "SetTextureStageState(0, 1, 4)",
              }),
              std::vector<std::string>(manager.Calls.begin(), manager.Calls.begin() + 11));
    // The eleven state calls above and the two shaders. Those are compared by their beginnings
    // alone, since the label that follows is not fixed here.
    ASSERT_EQ(13u, manager.Calls.size());
    EXPECT_EQ(0u, manager.Calls[11].find("SetVertexShader(VS"));
    EXPECT_EQ(0u, manager.Calls[12].find("SetPixelShader(PS"));
    EXPECT_EQ(deviceCallsBefore, Device().CountCalls("SetRenderState"))
        << "nothing went to the device itself";

    // A parameter a state reads follows its new value when the change is committed.
    manager.Calls.clear();
    // Setting the parameter sends nothing by itself; the open pass picks the value up in
    // CommitChanges.
    effect.SetBool(effect.GetParameterByName(nullptr, "bAlpha"), 0);
    effect.CommitChanges();
    // States that read a parameter are sent again, the textures and sampler included although they
    // did not change. Constant ones such as ZEnable are not repeated.
    EXPECT_EQ(
        (std::vector<std::string>{"SetRenderState(27, 0)", "SetTexture(1, " + textureLabel + ")",
                                  "SetSamplerState(1, 6, 2)", "SetSamplerState(1, 1, 3)",
                                  "SetTexture(2, " + textureLabel + ")"}),
        manager.Calls);
    EXPECT_EQ(D3D_OK_, effect.EndPass());
    manager.Calls.clear();
    ASSERT_EQ(D3D_OK_, effect.BeginPass(1));
    EXPECT_EQ((std::vector<std::string>{"SetRenderState(14, 0)", "SetPixelShader(null)"}),
              manager.Calls);
    EXPECT_EQ(D3DERR_INVALIDCALL_, effect.BeginPass(0)) << "a pass is still open";
    effect.EndPass();
    // P0 and P1 are the two passes, so index 2 is out of range.
    EXPECT_EQ(D3DERR_INVALIDCALL_, effect.BeginPass(2));
    EXPECT_EQ(D3D_OK_, effect.End());
    // The two flags given to Begin, 1 and 2, combined and kept.
    EXPECT_EQ(3u, effect.BeginFlags());

    // Without a manager the states reach the device; a float parameter becomes a number.
    effect.SetStateManager(nullptr);
    effect.SetTechnique(effect.GetTechniqueByName("TechShadow"));
    // The fraction is cut off, not rounded: 127.9 has to arrive as 127.
    effect.SetFloat(effect.GetParameterByName(nullptr, "fTime"), 127.9f);
    effect.Begin(&passes, 0);
    // Cleared after Begin, so that the journal holds just what the pass itself sends.
    Device().ClearJournal();
    effect.BeginPass(0);
    EXPECT_EQ(std::vector<std::string>{"SetRenderState(24, 127)"}, Device().Journal());
    EXPECT_EQ(127u, Device().State().RenderStates[D3DRS_ALPHAREF]);
    effect.EndPass();
    effect.End();
    // Counts the one explicit call; applying states in BeginPass does not add to it.
    EXPECT_EQ(1, effect.CountCalls("CommitChanges"));
}

TEST_F(EffectCompiler, SettersConvertAndRespectTheParameterSize) {
    const Result result = Compile(kFullEffect);
    ASSERT_NE(nullptr, result.Effect) << result.Messages;
    FakeEffect& effect = *result.Effect;
    auto handle = [&](const char* name) { return effect.GetParameterByName(nullptr, name); };

    // One matrix more than arrBones holds, each marked with its index in the first cell so that
    // its place in the array can be recognised.
    D3DXMATRIX matrices[9];
    for (int i = 0; i < 9; ++i)
        matrices[i].m[0][0] = static_cast<float>(i);
    EXPECT_EQ(D3D_OK_, effect.SetMatrixArray(handle("arrBones"), matrices, 8));
    // A matrix takes 16 floats, so the last of the eight starts at 7 * 16 = 112.
    EXPECT_EQ(7.0f, effect.Floats("arrBones")[7 * 16]);
    EXPECT_EQ(D3DERR_INVALIDCALL_, effect.SetMatrixArray(handle("arrBones"), matrices, 9))
        << "more matrices than the array holds";
    // Pointers out of order: matrix 3 must land in element 0 and matrix 2 in element 1, which
    // starts at float 16.
    const D3DXMATRIX* pointers[] = {&matrices[3], &matrices[2]};
    EXPECT_EQ(D3D_OK_, effect.SetMatrixPointerArray(handle("arrBones"), pointers, 2));
    EXPECT_EQ(3.0f, effect.Floats("arrBones")[0]);
    EXPECT_EQ(2.0f, effect.Floats("arrBones")[16]);

    // A 3 x 2 matrix takes the upper left of a 4 x 4 one; six floats fill it as well.
    D3DXMATRIX m;
    // Fills the cells with 0 to 15 row by row. The first two columns of the first three rows are
    // then 0, 1, 4, 5, 8 and 9.
    for (int i = 0; i < 16; ++i)
        m.m[i / 4][i % 4] = static_cast<float>(i);
    EXPECT_EQ(D3D_OK_, effect.SetMatrix(handle("mTexture"), &m));
    EXPECT_EQ((std::vector<float>{0, 1, 4, 5, 8, 9}), effect.Floats("mTexture"));
    const float six[] = {6, 5, 4, 3, 2, 1};
    EXPECT_EQ(D3D_OK_, effect.SetFloatArray(handle("mTexture"), six, 6));
    // The parameter has 3 * 2 = 6 floats, so a seventh is refused.
    EXPECT_EQ(D3DERR_INVALIDCALL_, effect.SetFloatArray(handle("mTexture"), six, 7));
    EXPECT_EQ(D3DERR_INVALIDCALL_, effect.SetMatrix(handle("iMask"), &m)) << "not a matrix";

    // Numbers convert to the parameter's type.
    EXPECT_EQ(D3D_OK_, effect.SetFloat(handle("iMask"), -2.7f));
    EXPECT_EQ(-2, effect.Ints("iMask")[0]);
    EXPECT_EQ(D3D_OK_, effect.SetInt(handle("fTime"), 3));
    EXPECT_EQ(3.0f, effect.Floats("fTime")[0]);
    // Anything but zero becomes 1, the negative number included.
    const std::int32_t bools[] = {5, 0, -1};
    EXPECT_EQ(D3D_OK_, effect.SetBoolArray(handle("abFlags"), bools, 3));
    EXPECT_EQ((std::vector<std::int32_t>{1, 0, 1}), effect.Ints("abFlags"));
    const D3DXVECTOR4 vector{9, 8, 7, 6};
    EXPECT_EQ(D3D_OK_, effect.SetVector(handle("vColor"), &vector));
    EXPECT_EQ((std::vector<float>{9, 8, 7, 6}), effect.Floats("vColor"));

    // Raw values, read back.
    const float raw[] = {1.5f};
    EXPECT_EQ(D3D_OK_, effect.SetValue(handle("fTime"), raw, 4));
    float back = 0;
    EXPECT_EQ(D3D_OK_, effect.GetValue(handle("fTime"), &back, 4));
    EXPECT_EQ(1.5f, back);
    // The size is in bytes: a float has four, so eight are refused.
    EXPECT_EQ(D3DERR_INVALIDCALL_, effect.SetValue(handle("fTime"), raw, 8));
    EXPECT_EQ(D3DERR_INVALIDCALL_, effect.SetFloat(handle("tBase"), 1.0f)) << "a texture";
    EXPECT_EQ(D3DERR_INVALIDCALL_, effect.SetTexture(handle("fTime"), nullptr)) << "a number";
    EXPECT_EQ(D3DERR_INVALIDCALL_, effect.SetFloat(nullptr, 1.0f));
    // One call for mTexture and one refused for iMask. The array setters are not counted under
    // this name.
    EXPECT_EQ(2, effect.CountCalls("SetMatrix")) << "the refused call is recorded too";
}

TEST_F(EffectCompiler, BeginWithoutTechniqueFailsAndLossIsRecorded) {
    const Result empty = Compile("float a;\n");
    ASSERT_NE(nullptr, empty.Effect);
    // Starts at 7 so that the 0 expected below must have been written by the failing Begin.
    std::uint32_t passes = 7;
    // A text without techniques compiles, but there is no current technique to begin.
    EXPECT_EQ(D3DERR_INVALIDCALL_, empty.Effect->Begin(&passes, 3));
    EXPECT_EQ(0u, passes);

    const Result full = Compile(kFullEffect);
    ASSERT_NE(nullptr, full.Effect);
    // The planned failure is used up by one call: the next Begin succeeds, which also shows that
    // the failed one did not leave the effect begun.
    Env().Failures.Fail("ID3DXEffect::Begin", E_FAIL_);
    EXPECT_EQ(E_FAIL_, full.Effect->Begin(&passes, 3));
    EXPECT_EQ(D3D_OK_, full.Effect->Begin(&passes, 3));
    EXPECT_EQ(D3DERR_INVALIDCALL_, full.Effect->Begin(&passes, 3)) << "begun already";
    full.Effect->End();

    full.Effect->OnLostDevice();
    full.Effect->OnResetDevice();
    EXPECT_EQ(1, full.Effect->CountCalls("OnLostDevice"));
    EXPECT_EQ(1, full.Effect->CountCalls("OnResetDevice"));
    // The two Compile calls of this test, so the counter must start from zero for it.
    EXPECT_EQ(2, GetFakeD3DX().Compiles);
}

TEST_F(EffectCompiler, RefusesMissingArgumentsAndPlannedFailures) {
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    // Called directly, since the Compile helper always passes the fixture's device.
    EXPECT_EQ(D3DERR_INVALIDCALL_, D3DXCreateEffect(nullptr, "float a;", 8, nullptr, nullptr, 0,
                                                    nullptr, &effect, &errors));
    // The arguments are valid this time, so the error code can come from nowhere but the planned
    // failure.
    Env().Failures.Fail("D3DXCreateEffect", E_OUTOFMEMORY_);
    EXPECT_EQ(E_OUTOFMEMORY_, D3DXCreateEffect(device_->Get(), "float a;", 8, nullptr, nullptr, 0,
                                               nullptr, &effect, &errors));
    // Both pointers are still null after the two refused calls, so there is nothing to release
    // here.
    EXPECT_EQ(nullptr, effect);
    EXPECT_EQ(nullptr, errors);
    // The text is correct and the failure comes from the device while the shader is created. That
    // still has to fail the whole compile and explain itself in the messages.
    Env().Failures.Fail("CreatePixelShader", E_FAIL_);
    const Result noShader =
        Compile("float4 PS() : COLOR { return 0; }\n"
                "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }");
    EXPECT_EQ(E_FAIL_, noShader.Code);
    EXPECT_NE(std::string::npos, noShader.Messages.find("cannot create the effect's shaders"));
}

} // namespace
