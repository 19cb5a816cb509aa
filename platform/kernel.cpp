// The tick count and the plain 8-bit string helpers of KERNEL32.
#include <cstring>

#include "platform/hosts/seam.h"
#include "platform/loop_pace_internal.h"
#include "platform/win32.h"

DWORD WINAPI GetTickCount() {
  const DWORD tick = host::Installed().TickCount();
  pace::TickRead(tick);
  return tick;
}

namespace {
// Each thread has its own, as on Windows. The browser build has one thread,
// and its linker takes no thread-local storage without shared memory.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
DWORD lastError = ERROR_SUCCESS;
#else
thread_local DWORD lastError = ERROR_SUCCESS;
#endif
}  // namespace

DWORD WINAPI GetLastError() { return lastError; }

void WINAPI SetLastError(DWORD error) { lastError = error; }

// Windows guards both against bad pointers; a null one is the only bad
// pointer we can recognise.
int WINAPI lstrlenA(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

LPSTR WINAPI lstrcpyA(LPSTR destination, LPCSTR source) {
  if (!destination || !source) return nullptr;
  std::memmove(destination, source, std::strlen(source) + 1);
  return destination;
}
