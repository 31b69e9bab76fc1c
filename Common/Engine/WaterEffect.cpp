/*
 * Prepares the shader for the water surface and generates the bump map it uses. The constructor
 * looks up the handles and loads default textures, LoadTextures can replace them later, and Begin
 * hands the current ones to the effect. Water instances set no parameters of their own, so what
 * the shader needs has to be in place after Begin. CreateBumpMap turns a height image into signed
 * slopes by locking source and target side by side.
 */
#include "Common/Engine/WaterEffect.h"

#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/Engine/Camera.h"
#include "Common/Engine/Light.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/StandardEffectSupport.h"
#include "Common/Engine/TextureError.h"

namespace render {

const wchar_t* const WaterEffect::kName = L"WaterEffect";
const wchar_t* const WaterEffect::kFile = L"Effects/Water";

WaterEffect::WaterEffect(EffectImplPtr impl)
    : BasicEffect(std::move(impl)), ShadowHelper(*GetImpl()),
      PointLightHelper(*GetImpl(), PointLightHelper::Technique::Wanted) {
    EffectImpl& effect = *GetImpl();
    technique_ = effect.GetTechniqueByName(L"TechDefault");
    viewProjection_ = effect.GetParameterByName(L"matViewProj");
    lightDirection_ = effect.GetParameterByName(L"vLightDir");
    lightDiffuse_ = effect.GetParameterByName(L"cLightDiffuse");
    lightAmbient_ = effect.GetParameterByName(L"cLightAmbient");
    eye_ = effect.GetParameterByName(L"vEyePos");
    cubeMap_ = effect.GetParameterByName(L"tCubeEnvMap");
    gradientTexture_ = effect.GetParameterByName(L"tGradientTex");
    bumpTexture_ = effect.GetParameterByName(L"tBumpTex");
    bumpSpeed_ = effect.GetParameterByName(L"vBumpSpeed");
    parameters_ = effect.GetParameterByName(L"vParams");
    // Fills the texture members at once, so Begin has something to set even before other settings
    // are loaded.
    LoadTextures(WaterSettings());
}

WaterEffect::~WaterEffect() {
    LeaveRegistry();
}

void WaterEffect::LoadTextures(const WaterSettings& settings) {
    reflection_ = new Texture(settings.Reflection);
    bumpMap_ = CreateBumpMap(settings.Bump);
    gradient_ = new Texture(settings.Gradient);
    bumpSpeeds_ = settings.BumpSpeeds;
    // Only the middle two components carry the bump scales; the default settings give (0, 0.01,
    // 0.01, 0).
    parameterValues_ = math::vec4(0.0f, settings.BumpScales.x, settings.BumpScales.y, 0.0f);
    lowDetailBump_ = new Texture(settings.LowDetailBump);
}

std::int32_t WaterEffect::Begin() {
    Renderer& renderer = RequireRenderer();
    EffectImpl& effect = *GetImpl();
    // With deferred lighting only the technique and the view-projection are set; the light, eye
    // and water textures are left untouched.
    if (IsDeferredLighting()) {
        effect.SetTechnique(GetTechnique());
        effect.SetMatrix(viewProjection_, CurrentViewProjection());
        return effect.Begin();
    }
    effect.SetTechnique(technique_);
    const std::int32_t passes = effect.Begin();
    const float bias = ShadowHelper::Apply(effect);
    const DirLight* light = renderer.GetLightCamera();
    const math::vec3 direction = light != nullptr ? light->Dir : math::vec3(0.0f, 0.0f, 0.0f);
    // The bias returned by the shadow helper travels in the fourth component of the light
    // direction.
    effect.SetVector(lightDirection_, math::vec4(direction.x, direction.y, direction.z, bias));
    effect.SetMatrix(viewProjection_, CurrentViewProjection());
    const Camera* camera = renderer.GetCamera();
    effect.SetVector3(eye_, camera != nullptr ? camera->Eye : math::vec3(0.0f, 0.0f, 0.0f));
    if (light != nullptr) {
        effect.SetVector3(lightDiffuse_,
                          math::vec3(light->Diffuse.r, light->Diffuse.g, light->Diffuse.b));
        effect.SetVector3(lightAmbient_,
                          math::vec3(light->Ambient.r, light->Ambient.g, light->Ambient.b));
    }
    // At detail index 0 the low-detail texture takes the place of the generated bump map, and
    // neither the reflection nor the bump speeds are set.
    if (renderer.GetDetailMacroIndex() != 0) {
        SetTexture(cubeMap_, reflection_);
        SetTexture(bumpTexture_, bumpMap_);
        effect.SetVector(bumpSpeed_, bumpSpeeds_);
    } else {
        SetTexture(bumpTexture_, lowDetailBump_);
    }
    SetTexture(gradientTexture_, gradient_);
    effect.SetVector(parameters_, parameterValues_);
    return passes;
}

WaterEffectInstance::WaterEffectInstance(BasicEffectPtr effect)
    : EffectInstance(std::move(effect)) {}

std::int32_t WaterEffectInstance::PassType(std::int32_t) const {
    return kSeparateDrawItems;
}

namespace {

constexpr std::int32_t kV8U8 = 28;

TextureDesc BumpMapDesc(std::int32_t width, std::int32_t height) {
    TextureDesc desc;
    desc.Type = TexturePlain;
    desc.Usage = UsageDynamic;
    desc.Width = width;
    desc.Height = height;
    desc.Depth = 1;
    desc.MipLevels = 1;
    desc.Format = kV8U8;
    return desc;
}

// Halved and truncated toward zero, as a signed byte.
std::uint8_t HalfDifference(std::int32_t a, std::int32_t b) {
    // Heights are single bytes, so a difference lies within -255 to 255 and its half within -127
    // to 127, which fits a signed byte. For 10 and 13 the result is -3 / 2 = -1, stored as 0xFF.
    return static_cast<std::uint8_t>(static_cast<std::int8_t>((a - b) / 2));
}

} // namespace

TexturePtr CreateBumpMap(const std::wstring& fileName) {
    TexturePtr heights(new Texture(fileName));
    const TextureImplPtr source = heights->GetImpl();
    const TextureDesc desc = source ? source->GetDesc() : TextureDesc();
    // A format without a texel size is turned away as well, because the sampling below steps along
    // a row by bytes per texel.
    if (!source || desc.Width <= 0 || desc.Height <= 0 || GetBytesPerTexel(desc.Format) <= 0) {
        // A map that cannot be read gives a flat map rather than nothing.
        debug::Log(boost::wformat(L"Bump map height image %s could not be read") % fileName);
        return new Texture(BumpMapDesc(1, 1));
    }
    TexturePtr bump(new Texture(BumpMapDesc(desc.Width, desc.Height)));
    const TextureImplPtr target = bump->GetImpl();
    if (!target) return bump;
    LockedSurface from;
    // This lock has its own try block: when it fails nothing is held and the function can return,
    // whereas a later failure must still reach the Unlock of the source.
    try {
        from = source->Lock(LockRead, SurfaceSelector());
    } catch (const TextureError&) {
        debug::Log(boost::wformat(L"Bump map height image %s could not be read") % fileName);
        return bump;
    }
    try {
        LockedSurface to = target->Lock(LockWrite, SurfaceSelector());
        const std::int32_t width = desc.Width;
        const std::int32_t height = desc.Height;
        auto at = [&](std::int32_t row, std::int32_t column) -> std::int32_t {
            // Adding the size first keeps the remainder from going negative for a neighbour one
            // step outside: column -1 in a width of 4 gives (-1 + 4) % 4 = 3, the opposite edge.
            row = (row + height) % height;
            column = (column + width) % width;
            return from.Pixels[static_cast<std::ptrdiff_t>(row) * from.Pitch +
                               static_cast<std::ptrdiff_t>(column) * from.BytesPerTexel];
        };
        for (std::int32_t i = 0; i < height; ++i) {
            std::uint8_t* row = to.Pixels + static_cast<std::ptrdiff_t>(i) * to.Pitch;
            for (std::int32_t j = 0; j < width; ++j) {
                // Left minus right, so heights rising to the right give a negative byte: 100 on
                // the left and 200 on the right store -50.
                row[2 * j] = HalfDifference(at(i, j - 1), at(i, j + 1));
                row[2 * j + 1] = HalfDifference(at(i - 1, j), at(i + 1, j));
            }
        }
        // Has to be set before Unlock, since the record is how the texture learns that its pixels
        // changed.
        to.Modified = 1;
        target->Unlock(to);
    } catch (const TextureError&) {
        debug::Log(boost::wformat(L"Bump map height image %s could not be read") % fileName);
    }
    // Reached after success and after a caught TextureError alike, so the source does not stay
    // locked.
    source->Unlock(from);
    return bump;
}

} // namespace render
