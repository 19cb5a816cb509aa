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
  std::size_t at = 8 + std::size_t{headerLength};
  while (size - at >= 8) {
    const std::uint32_t length = Big32(data + at + 4);
    if (length > size - at - 8) return false;
    if (std::memcmp(data + at, "MTrk", 4) == 0) ++trackChunks;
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
