/*
 * Builds the editor trees for detonations and effects. Both CreateDescriptor methods first make
 * sure the shared file kinds and the sound scheme list are ready, then start from the bare desc
 * structure and add fields bound to the desc's own members. A detonation also gets a fixed table
 * with one structure per terrain type, each holding a particle list and a decal list.
 */
#include "Common/GameComponents/GameObjects/Descriptors/DetonationEffectFieldDescriptors.h"

#include "Common/GameComponents/FieldDescriptors/FieldDescriptorMakers.h"
#include "Common/GameComponents/GameObjects/Descriptors/ConvertingFieldDescriptors.h"
#include "Common/GameComponents/GameObjects/Descriptors/SoundFieldDescriptors.h"
#include "Common/GameComponents/GameObjects/Descs/EffectDesc.h"
#include "Common/GameComponents/GameObjects/TerrainTypes.h"

#include <cfloat>
#include <utility>

namespace objects::descriptors {

using Terrain = DetonationDesc::TerrainDescriptor;

// The loop in DetonationDesc::CreateDescriptor uses one index for both Terrains and
// TerrainTypeNames, so the two sizes must agree; a new terrain type stops the build here until the
// detonation table follows.
static_assert(DetonationDesc::TerrainCount == TerrainTypeCount,
              "a detonation has an entry per terrain type");

// Reads the initial folders out of the shared kinds, so EnsureFileKinds must have run before.
// DetonationDesc::CreateDescriptor calls it at its start.
std::unique_ptr<common::StructFieldDescriptor>
CreateDetonationTerrainFieldDescriptor(Terrain& terrain, std::wstring name) {
    auto s = std::make_unique<common::StructFieldDescriptor>(&terrain, std::move(name));
    s->AddField(CreateFileListFieldDescriptor(terrain.ParticleSystems, L"Particles", L"Particle",
                                              ParticleSystemFileKind(),
                                              ParticleSystemFileKind().GetInitialFolder()));
    s->AddField(CreateFileListFieldDescriptor(terrain.DecalDescs, L"DecalDescs", L"DecalDesc",
                                              DecalFileKind(), DecalFileKind().GetInitialFolder()));
    return s;
}

const common::FieldDescriptorHelper::ArrayItemDescriptor<Terrain>&
DetonationTerrainItemDescriptor() {
    static const common::FieldDescriptorHelper::ArrayItemDescriptor<Terrain> items;
    return items;
}

// Given its folder and filter on construction, so unlike the shared kinds it does not depend on
// EnsureFileKinds.
const FileKind& EffectParticleSystemFileKind() {
    static const FileKind kind(ParticleSystemRootFolder, ParticleSystemFileFilter, L"", 0);
    return kind;
}

} // namespace objects::descriptors

namespace objects {

using namespace descriptors;
using common::FieldDescriptorHelper::CreateNumericFieldDescriptor;

std::unique_ptr<common::FieldDescriptor> DetonationDesc::CreateDescriptor() {
    // This has to come before the first file list below, because the kinds are empty until it runs
    // and their initial folder is read while the list is being made.
    EnsureFileKinds();
    EnsureSoundSchemeList();
    auto tree = std::make_unique<descs::BasicDescDescriptor>(*this);
    tree->AddField(CreateNumericFieldDescriptor<float>(&Damage, L"Damage", 1.0f, 0.0f, FLT_MAX));
    tree->AddField(CreateNumericFieldDescriptor<float>(&Radius, L"Radius", 1.0f, 0.0f, FLT_MAX));
    tree->AddField(CreateFileListFieldDescriptor(ObjectParticles, L"ObjectParticles",
                                                 L"ObjectParticle", ParticleSystemFileKind(),
                                                 ParticleSystemFileKind().GetInitialFolder()));
    tree->AddField(CreateSoundFieldDescriptor(&ObjectSound, L"ObjectSound"));
    // Unlike the other sizes here, this one may go down to -1.
    tree->AddField(
        CreateNumericFieldDescriptor<float>(&DecalSize, L"DecalSize", 1.0f, -1.0f, FLT_MAX));
    tree->AddField(CreateNumericFieldDescriptor<float>(&DecalSizeDispersion, L"DecalSizeDispersion",
                                                       0.5f, 0.0f, FLT_MAX));
    // The entries are added by hand instead of through a list maker, so that each one can carry
    // the name of its terrain type. FixedStructures fits the table, whose length is set by the
    // terrain types.
    auto terrains = std::make_unique<common::ArrayFieldDescriptor>(
        Terrains, L"Terrains", L"Terrain", &DetonationTerrainItemDescriptor(),
        common::ArrayFieldDescriptor::FixedStructures);
    for (int type = 0; type < TerrainTypeCount; ++type)
        terrains->AddField(
            CreateDetonationTerrainFieldDescriptor(Terrains[type], TerrainTypeNames[type]));
    // Ownership passes to the tree here, so entries have to be added before this line; `terrains`
    // is null afterwards.
    tree->AddField(std::move(terrains));
    tree->AddField(CreateTimeFieldDescriptor(&TimeToLive, L"TimeToLive"));
    return tree;
}

std::unique_ptr<common::FieldDescriptor> EffectDesc::CreateDescriptor() {
    EnsureFileKinds();
    EnsureSoundSchemeList();
    const FileKind& particleSystems = EffectParticleSystemFileKind();
    auto tree = std::make_unique<descs::BasicDescDescriptor>(*this);
    tree->AddField(CreateGameObjectSoundFieldDescriptor(Sounds, L"Sounds"));
    tree->AddField(CreateFileListFieldDescriptor(ParticleSystems, L"ParticleSystemNames",
                                                 L"ParticleSystemName", particleSystems,
                                                 particleSystems.GetInitialFolder()));
    // Held in ticks and edited in seconds, as for a detonation.
    tree->AddField(CreateTimeFieldDescriptor(&TimeToLive, L"TimeToLive"));
    return tree;
}

} // namespace objects
