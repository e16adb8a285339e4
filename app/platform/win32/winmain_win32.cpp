// The program's entry point: the command line in UTF-8, as the rest of the
// layer holds text.
#include <string>
#include <vector>

#include "cwinapp.h"
#include "utf16.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPWSTR /*commandLine*/,
                    int /*showCommand*/) {
    std::vector<std::string> arguments;
    for (int i = 0; i < __argc; ++i) {
        arguments.push_back(Narrow(__wargv[i]));
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return AfxWinMain(static_cast<int>(arguments.size()), argv.data());
}
