// The utility globals as scripts call them: "CalcDistance" and "Random" from a Lua loop against a
// plain Lua function doing the same arithmetic, in nanoseconds per call and as a ratio; and
// "EnumerateFiles" over a folder of 10,000 files on disk, in microseconds per file.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/Scripts/UtilityFunctions.h"
#include "Support/TempDir.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCallsPerRun = 10000;
constexpr int kFileCount = 10000;
// File i goes to folder i / 100: file 250 lands in "f2" as "script250.lua".
constexpr int kFilesPerFolder = 100;

// The loops: each defines run() making kCallsPerRun calls. The plain functions do the same
// arithmetic as the globals (Random: the game generator's step and scaling).
const char* const kLoops = R"(
local a, b = {1, 2, 3}, {4, 6, 15}
local calc, random = CalcDistance, Random
function distanceNative(n) for i = 1, n do calc(a, b) end end
function randomNative(n) for i = 1, n do random(2) end end

local sqrt, floor = math.sqrt, math.floor
local function distance(p, q)
  local dx, dy, dz = q[1] - p[1], q[2] - p[2], q[3] - p[3]
  return sqrt(dx * dx + dy * dy + dz * dz)
end
local state = 1
local function plainRandom(x)
  x = x or 1
  state = (state * 214013 + 2531011) % 4294967296
  return ((floor(state / 65536) % 32768) % 32767 * 6.1037019e-05 - 1) * x
end
function distancePlain(n) for i = 1, n do distance(a, b) end end
function randomPlain(n) for i = 1, n do plainRandom(2) end end
)";

// One Lua state holds the native and the plain loops, so both sides of a ratio run in the same
// interpreter.
class ScriptLoops {
public:
    ScriptLoops() {
        // The globals come first: the chunk copies CalcDistance and Random into locals as it
        // loads, and would copy nil if they were registered later.
        RegisterUtilityFunctions(lua_);
        if (!lua_.DoString(common::FromUtf8(kLoops), L"loops"))
            throw std::runtime_error("the benchmark's loops did not load");
    }
    // The call takes the function and its argument off the stack and asks for no results, so the
    // stack is level again after each run without a guard.
    void Run(const char* loop, int calls) {
        lua_.GetGlobal(loop);
        lua_.PushInteger(calls);
        lua_.Call(1, 0);
    }

private:
    Lua lua_;
};

// Built at the first call, thus after main has started, and shared by the four loop benchmarks.
ScriptLoops& Loops() {
    static ScriptLoops loops;
    return loops;
}

// One iteration is a whole Lua loop of kCallsPerRun calls, which keeps the cost of entering Lua
// from C++ small beside the calls measured.
void BM_ScriptLoop(benchmark::State& state, const char* loop) {
    for (auto _ : state)
        Loops().Run(loop, kCallsPerRun);
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}
// The second argument is the case's name and the third the Lua function's. The case is reported as
// "BM_ScriptLoop/distanceNative", which main puts together again from its parts, so a renamed case
// has to be renamed there too.
BENCHMARK_CAPTURE(BM_ScriptLoop, distanceNative, "distanceNative");
BENCHMARK_CAPTURE(BM_ScriptLoop, distancePlain, "distancePlain");
BENCHMARK_CAPTURE(BM_ScriptLoop, randomNative, "randomNative");
BENCHMARK_CAPTURE(BM_ScriptLoop, randomPlain, "randomPlain");

// 10,000 files in 100 folders below the "Scripts" mount; a Lua state whose "EnumerateFiles"
// lists them.
class FileTree {
public:
    FileTree() {
        for (int i = 0; i < kFileCount; ++i) {
            const fs::path folder =
                dir_ / "Media/Scripts" / ("f" + std::to_string(i / kFilesPerFolder));
            // Only the first file of each hundred (0, 100, 200 and so on) makes its folder; the
            // other 99 find it there.
            if (i % kFilesPerFolder == 0) fs::create_directories(folder);
            // The stream is a temporary, so each file is written and closed before the next one is
            // opened.
            std::ofstream(folder / ("script" + std::to_string(i) + ".lua")) << "x = 1\n";
        }
        poly::InitFileSystem();
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        common::FromUtf8(dir_.Path().string()) + L"/");
        RegisterUtilityFunctions(lua_);
        if (!lua_.DoString(L"function list(p) return #EnumerateFiles('Scripts', p) end", L"list"))
            throw std::runtime_error("the listing function did not load");
    }
    // The call leaves one result on the stack. It is read into the return value before the guard
    // is destroyed and puts the stack back, so repeated listings do not make the stack grow.
    int List() {
        Lua::StackTopGuard guard(lua_);
        lua_.GetGlobal("list");
        lua_.PushString(L"P");
        lua_.Call(1, 1);
        return lua_.ToInteger(-1);
    }

private:
    testing_support::TempDir dir_;
    Lua lua_;
};

void BM_EnumerateFiles(benchmark::State& state) {
    // Static because the library may enter this function several times while it settles the number
    // of iterations, and each new tree would write 10,000 files again.
    static FileTree tree;
    for (auto _ : state) {
        // The count is compared each time, so a listing that missed files is marked as an error
        // rather than passed off as a fast one.
        if (tree.List() != kFileCount) state.SkipWithError("not every file was listed");
    }
    state.SetItemsProcessed(state.iterations() * kFileCount);
}
BENCHMARK(BM_EnumerateFiles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmarks::RatioReporter reporter;
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::cout << "\nper call (ns), native global / plain Lua function:\n";
        for (const char* name : {"distance", "random"}) {
            const std::string native = std::string("BM_ScriptLoop/") + name + "Native";
            const std::string plain = std::string("BM_ScriptLoop/") + name + "Plain";
            const auto nativeTime = times.Time(native);
            const auto plainTime = times.Time(plain);
            // A filter on the command line can leave out either half of a pair; without both there
            // is no ratio to print.
            if (!nativeTime || !plainTime) continue;
            // Each time covers a whole run, so it is divided by the calls for the figures per
            // call. The ratio needs no division, as both sides make the same number of calls:
            // 900,000 ns against 600,000 ns prints 90 / 60 = 1.5.
            std::cout << "  " << name << ": " << *nativeTime / kCallsPerRun << " / "
                      << *plainTime / kCallsPerRun << " = " << *nativeTime / *plainTime << "\n";
        }
        if (const auto t = times.Time("BM_EnumerateFiles")) {
            // The time is for one listing of the whole tree, in nanoseconds: 50,000,000 ns over
            // 10,000 files is 5,000 ns, printed as 5 us per file.
            std::cout << "\nEnumerateFiles over " << kFileCount
                      << " files: " << *t / kFileCount / 1000.0 << " us per file\n";
        }
    });
}
