#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Common/Counted.h"

struct lua_State;
namespace scripts {
struct LuaByteArray;
}

// One Lua 5.1 state: owns it, counts its memory, gives typed stack access and calls the
// program's native functions through one dispatcher that turns C++ exceptions into "_ALERT"
// reports, so that no exception ever crosses the Lua library.
//
// Native functions: `int Function(Lua& lua)` reads its arguments with the typed access below
// (positions count from 1) and returns the number of results it pushed. Register it with
// RegisterGlobalFunction("Name", &Function), or RegisterFunction for a field of the table on
// top of the stack. Inside it, lua.RaiseError / RaiseArgumentError raise Lua errors (the
// script's protected call receives them); any C++ exception becomes the report
// "<name>: Error in Lua(<text>)" and the script goes on without results.
//
// Script classes: RegisterClass(L"Name", n) leaves the class's method table on the stack to be
// filled (RegisterFunction for methods, "__GetValue"/"__SetValue" for properties); then
// PushObject(object, L"Name") hands an object to scripts and ToObject takes it back.
class Lua {
public:
    using Function = int (*)(Lua&);
    using ByteVector = std::vector<char>;

    // What a state offers its scripts. The console's own state has the full set. A mission's
    // state runs the script that came with the mission's data, so it is Restricted: no native
    // libraries ("package.loadlib" and the C searchers are gone), no profiling globals (their
    // log is a file anywhere on disk); "dofile", "loadfile" and "require" reach only the game's
    // folders of the file system (not "FS/" nor "./", no ".." nor absolute path), "require"
    // searching "Scripts/?.lua"; and no script loader takes a precompiled chunk.
    enum class Profile { Full, Restricted };

    explicit Lua(bool openNow = true);
    ~Lua();
    Lua(const Lua&) = delete;
    Lua& operator=(const Lua&) = delete;

    void Open(Profile profile = Profile::Full);
    void Close();
    bool IsOpen() const { return state_ != nullptr; }
    Profile GetProfile() const { return profile_; }
    // What the state's owner keeps with it for the owner's native functions (a mission's state
    // holds its mission); null until set.
    void SetOwner(void* owner) { owner_ = owner; }
    void* GetOwner() const { return owner_; }

    lua_State* GetState() const { return state_; }
    // The wrapper that owns the state a C function was called on (threads share it).
    static Lua* FromState(lua_State* state);

    // 64 bits wide: a state may hold more than 2 GiB.
    std::int64_t GetAllocatedBytes() const { return allocatedBytes_; }
    std::int64_t GetPeakBytes() const { return peakBytes_; }
    // Seconds since the state was opened, on the performance counter.
    double GetProfilingTime() const;

    // The state's allocator: counts the bytes the state holds.
    static void* Allocate(void* userData, void* block, std::size_t oldSize, std::size_t newSize);

    // Typed stack access. Every push and every getter that pushes returns 1.
    int GetTop() const;
    void SetTop(int index);
    void Pop(int count);
    int PushValue(int index);
    int PushNil();
    int PushBoolean(bool value);
    int PushNumber(double value);
    int PushInteger(int value);
    int PushString(const std::wstring& value);
    double ToNumber(int index) const;
    // Rounds to nearest, ties to even, as the game's own Lua build did (saturates at the int
    // range; not a number gives 0).
    int ToInteger(int index) const;
    bool ToBoolean(int index) const;
    // A value that is neither a string nor a number gives an empty string.
    std::wstring ToString(int index) const;
    // The same text in the ANSI code page, as the state holds it (no conversion).
    std::string ToAnsiString(int index) const;
    // The text of a string value, where the state holds it: valid while the value stays on
    // the stack. Empty for any other value (numbers included).
    std::string_view ToStringView(int index) const;
    void* ToUserData(int index) const;
    // Exact type tests: a numeric string is not a number, a number is not a string.
    bool IsNil(int index) const;
    bool IsBoolean(int index) const;
    bool IsNumber(int index) const;
    bool IsString(int index) const;
    bool IsTable(int index) const;
    bool IsFunction(int index) const;
    // Light or full userdata.
    bool IsUserData(int index) const;

    int GetField(const char* name, int tableIndex);
    int GetField(const std::string& name, int tableIndex);
    int GetField(const std::wstring& name, int tableIndex);
    void SetField(const char* name, int tableIndex);
    void SetField(const std::string& name, int tableIndex);
    void SetField(const std::wstring& name, int tableIndex);
    int GetGlobal(const char* name);
    void SetGlobal(const char* name);
    int GetRegistryField(const std::wstring& name);
    void SetRegistryField(const std::wstring& name);
    int RawGetI(int n, int tableIndex);
    void RawSetI(int n, int tableIndex);
    bool RawEqual(int index1, int index2) const;
    int CreateTable(int arraySize, int recordSize);
    bool Next(int tableIndex);
    void SetMetatable(int index);
    void CollectGarbage();
    // The same in a protected call, for a state whose scripts have run: an error of a script's
    // finalizer ("__gc") goes to "_ALERT" like any other script error, and the finalizers still
    // waiting run after it. Returns false when one failed.
    bool CollectGarbageProtected();

