/*
 * Builds a whole uncompressed 24-bit BMP in memory, headers first, and writes it out in one go.
 * Put lays each number down low byte first, whatever the machine's own order.
 */
#include "programs/vantorel-scenes/BmpFile.h"

#include <cstdio>
#include <vector>

namespace {

void Put(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

bool WriteBmp(const std::string& path, const std::uint32_t* pixels, int width, int height) {
  // Rows are padded to a multiple of 4 bytes: 5 pixels need 15 and take 16.
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
  const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(height);
  std::vector<unsigned char> out;
  out.reserve(54 + imageBytes);
  out.push_back('B');
  out.push_back('M');
  Put(out, 54 + imageBytes, 4);
  Put(out, 0, 4);
  Put(out, 54, 4);
  Put(out, 40, 4);
  Put(out, static_cast<std::uint32_t>(width), 4);
  Put(out, static_cast<std::uint32_t>(height), 4);  // bottom-up rows
  Put(out, 1, 2);
  Put(out, 24, 2);
  for (int i = 0; i < 6; ++i) Put(out, i == 1 ? imageBytes : 0, 4);
  for (int y = height - 1; y >= 0; --y) {
    const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    // The low three bytes of 0x00RRGGBB go out as blue, green, red, the order the format wants.
    for (int x = 0; x < width; ++x) Put(out, row[x], 3);
    for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < rowBytes; ++pad) out.push_back(0);
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  // fclose comes first, so the file is closed even after a short write.
  return std::fclose(file) == 0 && written;
}
