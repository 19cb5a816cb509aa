// The MIDI music: one file, played once from its first note, paused and
// resumed where it stopped.
//
// fluidsynth, the decoder behind SDL2_mixer, cannot rewind a piece once it
// has played: Mix_RewindMusic does nothing, and a halt followed by a new play
// goes on from where it was. So every start from the first note plays a
// freshly loaded copy of the file. Loading takes a noticeable moment (the
// synthesizer parses its soundfont), so while one copy plays the next one is
// loaded on a worker thread, and a restart costs nothing.
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "platform/hosts/host.h"
#include "platform/hosts/sdl/sdl_host_internal.h"

namespace {

struct Music {
  Mix_Music* music = nullptr;
  std::string path;
  bool atStart = false;  // loaded and not yet played
  bool paused = false;
  bool stopped = false;  // halted by MusicStop: the position is the first note
};
Music current;

// The next copy, loaded by the worker; read only after the worker is joined.
// An SDL thread, so SDL frees what it keeps per thread when the worker ends.
struct Spare {
  SDL_Thread* loader = nullptr;
  std::string path;
  Mix_Music* music = nullptr;
};
Spare spare;

int LoadSpare(void*) {
  spare.music = Mix_LoadMUS(spare.path.c_str());
  return 0;
}

void StartLoadingSpare() {
  if (spare.loader || spare.music) return;
  spare.path = current.path;
  // Without a worker the next restart loads the copy itself.
  spare.loader = SDL_CreateThread(LoadSpare, "music loader", nullptr);
}

Mix_Music* TakeSpare() {
  if (spare.loader) SDL_WaitThread(spare.loader, nullptr);
  spare.loader = nullptr;
  Mix_Music* music = spare.music;
  spare.music = nullptr;
  return music;
}

// Replaces the played copy by a fresh one, at its first note.
bool Rewind() {
  Mix_Music* fresh = TakeSpare();
  if (!fresh) fresh = Mix_LoadMUS(current.path.c_str());
  if (!fresh) return false;
  Mix_HaltMusic();
  Mix_FreeMusic(current.music);
  current.music = fresh;
  current.atStart = true;
  return true;
}

// fluidsynth writes every warning to stderr, one per note it has no voice
// for, without end for some files. Its warnings, notes and debug output are
// dropped; its first few errors still reach stderr. SDL2_mixer links it, so
// its logging is reached without linking it here.
constexpr int fluidPanic = 0;
constexpr int fluidError = 1;
constexpr int fluidLevels = 5;

void PassFewErrors(int level, const char* message, void*) {
  static int passed = 0;
  if (level <= fluidError && passed < 3 && message) {
    ++passed;
    std::fprintf(stderr, "fluidsynth: %s\n", message);
  }
}

void DropMessage(int, const char*, void*) {}

}  // namespace

namespace sdlhost {

void QuietenSynthesizer() {
  static bool done = false;
  if (done) return;
  done = true;
  void* fluidsynth = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_NOLOAD);
  if (!fluidsynth) return;
  using LogFunction = void (*)(int, const char*, void*);
  if (auto setLog = reinterpret_cast<LogFunction (*)(int, LogFunction, void*)>(
          dlsym(fluidsynth, "fluid_set_log_function"))) {
    for (int level = fluidPanic; level < fluidLevels; ++level)
      setLog(level, level <= fluidError ? PassFewErrors : DropMessage, nullptr);
  }
  dlclose(fluidsynth);
}

void ReleaseMusic() {
  if (Mix_Music* music = TakeSpare()) Mix_FreeMusic(music);
  if (current.music) {
    Mix_HaltMusic();
    Mix_FreeMusic(current.music);
  }
  current = Music{};
}

}  // namespace sdlhost

namespace host {

bool MusicLoad(const char* path) {
  sdlhost::ReleaseMusic();
  if (!path || !sdlhost::AudioReady()) return false;
  sdlhost::QuietenSynthesizer();
  current.music = sdlhost::TakePreparedMusic(path);
  if (!current.music) current.music = Mix_LoadMUS(path);
  if (!current.music) return false;
  current.path = path;
  current.atStart = true;
  return true;
}

bool MusicPlayFromStart() {
  if (!current.music) return false;
  if (!current.atStart && !Rewind()) return false;
  Mix_HaltMusic();
  // loops 0: once, then silence at the end.
  if (Mix_PlayMusic(current.music, 0) != 0) return false;
  // A halt does not undo an earlier pause of the mixer's music stream.
  Mix_ResumeMusic();
  current.atStart = false;
  current.paused = false;
  current.stopped = false;
  StartLoadingSpare();
  return true;
}

bool MusicPause() {
  if (!current.music) return false;
  if (Mix_PlayingMusic() && !current.paused) {
    Mix_PauseMusic();
    current.paused = true;
  }
  return true;
}

bool MusicResume() {
  if (!current.music) return false;
  if (current.paused) {
    Mix_ResumeMusic();
    current.paused = false;
    return true;
  }
  // Stopped or never played: the position is the first note. A piece that
  // played to its end stays there, silent.
  if (current.atStart || current.stopped) return MusicPlayFromStart();
  return true;
}

void MusicStop() {
  if (!current.music) return;
  Mix_HaltMusic();
  current.paused = false;
  current.stopped = true;
}

void MusicFree() { sdlhost::ReleaseMusic(); }

}  // namespace host
