/*
 * Translates the names used in effect texts into Direct3D 9 numbers by searching two constant
 * tables without regard to case. A state name is looked up first with FindState, whose entry tells
 * what kind of state it is, its Direct3D index and which set of values it takes. That set is then
 * the key for FindNamedValue, which turns a word such as SrcAlpha into its number. The two tables
 * are joined through the set alone, so a new kind of value needs rows in the second table as well
 * as states that refer to it.
 */
#include <cstring>
#include <strings.h>

#include "Platform/D3DX9/EffectCompiler.h"

namespace platform {
namespace effect {
namespace {

using K = StateKind;
using V = ValueSet;

// Every state a pass may set: its name in effect texts, what it sets and what values it takes.
const StateInfo kStates[] = {
    {"ZEnable", K::Render, D3DRS_ZENABLE, V::ZBuffer},
    {"FillMode", K::Render, D3DRS_FILLMODE, V::Fill},
    {"ShadeMode", K::Render, D3DRS_SHADEMODE, V::Shade},
    {"ZWriteEnable", K::Render, D3DRS_ZWRITEENABLE, V::Bool},
    {"AlphaTestEnable", K::Render, D3DRS_ALPHATESTENABLE, V::Bool},
    {"LastPixel", K::Render, D3DRS_LASTPIXEL, V::Bool},
    {"SrcBlend", K::Render, D3DRS_SRCBLEND, V::Blend},
    {"DestBlend", K::Render, D3DRS_DESTBLEND, V::Blend},
    {"CullMode", K::Render, D3DRS_CULLMODE, V::Cull},
    {"ZFunc", K::Render, D3DRS_ZFUNC, V::Compare},
    {"AlphaRef", K::Render, D3DRS_ALPHAREF, V::Number},
    {"AlphaFunc", K::Render, D3DRS_ALPHAFUNC, V::Compare},
    {"DitherEnable", K::Render, D3DRS_DITHERENABLE, V::Bool},
    {"AlphaBlendEnable", K::Render, D3DRS_ALPHABLENDENABLE, V::Bool},
    {"FogEnable", K::Render, D3DRS_FOGENABLE, V::Bool},
    {"SpecularEnable", K::Render, D3DRS_SPECULARENABLE, V::Bool},
    {"FogColor", K::Render, D3DRS_FOGCOLOR, V::Number},
    {"FogTableMode", K::Render, D3DRS_FOGTABLEMODE, V::Fog},
    {"FogStart", K::Render, D3DRS_FOGSTART, V::Float},
    {"FogEnd", K::Render, D3DRS_FOGEND, V::Float},
    {"FogDensity", K::Render, D3DRS_FOGDENSITY, V::Float},
    {"RangeFogEnable", K::Render, D3DRS_RANGEFOGENABLE, V::Bool},
    {"StencilEnable", K::Render, D3DRS_STENCILENABLE, V::Bool},
    {"StencilFail", K::Render, D3DRS_STENCILFAIL, V::StencilOp},
    {"StencilZFail", K::Render, D3DRS_STENCILZFAIL, V::StencilOp},
    {"StencilPass", K::Render, D3DRS_STENCILPASS, V::StencilOp},
    {"StencilFunc", K::Render, D3DRS_STENCILFUNC, V::Compare},
    {"StencilRef", K::Render, D3DRS_STENCILREF, V::Number},
    {"StencilMask", K::Render, D3DRS_STENCILMASK, V::Number},
    {"StencilWriteMask", K::Render, D3DRS_STENCILWRITEMASK, V::Number},
    {"TextureFactor", K::Render, D3DRS_TEXTUREFACTOR, V::Number},
    {"Clipping", K::Render, D3DRS_CLIPPING, V::Bool},
    {"Lighting", K::Render, D3DRS_LIGHTING, V::Bool},
    {"Ambient", K::Render, D3DRS_AMBIENT, V::Number},
    {"FogVertexMode", K::Render, D3DRS_FOGVERTEXMODE, V::Fog},
    {"ColorVertex", K::Render, D3DRS_COLORVERTEX, V::Bool},
    {"LocalViewer", K::Render, D3DRS_LOCALVIEWER, V::Bool},
    {"NormalizeNormals", K::Render, D3DRS_NORMALIZENORMALS, V::Bool},
    {"DiffuseMaterialSource", K::Render, D3DRS_DIFFUSEMATERIALSOURCE, V::MaterialSource},
    {"SpecularMaterialSource", K::Render, D3DRS_SPECULARMATERIALSOURCE, V::MaterialSource},
    {"AmbientMaterialSource", K::Render, D3DRS_AMBIENTMATERIALSOURCE, V::MaterialSource},
    {"EmissiveMaterialSource", K::Render, D3DRS_EMISSIVEMATERIALSOURCE, V::MaterialSource},
    {"VertexBlend", K::Render, D3DRS_VERTEXBLEND, V::Number},
    {"ClipPlaneEnable", K::Render, D3DRS_CLIPPLANEENABLE, V::Number},
    {"PointSize", K::Render, D3DRS_POINTSIZE, V::Float},
    {"PointSize_Min", K::Render, D3DRS_POINTSIZE_MIN, V::Float},
    {"PointSpriteEnable", K::Render, D3DRS_POINTSPRITEENABLE, V::Bool},
    {"PointScaleEnable", K::Render, D3DRS_POINTSCALEENABLE, V::Bool},
    {"PointScale_A", K::Render, D3DRS_POINTSCALE_A, V::Float},
    {"PointScale_B", K::Render, D3DRS_POINTSCALE_B, V::Float},
    {"PointScale_C", K::Render, D3DRS_POINTSCALE_C, V::Float},
    {"MultiSampleAntialias", K::Render, D3DRS_MULTISAMPLEANTIALIAS, V::Bool},
    {"MultiSampleMask", K::Render, D3DRS_MULTISAMPLEMASK, V::Number},
    {"PointSize_Max", K::Render, D3DRS_POINTSIZE_MAX, V::Float},
    {"IndexedVertexBlendEnable", K::Render, D3DRS_INDEXEDVERTEXBLENDENABLE, V::Bool},
    {"ColorWriteEnable", K::Render, D3DRS_COLORWRITEENABLE, V::Number},
    {"TweenFactor", K::Render, D3DRS_TWEENFACTOR, V::Float},
    {"BlendOp", K::Render, D3DRS_BLENDOP, V::BlendOp},
    {"ScissorTestEnable", K::Render, D3DRS_SCISSORTESTENABLE, V::Bool},
    {"SlopeScaleDepthBias", K::Render, D3DRS_SLOPESCALEDEPTHBIAS, V::Float},
    {"AntialiasedLineEnable", K::Render, D3DRS_ANTIALIASEDLINEENABLE, V::Bool},
    {"TwoSidedStencilMode", K::Render, D3DRS_TWOSIDEDSTENCILMODE, V::Bool},
    {"CCW_StencilFail", K::Render, D3DRS_CCW_STENCILFAIL, V::StencilOp},
    {"CCW_StencilZFail", K::Render, D3DRS_CCW_STENCILZFAIL, V::StencilOp},
    {"CCW_StencilPass", K::Render, D3DRS_CCW_STENCILPASS, V::StencilOp},
    {"CCW_StencilFunc", K::Render, D3DRS_CCW_STENCILFUNC, V::Compare},
    {"ColorWriteEnable1", K::Render, D3DRS_COLORWRITEENABLE1, V::Number},
    {"ColorWriteEnable2", K::Render, D3DRS_COLORWRITEENABLE2, V::Number},
    {"ColorWriteEnable3", K::Render, D3DRS_COLORWRITEENABLE3, V::Number},
    {"BlendFactor", K::Render, D3DRS_BLENDFACTOR, V::Number},
    {"SRGBWriteEnable", K::Render, D3DRS_SRGBWRITEENABLE, V::Bool},
    {"DepthBias", K::Render, D3DRS_DEPTHBIAS, V::Float},
    {"SeparateAlphaBlendEnable", K::Render, D3DRS_SEPARATEALPHABLENDENABLE, V::Bool},
    {"SrcBlendAlpha", K::Render, D3DRS_SRCBLENDALPHA, V::Blend},
    {"DestBlendAlpha", K::Render, D3DRS_DESTBLENDALPHA, V::Blend},
    {"BlendOpAlpha", K::Render, D3DRS_BLENDOPALPHA, V::BlendOp},

    {"AddressU", K::Sampler, D3DSAMP_ADDRESSU, V::Address},
    {"AddressV", K::Sampler, D3DSAMP_ADDRESSV, V::Address},
    {"AddressW", K::Sampler, D3DSAMP_ADDRESSW, V::Address},
    {"BorderColor", K::Sampler, D3DSAMP_BORDERCOLOR, V::Number},
    {"MagFilter", K::Sampler, D3DSAMP_MAGFILTER, V::Filter},
    {"MinFilter", K::Sampler, D3DSAMP_MINFILTER, V::Filter},
    {"MipFilter", K::Sampler, D3DSAMP_MIPFILTER, V::Filter},
    {"MipMapLodBias", K::Sampler, D3DSAMP_MIPMAPLODBIAS, V::Float},
    {"MaxMipLevel", K::Sampler, D3DSAMP_MAXMIPLEVEL, V::Number},
    {"MaxAnisotropy", K::Sampler, D3DSAMP_MAXANISOTROPY, V::Number},
    {"SRGBTexture", K::Sampler, D3DSAMP_SRGBTEXTURE, V::Bool},

    {"ColorOp", K::Stage, D3DTSS_COLOROP, V::TextureOp},
    {"ColorArg0", K::Stage, D3DTSS_COLORARG0, V::TextureArgument},
    {"ColorArg1", K::Stage, D3DTSS_COLORARG1, V::TextureArgument},
    {"ColorArg2", K::Stage, D3DTSS_COLORARG2, V::TextureArgument},
    {"AlphaOp", K::Stage, D3DTSS_ALPHAOP, V::TextureOp},
    {"AlphaArg0", K::Stage, D3DTSS_ALPHAARG0, V::TextureArgument},
    {"AlphaArg1", K::Stage, D3DTSS_ALPHAARG1, V::TextureArgument},
    {"AlphaArg2", K::Stage, D3DTSS_ALPHAARG2, V::TextureArgument},
    {"ResultArg", K::Stage, D3DTSS_RESULTARG, V::TextureArgument},
    {"TexCoordIndex", K::Stage, D3DTSS_TEXCOORDINDEX, V::Number},
    {"TextureTransformFlags", K::Stage, D3DTSS_TEXTURETRANSFORMFLAGS, V::Number},
    {"Constant", K::Stage, D3DTSS_CONSTANT, V::Number},

    {"Texture", K::Texture, 0, V::Object},
    {"Sampler", K::SamplerObject, 0, V::Object},
    {"VertexShader", K::VertexShader, 0, V::Object},
    {"PixelShader", K::PixelShader, 0, V::Object},
};

// One word that may stand as a state's value. A word has a meaning only together with its set,
// since the same word occurs in several: "Zero" is D3DBLEND_ZERO for a blend factor but
// D3DSTENCILOP_ZERO for a stencil operation.
struct NamedValue {
    // Matches the last column of the state table, so a row can be found just through states that
    // name the same set, except for the Bool rows, which serve other sets too.
    ValueSet Set;
    // Compared without regard to case, so two names in one set must differ in more than their
    // capitals; otherwise the later row could not be reached.
    const char* Name;
    // The number as Direct3D defines it for this set. It says nothing without the set, because the
    // enumerations overlap in their numbers.
    std::uint32_t Value;
};

// Order matters just within one set, where the first match wins. Number, Float and Object have no
// rows: the first two borrow those of Bool, and the last takes no words at all. ZBuffer has its
// own rows for true and false, next to UseW, so that these words give D3DZB values there rather
// than the plain 1 and 0 of Bool.
const NamedValue kNamedValues[] = {
    {V::Bool, "true", 1},
    {V::Bool, "false", 0},
    {V::ZBuffer, "true", D3DZB_TRUE},
    {V::ZBuffer, "false", D3DZB_FALSE},
    {V::ZBuffer, "UseW", D3DZB_USEW},
    {V::Cull, "None", D3DCULL_NONE},
    {V::Cull, "CW", D3DCULL_CW},
    {V::Cull, "CCW", D3DCULL_CCW},
    {V::Fill, "Point", D3DFILL_POINT},
    {V::Fill, "Wireframe", D3DFILL_WIREFRAME},
    {V::Fill, "Solid", D3DFILL_SOLID},
    {V::Shade, "Flat", D3DSHADE_FLAT},
    {V::Shade, "Gouraud", D3DSHADE_GOURAUD},
    {V::Shade, "Phong", D3DSHADE_PHONG},
    {V::Blend, "Zero", D3DBLEND_ZERO},
    {V::Blend, "One", D3DBLEND_ONE},
    {V::Blend, "SrcColor", D3DBLEND_SRCCOLOR},
    {V::Blend, "InvSrcColor", D3DBLEND_INVSRCCOLOR},
    {V::Blend, "SrcAlpha", D3DBLEND_SRCALPHA},
    {V::Blend, "InvSrcAlpha", D3DBLEND_INVSRCALPHA},
    {V::Blend, "DestAlpha", D3DBLEND_DESTALPHA},
    {V::Blend, "InvDestAlpha", D3DBLEND_INVDESTALPHA},
    {V::Blend, "DestColor", D3DBLEND_DESTCOLOR},
    {V::Blend, "InvDestColor", D3DBLEND_INVDESTCOLOR},
    {V::Blend, "SrcAlphaSat", D3DBLEND_SRCALPHASAT},
    {V::Blend, "BothSrcAlpha", D3DBLEND_BOTHSRCALPHA},
    {V::Blend, "BothInvSrcAlpha", D3DBLEND_BOTHINVSRCALPHA},
    {V::Blend, "BlendFactor", D3DBLEND_BLENDFACTOR},
    {V::Blend, "InvBlendFactor", D3DBLEND_INVBLENDFACTOR},
    {V::BlendOp, "Add", D3DBLENDOP_ADD},
    {V::BlendOp, "Subtract", D3DBLENDOP_SUBTRACT},
    {V::BlendOp, "RevSubtract", D3DBLENDOP_REVSUBTRACT},
    {V::BlendOp, "Min", D3DBLENDOP_MIN},
    {V::BlendOp, "Max", D3DBLENDOP_MAX},
    {V::Compare, "Never", D3DCMP_NEVER},
    {V::Compare, "Less", D3DCMP_LESS},
    {V::Compare, "Equal", D3DCMP_EQUAL},
    {V::Compare, "LessEqual", D3DCMP_LESSEQUAL},
    {V::Compare, "Greater", D3DCMP_GREATER},
    {V::Compare, "NotEqual", D3DCMP_NOTEQUAL},
    {V::Compare, "GreaterEqual", D3DCMP_GREATEREQUAL},
    {V::Compare, "Always", D3DCMP_ALWAYS},
    {V::StencilOp, "Keep", D3DSTENCILOP_KEEP},
    {V::StencilOp, "Zero", D3DSTENCILOP_ZERO},
    {V::StencilOp, "Replace", D3DSTENCILOP_REPLACE},
    {V::StencilOp, "IncrSat", D3DSTENCILOP_INCRSAT},
    {V::StencilOp, "DecrSat", D3DSTENCILOP_DECRSAT},
    {V::StencilOp, "Invert", D3DSTENCILOP_INVERT},
    {V::StencilOp, "Incr", D3DSTENCILOP_INCR},
    {V::StencilOp, "Decr", D3DSTENCILOP_DECR},
    {V::Fog, "None", D3DFOG_NONE},
    {V::Fog, "Exp", D3DFOG_EXP},
    {V::Fog, "Exp2", D3DFOG_EXP2},
    {V::Fog, "Linear", D3DFOG_LINEAR},
    {V::MaterialSource, "Material", D3DMCS_MATERIAL},
    {V::MaterialSource, "Color1", D3DMCS_COLOR1},
    {V::MaterialSource, "Color2", D3DMCS_COLOR2},
    {V::Address, "Wrap", D3DTADDRESS_WRAP},
    {V::Address, "Mirror", D3DTADDRESS_MIRROR},
    {V::Address, "Clamp", D3DTADDRESS_CLAMP},
    {V::Address, "Border", D3DTADDRESS_BORDER},
    {V::Address, "MirrorOnce", D3DTADDRESS_MIRRORONCE},
    {V::Filter, "None", D3DTEXF_NONE},
    {V::Filter, "Point", D3DTEXF_POINT},
    {V::Filter, "Linear", D3DTEXF_LINEAR},
    {V::Filter, "Anisotropic", D3DTEXF_ANISOTROPIC},
    {V::TextureOp, "Disable", D3DTOP_DISABLE},
    {V::TextureOp, "SelectArg1", D3DTOP_SELECTARG1},
    {V::TextureOp, "SelectArg2", D3DTOP_SELECTARG2},
    {V::TextureOp, "Modulate", D3DTOP_MODULATE},
    {V::TextureOp, "Modulate2x", D3DTOP_MODULATE2X},
    {V::TextureOp, "Modulate4x", D3DTOP_MODULATE4X},
    {V::TextureOp, "Add", D3DTOP_ADD},
    {V::TextureArgument, "Diffuse", D3DTA_DIFFUSE_},
    {V::TextureArgument, "Current", D3DTA_CURRENT_},
    {V::TextureArgument, "Texture", D3DTA_TEXTURE_},
    {V::TextureArgument, "TFactor", D3DTA_TFACTOR_},
    {V::TextureArgument, "Specular", D3DTA_SPECULAR_},
    {V::TextureArgument, "Temp", D3DTA_TEMP_},
    {V::TextureArgument, "Constant", D3DTA_CONSTANT_},
};

} // namespace

// Walks the table from the top and returns the first entry whose name matches, so "zenable" and
// "ZENABLE" both find ZEnable. The pointer leads into the constant table: it stays valid as long
// as the program runs, and the caller has nothing to free. The names of render, sampler, stage and
// object states share this one search, so they must be unique across all four groups; the caller
// tells them apart by the entry's kind.
const StateInfo* FindState(const std::string& name) {
    for (const StateInfo& state : kStates) {
        // strcasecmp gives 0 for equal strings. The whole name has to match, so "PointSize" does
        // not stop at PointSize_Min or the other way round.
        if (strcasecmp(state.Name, name.c_str()) == 0) return &state;
    }
    // Null is the ordinary answer for a name that isn't a state, and callers have to test for it
    // before they use the entry.
    return nullptr;
}

// Looks for name in the given set and then, for the sets that allow it, among true and false. On
// success the number is stored in value and the result is true; otherwise value keeps what it held
// before. For Float the stored number is the integer 1 or 0 as well, not the bit pattern of 1.0f.
// Digits are not read here: a text such as "8" matches no row and gives false.
bool FindNamedValue(ValueSet set, const std::string& name, std::uint32_t& value) {
    // Every state that takes a number also takes true and false.
    const ValueSet lookIn = set == V::Number || set == V::Float ? V::Bool : set;
    // Both conditions are needed, as the rows of all sets lie in one array. For Fog, "Linear"
    // passes over no row of its own set wrongly and gives D3DFOG_LINEAR, although Filter has a
    // "Linear" too.
    for (const NamedValue& named : kNamedValues) {
        if (named.Set == lookIn && strcasecmp(named.Name, name.c_str()) == 0) {
            value = named.Value;
            return true;
        }
    }
    // The words true and false are accepted for enumerated sets as well, after their own rows have
    // been tried. That order lets ZBuffer answer with its own rows. For Cull, "true" matches none
    // of None, CW and CCW, so it is found here and gives 1. Bool is left out because its rows were
    // searched above, and Object because a texture, sampler or shader can't be given as a truth
    // value.
    if (set != V::Bool && set != V::Object) {
        for (const NamedValue& named : kNamedValues) {
            // Here the set is fixed to Bool instead of the one asked for, so no word from a
            // foreign enumeration can slip in: "Clamp" remains unknown to a blend state.
            if (named.Set == V::Bool && strcasecmp(named.Name, name.c_str()) == 0) {
                value = named.Value;
                return true;
            }
        }
    }
    // Reached for unknown words, and for every word if the set is Object, since the table has no
    // rows for it and the search for true and false leaves it out.
    return false;
}

} // namespace effect
} // namespace platform
