// VANTOREL_TRACE: off, the layer's failures leave stderr alone; set to 1, each
// writes one line naming the call and what it was asked. The variable is read
// once per process, so each case runs in a child process of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/hosts/headless/headless.h"
#include "platform/resource_module.h"
#include "platform/win32.h"
#include "tests/support/ScratchFolder.h"

namespace {

using testsupport::ScratchFolder;

const BYTE notAWave[] = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'J', 'U', 'N', 'K'};
const ResourceEntry entries[] = {{"WAVE", 0, 3000, 1033, notAWave, sizeof notAWave}};
const ResourceModule module{entries, 1};

// Failures of every kind the trace covers, in this order.
void FailEveryWay(const ScratchFolder& folder) {
  const std::string missing = folder / "missing.dat";
  CreateFileA(missing.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(reinterpret_cast<HANDLE>(0x7770), "x", 1, &written, nullptr);
  MoveFileExA(missing.c_str(), (folder / "other.dat").c_str(), MOVEFILE_REPLACE_EXISTING);
  FindResourceA(ModuleHandle(module), MAKEINTRESOURCEA(2005), MAKEINTRESOURCEA(2));
  PlaySoundA(MAKEINTRESOURCEA(3000), ModuleHandle(module), SND_RESOURCE | SND_ASYNC);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 4;
  info.bmiHeader.biHeight = 4;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 8;
  info.bmiHeader.biCompression = 1;  // run-length coded, which the layer does not take
  void* bits = nullptr;
  CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  DeleteObject(reinterpret_cast<HGDIOBJ>(0x7774));
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = "sequencer";
  open.lpstrElementName = missing.c_str();
  mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
}

// What the failures write to stderr with VANTOREL_TRACE set to `value`
// (unset when null).
std::string StderrOfFailures(const char* value) {
  const ScratchFolder folder;
  const std::string errPath = folder / "stderr.txt";
  const pid_t child = fork();
  if (child == 0) {
    if (value) {
      setenv("VANTOREL_TRACE", value, 1);
    } else {
      unsetenv("VANTOREL_TRACE");
    }
    if (!std::freopen(errPath.c_str(), "w", stderr)) _exit(2);
    headless::Reset();
    FailEveryWay(folder);
    std::fflush(stderr);
    _exit(0);
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return testsupport::ReadFile(errPath);
}

TEST(TraceTest, Off_FailuresWriteNothing) {
  EXPECT_EQ(StderrOfFailures(nullptr), "");
  EXPECT_EQ(StderrOfFailures("0"), "");
  EXPECT_EQ(StderrOfFailures("yes"), "");
}

TEST(TraceTest, On_EachFailureWritesOneLineNamingTheCall) {
  const std::vector<std::string> lines = [] {
    std::vector<std::string> split;
    const std::string text = StderrOfFailures("1");
    for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
      end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      split.push_back(text.substr(start, end - start));
    }
    return split;
  }();
  const char* const expected[] = {
      "vantorel: CreateFileA: cannot open \"",
      "vantorel: invalid file handle 0x7770",
      "vantorel: MoveFileExA: cannot move \"",
      "vantorel: FindResourceA: no resource 2005 of type 2",
      "vantorel: PlaySoundA: sound 3000 is not a wave that can be played",
      "vantorel: CreateDIBSection: refused a 4 x 4 picture of 8 bits: compressed",
      "vantorel: DeleteObject: invalid handle 0x7774",
      "vantorel: mciSendCommandA: command 0x803 of ",
  };
  ASSERT_EQ(lines.size(), std::size(expected)) << testing::PrintToString(lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];
  }
}

}  // namespace
