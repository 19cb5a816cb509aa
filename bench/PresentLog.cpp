// Loaded with LD_PRELOAD into the real game: notes the monotonic time of every
// picture the SDL host shows, one line of nanoseconds each, in the file named
// by VANTOREL_PRESENT_LOG. The game and its host are not changed or rebuilt.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

std::FILE* Log() {
  static std::FILE* log = [] {
    const char* path = std::getenv("VANTOREL_PRESENT_LOG");
    return path && *path ? std::fopen(path, "w") : nullptr;
  }();
  return log;
}

void Note() {
  if (std::FILE* log = Log()) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(log, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(log);
  }
}

}  // namespace

// A picture reaches the screen through a renderer or through the window's own
// surface, whole or in part; each is one picture.
extern "C" void SDL_RenderPresent(void* renderer) {
  using Present = void (*)(void*);
  static Present next = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  if (next) next(renderer);
  Note();
}

extern "C" int SDL_UpdateWindowSurface(void* window) {
  using Update = int (*)(void*);
  static Update next = reinterpret_cast<Update>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface"));
  int result = next ? next(window) : -1;
  Note();
  return result;
}

extern "C" int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
  using Update = int (*)(void*, const void*, int);
  static Update next = reinterpret_cast<Update>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects"));
  int result = next ? next(window, rects, count) : -1;
  Note();
  return result;
}
