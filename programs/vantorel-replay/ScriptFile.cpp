#include "programs/vantorel-replay/ScriptFile.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace replay {
namespace {

// The C library's own texts differ between builds (glibc and Emscripten's
// musl word an I/O error differently), so the reasons are named here.
std::string Reason(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "there is no such file";
    case EISDIR:
      return "it is a folder";
    case EACCES:
    case EPERM:
      return "access is denied";
    default:
      return "reading it failed";
  }
}

}  // namespace

std::optional<std::string> ReadScriptFile(const std::string& path, std::string* why) {
  errno = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) {
    *why = Reason(errno);
    return std::nullopt;
  }
  std::string text;
  char block[65536];
  for (;;) {
    errno = 0;
    const std::size_t count = std::fread(block, 1, sizeof block, file.get());
    if (std::ferror(file.get())) {
      *why = Reason(errno);
      return std::nullopt;
    }
    if (text.size() + count > scriptSizeLimit) {
      *why = "it is larger than " + std::to_string(scriptSizeLimit >> 20) + " MiB";
      return std::nullopt;
    }
    text.append(block, count);
    if (count < sizeof block) return text;
  }
}

}  // namespace replay
