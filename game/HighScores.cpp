#include "game/HighScores.h"

#include "game/GameState.h"

namespace {

constexpr LPCSTR scoreFile = "HiScores.dat";
// The new table is written beside the old one and swapped in whole, so a
// failure part-way never leaves a cut table behind.
constexpr LPCSTR scratchFile = "HiScores.tmp";
constexpr DWORD recordLength = 5;

// The largest and smallest values "%05d" writes in five characters.
constexpr int largestRecord = 99999;
constexpr int smallestRecord = -9999;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The leading decimal number of the bytes one read delivered, and of those only.
int ParseRecord(const char* bytes, DWORD count) {
  DWORD at = 0;
  while (at < count && IsBlank(bytes[at])) ++at;
  bool negative = false;
  if (at < count && (bytes[at] == '+' || bytes[at] == '-')) {
    negative = bytes[at] == '-';
    ++at;
  }
  int value = 0;
  while (at < count && bytes[at] >= '0' && bytes[at] <= '9') value = value * 10 + (bytes[at++] - '0');
  return negative ? -value : value;
}

// A value that would need more than five characters is stored as the nearest
// one that fits, so every record keeps its length and its neighbours' places.
int FitRecord(int value) {
  if (value > largestRecord) return largestRecord;
  if (value < smallestRecord) return smallestRecord;
  return value;
}

}  // namespace

void RankScore() {
  for (int i = 0; i < highScoreCount; ++i) {
    if (score > highScores[i]) {
      for (int j = highScoreCount - 1; j > i; --j) highScores[j] = highScores[j - 1];
      highScores[i] = score;
      return;
    }
  }
}

BOOL LoadHighScores() {
  HANDLE file =
      CreateFileA(scoreFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_READONLY, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    for (int& entry : highScores) entry = 0;
    return FALSE;
  }
  for (int& entry : highScores) {
    char record[recordLength];
    DWORD count = 0;
    if (!ReadFile(file, record, recordLength, &count, nullptr)) {
      CloseHandle(file);
      return FALSE;
    }
    entry = ParseRecord(record, count < recordLength ? count : recordLength);
  }
  CloseHandle(file);
  return TRUE;
}

BOOL SaveHighScores() {
  HANDLE file =
      CreateFileA(scratchFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;

  bool complete = true;
  for (int entry : highScores) {
    char text[12];  // any 32-bit value in decimal, and the terminating zero
    wsprintfA(text, "%05d", FitRecord(entry));
    DWORD count = 0;
    if (!WriteFile(file, text, recordLength, &count, nullptr) || count != recordLength) {
      complete = false;
      break;
    }
  }
  if (complete && !FlushFileBuffers(file)) complete = false;
  CloseHandle(file);

  if (complete && MoveFileExA(scratchFile, scoreFile, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return TRUE;
  DeleteFileA(scratchFile);
  return FALSE;
}