    // Restores the stack top it found when it goes out of scope. Inside a native function, while
    // an exception leaves the scope, the value on top is kept just above that height instead: a
    // Lua error carries its message there, and the script's protected call reads it from the
    // top (any other exception is the dispatcher's, which gives the stack back to Lua anyway).
    class StackTopGuard {
    public:
        explicit StackTopGuard(Lua& lua)
            : lua_(lua), top_(lua.GetTop()), exceptions_(std::uncaught_exceptions()),
              inNativeFunction_(lua.nativeCalls_ > 0) {}
        ~StackTopGuard();
        StackTopGuard(const StackTopGuard&) = delete;
        StackTopGuard& operator=(const StackTopGuard&) = delete;

    private:
        Lua& lua_;
        int top_;
        // Exceptions already in flight when the guard was made (it may be made while one is).
        int exceptions_;
        bool inNativeFunction_;
    };

    // Protected call of the function below the arguments; an error goes to "_ALERT".
    // Returns false when the call failed.
    bool Call(int arguments, int results);
    // Passes the message on top of the stack to the global "_ALERT" when that is a function.
    // The stack keeps its height: the message slot holds nil afterwards when "_ALERT" ran,
    // and the message itself otherwise.
    static int CallAlert(lua_State* state);
    // Raise a Lua error: the position of the given call level followed by the message.
    [[noreturn]] void RaiseError(const char* message, int level);
    [[noreturn]] void RaiseError(const std::string& message, int level);
    [[noreturn]] void RaiseError(const std::wstring& message, int level);
    [[noreturn]] void RaiseArgumentError(int level);

    // Native functions: a dispatcher closure carrying the name and the function.
    void RegisterFunction(const char* name, Function function);
    void RegisterGlobalFunction(const char* name, Function function);
    int PushFunction(const char* name, Function function);
    static int Dispatch(lua_State* state);

    // Scripts.
    // Runs a file of the virtual file system; every failure goes to "_ALERT". On success the
    // chunk's results stay on the stack; returns false when anything failed. A restricted
    // state takes the path and the chunk only as its "dofile" does.
    bool DoFile(const std::wstring& path);
    bool DoString(const std::wstring& text, const std::wstring& chunkName);
    // Loads a function value's precompiled chunk (any profile) and leaves the function, or the
    // load error message, on the stack; returns true when it loaded. Only a chunk dumped in
    // this process loads: any other (read from a file, filled in by hand) is unchecked code and
    // leaves kStoredFunctionText instead.
    bool LoadChunk(const scripts::LuaByteArray& chunk, const std::wstring& chunkName);
    static constexpr const char* kStoredFunctionText = "stored function (not loaded)";
    // Dumps the Lua function at the index; anything else (native functions too) empties out.
    void DumpFunction(ByteVector& out, int index);
    // The same into a function value, marked as dumped here.
    void DumpFunction(scripts::LuaByteArray& out, int index);

    // Script classes.
    void RegisterClass(const std::wstring& className, int expectedMethods);
    bool PushObject(const boost::intrusive_ptr<common::basic_counted>& object,
                    const std::wstring& className);
    int PushPointer(const boost::intrusive_ptr<common::basic_counted>& object,
                    const std::wstring& className);
    // The object held by a script object at the index; null for any other value.
    boost::intrusive_ptr<common::basic_counted> ToObject(int index) const;
    // The object a script object at the index holds when it is a T. Anything else raises the
    // Lua error "incorrect object" at the level: another value, an object of another class
    // (whatever its metatable says now), one whose reference the script let go ("__gc").
    template <class T>
    boost::intrusive_ptr<T> ToObjectOf(int index, int level) {
        T* const object = common::CountedCast<T>(HeldObjectAt(index));
        if (object == nullptr) RaiseError("incorrect object", level);
        return boost::intrusive_ptr<T>(object);
    }
    // The class of a pointer object (PushPointer); empty for anything else.
    std::wstring GetObjectClass(int index) const;

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    using LogHandle = std::unique_ptr<std::FILE, FileCloser>;

    friend class LuaProfiler;
    friend class LuaDispatchScope;

    // What ToObject holds, without counting a reference: the value at the index stays on the
    // stack and holds the object meanwhile.
    common::basic_counted* HeldObjectAt(int index) const;

    void ReplaceLoaders();
    void RestrictPackages();
    void RegisterProfiler();

    lua_State* state_ = nullptr;
    LogHandle profilingLog_;
    std::int64_t allocatedBytes_ = 0;
    std::int64_t peakBytes_ = 0;
    std::int64_t startTime_ = 0;
    std::int32_t depth_ = 0;
    // Native functions running now, on any of the state's threads.
    std::int32_t nativeCalls_ = 0;
    // The registry's slot of the key "_Class" (a Lua string), which every object a script hands
    // back is checked for: an integer slot is the registry's quickest lookup.
    int classFieldSlot_ = 0;
    bool owned_ = false;
    Profile profile_ = Profile::Full;
    void* owner_ = nullptr;
    bool hookActive_ = false;
    // The hook is installed inside ResumeProfiling, whose own return is not part of the profile.
    bool skipResumeReturn_ = false;
};
