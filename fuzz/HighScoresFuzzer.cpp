// Reading "HiScores.dat" whatever it holds, and writing it back.
//
// The input becomes the file in a private working directory. The table must
// load as the record rule says (each five-byte record's leading number, a
// missing record 0), the save must write exactly 25 bytes in "%05d" records,
// and loading that file must give each entry back, clamped to what a record
// can hold.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/GameState.h"
#include "game/HighScores.h"

namespace {

constexpr const char* scoreFile = "HiScores.dat";
constexpr std::size_t recordLength = 5;
constexpr std::size_t fileLength = recordLength * highScoreCount;

// The fuzzer's own directory and the private one the game works in. The
// game runs in the private one; libFuzzer reads its corpus and writes its
// findings between runs, in its own.
int fuzzerDirectory = -1;
int workDirectoryFd = -1;
std::string workDirectory;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "HighScoresFuzzer: %s\n", what);
  if (fuzzerDirectory >= 0 && fchdir(fuzzerDirectory) != 0) std::perror("fchdir");
  std::abort();
}

// The record rule, written out independently of the game's reader: blanks,
// an optional sign, then digits, all within the record's own bytes.
int ExpectedRecord(const std::uint8_t* bytes, std::size_t count) {
  std::size_t at = 0;
  while (at < count && std::isspace(bytes[at])) ++at;
  bool negative = false;
  if (at < count && (bytes[at] == '+' || bytes[at] == '-')) negative = bytes[at++] == '-';
  int value = 0;
  while (at < count && std::isdigit(bytes[at])) value = value * 10 + (bytes[at++] - '0');
  return negative ? -value : value;
}

int Clamp(int value) { return value > 99999 ? 99999 : value < -9999 ? -9999 : value; }

void WriteWholeFile(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(scoreFile, "wb");
  if (!file) Fail("cannot create the input file");
  if (size > 0 && std::fwrite(data, 1, size, file) != size) Fail("cannot write the input file");
  if (std::fclose(file) != 0) Fail("cannot close the input file");
}

// Files in the working directory besides "HiScores.dat".
int OtherFiles() {
  int count = 0;
  DIR* directory = opendir(".");
  if (!directory) Fail("cannot list the working directory");
  while (const dirent* entry = readdir(directory)) {
    std::string name = entry->d_name;
    if (name != "." && name != ".." && name != scoreFile) ++count;
  }
  closedir(directory);
  return count;
}

std::string ReadWholeFile() {
  std::string bytes;
  std::FILE* file = std::fopen(scoreFile, "rb");
  if (!file) return bytes;
  char buffer[64];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
}

void RemoveWorkDirectory() {
  if (workDirectory.empty()) return;
  std::remove((workDirectory + "/" + scoreFile).c_str());
  rmdir(workDirectory.c_str());
}

void CheckOneFile(const std::uint8_t* data, std::size_t size) {
  WriteWholeFile(data, size);

  for (int& entry : highScores) entry = 0x5A5A5A5A;  // so a record left unset shows
  if (!LoadHighScores()) Fail("a readable file did not load");
  std::array<int, highScoreCount> loaded{};
  for (int i = 0; i < highScoreCount; ++i) {
    std::size_t start = i * recordLength;
    std::size_t count = size > start ? std::min(size - start, recordLength) : 0;
    int expected = ExpectedRecord(data + start, count);
    if (highScores[i] != expected) Fail("an entry does not hold its record's leading number");
    loaded[i] = highScores[i];
  }

  if (!SaveHighScores()) Fail("the save failed in a writable directory");
  std::string saved = ReadWholeFile();
  if (saved.size() != fileLength) Fail("the saved file is not 25 bytes");
  std::string expectedText;
  for (int value : loaded) {
    char record[16];
    std::snprintf(record, sizeof record, "%05d", Clamp(value));
    expectedText += record;
  }
  if (saved != expectedText) Fail("the saved records are not the table in %05d");
  if (OtherFiles() != 0) Fail("the save left another file behind");

  for (int& entry : highScores) entry = 0x5A5A5A5A;
  if (!LoadHighScores()) Fail("the saved file did not load");
  for (int i = 0; i < highScoreCount; ++i) {
    if (highScores[i] != Clamp(loaded[i])) Fail("a saved entry did not load back as its clamped value");
  }
}

}  // namespace

// The game's working directory is private to the run, on a memory file
// system when there is one, since each save syncs the file to disk.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
  std::string pattern = base + "/vantorel-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) Fail("cannot make a working directory");
  workDirectory = pattern;
  std::atexit(RemoveWorkDirectory);
  fuzzerDirectory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  workDirectoryFd = open(workDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fuzzerDirectory < 0 || workDirectoryFd < 0) Fail("cannot open the directories");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (fchdir(workDirectoryFd) != 0) Fail("cannot enter the working directory");
  CheckOneFile(data, size);
  if (fchdir(fuzzerDirectory) != 0) Fail("cannot leave the working directory");
  return 0;
}
