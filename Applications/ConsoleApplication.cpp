/*
 * Prepares a scripting session, runs the scripts in order and tears the session down. Init mounts
 * the files first, then creates the renderer, reads the mission settings and registers the script
 * functions. Run depends on that work, and Finish undoes it, with the one Lua state shared by all
 * three steps.
 */
#include "Applications/ConsoleApplication.h"

#include <iterator>

#include "Applications/ConsoleCommands.h"
#include "Common/BaseComponents/Common/IniFile.h"
#include "Common/BaseComponents/Common/ProgramConstants.h"
#include "Common/BaseComponents/Common/StringHelpers.h"
#include "Common/BaseComponents/FileSystem/MountFromIni.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/Models/ModelManager.h"
#include "Common/GameComponents/Scripts/Mission.h"
#include "Common/GameComponents/Scripts/UtilityFunctions.h"

ConsoleApplication::ConsoleApplication(const std::vector<std::wstring>& arguments)
    : arguments_(arguments), descManager_(DescManager::Instance()),
      modelManager_(ModelManager::Instance()), mission_(Mission::Instance()) {}

ConsoleApplication::~ConsoleApplication() {
    // Covers the path where an error escaped and Finish never ran; after a normal run this is a
    // second Close.
    lua_.Close();
}

void ConsoleApplication::InitEnvironment() {
    // The main thread needs no conversion to a fiber: the file system's coroutines switch
    // from any thread.
    baseFolder_ = common::GetWorkingDirectory();
    const std::wstring mountBase = baseFolder_ + L"/";
    poly::InitFileSystem();
    poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                    mountBase);
    poly::MountFromIni(baseFolder_, common::ToolIniFileName);
}

void ConsoleApplication::Init() {
    InitEnvironment();
    renderer_ = CreateRenderer(render::ConsoleRendererKind);
    // The tool has no one to click a message box: loading errors go to the log.
    mission_.SetErrorMessageBox(false);
    mission_.ReadCommonSettings();
    RegisterConsoleCommands();
}

void ConsoleApplication::Run() {
    // std::next on an empty list would be undefined. With {"tool", "a.lua", "b.lua"} the loop runs
    // a.lua, then b.lua.
    if (arguments_.empty()) return;
    for (auto script = std::next(arguments_.begin()); script != arguments_.end(); ++script) {
        lua_.DoFile(*script);
    }
}

int ConsoleApplication::Finish() {
    // Script tables can hold model pointers, so the state closes before the mission and renderer
    // go.
    lua_.Close();
    mission_.Reset();
    if (renderer_ != nullptr) {
        DeleteRenderer();
        renderer_ = nullptr;
    }
    return exitCode_;
}

void ConsoleApplication::RegisterConsoleCommands() {
    {
        // The inner block ends the guard before the collection below runs.
        Lua::StackTopGuard guard(lua_);
        RegisterUtilityFunctions(lua_);
        console::RegisterCommandTable(lua_);
    }
    lua_.CollectGarbage();
}
