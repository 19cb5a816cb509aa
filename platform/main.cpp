// The process entry point: starts the program the way Windows starts it, with
// the executable's own resources as the module and the arguments as one
// command line.
#include <string>

#include "platform/resource_module.h"
#include "platform/win32.h"

namespace {

// Windows hands WinMain the arguments after the program name as one string;
// an argument with a blank in it is quoted so the string splits back the same.
std::string CommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    std::string argument = argv[i];
    if (argument.empty() || argument.find_first_of(" \t") != std::string::npos) {
      line += '"' + argument + '"';
    } else {
      line += argument;
    }
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  std::string commandLine = CommandLine(argc, argv);
  return WinMain(ModuleHandle(executableResources), nullptr, commandLine.data(), SW_SHOWNORMAL);
}
