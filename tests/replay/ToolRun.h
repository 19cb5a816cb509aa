// Runs vantorel-replay as a separate process, the way a person or a script
// runs it, in a scratch folder of its own, and reads back what it left.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ScratchFolder.h"

namespace replaytest {

using testsupport::ReadFile;
using testsupport::WriteFile;

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A scratch folder holding the music the game looks for.
class Scratch : public testsupport::ScratchFolder {
 public:
  Scratch() { std::filesystem::copy_file(VANTOREL_MUSIC_FILE, path() / "Music.mid"); }
};

struct ToolResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Far longer than any run here takes, even under the sanitizers on a busy machine.
constexpr unsigned watchdogSeconds = 1800;

// Runs the tool with these arguments from the folder `from`.
inline ToolResult RunTool(const std::vector<std::string>& arguments, const std::filesystem::path& from) {
  const std::filesystem::path outPath = from / ".tool-stdout";
  const std::filesystem::path errPath = from / ".tool-stderr";
  std::vector<std::string> words{VANTOREL_REPLAY_TOOL};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  ToolResult result;
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || chdir(from.c_str()) != 0) _exit(127);
    // A tool that hangs dies on its own instead of spinning on after the
    // test has been stopped; the alarm outlives the exec.
    alarm(watchdogSeconds);
    dup2(out, 1);
    dup2(err, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    result.exitCode = WEXITSTATUS(status);
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return result;
}

}  // namespace replaytest
