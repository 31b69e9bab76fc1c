#pragma once
#include <cstdint>
#include <map>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/Engine/Texture.h"

namespace models {

class Model;
class Subset;

// The folder a model's textures are gathered into.
inline constexpr const wchar_t* kModelTexturesFolder = L"ModelTextures/";

// What becomes of one texture of a model that is saved with its textures gathered.
struct TextureMapEntry {
    enum State : std::int32_t {
        Copy = 0,        // the source exists, the target not yet
        UseExisting = 2, // the target exists with the same content
        Conflicting = 3, // the target exists with other content
        Invalid = 4,     // the source file does not exist, or its name leaves the game folders
    };

    render::TexturePtr Source;      // the first texture of the model with this name
    render::TexturePtr Replacement; // what the model uses afterwards
    std::wstring NewName;           // the texture's path in the gathering folder
    std::int32_t State = Copy;
};

// A model's textures by file name (the name of their creation data), for one mapping.
class TextureMap {
public:
    // A texture without a file name is left out; a name already present is kept as it is.
    void Add(const render::TexturePtr& texture);
    // Decides every entry against the folder (a texture already there is dropped from the
    // map); returns IsResolvable.
    bool Classify(const std::wstring& targetFolder);
    // No entry conflicts or is invalid.
    bool IsResolvable() const;
    // The replacement of a mapped texture; any other texture (and a conflicting one) itself.
    render::TexturePtr Map(const render::TexturePtr& texture) const;

    std::map<std::wstring, TextureMapEntry> Entries;
};

// Refusal to gather a model's textures; its text is the whole report.
class ModelMapperError : public common::exception {
public:
    using common::exception::exception;
};

// Every subset's textures made sure of, collected and classified against kModelTexturesFolder;
// true when all can be mapped.
bool CheckModelTextures(Model& model, const std::wstring& newName, TextureMap& map);

// Copies the textures to copy and points the model's subsets at the replacements. A copy that
// fails throws ModelMapperError naming the model and the texture, before the model changes.
void CopyModelTextures(Model& model, const std::wstring& newName, TextureMap& map);

// Saves the model as "Models/" + new name with its textures gathered into "ModelTextures/":
// copied there, or taken from there when the same texture already is. A texture that is
// missing, or whose place is taken by another, refuses the whole save with a
// ModelMapperError that lists every such texture; nothing is copied or saved then.
void MapModel(const boost::intrusive_ptr<Model>& model, const std::wstring& newName);

} // namespace models
