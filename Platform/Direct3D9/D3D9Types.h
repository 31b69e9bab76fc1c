/*
 * Supplies the values and records that travel through the Direct3D 9 interfaces. Callers choose
 * enumerators, join flag bits with OR or fill a record, then pass them to a method; descriptions,
 * capabilities and locked memory come back in records of the same kind. State setters take a plain
 * 32-bit word, so the state number alone decides how that word is read. The enumerations have a
 * fixed width, which keeps values without a name representable. Records start from defaults, but a
 * default record is often not yet a usable request.
 */
#pragma once
// The constants and records of the Direct3D 9 calls the engine makes, named as the engine's
// code names them. Values the interface defines as enumerations keep their plain names; those
// it defines as preprocessor constants carry a trailing underscore, as in the Win32 layer.
#include <cstdint>

#include "Platform/Win32/Com.h"
#include "Platform/Win32/Window.h"

namespace platform {

using D3DCOLOR = std::uint32_t;

// ---- Results ----
constexpr HRESULT D3D_OK_ = S_OK_;
// In these failure codes the top bit marks an error and the low 16 bits hold the number:
// 0x88760866 carries 0x0866, which is 2150.
constexpr HRESULT D3DERR_NOTFOUND_ = static_cast<HRESULT>(0x88760866u);
constexpr HRESULT D3DERR_DEVICELOST_ = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET_ = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_NOTAVAILABLE_ = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDCALL_ = static_cast<HRESULT>(0x8876086Cu);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY_ = static_cast<HRESULT>(0x8876017Cu);

constexpr std::uint32_t D3D_SDK_VERSION_ = 32;
constexpr std::uint32_t D3DADAPTER_DEFAULT_ = 0;

// ---- Enumerations ----
enum D3DDEVTYPE : std::uint32_t {
    D3DDEVTYPE_HAL = 1,
    D3DDEVTYPE_REF = 2,
    D3DDEVTYPE_SW = 3,
    D3DDEVTYPE_NULLREF = 4,
};

// Names list the channels from the highest bits to the lowest. In little-endian memory the bytes
// run the other way: a D3DFMT_A8R8G8B8 pixel is stored as B, G, R, A, and a D3DFMT_A8B8G8R8 pixel
// as R, G, B, A.
enum D3DFORMAT : std::uint32_t {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_R3G3B2 = 27,
    D3DFMT_A8 = 28,
    D3DFMT_A8R3G3B2 = 29,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_A2B10G10R10 = 31,
    D3DFMT_A8B8G8R8 = 32,
    D3DFMT_X8B8G8R8 = 33,
    D3DFMT_G16R16 = 34,
    D3DFMT_A2R10G10B10 = 35,
    D3DFMT_A16B16G16R16 = 36,
    D3DFMT_A8P8 = 40,
    D3DFMT_P8 = 41,
    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,
    D3DFMT_A4L4 = 52,
    D3DFMT_V8U8 = 60,
    D3DFMT_L6V5U5 = 61,
    D3DFMT_X8L8V8U8 = 62,
    D3DFMT_Q8W8V8U8 = 63,
    D3DFMT_V16U16 = 64,
    D3DFMT_A2W10V10U10 = 67,
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    D3DFMT_L16 = 81,
    D3DFMT_D32F_LOCKABLE = 82,
    D3DFMT_D24FS8 = 83,
    D3DFMT_VERTEXDATA = 100,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    D3DFMT_Q16W16V16U16 = 110,
    D3DFMT_R16F = 111,
    D3DFMT_G16R16F = 112,
    D3DFMT_A16B16G16R16F = 113,
    D3DFMT_R32F = 114,
    D3DFMT_G32R32F = 115,
    D3DFMT_A32B32G32R32F = 116,
    D3DFMT_CxV8U8 = 117,
    D3DFMT_DXT1 = 0x31545844u, // the four characters "DXT1"
    // The first character sits in the lowest byte: 0x44 is D, 0x58 is X, 0x54 is T, and the top
    // byte 0x32 is the digit 2. Such values are far above the others, so a table indexed by format
    // number is not practical.
    D3DFMT_DXT2 = 0x32545844u,
    D3DFMT_DXT3 = 0x33545844u,
    D3DFMT_DXT4 = 0x34545844u,
    D3DFMT_DXT5 = 0x35545844u,
};

// The pool is fixed when a resource is created. Zero is D3DPOOL_DEFAULT, so a record left at its
// defaults names the pool whose resources do not outlive a device Reset.
enum D3DPOOL : std::uint32_t {
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_SCRATCH = 3,
};

enum D3DRESOURCETYPE : std::uint32_t {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};

// From 2 upwards the value is the sample count itself, so 4 samples can be written as a cast of 4
// although it has no name here; the fixed underlying type makes that cast valid.
enum D3DMULTISAMPLE_TYPE : std::uint32_t {
    D3DMULTISAMPLE_NONE = 0,
    D3DMULTISAMPLE_NONMASKABLE = 1,
    D3DMULTISAMPLE_2_SAMPLES = 2,
    D3DMULTISAMPLE_16_SAMPLES = 16,
};

enum D3DSWAPEFFECT : std::uint32_t {
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
};

enum D3DBACKBUFFER_TYPE : std::uint32_t {
    D3DBACKBUFFER_TYPE_MONO = 0,
};

// The type decides how many vertices n primitives need: n for points, 2n for a line list, n + 1
// for a line strip, 3n for a triangle list, n + 2 for a strip or fan. Four primitives thus take 4,
// 8, 5, 12 and 6 vertices.
enum D3DPRIMITIVETYPE : std::uint32_t {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

enum D3DTRANSFORMSTATETYPE : std::uint32_t {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    // Texture matrices for further stages follow on from here: stage n uses 16 + n, so stage 7 is
    // 23.
    D3DTS_TEXTURE0 = 16,
    D3DTS_WORLD = 256,
};

// State numbers have gaps, so not every number below the count is a state. Each state's value is a
// 32-bit word; for states such as D3DRS_FOGSTART, D3DRS_POINTSIZE and D3DRS_DEPTHBIAS it holds the
// bits of a float.
enum D3DRENDERSTATETYPE : std::uint32_t {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_RANGEFOGENABLE = 48,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    D3DRS_TEXTUREFACTOR = 60,
    // Wrap states come in two runs: coordinate sets 0 to 7 use 128 to 135, and sets 8 to 15 use
    // 198 to 205, because 136 was taken. Set 9 is therefore 198 + 1 = 199, not 137, which is
    // D3DRS_LIGHTING.
    D3DRS_WRAP0 = 128,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_VERTEXBLEND = 151,
    D3DRS_CLIPPLANEENABLE = 152,
    D3DRS_POINTSIZE = 154,
    D3DRS_POINTSIZE_MIN = 155,
    D3DRS_POINTSPRITEENABLE = 156,
    D3DRS_POINTSCALEENABLE = 157,
    D3DRS_POINTSCALE_A = 158,
    D3DRS_POINTSCALE_B = 159,
    D3DRS_POINTSCALE_C = 160,
    D3DRS_MULTISAMPLEANTIALIAS = 161,
    D3DRS_MULTISAMPLEMASK = 162,
    D3DRS_PATCHEDGESTYLE = 163,
    D3DRS_DEBUGMONITORTOKEN = 165,
    D3DRS_POINTSIZE_MAX = 166,
    D3DRS_INDEXEDVERTEXBLENDENABLE = 167,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_TWEENFACTOR = 170,
    D3DRS_BLENDOP = 171,
    D3DRS_POSITIONDEGREE = 172,
    D3DRS_NORMALDEGREE = 173,
    D3DRS_SCISSORTESTENABLE = 174,
    D3DRS_SLOPESCALEDEPTHBIAS = 175,
    D3DRS_ANTIALIASEDLINEENABLE = 176,
    D3DRS_MINTESSELLATIONLEVEL = 178,
    D3DRS_MAXTESSELLATIONLEVEL = 179,
    D3DRS_ADAPTIVETESS_X = 180,
    D3DRS_ADAPTIVETESS_Y = 181,
    D3DRS_ADAPTIVETESS_Z = 182,
    D3DRS_ADAPTIVETESS_W = 183,
    D3DRS_ENABLEADAPTIVETESSELLATION = 184,
    D3DRS_TWOSIDEDSTENCILMODE = 185,
    D3DRS_CCW_STENCILFAIL = 186,
    D3DRS_CCW_STENCILZFAIL = 187,
    D3DRS_CCW_STENCILPASS = 188,
    D3DRS_CCW_STENCILFUNC = 189,
    D3DRS_COLORWRITEENABLE1 = 190,
    D3DRS_COLORWRITEENABLE2 = 191,
    D3DRS_COLORWRITEENABLE3 = 192,
    D3DRS_BLENDFACTOR = 193,
    D3DRS_SRGBWRITEENABLE = 194,
    D3DRS_DEPTHBIAS = 195,
    D3DRS_WRAP8 = 198,
    D3DRS_SEPARATEALPHABLENDENABLE = 206,
    D3DRS_SRCBLENDALPHA = 207,
    D3DRS_DESTBLENDALPHA = 208,
    // The highest number here: a table indexed by state needs 209 + 1 = 210 entries. Adding a
    // higher state means raising kRenderStateCount with it.
    D3DRS_BLENDOPALPHA = 209,
};
// One past the highest render-state number.
constexpr std::uint32_t kRenderStateCount = 210;

enum D3DSAMPLERSTATETYPE : std::uint32_t {
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_ADDRESSW = 3,
    D3DSAMP_BORDERCOLOR = 4,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
    D3DSAMP_MIPMAPLODBIAS = 8,
    D3DSAMP_MAXMIPLEVEL = 9,
    D3DSAMP_MAXANISOTROPY = 10,
    D3DSAMP_SRGBTEXTURE = 11,
    D3DSAMP_ELEMENTINDEX = 12,
    D3DSAMP_DMAPOFFSET = 13,
};
// The highest sampler state is 13, so a table indexed by the state number needs 14 entries; entry
// 0 has no state.
constexpr std::uint32_t kSamplerStateCount = 14;

enum D3DTEXTURESTAGESTATETYPE : std::uint32_t {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    // The bump matrix, scale and offset values are floats passed as their 32-bit patterns, unlike
    // the operations and arguments above.
    D3DTSS_BUMPENVMAT00 = 7,
    D3DTSS_BUMPENVMAT01 = 8,
    D3DTSS_BUMPENVMAT10 = 9,
    D3DTSS_BUMPENVMAT11 = 10,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_BUMPENVLSCALE = 22,
    D3DTSS_BUMPENVLOFFSET = 23,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    D3DTSS_RESULTARG = 28,
    D3DTSS_CONSTANT = 32,
};
// One past D3DTSS_CONSTANT, which is 32. The numbers between 12 and 21, among others, have no
// name, so a table of this size has unused entries.
constexpr std::uint32_t kTextureStageStateCount = 33;

// Sampler numbers beyond the pixel samplers.
constexpr std::uint32_t D3DDMAPSAMPLER_ = 256;
// These numbers do not follow on from the 16 pixel samplers: 257 to 260 are four vertex samplers.
// A table indexed by the raw number would need 261 entries, so compact storage has to map them
// first.
constexpr std::uint32_t D3DVERTEXTEXTURESAMPLER0_ = 257;
constexpr std::uint32_t D3DVERTEXTEXTURESAMPLER3_ = 260;
constexpr std::uint32_t kPixelSamplerCount = 16;
constexpr std::uint32_t kTextureStageCount = 8;

// Three values, so D3DRS_ZENABLE is not a plain yes or no: a test for equality with 1 misses
// D3DZB_USEW.
enum D3DZBUFFERTYPE : std::uint32_t { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 };
enum D3DFILLMODE : std::uint32_t { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DSHADEMODE : std::uint32_t { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3 };

// Numbering starts at 1, as in several enumerations here, so a zeroed state word names no blend
// factor and needs a real value before use.
enum D3DBLEND : std::uint32_t {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
    D3DBLEND_BOTHSRCALPHA = 12,
    D3DBLEND_BOTHINVSRCALPHA = 13,
    D3DBLEND_BLENDFACTOR = 14,
    D3DBLEND_INVBLENDFACTOR = 15,
};

enum D3DBLENDOP : std::uint32_t {
    D3DBLENDOP_ADD = 1,
    D3DBLENDOP_SUBTRACT = 2,
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5,
};

// The name tells which winding is thrown away, not which is kept: D3DCULL_CCW drops
// counterclockwise triangles.
enum D3DCULL : std::uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };

enum D3DCMPFUNC : std::uint32_t {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};

// INCRSAT and DECRSAT stop at the ends of the range, while INCR and DECR wrap: in an 8-bit
// stencil, 255 stays 255 with the first kind and becomes 0 with the second.
enum D3DSTENCILOP : std::uint32_t {
    D3DSTENCILOP_KEEP = 1,
    D3DSTENCILOP_ZERO = 2,
    D3DSTENCILOP_REPLACE = 3,
    D3DSTENCILOP_INCRSAT = 4,
    D3DSTENCILOP_DECRSAT = 5,
    D3DSTENCILOP_INVERT = 6,
    D3DSTENCILOP_INCR = 7,
    D3DSTENCILOP_DECR = 8,
};

// Serves both D3DRS_FOGTABLEMODE and D3DRS_FOGVERTEXMODE; the two states are set separately.
enum D3DFOGMODE : std::uint32_t {
    D3DFOG_NONE = 0,
    D3DFOG_EXP = 1,
    D3DFOG_EXP2 = 2,
    D3DFOG_LINEAR = 3,
};

enum D3DMATERIALCOLORSOURCE : std::uint32_t {
    D3DMCS_MATERIAL = 0,
    D3DMCS_COLOR1 = 1,
    D3DMCS_COLOR2 = 2,
};

enum D3DTEXTUREADDRESS : std::uint32_t {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
    D3DTADDRESS_MIRRORONCE = 5,
};

enum D3DTEXTUREFILTERTYPE : std::uint32_t {
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
};

enum D3DTEXTUREOP : std::uint32_t {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
};

// Texture stage arguments.
constexpr std::uint32_t D3DTA_DIFFUSE_ = 0;
// These are selectors, not bits to combine: 3 is the texture factor, not CURRENT together with
// TEXTURE.
constexpr std::uint32_t D3DTA_CURRENT_ = 1;
constexpr std::uint32_t D3DTA_TEXTURE_ = 2;
constexpr std::uint32_t D3DTA_TFACTOR_ = 3;
constexpr std::uint32_t D3DTA_SPECULAR_ = 4;
constexpr std::uint32_t D3DTA_TEMP_ = 5;
constexpr std::uint32_t D3DTA_CONSTANT_ = 6;

enum D3DLIGHTTYPE : std::uint32_t {
    D3DLIGHT_POINT = 1,
    D3DLIGHT_SPOT = 2,
    D3DLIGHT_DIRECTIONAL = 3,
};

// One byte wide, like the two enumerations after it, so the values fit the byte fields of
// D3DVERTEXELEMENT9.
enum D3DDECLTYPE : std::uint8_t {
    D3DDECLTYPE_FLOAT1 = 0,
    D3DDECLTYPE_FLOAT2 = 1,
    D3DDECLTYPE_FLOAT3 = 2,
    D3DDECLTYPE_FLOAT4 = 3,
    D3DDECLTYPE_D3DCOLOR = 4,
    D3DDECLTYPE_UBYTE4 = 5,
    D3DDECLTYPE_UNUSED = 17,
};

enum D3DDECLMETHOD : std::uint8_t {
    D3DDECLMETHOD_DEFAULT = 0,
};

enum D3DDECLUSAGE : std::uint8_t {
    D3DDECLUSAGE_POSITION = 0,
    D3DDECLUSAGE_BLENDWEIGHT = 1,
    D3DDECLUSAGE_BLENDINDICES = 2,
    D3DDECLUSAGE_NORMAL = 3,
    D3DDECLUSAGE_PSIZE = 4,
    D3DDECLUSAGE_TEXCOORD = 5,
    D3DDECLUSAGE_TANGENT = 6,
    D3DDECLUSAGE_BINORMAL = 7,
    D3DDECLUSAGE_TESSFACTOR = 8,
    D3DDECLUSAGE_POSITIONT = 9,
    D3DDECLUSAGE_COLOR = 10,
    D3DDECLUSAGE_FOG = 11,
    D3DDECLUSAGE_DEPTH = 12,
    D3DDECLUSAGE_SAMPLE = 13,
};

// ---- Flag words ----
constexpr std::uint32_t D3DUSAGE_RENDERTARGET_ = 0x1;
// Usage bits can be joined: D3DUSAGE_DYNAMIC_ with D3DUSAGE_WRITEONLY_ gives 0x208.
constexpr std::uint32_t D3DUSAGE_DEPTHSTENCIL_ = 0x2;
constexpr std::uint32_t D3DUSAGE_WRITEONLY_ = 0x8;
constexpr std::uint32_t D3DUSAGE_POINTS_ = 0x40;
constexpr std::uint32_t D3DUSAGE_SOFTWAREPROCESSING_ = 0x10;
constexpr std::uint32_t D3DUSAGE_DYNAMIC_ = 0x200;
constexpr std::uint32_t D3DUSAGE_AUTOGENMIPMAP_ = 0x400;
constexpr std::uint32_t D3DUSAGE_DMAP_ = 0x4000;

constexpr std::uint32_t D3DLOCK_READONLY_ = 0x10;
// In Direct3D this is a promise by the caller not to touch data that earlier draws may still read;
// D3DLOCK_DISCARD_ instead gives up the old contents.
constexpr std::uint32_t D3DLOCK_NOOVERWRITE_ = 0x1000;
constexpr std::uint32_t D3DLOCK_DISCARD_ = 0x2000;

constexpr std::uint32_t D3DCLEAR_TARGET_ = 0x1;
constexpr std::uint32_t D3DCLEAR_ZBUFFER_ = 0x2;
constexpr std::uint32_t D3DCLEAR_STENCIL_ = 0x4;

constexpr std::uint32_t D3DCREATE_FPU_PRESERVE_ = 0x2;
constexpr std::uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING_ = 0x20;
constexpr std::uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING_ = 0x40;

// Zero, so it cannot be found with a bit test; compare the whole interval value.
constexpr std::uint32_t D3DPRESENT_INTERVAL_DEFAULT_ = 0x0;
constexpr std::uint32_t D3DPRESENT_INTERVAL_ONE_ = 0x1;
constexpr std::uint32_t D3DPRESENT_INTERVAL_IMMEDIATE_ = 0x80000000u;
// Has the same value as D3DPRESENT_INTERVAL_ONE_ but belongs to another word: this goes to the
// swap chain's Present, the interval into D3DPRESENT_PARAMETERS. The compiler cannot catch a
// mix-up.
constexpr std::uint32_t D3DPRESENT_DONOTWAIT_ = 0x1;

constexpr std::uint32_t D3DCAPS2_FULLSCREENGAMMA_ = 0x20000;
constexpr std::uint32_t D3DCAPS2_CANCALIBRATEGAMMA_ = 0x100000;
constexpr std::uint32_t D3DPTEXTURECAPS_ALPHA_ = 0x4;
constexpr std::uint32_t D3DPTEXTURECAPS_VOLUMEMAP_ = 0x2000;

constexpr std::uint32_t D3DSGR_NO_CALIBRATION_ = 0x0;
constexpr std::uint32_t D3DSGR_CALIBRATE_ = 0x1;

// The top two bits give the kind and the bits below them a number: for 10 instances, the stream of
// indexed data takes 0x40000000 | 10 = 0x4000000A. The unsigned literals matter because 2 << 30
// does not fit a signed 32-bit int.
constexpr std::uint32_t D3DSTREAMSOURCE_INDEXEDDATA_ = 1u << 30;
constexpr std::uint32_t D3DSTREAMSOURCE_INSTANCEDATA_ = 2u << 30;

// The position forms exclude each other, whereas normal, diffuse and texture parts are added with
// OR: position, normal and one texture set give 0x002 | 0x010 | 0x100 = 0x112.
constexpr std::uint32_t D3DFVF_XYZ_ = 0x002;
constexpr std::uint32_t D3DFVF_XYZRHW_ = 0x004;
constexpr std::uint32_t D3DFVF_NORMAL_ = 0x010;
constexpr std::uint32_t D3DFVF_DIFFUSE_ = 0x040;
constexpr std::uint32_t D3DFVF_TEX1_ = 0x100;

// Version 3.0 gives 0xFFFE0300. The arguments are not masked, so both must stay below 256 or they
// spill into the neighbouring field.
constexpr std::uint32_t D3DVS_VERSION_(std::uint32_t major, std::uint32_t minor) {
    return 0xFFFE0000u | (major << 8) | minor;
}
// Differs from the vertex form in the upper half, so a pixel version compares greater than any
// valid vertex version; compare only versions of the same kind.
constexpr std::uint32_t D3DPS_VERSION_(std::uint32_t major, std::uint32_t minor) {
    return 0xFFFF0000u | (major << 8) | minor;
}
constexpr std::uint32_t D3DSHADER_VERSION_MAJOR_(std::uint32_t version) {
    // The mask drops the half that tells vertex from pixel shader, so it works for both:
    // 0xFFFE0300 gives 3. A version of 0 gives major 0.
    return (version >> 8) & 0xFF;
}

// ---- Records ----
struct D3DVECTOR {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct D3DCOLORVALUE {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

// Row-major, rows times columns as the engine's matrices.
struct D3DMATRIX {
    // Starts as all zeros, not as the identity; a matrix used without being filled collapses the
    // geometry.
    float m[4][4] = {};
};

// The default has no area but a full depth range of 0 to 1, so width and height must be set before
// use.
struct D3DVIEWPORT9 {
    std::uint32_t X = 0;
    std::uint32_t Y = 0;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    float MinZ = 0.0f;
    float MaxZ = 1.0f;
};

struct D3DMATERIAL9 {
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    float Power = 0.0f;
};

struct D3DLIGHT9 {
    // Zero is no light type, so the default has to name one. Its direction still starts as a zero
    // vector and must be set.
    D3DLIGHTTYPE Type = D3DLIGHT_DIRECTIONAL;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;
    D3DVECTOR Direction;
    float Range = 0.0f;
    float Falloff = 0.0f;
    float Attenuation0 = 0.0f;
    float Attenuation1 = 0.0f;
    float Attenuation2 = 0.0f;
    float Theta = 0.0f;
    float Phi = 0.0f;
};

// Holds two corners, not a corner and a size: the width is x2 - x1.
struct D3DRECT {
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
};

struct D3DLOCKED_RECT {
    // Bytes from one row to the next, which can exceed the visible row because of padding. Step by
    // Pitch, not by width: with a pitch of 16, row 3 begins 48 bytes after pBits. In the DXT
    // formats a row is a row of 4 x 4 blocks.
    std::int32_t Pitch = 0;
    void* pBits = nullptr;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE Type = D3DRTYPE_SURFACE;
    std::uint32_t Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
    std::uint32_t MultiSampleQuality = 0;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
};

struct D3DVOLUME_DESC {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE Type = D3DRTYPE_VOLUME;
    std::uint32_t Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t Depth = 0;
};

// A box of a volume: [Left, Right) x [Top, Bottom) x [Front, Back).
struct D3DBOX {
    // The order is both near edges, both far edges, then depth: a whole 8 x 8 x 4 volume is {0, 0,
    // 8, 8, 0, 4}. The default box is empty.
    std::uint32_t Left = 0;
    std::uint32_t Top = 0;
    std::uint32_t Right = 0;
    std::uint32_t Bottom = 0;
    std::uint32_t Front = 0;
    std::uint32_t Back = 0;
};

struct D3DLOCKED_BOX {
    // A texel lies at z x SlicePitch + y x RowPitch + x x its size, in bytes. With pitches of 64
    // and 16 and 4-byte texels, (1, 2, 3) is at 192 + 32 + 4 = 228.
    std::int32_t RowPitch = 0;
    std::int32_t SlicePitch = 0;
    void* pBits = nullptr;
};

// Numbered without gaps, as axis x 2 plus 1 for the negative side: negative Y is 1 x 2 + 1 = 3.
// The values can therefore serve as array indices or loop from 0 to 5.
enum D3DCUBEMAP_FACES : std::uint32_t {
    D3DCUBEMAP_FACE_POSITIVE_X = 0,
    D3DCUBEMAP_FACE_NEGATIVE_X = 1,
    D3DCUBEMAP_FACE_POSITIVE_Y = 2,
    D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
    D3DCUBEMAP_FACE_POSITIVE_Z = 4,
    D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

struct D3DVERTEXBUFFER_DESC {
    D3DFORMAT Format = D3DFMT_VERTEXDATA;
    D3DRESOURCETYPE Type = D3DRTYPE_VERTEXBUFFER;
    std::uint32_t Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    std::uint32_t Size = 0;
    std::uint32_t FVF = 0;
};

struct D3DINDEXBUFFER_DESC {
    D3DFORMAT Format = D3DFMT_INDEX16;
    D3DRESOURCETYPE Type = D3DRTYPE_INDEXBUFFER;
    std::uint32_t Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    // In bytes; divide by the index size that Format implies. 600 bytes hold 300 16-bit or 150
    // 32-bit indices.
    std::uint32_t Size = 0;
};

struct D3DVERTEXELEMENT9 {
    std::uint16_t Stream = 0;
    // Byte offset within one vertex of the stream: a float2 placed after a float3 position starts
    // at 12.
    std::uint16_t Offset = 0;
    std::uint8_t Type = 0;
    std::uint8_t Method = 0;
    std::uint8_t Usage = 0;
    std::uint8_t UsageIndex = 0;
};
// The element that ends a declaration.
constexpr D3DVERTEXELEMENT9 D3DDECL_END_ = {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};

struct D3DPRESENT_PARAMETERS {
    std::uint32_t BackBufferWidth = 0;
    std::uint32_t BackBufferHeight = 0;
    D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
    std::uint32_t BackBufferCount = 0;
    D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
    std::uint32_t MultiSampleQuality = 0;
    // Zero is none of the named effects, so the default means not chosen yet, and the caller must
    // set one before creating a device.
    D3DSWAPEFFECT SwapEffect = static_cast<D3DSWAPEFFECT>(0);
    HWND hDeviceWindow = nullptr;
    // An integer used as a yes or no; the default of 0 asks for full screen, so windowed use must
    // be set explicitly.
    std::int32_t Windowed = 0;
    std::int32_t EnableAutoDepthStencil = 0;
    D3DFORMAT AutoDepthStencilFormat = D3DFMT_UNKNOWN;
    std::uint32_t Flags = 0;
    std::uint32_t FullScreen_RefreshRateInHz = 0;
    std::uint32_t PresentationInterval = 0;
};

// The default ramp is all zeros, which maps every level to black. A neutral ramp needs entry i to
// be i x 257, so that entry 255 reaches 65535.
struct D3DGAMMARAMP {
    std::uint16_t red[256] = {};
    std::uint16_t green[256] = {};
    std::uint16_t blue[256] = {};
};

// The capabilities the engine reads.
struct D3DCAPS9 {
    D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
    std::uint32_t AdapterOrdinal = 0;
    // A bit set for the D3DCAPS2 flags, as TextureCaps is for the D3DPTEXTURECAPS flags; test
    // single bits, not equality.
    std::uint32_t Caps2 = 0;
    std::uint32_t PresentationIntervals = 0;
    std::uint32_t TextureCaps = 0;
    std::uint32_t MaxTextureWidth = 0;
    std::uint32_t MaxTextureHeight = 0;
    std::uint32_t MaxVolumeExtent = 0;
    std::uint32_t MaxTextureBlendStages = 0;
    std::uint32_t MaxSimultaneousTextures = 0;
    std::uint32_t MaxStreams = 0;
    float MaxPointSize = 0.0f;
    // Holds a full version word, as D3DVS_VERSION_ builds it. The default of 0 is below every such
    // word, so a comparison treats an unfilled record as having no shader support.
    std::uint32_t VertexShaderVersion = 0;
    std::uint32_t PixelShaderVersion = 0;
};

} // namespace platform
