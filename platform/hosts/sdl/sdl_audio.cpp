// The audio device and the sound effects: one sound at a time on one channel.
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <utility>

#include "platform/hosts/host.h"
#include "platform/hosts/sdl/sdl_host_internal.h"

namespace {

constexpr int effectChannel = 0;

enum class Device { Untried, Open, Failed };
Device device = Device::Untried;

// Decoded sounds, by the image they were made from: the layer's images live as
// long as the process, so a pointer and a size name one sound for good. A
// null chunk remembers an image that would not decode.
std::map<std::pair<const BYTE*, std::size_t>, Mix_Chunk*> chunks;

// fluidsynth, the MIDI decoder of Debian's SDL2_mixer, plays with the
// system's chosen General MIDI soundfont (the default-GM alternative) and
// looks at SDL_SOUNDFONTS only when told to. A soundfont named there is
// honoured; without one, and without a system default, the first known
// soundfont found is used.
void ChooseSoundFont() {
  static const char* const systemDefault = "/usr/share/sounds/sf3/default-GM.sf3";
  static const char* const known[] = {
      "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
      "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/soundfonts/default.sf2",
      "/usr/share/soundfonts/FluidR3_GM.sf2",
  };
  if (!SDL_getenv("SDL_SOUNDFONTS")) {
    if (access(systemDefault, R_OK) == 0) return;
    for (const char* path : known) {
      if (access(path, R_OK) == 0) {
        SDL_setenv("SDL_SOUNDFONTS", path, 1);
        break;
      }
    }
  }
  if (SDL_getenv("SDL_SOUNDFONTS")) SDL_SetHint("SDL_FORCE_SOUNDFONTS", "1");
}

// ALSA reports a missing sound card in eight lines on stderr before SDL can
// say so; a game without sound goes on quietly. SDL has already loaded the
// library, so its error handler is reached without linking ALSA.
extern "C" void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietenAlsa() {
  const char* driver = SDL_GetCurrentAudioDriver();
  if (!driver || SDL_strcasecmp(driver, "alsa") != 0) return;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  if (auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler")))
    setHandler(IgnoreAlsaError);
  dlclose(alsa);
}

bool OpenDevice() {
  if (!sdlhost::StartSubsystems(SDL_INIT_AUDIO)) return false;
  QuietenAlsa();
  ChooseSoundFont();
  Mix_Init(MIX_INIT_MID);
  // 1024 frames: about 23 ms from a request to the loudspeaker.
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_AllocateChannels(1);
  sdlhost::ApplyMute();
  return true;
}

}  // namespace

namespace sdlhost {

bool AudioReady() {
  if (device == Device::Untried) device = OpenDevice() ? Device::Open : Device::Failed;
  return device == Device::Open;
}

void CloseAudio() {
  if (device != Device::Open) return;
  Mix_HaltChannel(-1);
  for (auto& entry : chunks)
    if (entry.second) Mix_FreeChunk(entry.second);
  chunks.clear();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device = Device::Failed;  // closed for good: this runs at exit
}

}  // namespace sdlhost

namespace host {

bool PlayWave(const BYTE* wave, std::size_t size, DWORD /*durationMs*/) {
  if (!sdlhost::AudioReady()) return false;
  // Any request cuts off the sound that plays, as PlaySound does, even one
  // that turns out not to be playable.
  Mix_HaltChannel(effectChannel);
  if (!wave || size == 0 || size > 0x7FFFFFFF) return false;
  auto key = std::make_pair(wave, size);
  auto found = chunks.find(key);
  if (found == chunks.end()) {
    SDL_RWops* bytes = SDL_RWFromConstMem(wave, static_cast<int>(size));
    Mix_Chunk* chunk = bytes ? Mix_LoadWAV_RW(bytes, 1) : nullptr;
    found = chunks.emplace(key, chunk).first;
  }
  if (!found->second) return false;
  return Mix_PlayChannel(effectChannel, found->second, 0) == effectChannel;
}

bool WavePlaying() { return device == Device::Open && Mix_Playing(effectChannel) != 0; }

}  // namespace host
