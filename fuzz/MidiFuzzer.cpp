// The check every "Music.mid" passes before a sequencer sees it, on
// arbitrary bytes held in exactly as many bytes as they are. A file it lets
// through must really have its chunks inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/midi_check.h"

namespace {

std::uint32_t Big32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Walks the chunks again: the header first, then whole chunks to the end
// (a tail shorter than a chunk header is ignored), counting the tracks.
bool ChunksFit(const std::uint8_t* data, std::size_t size) {
  if (size < 14 || std::memcmp(data, "MThd", 4) != 0) return false;
  std::uint64_t at = 8 + std::uint64_t{Big32(data + 4)};
  unsigned tracks = 0;
  while (at + 8 <= size) {
    std::uint64_t next = at + 8 + Big32(data + at + 4);
    if (next > size) return false;
    tracks += std::memcmp(data + at, "MTrk", 4) == 0;
    at = next;
  }
  return at <= size && tracks >= (unsigned{data[10]} << 8 | data[11]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (midi::IsStandardMidi(data, size) && !ChunksFit(data, size)) std::abort();
  return 0;
}
