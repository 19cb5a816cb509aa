#include "platform/midi_check.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace midi {
namespace {

// Far beyond any song; a bigger file is not read into memory to be checked.
constexpr std::size_t maxFileSize = 64u << 20;

std::uint32_t Big32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

unsigned Big16(const std::uint8_t* p) { return unsigned(p[0]) << 8 | p[1]; }

// The synthesizer carries out every event due at one moment inside a single
// pass of the audio thread, while it holds the lock that pausing and closing
// the music also need, and it complains about each note it has no voice for.
// A file with thousands of events at one moment (or millions in all) would
// stall the sound, hold up the closing of the game and flood stderr, so such
// a file is refused like a broken one. Real music has a few dozen events at
// one moment and some tens of thousands in all.
constexpr std::size_t maxEventsAtOneMoment = 1000;
constexpr std::size_t maxEvents = 500'000;

// Reads a variable-length quantity of at most four bytes.
bool ReadNumber(const std::uint8_t* data, std::size_t size, std::size_t* at, std::uint32_t* value) {
  *value = 0;
  for (int i = 0; i < 4 && *at < size; ++i) {
    const std::uint8_t byte = data[(*at)++];
    *value = *value << 7 | (byte & 0x7F);
    if (!(byte & 0x80)) return true;
  }
  return false;
}

// Counts a track's events into `events` and says whether too many fall on
// one moment. A track whose events cannot be followed is left to the
// synthesizer, which skips what it cannot read; only the part up to there is
// counted.
bool TrackTooDense(const std::uint8_t* data, std::size_t size, std::size_t* events) {
  std::size_t at = 0;
  std::size_t atOneMoment = 0;
  std::uint8_t running = 0;  // the channel status that data bytes alone repeat
  while (at < size) {
    std::uint32_t delta = 0;
    if (!ReadNumber(data, size, &at, &delta) || at >= size) return false;
    atOneMoment = delta == 0 ? atOneMoment + 1 : 1;
    if (atOneMoment > maxEventsAtOneMoment || ++*events > maxEvents) return true;
    std::uint8_t status = running;
    if (data[at] & 0x80) status = data[at++];
    if (status == 0xFF || status == 0xF0 || status == 0xF7) {  // meta (with a type) or system exclusive
      if (status == 0xFF && at++ >= size) return false;
      std::uint32_t length = 0;
      if (!ReadNumber(data, size, &at, &length) || length > size - at) return false;
      at += length;
      continue;
    }
    if (status < 0x80 || status > 0xEF) return false;
    running = status;
    at += (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
  }
  return false;
}

}  // namespace

bool IsStandardMidi(const std::uint8_t* data, std::size_t size) {
  if (!data || size < 14 || std::memcmp(data, "MThd", 4) != 0) return false;
  const std::uint32_t headerLength = Big32(data + 4);
  if (headerLength < 6 || headerLength > size - 8) return false;
  const unsigned format = Big16(data + 8);
  const unsigned tracks = Big16(data + 10);
  const unsigned division = Big16(data + 12);
  if (format > 2 || tracks == 0 || (format == 0 && tracks != 1) || division == 0) return false;

  unsigned trackChunks = 0;
  std::size_t events = 0;
  std::size_t at = 8 + std::size_t{headerLength};
  while (size - at >= 8) {
    const std::uint32_t length = Big32(data + at + 4);
    if (length > size - at - 8) return false;
    if (std::memcmp(data + at, "MTrk", 4) == 0) {
      ++trackChunks;
      if (TrackTooDense(data + at + 8, length, &events)) return false;
    }
    at += 8 + std::size_t{length};
  }
  return trackChunks >= tracks;
}

FileCheck CheckFile(const char* path) {
  struct stat info {};
  if (!path || !*path || ::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return FileCheck::Missing;
  if (static_cast<std::size_t>(info.st_size) > maxFileSize) return FileCheck::Invalid;
  std::ifstream file(path, std::ios::binary);
  if (!file) return FileCheck::Invalid;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    return FileCheck::Invalid;
  }
  return IsStandardMidi(bytes.data(), bytes.size()) ? FileCheck::Valid : FileCheck::Invalid;
}

}  // namespace midi
