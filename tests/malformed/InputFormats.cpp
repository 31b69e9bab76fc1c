#include "InputFormats.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include <boost/archive/archive_exception.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/serialization/nvp.hpp>

#include "Applications/StartupRegistrations.h"
#include "Common/BaseComponents/Archives/ArchiveFixtureReaders.h"
#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/IniFile.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/Zip/ZipFile.h"
#include "Common/Engine/FontResource.h"
#include "Common/Engine/FontTestSupport.h"
#include "Common/Engine/RenderWindow.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/Sound/OggStream.h"
#include "Common/Engine/Sound/WaveStream.h"
#include "Common/Engine/TextureData.h"
#include "Common/Engine/TextureError.h"
#include "Common/Engine/d3dRenderer.h"
#include "Common/GUI/Resources/WindowResources.h"
#include "Common/GameComponents/Descs/DescFile.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/Grass.h"
#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Common/GameComponents/Map/SurfObject.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"
#include "Common/GameComponents/PartSys/ParticleSystemFile.h"
#include "Common/GameComponents/Scripts/ObjectContainer.h"
#include "Support/HexText.h"
#include "Support/TempDir.h"

namespace input_formats {

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;

// An archive file is read as the values of the fixture its name starts with
// ("vector-int.huge-count.bin"); any other name, as the fuzzers do, by every reader in turn.
void ReadArchive(const std::vector<archive_test::FixtureReader>& readers, const fs::path& file) {
    const std::string name = file.filename().string();
    const std::string bytes = ReadFileBytes(file);
    for (const auto& reader : readers) {
        if (name.rfind(std::string(reader.fixture) + ".", 0) == 0) return reader.read(bytes);
    }
    std::exception_ptr refusal;
    bool read = false;
    for (const auto& reader : readers) {
        try {
            reader.read(bytes);
            read = true;
        } catch (const boost::archive::archive_exception&) { refusal = std::current_exception(); }
    }
    if (!read && refusal) std::rethrow_exception(refusal);
}

void ReadBinaryArchive(const fs::path& file) {
    ReadArchive(archive_test::BinaryReaders(), file);
}

void ReadXmlArchive(const fs::path& file) {
    ReadArchive(archive_test::XmlReaders(), file);
}

bool IsArchiveError(const std::exception& error) {
    return dynamic_cast<const boost::archive::archive_exception*>(&error) != nullptr;
}

poly::PolyContext FolderOf(const fs::path& file) {
    return poly::PolyContext(poly::CreateDiskContext(file.parent_path().wstring() + L"/"));
}

void ReadBinaryDesc(const fs::path& file) {
    descs::LoadDescBinary(file.filename().wstring(), FolderOf(file));
}

void ReadXmlDesc(const fs::path& file) {
    descs::LoadDescXml(file.filename().wstring(), FolderOf(file));
}

// The archive's error, or the file system's and the desc reader's own.
bool IsDescError(const std::exception& error) {
    return IsArchiveError(error) || dynamic_cast<const common::exception*>(&error) != nullptr;
}

// Steps through a folder's direct children as the package's folders enumerate them.
void WalkFolder(const zip::ZipFile& package, const std::wstring& prefix) {
    int children = 0;
    for (int i = package.FirstInFolder(prefix); i != -1; i = package.NextInFolder(prefix, i)) {
        ++children;
    }
    static_cast<void>(children);
}

// Reads every entry, found by its name as the package's folders find it, and walks the
// folders; the first damaged entry's error is thrown once all were tried.
void ReadZipPackage(const fs::path& file) {
    const boost::intrusive_ptr<zip::ZipFile> package(new zip::ZipFile(file.wstring()));
    std::exception_ptr damage;
    WalkFolder(*package, L"");
    for (const zip::ZipEntry& listed : package->GetEntries()) {
        zip::ZipEntry entry;
        if (!package->FindEntry(listed.name, entry)) continue;
        if (entry.isDirectory) WalkFolder(*package, entry.name + L"/");
        try {
            package->ReadEntry(entry);
        } catch (const common::read_write_error&) {
            if (!damage) damage = std::current_exception();
        }
    }
    if (damage) std::rethrow_exception(damage);
}

// A texture's creation data as a root item "Data", through a pointer to its base class.
template <class Archive>
void ReadTextureData(const fs::path& file) {
    const std::string bytes = ReadFileBytes(file);
    render::TextureData* data = nullptr;
    try {
        Archive archive(bytes.data(), bytes.size());
        archive >> boost::serialization::make_nvp("Data", data);
    } catch (...) {
        // An object the library made before it failed goes with the error.
        const render::TextureDataPtr adopted(data);
        throw;
    }
    const render::TextureDataPtr loaded(data);
}

// A GUI dialog file: a root item "Dialog" holding a gui::DialogResource pointer.
template <class Archive>
void ReadGuiDialog(const fs::path& file) {
    const std::string bytes = ReadFileBytes(file);
    Archive archive(bytes.data(), bytes.size());
    gui::LoadDialog(archive, "Dialog");
}

// A particle-system file as the manager loads a prototype.
void ReadParticleSystem(const fs::path& file) {
    const partsys::ParticleSystemPtr system(new partsys::ParticleSystem());
    partsys::LoadParticleSystemFile(*system, file.filename().wstring(), FolderOf(file));
}

bool IsParticleSystemError(const std::exception& error) {
    return IsArchiveError(error) ||
           dynamic_cast<const partsys::ParticleSystemFileError*>(&error) != nullptr;
}

// A model file as the model cache reads it: the file's folder is "Models/", its name ending
// in ".xmdl" gives the XML form, any other name the binary one. Its meshes go to a console
// renderer made for the read.
void ReadModelFile(const fs::path& file) {
    struct Scope {
        Scope() {
            poly::CreateFileSystem();
            CreateRenderer(render::ConsoleRendererKind);
        }
        ~Scope() {
            DeleteRenderer();
            poly::CreateFileSystem();
        }
    } scope;
    poly::GetFileSystem().Mount(L"Models/",
                                poly::CreateDiskContext(file.parent_path().wstring() + L"/"));
    models::LoadModelFile(file.filename().wstring());
}

// The archive's error, or the file system's and the model checks' own.
bool IsModelError(const std::exception& error) {
    return IsDescError(error);
}

bool IsCommonError(const std::exception& error) {
    return dynamic_cast<const common::exception*>(&error) != nullptr;
}

// Every section, line and value as the profile functions give them; then the one setting
// read as a number ("XmlFiles" of "Common", as "Common.ini" holds it).
void ReadIniFile(const fs::path& file) {
    common::IniFile whole(file.wstring());
    std::vector<std::wstring> sections;
    whole.GetSectionNames(sections);
    for (const std::wstring& section : sections) {
        common::IniFile ini(file.wstring(), section);
        std::vector<std::wstring> keys;
        ini.GetKeyNames(keys);
        for (const std::wstring& key : keys) {
            ini.GetString(key, L"");
        }
        std::vector<std::wstring> lines;
        ini.GetSectionLines(lines);
    }
    bool xmlFiles = true;
    common::IniFile(file.wstring(), L"Common").GetBool(L"XmlFiles", xmlFiles, true);
}

bool IsSettingError(const std::exception& error) {
    return dynamic_cast<const boost::bad_lexical_cast*>(&error) != nullptr;
}

// The map parameters of the terrain fixtures: a map of 64 m, patches of 8 m, relief steps of
// 4 m, terrain cells of 2 m.
void SetTerrainParameters() {
    map::MapInfoData data;
    data.MapSize = 64.0f;
    data.PatchSize = 8.0f;
    data.ReliefDetail = 4.0f;
    data.TerrainDetail = 2.0f;
    map::MapInfo::Instance().SetData(data);
    map::MapInfo::Instance().UpdateDerived();
}

// A patch file as the map reads it.
void ReadPatchFile(const fs::path& file) {
    SetTerrainParameters();
    map::ReadPatchFile(FolderOf(file), file.filename().wstring());
}

// A height file as the map reads it for a relief patch just read.
void ReadReliefEditorData(const fs::path& file) {
    SetTerrainParameters();
    map::ReliefPatch patch;
    patch.LoadEditorData(FolderOf(file), file.filename().wstring());
}

// A "map.dat" as a mission load reads it: alone in a map folder, loaded by the map.
void ReadMapFile(const fs::path& file) {
    const testing_support::TempDir folder;
    fs::copy_file(file, folder.Path() / "map.dat");
    map::GameMap& gameMap = map::GameMap::Instance();
    try {
        gameMap.Load(poly::CreateDiskContext(folder.Path().wstring() + L"/"));
    } catch (...) {
        gameMap.Clear();
        throw;
    }
    gameMap.Clear();
}

// A "grass.dat": the root item "Grass" of a binary archive (no grass kinds at hand: every
// kind's tufts are dropped after reading).
void ReadGrassFile(const fs::path& file) {
    const std::string bytes = ReadFileBytes(file);
    poly::BinaryIArchive archive(bytes.data(), bytes.size());
    map::GrassMapContainer grass;
    archive >> boost::serialization::make_nvp("Grass", grass);
}

// A mission archive's cell grid: the root item "Paths" of a binary archive.
void ReadPaths(const fs::path& file) {
    const std::string bytes = ReadFileBytes(file);
    poly::BinaryIArchive archive(bytes.data(), bytes.size());
    map::GridMap grid;
    archive >> boost::serialization::make_nvp("Paths", grid);
}

// A mission's objects file, root item "Objects", in its folder. Objects that fail to rebuild
// are only logged; the file itself is what must be refused.
void ReadBinaryObjects(const fs::path& file) {
    mission_serial::ObjectContainer container;
    mission_serial::ReadObjectsBinary(container, "Objects", file.filename().wstring(),
                                      FolderOf(file));
}

void ReadXmlObjects(const fs::path& file) {
    mission_serial::ObjectContainer container;
    mission_serial::ReadObjectsXml(container, "Objects", file.filename().wstring(), FolderOf(file));
}

// A surf object saved through its pointer (root item "SurfObject"), binary; its strip is built
// on reading.
void ReadSurfObject(const fs::path& file) {
    const std::string bytes = ReadFileBytes(file);
    map::SurfObject* surf = nullptr;
    try {
        poly::BinaryIArchive archive(bytes.data(), bytes.size());
        archive >> boost::serialization::make_nvp("SurfObject", surf);
    } catch (...) {
        // An object the library made before it failed goes with the error.
        delete surf;
        throw;
    }
    delete surf;
}

bool IsFailure(const std::exception& error) {
    return dynamic_cast<const common::failure*>(&error) != nullptr;
}

// A sound file as the sound manager opens one, from "Sounds/" of the file system's root,
// decoded whole and then streamed, every byte read. Sound streams never throw: they log the
// damage and stay empty, which is what a refusal is here.
template <class Stream>
void ReadSound(const fs::path& file) {
    poly::CreateFileSystem();
    poly::GetFileSystem().Mount(L"Sounds/",
                                poly::CreateDiskContext(file.parent_path().wstring() + L"/"));
    const std::wstring name = file.filename().wstring();
    bool empty = false;
    for (const auto decoding :
         {sound::SoundStream::Decoding::Whole, sound::SoundStream::Decoding::Streaming}) {
        Stream stream(name, decoding);
        empty = empty || stream.GetSize() == 0;
        std::vector<char> block(0x10000);
        while (stream.Read(block.data(), static_cast<std::uint32_t>(block.size())) != 0) {}
    }
    poly::CreateFileSystem();
    if (empty) throw common::exception(L"The sound stream of " + name + L" is empty");
}

// A font as the font table loads one, from "Fonts/" of the file system's root, then every
// character code of the tables' range and one beyond it measured, and a character of each
// page wrapped: a damaged table that the load let through must still look up inside the
// glyphs.
void ReadFont(const fs::path& file) {
    poly::CreateFileSystem();
    poly::GetFileSystem().Mount(L"Fonts/",
                                poly::CreateDiskContext(file.parent_path().wstring() + L"/"));
    try {
        const render::FontResource font(file.stem().wstring());
        std::wstring every;
        for (std::uint32_t code = 1; code <= 0xFFFF; ++code)
            every += static_cast<wchar_t>(code);
        every += static_cast<wchar_t>(0x1F600);
        font.MeasureText(every);
        std::wstring pages; // a character of each page, wrapped narrow
        for (std::uint32_t code = 0x41; code <= 0xFFFF; code += 0x100) {
            pages += static_cast<wchar_t>(code);
        }
        std::int32_t height = 0;
        font.WrapText(pages + every.back(), 64.0f, L'\n', height);
    } catch (...) {
        poly::CreateFileSystem();
        throw;
    }
    poly::CreateFileSystem();
}

// What the Direct3D renderer needs at start-up (the coloring and text effects, the default
// font), written to a folder and mounted as the root's "Effects/" and "Fonts/" while it lives.
class RendererStartupRoot {
public:
    RendererStartupRoot() {
        testing_support::WriteFileBytes(
            dir_ / "Effects/Coloring.fx",
            "float4x4 matWorld;\nfloat4x4 matViewProj;\nfloat4 vColor;\nfloat4 avParams;\n"
            "technique T { pass P { } }\n");
        testing_support::WriteFileBytes(
            dir_ / "Effects/auxtext.fx",
            "texture tFontTexture;\nfloat4 TLParameters;\ntechnique T { pass P { } }\n");
        testing_support::WriteFileBytes(dir_ / "Fonts/Default.fnt",
                                        engine_test::FontBytes(engine_test::MakeTestFont()));
        poly::CreateFileSystem();
        const poly::MountEntry mounts[] = {{L"Effects/", L"Effects/"}, {L"Fonts/", L"Fonts/"}};
        poly::MountList(std::begin(mounts), std::end(mounts), dir_.Path().wstring() + L"/");
    }
    ~RendererStartupRoot() { poly::CreateFileSystem(); }
    RendererStartupRoot(const RendererStartupRoot&) = delete;
    RendererStartupRoot& operator=(const RendererStartupRoot&) = delete;

