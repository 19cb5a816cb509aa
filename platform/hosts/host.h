// What the Windows-services layer needs from the machine it runs on.
//
// The services (user.cpp, gdi.cpp, kernel.cpp, multimedia.cpp, ...) are written
// once; a host supplies the window on screen, the events, the keyboard, the
// clock, the audio and the joystick. Three hosts implement this header: sdl/
// for a person at a real screen, web/ for a web page, and headless/ for tests
// and tools. The one linked into an executable is the one it gets.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win32.h"

namespace host {

// ---- The window ----------------------------------------------------------------
// The layer keeps the window's client pixels itself (32-bit, 0x00RRGGBB, rows
// top-down, pitch = width). The host only shows them.

// Opens the visible window with the given client size and position of its
// outer frame on the screen. On failure returns false and says why.
bool OpenWindow(const char* title, int x, int y, int clientWidth, int clientHeight, std::string* why);
void CloseWindow();
// Icon pixels: 0xAARRGGBB, rows top-down.
void SetWindowIcon(const std::uint32_t* argb, int width, int height);
// Gives the open window a new title (UTF-8).
void SetWindowTitle(const char* title);
// Shows a finished picture of the whole client area.
void Present(const std::uint32_t* pixels, int width, int height);
// Size of the primary screen in pixels.
void ScreenSize(int* width, int* height);

// ---- Events ----------------------------------------------------------------------
// PauseKey is the player's pause key (P or Pause): it pauses the program as
// losing the focus does, and the next one resumes it.
enum class EventKind { Activate, Deactivate, Close, Expose, MouseMove, MouseDown, MouseUp, PauseKey };
struct Event {
  EventKind kind;
  int x = 0;  // client coordinates for mouse events
  int y = 0;
  bool left = true;  // which button, for MouseDown and MouseUp
};
// Takes the next pending event, never blocking.
bool PollEvent(Event* event);
// Called when the message queue has been found empty. A host may give the
// processor away here until its next event arrives, but for no longer than
// the given milliseconds: 0 returns at once, 1 means a little under one tick
// of the clock, 0xFFFFFFFF as long as no event comes.
void Idle(DWORD milliseconds);
// The part of an Idle a host that can wait for its events may spend waiting
// for them: all but the last two ticks, which it gives a tick at a time so
// the wait never runs past a due time, and at most half a second at once, so
// a program asleep until an event still looks in now and then. 0: none.
constexpr DWORD EventWaitWithin(DWORD milliseconds) {
  constexpr DWORD watchedTicks = 2;
  constexpr DWORD longestWait = 500;
  return milliseconds > watchedTicks ? std::min(milliseconds - watchedTicks, longestWait) : 0;
}

// ---- Input and time -----------------------------------------------------------------
// Whether the key with this Windows virtual-key code is down at this moment.
bool KeyDown(int virtualKey);
// Milliseconds from a fixed starting point, wrapping at 32 bits.
DWORD TickCount();
// Reads the first joystick; false when there is none.
bool ReadJoystick(JOYINFO* info);

// ---- Sound effects ---------------------------------------------------------------------
// Plays a complete RIFF WAVE image from memory, cutting off any sound that
// plays. The bytes stay valid for the life of the process. durationMs is the
// length the layer computed from the WAVE header.
bool PlayWave(const BYTE* wave, std::size_t size, DWORD durationMs);
// Whether a sound started by PlayWave is still audible.
bool WavePlaying();

// ---- Music ---------------------------------------------------------------------------------
// One MIDI file at a time. The layer has already checked that the file is MIDI.
bool MusicLoad(const char* path);
bool MusicPlayFromStart();  // from the first note, once, no looping
bool MusicPause();
bool MusicResume();  // from where MusicPause stopped it
void MusicStop();    // silent, position back at the start
void MusicFree();

}  // namespace host
