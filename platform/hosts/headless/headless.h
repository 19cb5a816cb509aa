// Controls of the headless host, for tests and tools.
//
// The headless host has no display and no sound device. Time is a virtual
// clock that only moves when told to, keys are pressed by the caller, the
// window's pixels can be read back, and every sound and music request is
// recorded with the virtual time at which it was made.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/hosts/host.h"
#include "platform/win32.h"

namespace headless {

// Forgets every window, key, record and setting, and sets the clock to 0.
// Call it at the start of each test.
void Reset();

// ---- Time ------------------------------------------------------------------------
void SetTickCount(DWORD tick);
// The clock as the host reads it, without the layer seeing a reading.
DWORD CurrentTick();
void AdvanceTime(DWORD milliseconds);

// ---- Keys and joystick --------------------------------------------------------------
void SetKey(int virtualKey, bool down);
void ReleaseAllKeys();
// With present false (the default) joyGetPos fails with JOYERR_UNPLUGGED.
void SetJoystick(bool present, const JOYINFO& state = {});

// ---- Screen and window ---------------------------------------------------------------
void SetScreenSize(int width, int height);  // default 1920 x 1080
// Makes the next host::OpenWindow fail, as with no display.
void FailNextWindow(bool fail = true);
// Queues an event for the services to take from host::PollEvent, as if the
// user had clicked, closed or switched windows.
void QueueHostEvent(const host::Event& event);
// Called whenever PeekMessageA finds the queue empty; lets a test or a tool
// drive a program from inside its own message loop (move the clock, press
// keys, post WM_CLOSE). An empty function removes it.
void SetIdleHandler(std::function<void()> handler);
// How long the host was allowed to wait at its last Idle, in milliseconds
// (0xFFFFFFFF: until an event): a handler that moves the clock by it stands
// for a host that waits as long as it may.
DWORD IdleWait();

// The main window's client pixels as last drawn, 0x00RRGGBB, rows top-down.
// Empty when no window exists.
int WindowWidth();
int WindowHeight();
const std::uint32_t* WindowPixels();
// One pixel as a COLORREF (0x00BBGGRR), CLR_INVALID outside the window.
COLORREF WindowPixel(int x, int y);
// How many finished pictures reached the "screen" (EndPaint, ReleaseDC).
int PresentCount();
bool SaveWindowPng(const std::string& path);
// Whether the host window is open, and what it was opened with: the title (as
// last changed) and the position of its outer frame on the screen.
bool WindowOpen();
std::string WindowTitle();
int WindowX();
int WindowY();
// The icon the window was given, 0xAARRGGBB, rows top-down; empty when none.
struct WindowIconImage {
  std::vector<std::uint32_t> argb;
  int width = 0;
  int height = 0;
};
const WindowIconImage& WindowIcon();

// ---- Sound and music records -----------------------------------------------------------
struct SoundRequest {
  WORD id;      // resource identifier, 0 when the request named no resource
  DWORD flags;  // as given to PlaySoundA
  bool played;  // false when SND_NOSTOP dropped it or the resource was missing
  DWORD tick;   // virtual time of the request
};
const std::vector<SoundRequest>& Sounds();
void ClearSounds();
// Whether the last sound that played is still audible at the current virtual time.
bool SoundPlaying();

enum class MusicState { Closed, Stopped, Playing, Paused };
struct MciRecord {
  UINT command;  // MCI_OPEN, MCI_SEEK, MCI_PLAY, MCI_PAUSE, MCI_CLOSE, ...
  DWORD flags;
  MCIERROR result;  // 0 on success
  DWORD tick;
  std::string element;  // the file name of an MCI_OPEN
};
const std::vector<MciRecord>& MciCommands();
void ClearMciCommands();
MusicState Music();
// Milliseconds of music played so far from the start of the file (pauses
// excluded); lets tests tell a resume from a restart.
DWORD MusicPosition();
// Makes the next MCI command with this message fail (MCI_SEEK, MCI_PLAY, ...).
void FailNextMci(UINT command);

// ---- Random numbers --------------------------------------------------------------------
// How many times crt::rand has been called since the last crt::srand.
std::uint64_t RandomDraws();

}  // namespace headless
