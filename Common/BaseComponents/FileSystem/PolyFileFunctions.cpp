#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"

#include <cerrno>
#include <vector>

namespace poly {

PolyBuf ReadWholeFile(const PolyContext& context, const PolyPath& path) {
    PolyStream stream = OpenStream(context, path, PolyStreamDefs::OpenRead);
    const std::int64_t size = stream.GetSize();
    PolyBuf buffer(new PolyBuf_Impl_HeapMem(static_cast<std::size_t>(size)));
    if (stream.Read(buffer.GetData(), buffer.GetSize()) != buffer.GetSize())
        throw common::read_write_error(path.Join(L"/"), 0);
    return buffer;
}

void CopyFile(const PolyContext& source, const PolyPath& sourcePath,
              const PolyPath& destinationPath, const PolyContext& destination) {
    PolyStream from =
        OpenStream(source, sourcePath, PolyStreamDefs::OpenRead | PolyStreamDefs::ShareDenyWrite);
    PolyStream to = OpenStream(destination, destinationPath,
                               PolyStreamDefs::OpenCreate | PolyStreamDefs::ShareDenyBoth);

    // The copy is written in place: a context has no rename to put a finished temporary
    // file over the destination. So every write, and the close that writes out what the
    // C runtime still holds, is checked, and a short one fails.
    const auto failWrite = [&](int error) {
        throw common::read_write_error(destination.GetFullPath(destinationPath), error);
    };
    std::vector<char> block(0x4000);
    for (;;) {
        const std::size_t count = from.Read(block.data(), block.size());
        if (count == 0) break;
        errno = 0;
        if (to.Write(block.data(), count) != count) failWrite(errno);
    }
    if (std::FILE* file = from.GetFile(); file && std::ferror(file))
        throw common::read_write_error(source.GetFullPath(sourcePath), 0);
    errno = 0;
    if (!to.Close()) failWrite(errno);
}

} // namespace poly
