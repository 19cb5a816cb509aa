// Reading a demo, whatever the file holds.
//
// A file the reader takes must be sound all through: written again it reads
// back to the same header, trailer and channels. Whatever it refuses is
// refused with a reason and an offset inside the file. The seeds in
// fuzz/corpus/demo are short runs recorded with `vantorel-replay --record`.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "demo/format/demo_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  demo::Demo read;
  demo::ReadError error;
  if (!demo::ReadDemo(bytes, &read, &error)) {
    if (error.reason.empty() || error.offset > size) std::abort();
    return 0;
  }
  const std::string written = demo::WriteDemo(read);
  demo::Demo again;
  if (!demo::ReadDemo(written, &again, &error)) std::abort();
  if (again.channels != read.channels || again.trailer.frames != read.trailer.frames ||
      again.trailer.rounds != read.trailer.rounds || again.trailer.table != read.trailer.table ||
      again.header.startTick != read.header.startTick || again.header.table != read.header.table ||
      again.header.game != read.header.game || again.header.build != read.header.build ||
      again.header.language != read.header.language)
    std::abort();
  return 0;
}
