/*
 * Registers the engine classes that archives meet through pointers, linking the two texture data
 * kinds and the dynamic point light to their bases. In each case the link to the base is
 * registered before the derived class is exported.
 */
#include "Common/Engine/EngineArchiveTypes.h"

#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/Engine/PointLight.h"
#include "Common/Engine/Texture.h"
#include "Common/Engine/TextureData.h"

namespace render {

void RegisterArchiveTypes() {
    poly::RegisterBaseClass<_StaticTextureData, TextureData>();
    poly::RegisterBaseClass<_DynamicTextureData, TextureData>();
    poly::RegisterExportedClass<_StaticTextureData>();
    poly::RegisterExportedClass<_DynamicTextureData>();
    // These two are registered as pointer classes only and are not exported.
    poly::RegisterPointerClass<TextureData>();
    poly::RegisterPointerClass<Texture>();
    poly::RegisterBaseClass<DynamicPointLight, PointLight>();
    poly::RegisterExportedClass<PointLight>();
    poly::RegisterExportedClass<DynamicPointLight>();
}

} // namespace render
