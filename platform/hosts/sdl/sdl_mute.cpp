// M: the game's sound switched off and on at the mixer's output, and the
// choice kept for the next game in the player's settings file.
#include <SDL_mixer.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/hosts/sdl/sdl_host_internal.h"

namespace {

constexpr const char* mutedLine = "muted=1";
constexpr const char* unmutedLine = "muted=0";
// A settings file is a few short lines; anything much larger is not one.
constexpr std::size_t largestSettings = 64 * 1024;

std::optional<bool> muted;

const char* SettingsPath() {
  const char* path = std::getenv("VANTOREL_SETTINGS");
  return path && *path ? path : nullptr;
}

// The file's lines, or nothing when it cannot be read or is too large.
std::optional<std::vector<std::string>> ReadLines(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(largestSettings + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad() || static_cast<std::size_t>(in.gcount()) > largestSettings) return std::nullopt;
  text.resize(static_cast<std::size_t>(in.gcount()));
  std::vector<std::string> lines;
  std::istringstream split(text);
  for (std::string line; std::getline(split, line);) lines.push_back(line);
  return lines;
}

bool IsMuteLine(const std::string& line) { return line.rfind("muted=", 0) == 0; }

}  // namespace

namespace sdlhost {

bool ReadMuted(const char* path) {
  if (!path) return false;
  const auto lines = ReadLines(path);
  if (!lines) return false;
  bool found = false;
  for (const std::string& line : *lines)
    if (IsMuteLine(line)) found = line == mutedLine;
  return found;
}

bool WriteMuted(const char* path, bool muted) {
  if (!path) return false;
  std::vector<std::string> lines = ReadLines(path).value_or(std::vector<std::string>{});
  std::erase_if(lines, IsMuteLine);
  lines.push_back(muted ? mutedLine : unmutedLine);
  const std::string scratch = std::string(path) + ".part";
  std::FILE* file = std::fopen(scratch.c_str(), "wb");
  if (!file) return false;
  bool written = true;
  for (const std::string& line : lines)
    written = written && std::fputs(line.c_str(), file) >= 0 && std::fputc('\n', file) != EOF;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(scratch.c_str(), path) != 0) {
    std::remove(scratch.c_str());
    return false;
  }
  return true;
}

bool Muted() {
  if (!muted) muted = ReadMuted(SettingsPath());
  return *muted;
}

void ApplyMute() {
  const int volume = Muted() ? 0 : MIX_MAX_VOLUME;
  Mix_Volume(-1, volume);
  Mix_VolumeMusic(volume);
}

void ToggleMute() {
  muted = !Muted();
  if (AudioReady()) ApplyMute();
  const char* path = SettingsPath();
  if (path && !WriteMuted(path, *muted))
    std::fprintf(stderr, "vantorel: the choice of sound was not saved in %s: %s\n", path,
                 std::strerror(errno));
}

}  // namespace sdlhost
