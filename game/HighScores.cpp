#include "game/HighScores.h"

#include <algorithm>
#include <cstdio>

#include "game/GameState.h"

namespace {

constexpr LPCSTR scoreFile = "HiScores.dat";
// The new table is written beside the old one and swapped in whole, so a
// failure part-way never leaves a cut table behind. The first name is the
// usual one; the others serve when something the game cannot remove (a
// read-only file, a folder, another copy of the game saving) holds it.
constexpr LPCSTR scratchFiles[] = {"HiScores.tmp", "HiScores-1.tmp", "HiScores-2.tmp", "HiScores-3.tmp"};
constexpr DWORD recordLength = 5;
constexpr int replaceAttempts = 3;

// The largest and smallest values "%05d" writes in five characters.
constexpr int largestRecord = 99999;
constexpr int smallestRecord = -9999;

// The table as this copy last read or wrote it, if it did. Another copy of
// the game in the same folder may save while this one runs; a stored table
// that differs from this one is theirs, and this run's rounds are ranked
// into it rather than put back over it.
int seenTable[highScoreCount];
bool tableSeen = false;
// The best scores of this run's finished rounds not yet saved, best first.
int sessionBest[highScoreCount];
int sessionCount = 0;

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

// Enters `value` into the first `count` entries of `table` below every entry
// it does not beat; with room to spare it may also take a new last place.
void RankInto(int* table, int* count, int value) {
  for (int i = 0; i < *count; ++i) {
    if (value > table[i]) {
      const int last = *count < highScoreCount ? (*count)++ : *count - 1;
      for (int j = last; j > i; --j) table[j] = table[j - 1];
      table[i] = value;
      return;
    }
  }
  if (*count < highScoreCount) table[(*count)++] = value;
}

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Reads the file into `table` by the record rule. A failed open zeroes the
// table; a failed read keeps what was read before it. `error` says why.
bool ReadTable(int (&table)[highScoreCount], DWORD* error) {
  HANDLE file =
      CreateFileA(scoreFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_READONLY, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    for (int& entry : table) entry = 0;
    return false;
  }
  for (int& entry : table) {
    char record[recordLength];
    DWORD count = 0;
    if (!ReadFile(file, record, recordLength, &count, nullptr)) {
      *error = GetLastError();
      CloseHandle(file);
      return false;
    }
    entry = ParseRecord(record, count < recordLength ? count : recordLength);
  }
  CloseHandle(file);
  return true;
}

const char* Reason(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "the folder is gone";
    case ERROR_ACCESS_DENIED:
      return "access is denied";
    case ERROR_SHARING_VIOLATION:
      return "another program is using it";
    case ERROR_WRITE_PROTECT:
      return "the disk is read-only";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return "the disk is full";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return "something of that name is in the way";
    default:
      return "it failed";
  }
}

// The one line that tells the player the table was not kept, and why.
BOOL ReportUnsaved(const char* what, LPCSTR file, DWORD error) {
  std::fprintf(stderr, "vantorel: the high scores were not saved in %s: %s%s: %s (error %lu)\n", scoreFile,
               what, file, Reason(error), static_cast<unsigned long>(error));
  return FALSE;
}

// A new file of the game's own for the new table. A stale file of the name
// is removed first (a link is removed itself, never what it leads to), and
// the file is then created only if the name is free, so nothing a neighbour
// planted is ever opened for writing. The first name's failure is the one
// worth telling.
HANDLE CreateScratchFile(LPCSTR* name, DWORD* error) {
  *error = ERROR_SUCCESS;
  for (LPCSTR candidate : scratchFiles) {
    DeleteFileA(candidate);
    HANDLE file =
        CreateFileA(candidate, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      *name = candidate;
      return file;
    }
    if (*error == ERROR_SUCCESS) *error = GetLastError();
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

void RankScore() {
  int count = highScoreCount;
  RankInto(highScores, &count, score);
  RankInto(sessionBest, &sessionCount, score);
}

BOOL LoadHighScores() {
  sessionCount = 0;
  DWORD error = ERROR_SUCCESS;
  const bool read = ReadTable(highScores, &error);
  tableSeen = read;
  for (int i = 0; i < highScoreCount; ++i) seenTable[i] = highScores[i];
  return read ? TRUE : FALSE;
}

BOOL SaveHighScores() {
  int table[highScoreCount];
  for (int i = 0; i < highScoreCount; ++i) table[i] = highScores[i];
  // Read just before the replace: a table that is there but cannot be read
  // may hold records this copy never saw, so it is never replaced.
  int stored[highScoreCount];
  DWORD readError = ERROR_SUCCESS;
  if (ReadTable(stored, &readError)) {
    if (!tableSeen || !std::equal(stored, stored + highScoreCount, seenTable)) {
      int count = highScoreCount;
      for (int i = 0; i < highScoreCount; ++i) table[i] = stored[i];
      for (int i = 0; i < sessionCount; ++i) RankInto(table, &count, sessionBest[i]);
    }
  } else if (!IsMissing(readError)) {
    return ReportUnsaved("it could not be read, so it is left as it was", "", readError);
  }

  LPCSTR scratchFile = nullptr;
  DWORD error = ERROR_SUCCESS;
  HANDLE file = CreateScratchFile(&scratchFile, &error);
  if (file == INVALID_HANDLE_VALUE) return ReportUnsaved("cannot create ", scratchFiles[0], error);

  bool complete = true;
  for (int entry : table) {
    char text[12];  // any 32-bit value in decimal, and the terminating zero
    wsprintfA(text, "%05d", FitRecord(entry));
    DWORD count = 0;
    const BOOL wrote = WriteFile(file, text, recordLength, &count, nullptr);
    if (!wrote || count != recordLength) {
      // A short write that reports success has run out of room.
      error = wrote ? ERROR_DISK_FULL : GetLastError();
      complete = false;
      break;
    }
  }
  if (complete && !FlushFileBuffers(file)) {
    error = GetLastError();
    complete = false;
  }
  CloseHandle(file);
  if (!complete) {
    DeleteFileA(scratchFile);
    return ReportUnsaved("cannot write ", scratchFile, error);
  }
  // Something that has the table open only for a moment (another copy
  // reading it, a virus scanner) makes the replace fail with a sharing
  // violation; it is tried again before the save is given up.
  BOOL moved = FALSE;
  for (int attempt = 0; attempt < replaceAttempts && !moved; ++attempt) {
    moved = MoveFileExA(scratchFile, scoreFile, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!moved) error = GetLastError();
    if (!moved && error != ERROR_SHARING_VIOLATION) break;
  }
  if (!moved) {
    DeleteFileA(scratchFile);
    return ReportUnsaved("cannot replace it with ", scratchFile, error);
  }
  // What is stored now holds this run's rounds; a later save adds only newer ones.
  for (int i = 0; i < highScoreCount; ++i) seenTable[i] = table[i];
  tableSeen = true;
  sessionCount = 0;
  return TRUE;
}