    const testing_support::TempDir& Dir() const { return dir_; }
    // The renderer initialised on the recording device.
    void Init(render::d3dRender::d3dRenderer& renderer) {
        render::DisplaySettings settings;
        settings.Width = 64;
        settings.Height = 64;
        settings.BackBufferFormat = 3;
        renderer.Init(&host_, settings);
    }

private:
    testing_support::TempDir dir_;
    platform::WindowRecord window_;
    render::RenderWindow host_{&window_};
};

// An effect file as the Direct3D renderer compiles one: beside the coloring effect in a fresh
// "Effects/" folder (an include names a file there), loaded through LoadEffectImpl on the
// recording device.
void ReadEffect(const fs::path& file) {
    RendererStartupRoot root;
    testing_support::WriteFileBytes(root.Dir() / "Effects" / file.filename(), ReadFileBytes(file));
    render::d3dRender::d3dRenderer renderer;
    root.Init(renderer);
    renderer.LoadEffectImpl(L"Effects/" + file.stem().wstring());
}

// A texture's refusal, carried as an exception of the standard family (texture errors are
// plain records).
struct TextureFileRefused : std::runtime_error {
    TextureFileRefused(std::int32_t code)
        : std::runtime_error("render::TextureError " + std::to_string(code)), Code(code) {}
    std::int32_t Code;
};

// A texture file as the Direct3D renderer loads one (LoadTextureImpl from the file's folder),
// then every level of it read back.
void ReadTextureFile(const fs::path& file) {
    RendererStartupRoot root;
    render::d3dRender::d3dRenderer renderer;
    root.Init(renderer);
    const std::wstring name = file.filename().wstring();
    try {
        render::TextureImplPtr impl =
            renderer.LoadTextureImpl(name, new render::_StaticTextureData(name), FolderOf(file));
        const render::TextureDesc desc = impl->GetDesc();
        for (std::int32_t level = 0; level < desc.MipLevels; ++level) {
            impl->Unlock(impl->Lock(render::LockRead, render::SurfaceSelector{level, 0, 0}));
        }
    } catch (const render::TextureError& error) { throw TextureFileRefused(error.ErrorCode); }
}

bool IsTextureLoadingError(const std::exception& error) {
    const auto* refused = dynamic_cast<const TextureFileRefused*>(&error);
    return refused != nullptr && refused->Code == render::TextureError::LoadingError;
}

void EnsureRegistered() {
    static const bool registered = [] {
        RegisterStartupTypes();
        archive_test::EnsureRegistered();
        return true;
    }();
    (void)registered;
}

} // namespace

