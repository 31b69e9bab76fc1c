#pragma once

#include "Common/GameComponents/Descs/BasicDesc.h"

#include "Common/BaseComponents/FileSystem/PolyContext.h"
#include "Common/BaseComponents/Math/Matrix.h"

#include <list>
#include <map>
#include <set>
#include <string>

// The process-wide cache and class registry of descs. One loaded desc per file name,
// so every object naming the same file shares one desc; empty descs of every kind by
// object-type name; the archive kind desc files are read in; and the problems objects
// report while binding to their descs.
//
// The desc classes live in the libraries above this one, which enter their creators at
// start-up (objects::RegisterDescClasses); the class registry is therefore shared by every
// manager of the process, and a creator entered before or after a manager is made serves it.
class DescManager {
public:
    // Makes a new desc of one class, with one reference held by the result.
    using Creator = descs::DescPtr (*)();

    // A problem an object reported while binding to its desc.
    struct DescError {
        std::wstring objectName;
        std::wstring message;
        int objectId = 0;
        math::mat4x4 transform;
        int flag = 0;
    };

    static DescManager& Instance();

    // Opens "Descs/" and "Scripts" on the root of the file system and sets the archive
    // kind of desc files. May run again: the folders are opened afresh, the cache stays.
    void Init(bool xmlMode);

    bool GetXmlMode() const { return xmlMode_; }
    void SetXmlMode(bool xmlMode) { xmlMode_ = xmlMode; }
    // A new handle of the "Descs/" folder, for code that reads and writes desc files
    // without the cache. Fails before Init.
    poly::PolyContext GetDescsFolder() const;

    // The cached desc of a file name (relative to "Descs/", extension included), else
    // loaded and cached. Load errors pass to the caller and cache nothing.
    descs::DescPtr GetDesc(const std::wstring& fileName);
    // Reads one desc file in the current archive kind, without the cache.
    descs::DescPtr LoadDescFile(const std::wstring& fileName);
    // Whether a load of the file is under way further up the stack: a desc whose follow-up
    // lists name itself, directly or through other descs, counts such a name as present
    // instead of loading it again without end.
    bool IsLoadInProgress(const std::wstring& fileName) const;
    // Loads a desc into the cache, dropping any error: a desc that fails here fails
    // again, visibly, on its first GetDesc.
    void PreloadDesc(const std::wstring& fileName);
    // Preloads every ".dsc" file of one folder below "Descs/" (not its sub-folders),
    // under names beginning with the folder and '/'.
    void PreloadDirectory(const std::wstring& folder);
    // Drops a name from the cache; objects holding the desc keep it.
    void ReleaseDesc(const std::wstring& fileName);
    void ReleaseAll();
    bool IsCached(const std::wstring& fileName) const;

    // A new default desc of the class registered under an object-type name ("Tank");
    // not cached. Unknown names fail with "Unknown ClassName %s".
    descs::DescPtr CreateDesc(const std::wstring& objectTypeName);
    // Enters a creator for every manager; a name already registered keeps its creator.
    static void RegisterDescClass(const std::wstring& objectTypeName, Creator creator);

    void AddDescError(const std::wstring& objectName, int objectId, const math::mat4x4& transform,
                      int flag, const std::wstring& message);
    const std::list<DescError>& GetDescErrors() const { return descErrors_; }

    // Instance() is the program's manager; tests build their own.
    DescManager();
    ~DescManager();
    DescManager(const DescManager&) = delete;
    DescManager& operator=(const DescManager&) = delete;

private:
    // The creators by object-type name, shared by every manager.
    static std::map<std::wstring, Creator>& Classes();

    poly::PolyContext descsFolder_;
    poly::PolyContext scriptsFolder_;
    std::map<std::wstring, descs::DescPtr> descs_;
    std::list<DescError> descErrors_;
    bool xmlMode_ = true;
    // File names whose LoadDescFile has not returned yet.
    std::set<std::wstring> loading_;
};
