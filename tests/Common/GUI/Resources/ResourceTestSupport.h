#pragma once
// Saving and loading GUI resource files in both forms for the resource tests.
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GUI/GuiArchiveTypes.h"
#include "Common/GUI/Resources/WindowResources.h"
#include "Support/HexText.h"
#include "Support/TempDir.h"

namespace gui_test {

enum class Form { Xml, Binary };

inline const char* FormName(Form form) {
    return form == Form::Xml ? "xml" : "binary";
}

// The root item every resource test file holds.
inline constexpr const char* kDialogItem = "Dialog";

inline std::string SaveDialogFile(Form form, const gui::DialogResource& dialog) {
    gui::RegisterArchiveTypes();
    std::ostringstream out;
    if (form == Form::Xml) {
        poly::XmlOArchive archive(out);
        gui::SaveDialog(archive, kDialogItem, dialog);
    } else {
        poly::BinaryOArchive archive(out);
        gui::SaveDialog(archive, kDialogItem, dialog);
    }
    return out.str();
}

inline std::unique_ptr<gui::DialogResource> LoadDialogFile(Form form, const std::string& bytes) {
    gui::RegisterArchiveTypes();
    if (form == Form::Xml) {
        poly::XmlIArchive archive(bytes.data(), bytes.size());
        return gui::LoadDialog(archive, kDialogItem);
    }
    poly::BinaryIArchive archive(bytes.data(), bytes.size());
    return gui::LoadDialog(archive, kDialogItem);
}

// A fixture of tests/data/gui/: "<name>.xml" as it stands, "<name>.hex" decoded.
inline std::string GuiFixture(const std::string& name, Form form) {
    const std::string file = name + (form == Form::Xml ? ".xml" : ".hex");
    const std::string text =
        testing_support::ReadFileBytes(std::string(HV3_TEST_DATA_DIR) + "/gui/" + file);
    if (text.empty()) throw std::runtime_error("missing fixture " + file);
    return form == Form::Xml ? text : testing_support::DecodeHexText(text, file);
}

// A folder mounted as "GUI/" of a new process-wide file system, holding the texture files a
// test names ("GUI/atlas.dds"); the file system goes with the object.
class GuiTextureFolder {
public:
    explicit GuiTextureFolder(std::initializer_list<const char*> files) {
        poly::CreateFileSystem();
        poly::GetFileSystem().Mount(
            L"GUI/", poly::CreateDiskContext(common::FromUtf8(dir_.Path().string()) + L"/"));
        for (const char* file : files)
            testing_support::WriteFileBytes(dir_.Path() / file, "texture");
    }
    ~GuiTextureFolder() { poly::CreateFileSystem(); }
    GuiTextureFolder(const GuiTextureFolder&) = delete;
    GuiTextureFolder& operator=(const GuiTextureFolder&) = delete;

private:
    testing_support::TempDir dir_;
};

} // namespace gui_test
