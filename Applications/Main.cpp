#include <string>
#include <vector>

#include "Applications/EntryPoint.h"
#include "Common/BaseComponents/Common/TextConversion.h"

// Linux passes the arguments as bytes; file names and scripts are UTF-8 here.
int main(int argc, char* argv[]) {
    std::vector<std::wstring> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i)
        arguments.push_back(common::FromUtf8(argv[i]));
    std::vector<wchar_t*> wideArguments;
    for (std::wstring& argument : arguments)
        wideArguments.push_back(argument.data());
    wideArguments.push_back(nullptr);
    wchar_t* environment[] = {nullptr};
    return wmain(argc, wideArguments.data(), environment);
}
