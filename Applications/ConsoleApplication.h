#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Common/BaseComponents/Lua/Lua.h"

class DescManager;
class ModelManager;
class Mission;
namespace render {
class Renderer;
}

// The console tool as an object: it prepares the file system, the renderer, the common
// settings and the script functions (Init), runs the Lua scripts named on the command line
// (Run) and puts everything back (Finish). There is no frame loop: all work happens in the
// scripts.
class ConsoleApplication {
public:
    // arguments[0] is the program; every further argument names a script. Opens the Lua state
    // and takes the desc manager, the model manager and the mission (which creates the map,
    // the object manager and the game clock).
    explicit ConsoleApplication(const std::vector<std::wstring>& arguments);
    ~ConsoleApplication();
    ConsoleApplication(const ConsoleApplication&) = delete;
    ConsoleApplication& operator=(const ConsoleApplication&) = delete;

    // Errors escape to the caller.
    void Init();
    // The file system: the root, the built-in mount table below the working directory and
    // the mounts of "HV3Console.ini".
    void InitEnvironment();
    // Runs every script in command-line order; a script's failure goes to "_ALERT" and the
    // next one follows.
    void Run();
    // Closes the Lua state, resets the mission, deletes the renderer; returns the exit code.
    int Finish();

    // The game API (with "_ALERT") and the table "console" of the tool's commands.
    void RegisterConsoleCommands();

    const std::vector<std::wstring>& GetArguments() const { return arguments_; }
    // The working directory at start with '/' separators, without a trailing '/'.
    const std::wstring& GetBaseFolder() const { return baseFolder_; }
    render::Renderer* GetRenderer() const { return renderer_; }
    Lua& GetLua() { return lua_; }

private:
    std::vector<std::wstring> arguments_;
    std::int32_t exitCode_ = 0;
    render::Renderer* renderer_ = nullptr;
    std::wstring baseFolder_;
    Lua lua_;
    DescManager& descManager_;
    ModelManager& modelManager_;
    Mission& mission_;
};
