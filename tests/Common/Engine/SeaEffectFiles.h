#pragma once
// The sea's effect files as the tests write them below "Effects/": what the water and surf
// effects look up, one pass a technique.

namespace engine_test {

inline const char* const kWaterEffectFile = R"(
float4x4 matViewProj;
float4 vLightDir;
float3 cLightDiffuse;
float3 cLightAmbient;
float3 vEyePos;
textureCUBE tCubeEnvMap;
texture tGradientTex;
texture tBumpTex;
float4 vBumpSpeed;
float4 vParams;
texture tShadowMap;
float4x4 matLightViewProj;
float4x4 matShadowTexProj;
technique TechDefault { pass P0 { } }
technique TechDeferLightDef { pass P0 { } }
)";

inline const char* const kSurfEffectFile = R"(
float4x4 matViewProj;
float2 vTime;
texture tTexture;
technique TechSurf { pass P0 { } }
)";

} // namespace engine_test
