// The window's pixels as a PNG file, compressed by stb_image_write.
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/hosts/headless/headless_internal.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace headless {
namespace {

struct FileOutput {
  std::FILE* file;
  bool failed = false;
};

// stb_image_write does not look at what fwrite answers; the writer keeps count.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<FileOutput*>(context);
  if (!out->failed && std::fwrite(data, 1, static_cast<std::size_t>(size), out->file) != std::size_t(size))
    out->failed = true;
}

}  // namespace

bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return false;
  // 0x00RRGGBB pixels become R, G, B bytes.
  std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
  for (std::size_t i = 0, count = std::size_t(width) * height; i < count; ++i) {
    rgb[3 * i] = static_cast<std::uint8_t>(pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(pixels[i]);
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  FileOutput out{file.get()};
  if (!stbi_write_png_to_func(Append, &out, width, height, 3, rgb.data(), width * 3) || out.failed)
    return false;
  return std::fflush(file.get()) == 0;
}

}  // namespace headless
