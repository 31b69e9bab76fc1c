/*
 * Reads or copies a whole file in one call on top of the override-aware open functions, so a file
 * name redirected in the root is read and replaced at its override. Failures leave as exceptions,
 * and the stream and replacement handles clean up as they go out of scope.
 */
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"

#include <cerrno>
#include <streambuf>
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
    // Released without a commit (any error below), the copy is dropped and the destination
    // stays as it was.
    const PolyContext::ReplacementPtr to = OpenReplacement(destination, destinationPath);
    std::streambuf& out = *to->GetStreamBuf();
    std::vector<char> block(0x4000);
    for (;;) {
        const std::size_t count = from.Read(block.data(), block.size());
        if (count == 0) break;
        if (out.sputn(block.data(), static_cast<std::streamsize>(count)) !=
            static_cast<std::streamsize>(count))
            throw common::read_write_error(destination.GetFullPath(destinationPath), 0);
    }
    // Read gives 0 both at the end and on a failure, so the C runtime's error flag has to tell
    // them apart. Testing it before Commit keeps a half-read source from replacing the
    // destination; a stream without a C runtime file skips the test.
    if (std::FILE* file = from.GetFile(); file && std::ferror(file))
        throw common::read_write_error(source.GetFullPath(sourcePath), 0);
    to->Commit();
}

} // namespace poly
