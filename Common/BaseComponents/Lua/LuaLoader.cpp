/*
 * Feeds chunks to lua_load and collects what lua_dump writes. BasicLoader::Load passes the loader
 * itself as the reader's data, and each static Read recovers it from there, except the function
 * loader's, which works from the stack. Lua calls the reader repeatedly until it gets null or a
 * zero size. C++ exceptions from streams and buffers are turned into Lua errors or status codes
 * inside the callbacks, so they do not pass through Lua's own frames.
 */
#include "Common/BaseComponents/Lua/LuaLoader.h"

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/Lua/LuaErrors.h"

const char* const PrecompiledChunkRefused = "precompiled chunks are refused here";

namespace {

// Lua picks the bytecode loader by the first byte of the first block; this reader stands
// before the loader's own and stops the load there instead.
struct TextOnlyReader {
    lua_Reader reader;
    BasicLoader* loader;
    // Set once a block with content has passed; later blocks may begin with any byte.
    bool started;
};

const char* ReadTextOnly(lua_State* state, void* data, std::size_t* size) {
    auto* textOnly = static_cast<TextOnlyReader*>(data);
    const char* block = textOnly->reader(state, textOnly->loader, size);
    // Empty blocks do not count as the first one, so the test waits for the byte Lua itself would
    // look at.
    if (!textOnly->started && block != nullptr && *size > 0) {
        textOnly->started = true;
        if (block[0] == LUA_SIGNATURE[0]) {
            // The reader runs inside lua_load's protected parser: the load fails with this.
            lua_pushstring(state, PrecompiledChunkRefused);
            // Does not return: control leaves for lua_load, which gives a nonzero status with the
            // message on the stack.
            lua_error(state);
        }
    }
    return block;
}

} // namespace

int BasicLoader::Load(lua_State* state, ChunkKinds kinds) {
    if (kinds == ChunkKinds::TextOrPrecompiled)
        return lua_load(state, GetReader(), this, chunkName_.c_str());
    // A local is enough, because lua_load has finished with the reader when it returns.
    TextOnlyReader textOnly{GetReader(), this, false};
    return lua_load(state, &ReadTextOnly, &textOnly, chunkName_.c_str());
}

// Empty text starts out as done, so the first read already ends the chunk; Lua compiles that to a
// function that does nothing.
StringLoader::StringLoader(std::string_view text, std::string chunkName)
    : BasicLoader(std::move(chunkName)), text_(text), done_(text.empty()) {}

const char* StringLoader::Read(lua_State*, void* data, std::size_t* size) {
    // Load turned a BasicLoader pointer into void*, so the way back goes through that same type
    // before the downcast.
    auto* loader = static_cast<StringLoader*>(static_cast<BasicLoader*>(data));
    if (loader->done_) return nullptr;
    loader->done_ = true;
    *size = loader->text_.size();
    return loader->text_.data();
}

// Keeps a pointer to the caller's vector and copies no bytes.
ChunkLoader::ChunkLoader(const std::vector<char>& chunk, std::string chunkName)
    : BasicLoader(std::move(chunkName)), chunk_(&chunk), done_(chunk.empty()) {}

const char* ChunkLoader::Read(lua_State*, void* data, std::size_t* size) {
    auto* loader = static_cast<ChunkLoader*>(static_cast<BasicLoader*>(data));
    if (loader->done_) return nullptr;
    loader->done_ = true;
    *size = loader->chunk_->size();
    return loader->chunk_->data();
}

// The base and its chunk name are built first, then the stream; if opening throws, no loader
// exists and the exception reaches the creator.
FileLoader::FileLoader(const std::wstring& path)
    : BasicLoader("@" + common::ToAnsi(path)),
      stream_(poly::OpenStream(poly::GetFileSystem(), poly::PolyPath(path), 0)),
      buffer_(new char[BlockSize]) {}

const char* FileLoader::Read(lua_State* state, void* data, std::size_t* size) {
    auto* loader = static_cast<FileLoader*>(static_cast<BasicLoader*>(data));
    std::string message;
    try {
        *size = loader->stream_.Read(loader->buffer_.get(), BlockSize);
        // The one buffer is refilled on each call, so a block is valid only until the next read. A
        // read of 0 bytes ends the chunk.
        return *size == 0 ? nullptr : loader->buffer_.get();
    } catch (...) { message = lua_host::CurrentErrorText(); }
    // The reader runs inside lua_load's protected parser: the load fails with this message.
    lua_pushlstring(state, message.data(), message.size());
    // Raised after the catch block has closed, so the caught exception is finished with before Lua
    // unwinds.
    lua_error(state);
    return nullptr;
}

const char* FunctionLoader::Read(lua_State* state, void*, std::size_t* size) {
    // Room for the function copy and its result, as this runs on the stack of the load in
    // progress.
    luaL_checkstack(state, 2, "too many nested functions");
    lua_pushvalue(state, 1);
    lua_call(state, 0, 1);
    if (lua_isnil(state, -1)) {
        lua_pop(state, 1);
        *size = 0;
        return nullptr;
    }
    // A number passes this test too; lua_tolstring below converts it in place in slot 3.
    if (!lua_isstring(state, -1)) luaL_error(state, "reader function must return a string");
    // Moves the piece to slot 3, where it stays referenced and cannot be collected while Lua reads
    // its bytes. The previous piece is released, and the stack height is unchanged, so the caller
    // must have reserved that slot.
    lua_replace(state, 3);
    return lua_tolstring(state, 3, size);
}

// lua_dump calls this once per piece, and the pieces are appended in order. A failed insert, such
// as one out of memory, becomes a nonzero status.
int ChunkSaver::Write(lua_State*, const void* block, std::size_t size, void* data) {
    auto* saver = static_cast<ChunkSaver*>(data);
    const char* bytes = static_cast<const char*>(block);
    try {
        saver->bytes_.insert(saver->bytes_.end(), bytes, bytes + size);
    } catch (...) {
        return 1; // lua_dump stops and reports the failure
    }
    return 0;
}
