/*
 * Saves a model under a new name with its textures gathered into one folder. MapModel drives the
 * work: the subsets' textures are collected by file name, each name is classified against the
 * target folder, and only a map without conflicting or invalid entries goes on to copying. Copying
 * completes the replacements, the subsets are then pointed at them, and the model is renamed and
 * saved. The TextureMap carries the decisions between these steps, so they have to run in this
 * order.
 */
#include "Common/GameComponents/Models/TextureMapper.h"

#include <boost/format.hpp>

#include "Common/BaseComponents/Common/StringHelpers.h"
#include "Common/BaseComponents/FileSystem/NameBelowFolder.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/CompareTextures.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelFile.h"

namespace models {

namespace {

// Type, usage, size, format, levels and pixels; not the file name, which differs by design.
constexpr std::int32_t kSameContent = 0x1BF;

// An empty result stands both for a null texture and for one without data. Add and Map test for
// it, so such a texture is never entered and is handed back unchanged.
std::wstring FileNameOf(const render::TexturePtr& texture) {
    if (!texture) return std::wstring();
    const render::TextureDataPtr data = texture->GetData();
    return data ? data->GetName() : std::wstring();
}

std::wstring ReportStart(const std::wstring& newName) {
    return (boost::wformat(L"Can't save model %s\n") % newName).str();
}

} // namespace

void TextureMap::Add(const render::TexturePtr& texture) {
    const std::wstring name = FileNameOf(texture);
    if (name.empty() || Entries.count(name) != 0) return;
    TextureMapEntry entry;
    entry.Source = texture;
    Entries.emplace(name, std::move(entry));
}

// The folder is joined to the file name as it is, so it must end with a separator:
// "Units/skin.dds" with "ModelTextures/" becomes "ModelTextures/skin.dds".
bool TextureMap::Classify(const std::wstring& targetFolder) {
    const poly::PolyContext root = poly::GetFileSystem();
    for (auto it = Entries.begin(); it != Entries.end();) {
        const std::wstring& name = it->first;
        TextureMapEntry& entry = it->second;
        if (!poly::IsGameFolderPath(name)) {
            // The model's own file names it: a path out of the game's folders is not copied
            // from, whatever it holds.
            entry.NewName = name;
            entry.State = TextureMapEntry::Invalid;
            ++it;
            continue;
        }
        const std::wstring target = targetFolder + common::GetFileName(name);
        if (root.IsFile(poly::PolyPath(name))) {
            // The comparison ignores case, so "modeltextures/skin.dds" counts as already gathered.
            // The source must exist to get here; a missing file is invalid even when its name lies
            // in the target folder.
            if (common::CompareNoCase(name, target) == 0) {
                // The name refers to the key being erased and must not be used after this; erase
                // returns the next entry, hence no increment.
                it = Entries.erase(it);
                continue;
            }
            entry.NewName = target;
            if (root.IsFile(poly::PolyPath(target))) {
                entry.Replacement = new render::Texture(target);
                // A nonzero result means that some compared property differs.
                entry.State = render::CompareTextures(entry.Source, entry.Replacement, kSameContent)
                                  ? TextureMapEntry::Conflicting
                                  : TextureMapEntry::UseExisting;
            } else {
                // Replacement stays null here until CopyModelTextures has made the file.
                entry.State = TextureMapEntry::Copy;
            }
        } else {
            entry.NewName = target;
            entry.State = TextureMapEntry::Invalid;
            entry.Replacement = new render::Texture(target);
        }
        ++it;
    }
    return IsResolvable();
}

bool TextureMap::IsResolvable() const {
    for (const auto& [name, entry] : Entries) {
        if (entry.State == TextureMapEntry::Conflicting || entry.State == TextureMapEntry::Invalid)
            return false;
    }
    return true;
}

// An erased entry is not found, so a texture already in the folder maps to itself. Call this for a
// Copy entry only after its file is copied, since its replacement is null before that.
render::TexturePtr TextureMap::Map(const render::TexturePtr& texture) const {
    const std::wstring name = FileNameOf(texture);
    if (name.empty()) return texture;
    const auto found = Entries.find(name);
    if (found == Entries.end() || found->second.State == TextureMapEntry::Conflicting)
        return texture;
    return found->second.Replacement;
}

// Missing textures are filled in first, so the defaults are collected and checked like the others.
bool CheckModelTextures(Model& model, const std::wstring&, TextureMap& map) {
    for (Subset& subset : model.Subsets) {
        subset.EnsureTextures();
        map.Add(subset.Material.Texture);
        map.Add(subset.DamageTexture);
    }
    return map.Classify(kModelTexturesFolder);
}

// Works in two passes: no subset is touched until the last copy has succeeded, so an exception
// leaves the model's texture pointers as they were.
void CopyModelTextures(Model& model, const std::wstring& newName, TextureMap& map) {
    const poly::PolyContext root = poly::GetFileSystem();
    for (auto& [name, entry] : map.Entries) {
        if (entry.State != TextureMapEntry::Copy) continue;
        try {
            poly::CopyFile(root, poly::PolyPath(name), poly::PolyPath(entry.NewName), root);
        } catch (const std::exception&) {
            // Saved as it is, the model would name a texture that is not there.
            throw ModelMapperError(
                ReportStart(newName) +
                (boost::wformat(L"Texture '%s' could not be copied to %s\n") % name % entry.NewName)
                    .str());
        }
        entry.Replacement = new render::Texture(entry.NewName);
    }
    for (Subset& subset : model.Subsets) {
        subset.Material.Texture = map.Map(subset.Material.Texture);
        subset.DamageTexture = map.Map(subset.DamageTexture);
    }
}

// Changes the given model itself, not a copy: after the call its subsets use the gathered textures
// and it bears the new file name without folder.
void MapModel(const boost::intrusive_ptr<Model>& model, const std::wstring& newName) {
    // Refused before a texture is copied for it.
    CheckModelFileName(newName);
    TextureMap map;
    if (!CheckModelTextures(*model, newName, map)) {
        std::wstring report = ReportStart(newName);
        // The states left by the classification are enough to name every obstacle in one report;
        // entries that could be mapped are not mentioned.
        for (const auto& [name, entry] : map.Entries) {
            if (entry.State == TextureMapEntry::Conflicting) {
                report +=
                    (boost::wformat(L"Texture '%s' already exist and is different from %s\n") %
                     entry.NewName % name)
                        .str();
            } else if (entry.State == TextureMapEntry::Invalid) {
                report += (boost::wformat(L"Texture '%s' is invalid\n") % name).str();
            }
        }
        throw ModelMapperError(report);
    }
    CopyModelTextures(*model, newName, map);
    model->SetName(common::GetFileName(newName));
    SaveModelFile(model, newName);
}

} // namespace models
