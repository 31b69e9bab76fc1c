#include "Applications/EntryPoint.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <locale>
#include <string>
#include <vector>

#include "Applications/ConsoleApplication.h"
#include "Applications/StartupRegistrations.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/ProgramConstants.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Debug/CrashHandler.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/Engine/RendererFactory.h"
#include "Platform/Win32/CRand.h"
#include "Platform/Win32/ProcessHeap.h"

int wmain(int argc, wchar_t* argv[], wchar_t*[]) {
    platform::KeepFreedHeapMemory();
    // Every archive relies on these registrations: made before anything can open one.
    RegisterStartupTypes();

    std::locale::global(GetProcessLocale());
    debug::InstallCrashHandler(common::ToolDumpFileName, nullptr);
    debug::SetCrashReleaseHook(&ReleaseRendererOnCrash);
    platform::crt_srand(static_cast<unsigned>(std::time(nullptr)));

    const std::vector<std::wstring> arguments(argv, argv + argc);

    debug::LogFile& log = debug::LogFile::Instance();
    log.SetFlags(debug::LogFile::FileOutput);
    log.Open(common::ToolLogFileName);
    if (!log.is_open()) {
        // Every report of the run would be lost without a word: say so once, and run all the
        // same, since the scripts' files are what the user came for.
        const std::string notice = "HV3Console: cannot create the log \"" +
                                   common::ToUtf8(common::ToolLogFileName) +
                                   "\"; reports of this run are lost\n";
        std::fputs(notice.c_str(), stderr);
    }

    ConsoleApplication application(arguments);
    std::wstring error;
    try {
        application.Init();
        application.Run();
        return application.Finish();
    } catch (const common::exception& exception) {
        error = exception.GetText();
    } catch (const std::exception& exception) { error = common::FromAnsi(exception.what()); }
    // Left unfinished: the log writes the pending line when it closes at exit.
    log.Stream() << L"Exception: " << error << L"!";
    return 1;
}
