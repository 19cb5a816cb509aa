// What the services offer their hosts beyond the Windows API: putting the
// layer back into its start state between tests, and watching the multimedia
// requests a test wants to inspect.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace layer {

// Each forgets the module's handles and state without sending any message.
void ResetWindows();     // windows, classes, the message queue, activation
void ResetIcons();       // loaded icons
void ResetFiles();       // open files (closing them releases their locks)
void ResetMultimedia();  // the MCI device
void ResetRandom();      // state 1, no draws

// The window the host shows, or null; for a host that must close it itself.
HWND HostWindow();
// Its client pixels (0x00RRGGBB, rows top-down), or null when there is none.
const std::uint32_t* HostWindowPixels(int* width, int* height);

// Draws of crt::rand since the last crt::srand.
std::uint64_t RandomDraws();
// The seed of the last crt::srand (1 before any).
std::uint32_t RandomSeed();

// A host that wants to see the multimedia requests installs this once; every
// member may be null. failMci is asked before each MCI command is carried
// out: true makes the command fail with MCIERR_HARDWARE and do nothing.
struct MultimediaObserver {
  bool (*failMci)(UINT command);
  void (*mciCommand)(UINT command, DWORD flags, MCIERROR result, const char* element);
  void (*soundRequest)(WORD id, DWORD flags, bool played);
};
void SetMultimediaObserver(const MultimediaObserver* observer);

}  // namespace layer
