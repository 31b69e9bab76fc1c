#pragma once

namespace poly {

// Constants shared by every open and every stream of the virtual file system.
struct PolyStreamDefs {
    // Mode word, bits 0-7: how the file is opened.
    enum OpenMode : unsigned {
        OpenRead = 0,   // existing file, reading ("rb")
        OpenUpdate = 1, // existing file, reading and writing ("r+b")
        OpenWrite = 2,  // created or truncated, writing ("wb")
        OpenCreate = 3, // the same as OpenWrite
        OpenModeMask = 0xFF,
    };

    // Mode word, bits 8-11: what other openers may do meanwhile. Disk contexts accept the
    // value but cannot enforce it (POSIX has no share modes); package contexts ignore it.
    enum ShareMode : unsigned {
        ShareDenyNone = 0x000,
        ShareDenyRead = 0x100,
        ShareDenyWrite = 0x200,
        ShareDenyBoth = 0x300,
        ShareModeMask = 0xF00,
    };

    enum SeekOrigin : int {
        SeekBegin = 0,
        SeekCurrent = 1,
        SeekEnd = 2,
    };

    enum LineEnd : int {
        LineEndNone = 0,
        LineEndLF = 1,   // "\n"
        LineEndCR = 2,   // "\r"
        LineEndCRLF = 3, // "\r\n"
    };

    // How text is stored: the line end and the Windows code page of the bytes.
    struct TextFormat {
        int lineEnd = LineEndCRLF;
        unsigned codePage = 65001;
    };
};

} // namespace poly
