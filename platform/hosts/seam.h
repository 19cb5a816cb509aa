// The one way the services reach the host: through the seam a program has
// installed, which by default passes every call to the host linked in.
//
// A program that wants to stand between the layer and its host (the demo
// recorder keeps every value the host hands the layer, and hands them back
// on replay) installs a Seam of its own that wraps the one before it. Besides
// the calls of host.h, the seam hears of the moments of the message loop a
// recorder needs: a look at the queue begins, the queue was found empty, the
// host's window is about to close; and it is asked whether drawing must
// change pixels at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/hosts/host.h"
#include "platform/win32.h"

namespace host {

class Seam {
 public:
  virtual ~Seam() = default;

  // host.h, call for call.
  virtual bool OpenWindow(const char* title, int x, int y, int clientWidth, int clientHeight,
                          std::string* why);
  virtual void CloseWindow();
  virtual void SetWindowIcon(const std::uint32_t* argb, int width, int height);
  virtual void SetWindowTitle(const char* title);
  virtual void Present(const std::uint32_t* pixels, int width, int height);
  virtual void ScreenSize(int* width, int* height);
  virtual bool PollEvent(Event* event);
  virtual void Idle(DWORD milliseconds);
  virtual bool KeyDown(int virtualKey);
  virtual DWORD TickCount();
  virtual bool ReadJoystick(JOYINFO* info);
  virtual bool PlayWave(const BYTE* wave, std::size_t size, DWORD durationMs);
  virtual bool WavePlaying();
  virtual bool MusicLoad(const char* path);
  virtual bool MusicPlayFromStart();
  virtual bool MusicPause();
  virtual bool MusicResume();
  virtual void MusicStop();
  virtual void MusicFree();

  // The time stamp of a message: read from the host's clock, but never part
  // of what the program's path depends on.
  virtual DWORD MessageTime();

  // A look at the message queue begins.
  virtual void PeekStarted() {}
  // The message queue was found empty: the end of a pass of the program's
  // loop, just before the host is given the processor.
  virtual void QueueEmpty() {}
  // The window the host shows is about to close.
  virtual void WindowClosing() {}
  // Whether drawing calls need to change pixels at this moment.
  virtual bool DrawingWanted() { return true; }
};

// The seam the services call: the one installed last, or the plain one.
Seam& Installed();
// Installs a seam (not owned; it must outlive every call through it). Null
// puts the plain one back. Returns the one it replaces, for a seam that wraps it.
Seam* Install(Seam* seam);

}  // namespace host
