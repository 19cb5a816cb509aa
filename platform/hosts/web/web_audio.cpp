// Sound effects and music in a web page, through Web Audio. The page's
// JavaScript (host.js) plays the sounds and the rendered music; the
// sound's length decides, as on the other hosts, whether it is still audible.
#include <emscripten.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/hosts/host.h"

// clang-format off
EM_JS(void, web_play_wave, (const void* wave, int size), { Module.web.playWave(wave, HEAPU8.slice(wave, wave + size)); });
EM_JS(double, web_audio_now, (), { return performance.now(); });
EM_JS(void, web_music_load, (const void* bytes, int size), { Module.web.music.load(HEAPU8.slice(bytes, bytes + size)); });
EM_JS(void, web_music_command, (int command), { Module.web.music.command(command); });
// clang-format on

namespace {

double soundEnd = 0;

// The commands host.js knows, in its order.
enum MusicCommand { PlayFromStart, Pause, Resume, Stop, Free };

enum class MusicState { Closed, Stopped, Playing, Paused };
MusicState music = MusicState::Closed;

}  // namespace

namespace host {

bool PlayWave(const BYTE* wave, std::size_t size, DWORD durationMs) {
  if (!wave || size == 0) return false;
  web_play_wave(wave, static_cast<int>(size));
  soundEnd = web_audio_now() + durationMs;
  return true;
}

bool WavePlaying() { return web_audio_now() < soundEnd; }

bool MusicLoad(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file.good() && !file.eof()) return false;
  if (bytes.empty()) return false;
  web_music_load(bytes.data(), static_cast<int>(bytes.size()));
  music = MusicState::Stopped;
  return true;
}

bool MusicPlayFromStart() {
  if (music == MusicState::Closed) return false;
  web_music_command(PlayFromStart);
  music = MusicState::Playing;
  return true;
}

bool MusicPause() {
  if (music != MusicState::Playing) return false;
  web_music_command(Pause);
  music = MusicState::Paused;
  return true;
}

bool MusicResume() {
  if (music != MusicState::Paused) return false;
  web_music_command(Resume);
  music = MusicState::Playing;
  return true;
}

void MusicStop() {
  if (music == MusicState::Closed) return;
  web_music_command(Stop);
  music = MusicState::Stopped;
}

void MusicFree() {
  web_music_command(Free);
  music = MusicState::Closed;
}

}  // namespace host
