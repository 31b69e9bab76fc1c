#pragma once
// Chunk readers and the chunk writer of the Lua host: each feeds lua_load or lua_dump.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "Common/BaseComponents/FileSystem/PolyStream.h"

// Which chunks a load takes. Precompiled chunks bypass the compiler's checks, and the
// bytecode loader trusts them, so a state running scripts of unknown origin takes text only.
enum class ChunkKinds { TextOrPrecompiled, TextOnly };

// The message of a refused precompiled chunk.
extern const char* const PrecompiledChunkRefused;

class BasicLoader {
public:
    explicit BasicLoader(std::string chunkName) : chunkName_(std::move(chunkName)) {}
    virtual ~BasicLoader() = default;
    BasicLoader(const BasicLoader&) = delete;
    BasicLoader& operator=(const BasicLoader&) = delete;

    // The reader to hand to lua_load together with this loader.
    virtual lua_Reader GetReader() = 0;
    const std::string& GetChunkName() const { return chunkName_; }

    // lua_load through this loader: the function, or the error message, ends on the stack.
    int Load(lua_State* state, ChunkKinds kinds = ChunkKinds::TextOrPrecompiled);

private:
    std::string chunkName_;
};

// A text handed to Lua in one block. The text must outlive the loader.
class StringLoader : public BasicLoader {
public:
    StringLoader(std::string_view text, std::string chunkName);
    lua_Reader GetReader() override { return &Read; }

private:
    static const char* Read(lua_State* state, void* data, std::size_t* size);

    std::string_view text_;
    bool done_;
};

// A precompiled chunk handed to Lua in one block. The bytes must outlive the loader.
class ChunkLoader : public BasicLoader {
public:
    ChunkLoader(const std::vector<char>& chunk, std::string chunkName);
    lua_Reader GetReader() override { return &Read; }

private:
    static const char* Read(lua_State* state, void* data, std::size_t* size);

    const std::vector<char>* chunk_;
    bool done_;
};

// A file of the virtual file system, read in blocks; named "@" + path so that Lua's messages
// show the path.
class FileLoader : public BasicLoader {
public:
    static constexpr std::size_t BlockSize = 16384;

    // Opens the file for reading through the root; the file system's errors pass.
    explicit FileLoader(const std::wstring& path);
    lua_Reader GetReader() override { return &Read; }

private:
    static const char* Read(lua_State* state, void* data, std::size_t* size);

    poly::PolyStream stream_;
    std::unique_ptr<char[]> buffer_;
};

// The pieces that the function at stack index 1 returns, as the library's "load" reads them
// (each kept at stack index 3 while Lua reads it); nil or an empty string ends the chunk.
class FunctionLoader : public BasicLoader {
public:
    explicit FunctionLoader(std::string chunkName) : BasicLoader(std::move(chunkName)) {}
    lua_Reader GetReader() override { return &Read; }

private:
    static const char* Read(lua_State* state, void* data, std::size_t* size);
};

// Collects what lua_dump writes.
class ChunkSaver {
public:
    ChunkSaver() = default;
    virtual ~ChunkSaver() = default;
    ChunkSaver(const ChunkSaver&) = delete;
    ChunkSaver& operator=(const ChunkSaver&) = delete;

    virtual lua_Writer GetWriter() { return &Write; }
    std::vector<char>& GetBytes() { return bytes_; }

private:
    static int Write(lua_State* state, const void* block, std::size_t size, void* data);

    std::vector<char> bytes_;
};