const std::vector<Format>& Formats() {
    static const std::vector<Format> formats = {
        {"binary-archive", ".bin", ReadBinaryArchive, IsArchiveError},
        {"xml-archive", ".xml", ReadXmlArchive, IsArchiveError},
        {"binary-desc", ".dsc", ReadBinaryDesc, IsDescError},
        {"xml-desc", ".dsc", ReadXmlDesc, IsDescError},
        {"zip-package", ".pack", ReadZipPackage, IsCommonError},
        {"ini-file", ".ini", ReadIniFile, IsSettingError},
        {"binary-texture-data", ".bin", ReadTextureData<poly::BinaryIArchive>, IsArchiveError},
        {"xml-texture-data", ".xml", ReadTextureData<poly::XmlIArchive>, IsArchiveError},
        {"binary-gui-dialog", ".bin", ReadGuiDialog<poly::BinaryIArchive>, IsArchiveError},
        {"xml-gui-dialog", ".xml", ReadGuiDialog<poly::XmlIArchive>, IsArchiveError},
        {"binary-model", ".mdl", ReadModelFile, IsModelError},
        {"xml-model", ".xmdl", ReadModelFile, IsModelError},
        {"relief-patch", ".dat", ReadPatchFile, IsDescError},
        {"relief-editor-data", ".dat", ReadReliefEditorData, IsFailure},
        {"binary-paths", ".bin", ReadPaths, IsDescError},
        {"binary-objects", ".dat", ReadBinaryObjects, IsArchiveError},
        {"xml-objects", ".xml", ReadXmlObjects, IsArchiveError},
        {"map-file", ".dat", ReadMapFile, IsDescError},
        {"grass-file", ".dat", ReadGrassFile, IsArchiveError},
        {"surf-object", ".bin", ReadSurfObject, IsDescError},
        {"particle-system", ".psy", ReadParticleSystem, IsParticleSystemError},
        {"wave-sound", ".wav", ReadSound<sound::WaveStream>, IsCommonError},
        {"ogg-sound", ".ogg", ReadSound<sound::OggStream>, IsCommonError},
        {"effect", ".fx", ReadEffect, IsCommonError},
        {"texture-file", ".dds", ReadTextureFile, IsTextureLoadingError},
        {"font-file", ".fnt", ReadFont, IsArchiveError},
    };
    return formats;
}

const Format* FindFormat(const std::string& folder) {
    for (const Format& format : Formats()) {
        if (folder == format.folder) return &format;
    }
    return nullptr;
}

Outcome Run(const Format& format, const fs::path& file) {
    EnsureRegistered();
    // A ".hex" file holds its bytes as text; the reader gets them under the name without it.
    std::optional<testing_support::TempDir> decoded;
    fs::path input = file;
    if (file.extension() == ".hex") {
        decoded.emplace();
        input = *decoded / file.stem().string();
        testing_support::WriteFileBytes(
            input, testing_support::DecodeHexText(ReadFileBytes(file), file.string()));
    }
    try {
        format.read(input);
        return {Outcome::Read, ""};
    } catch (const std::exception& error) {
        const std::string what = std::string(typeid(error).name()) + ": " + error.what();
        return {format.isClearError(error) ? Outcome::Refused : Outcome::OtherError, what};
    } catch (...) { return {Outcome::OtherError, "an exception of another type"}; }
}

} // namespace input_formats
