#include "Common/BaseComponents/Debug/CrashHandler.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>

#include <boost/format.hpp>

#include "Common/BaseComponents/Common/ProgramConstants.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Platform/DbgHelp/MiniDump.h"
#include "Platform/Win32/MessageBox.h"

namespace debug {
namespace {

constexpr std::size_t MaxPath = 260;
constexpr std::size_t MaxTag = 32;

// Everything the filter needs is prepared at installation, in fixed buffers: the filter may
// run in a signal handler, where nothing should be allocated before the dump is written.
struct CrashState {
    wchar_t configuredName[MaxPath] = L"crash.dmp";
    wchar_t dumpPath[MaxPath] = L"crash.dmp";
    wchar_t nameTag[MaxTag] = L"";
    std::size_t nameTagLength = 0; // characters with the terminating zero; 0 without a tag
    char dumpPathUtf8[MaxPath * 4] = "crash.dmp";
    char nameTagUtf8[MaxTag * 4] = "";
};

CrashState state;
std::atomic<bool> handled{false};
std::atomic<void (*)()> releaseHook{nullptr};

void CopyUtf8(const std::wstring& text, char* target, std::size_t size) {
    const std::string bytes = common::ToUtf8(text);
    const std::size_t count = std::min(bytes.size(), size - 1);
    std::memcpy(target, bytes.data(), count);
    target[count] = '\0';
}

void FormDumpPath(const wchar_t* tag) {
    const std::wstring name = state.configuredName;
    std::wstring path = name;
    state.nameTag[0] = L'\0';
    state.nameTagLength = 0;
    if (tag != nullptr) {
        const std::wstring wholeTag = tag;
        const std::size_t kept = std::min(wholeTag.size(), MaxTag - 1);
        std::wmemcpy(state.nameTag, wholeTag.data(), kept);
        state.nameTag[kept] = L'\0';
        state.nameTagLength = kept + 1;

        const std::size_t slash = name.rfind(L'/');
        const std::wstring folder = slash == std::wstring::npos ? L"" : name.substr(0, slash + 1);
        const std::wstring file = slash == std::wstring::npos ? name : name.substr(slash + 1);
        // The path takes the whole tag, shortened only where the path would not fit.
        const std::size_t room = MaxPath - 1 - folder.size() - file.size();
        const std::size_t tagInPath = room > 0 ? std::min(wholeTag.size(), room - 1) : 0;
        if (tagInPath > 0) path = folder + wholeTag.substr(0, tagInPath) + L'_' + file;
    }
    std::wmemcpy(state.dumpPath, path.c_str(), path.size() + 1);
    CopyUtf8(path, state.dumpPathUtf8, sizeof(state.dumpPathUtf8));
    CopyUtf8(state.nameTag, state.nameTagUtf8, sizeof(state.nameTagUtf8));
}

void ReleaseDisplay() {
    if (void (*hook)() = releaseHook.load()) hook();
}

} // namespace

void InstallCrashHandler(const wchar_t* dumpName, const wchar_t* nameTag) {
    if (dumpName != nullptr) {
        std::wstring name(dumpName);
        name.resize(std::min(name.size(), MaxPath - 1));
        std::replace(name.begin(), name.end(), L'\\', L'/');
        std::wmemcpy(state.configuredName, name.c_str(), name.size() + 1);
    }
    FormDumpPath(nameTag);
    handled = false;
    platform::SetUnhandledExceptionFilter(&CrashFilter);
}

std::wstring GetCrashDumpPath() {
    return state.dumpPath;
}

std::wstring GetCrashNameTag() {
    return state.nameTag;
}

void SetCrashReleaseHook(void (*hook)()) {
    releaseHook = hook;
}

int CrashFilter(const platform::CrashRecord& record) {
    // Taken on entry rather than after the dump, so that a crash inside this filter
    // cannot run it a second time.
    if (handled.exchange(true)) return platform::EXCEPTION_EXECUTE_HANDLER_;

    const bool dumped = platform::MiniDumpWriteDump(
        state.dumpPathUtf8, record, state.nameTagLength > 0 ? state.nameTagUtf8 : nullptr);

    // The dump is safe on disk; what follows may allocate. The log may already be gone when
    // the crash happens at exit: the message still goes out.
    try {
        if (dumped) {
            Log(boost::wformat(L"Unhandled exception (\"%s\" dumped)") % state.dumpPath);
        } else {
            LogLine(L"Unhandled exception (without dump)");
        }
    } catch (...) {}
    ReleaseDisplay();
    if (dumped) {
        // A dump path is no format: it is put in as an argument, never as format text.
        const std::wstring text =
            (boost::wformat(L"Error dumped.\nPlease, send file \"%s\" to ") % state.dumpPath)
                .str() +
            common::SupportAddress;
        platform::MessageBoxW(nullptr, text, L"Unknown error", platform::MB_ICONERROR_);
    } else {
        // The message names no file that does not exist.
        platform::MessageBoxW(nullptr, L"Dump can not be created.", L"Unknown error",
                              platform::MB_ICONERROR_);
    }
    return platform::EXCEPTION_EXECUTE_HANDLER_;
}

} // namespace debug
