// The synthesizer made ready at start-up, so that the first round's music
// opens without holding the game's frames back.
//
// SDL2_mixer builds a new fluidsynth synthesizer, with its soundfont, for
// every piece it loads, and that takes tens of milliseconds (hundreds on a
// busy machine). The file to play is known only when the music is opened,
// but the synthesizer is built before the file is read: a worker starts
// loading a piece whose bytes are not there yet, builds the synthesizer, and
// waits in its first read until the music is opened and hands it the file.
// What is left then is copying the bytes.
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/hosts/sdl/sdl_host_internal.h"

namespace {

struct Prepared {
  SDL_Thread* loader = nullptr;
  SDL_mutex* lock = nullptr;
  SDL_cond* handedOver = nullptr;
  bool given = false;
  // Set once before `given`, read by the loader only after it.
  std::vector<Uint8> bytes;
  Sint64 position = 0;  // the loader's alone
  Mix_Music* music = nullptr;
};
Prepared prepared;

void AwaitBytes() {
  SDL_LockMutex(prepared.lock);
  while (!prepared.given) SDL_CondWait(prepared.handedOver, prepared.lock);
  SDL_UnlockMutex(prepared.lock);
}

Sint64 Size(SDL_RWops*) {
  AwaitBytes();
  return static_cast<Sint64>(prepared.bytes.size());
}

Sint64 Seek(SDL_RWops*, Sint64 offset, int whence) {
  // The mixer asks where it stands before it builds the synthesizer.
  if (whence == RW_SEEK_CUR && offset == 0) return prepared.position;
  AwaitBytes();
  const auto size = static_cast<Sint64>(prepared.bytes.size());
  const Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? prepared.position : size;
  prepared.position = std::clamp<Sint64>(base + offset, 0, size);
  return prepared.position;
}

size_t Read(SDL_RWops*, void* out, size_t size, size_t count) {
  AwaitBytes();
  if (size == 0) return 0;
  const auto left = static_cast<size_t>(static_cast<Sint64>(prepared.bytes.size()) - prepared.position);
  const size_t whole = std::min(count, left / size);
  if (whole == 0) return 0;
  std::memcpy(out, prepared.bytes.data() + prepared.position, whole * size);
  prepared.position += static_cast<Sint64>(whole * size);
  return whole;
}

size_t Write(SDL_RWops*, const void*, size_t, size_t) { return 0; }

int Close(SDL_RWops* bytes) {
  SDL_FreeRW(bytes);
  return 0;
}

int Load(void* bytes) {
  // MIDI by name, as Mix_LoadMUS takes a ".mid" file: nothing is read before
  // the synthesizer stands.
  prepared.music = Mix_LoadMUSType_RW(static_cast<SDL_RWops*>(bytes), MUS_MID, 1);
  return 0;
}

Mix_Music* HandOver(std::vector<Uint8> bytes) {
  SDL_LockMutex(prepared.lock);
  prepared.bytes = std::move(bytes);
  prepared.given = true;
  SDL_CondBroadcast(prepared.handedOver);
  SDL_UnlockMutex(prepared.lock);
  SDL_WaitThread(prepared.loader, nullptr);
  prepared.loader = nullptr;
  Mix_Music* music = prepared.music;
  prepared.music = nullptr;
  prepared.bytes.clear();
  return music;
}

}  // namespace

namespace sdlhost {

void PrepareSynthesizer() {
  static bool tried = false;
  if (tried) return;
  tried = true;
  if (!AudioReady()) return;
  QuietenSynthesizer();
  prepared.lock = SDL_CreateMutex();
  prepared.handedOver = SDL_CreateCond();
  SDL_RWops* bytes = SDL_AllocRW();
  if (!prepared.lock || !prepared.handedOver || !bytes) {
    if (bytes) SDL_FreeRW(bytes);
    return;
  }
  bytes->size = Size;
  bytes->seek = Seek;
  bytes->read = Read;
  bytes->write = Write;
  bytes->close = Close;
  prepared.loader = SDL_CreateThread(Load, "synthesizer", bytes);
  if (!prepared.loader) SDL_FreeRW(bytes);
}

Mix_Music* TakePreparedMusic(const char* path) {
  if (!prepared.loader) return nullptr;
  size_t size = 0;
  void* data = SDL_LoadFile(path, &size);
  if (!data) return nullptr;
  // Another kind of file is the mixer's to recognise, as before.
  const bool midi = size >= 4 && std::memcmp(data, "MThd", 4) == 0;
  std::vector<Uint8> bytes;
  if (midi) bytes.assign(static_cast<Uint8*>(data), static_cast<Uint8*>(data) + size);
  SDL_free(data);
  return midi ? HandOver(std::move(bytes)) : nullptr;
}

void ReleaseSynthesizer() {
  if (prepared.loader) {
    // An empty piece ends the wait.
    if (Mix_Music* music = HandOver({})) Mix_FreeMusic(music);
  }
  if (prepared.handedOver) SDL_DestroyCond(prepared.handedOver);
  if (prepared.lock) SDL_DestroyMutex(prepared.lock);
  prepared = Prepared{};
}

}  // namespace sdlhost
