// The services' side of the demo recorder: each function stands in for the
// host call of the same name, and passes it through when nothing is recorded
// or played.
#pragma once

#include <string>

#include "platform/hosts/host.h"
#include "platform/win32.h"

namespace tap {

DWORD TickCount();
bool KeyDown(int virtualKey);
bool PollEvent(host::Event* event);
bool ReadJoystick(JOYINFO* info);
void ScreenSize(int* width, int* height);
bool WavePlaying();
bool OpenWindow(const char* title, int x, int y, int clientWidth, int clientHeight, std::string* why);

// Gives the processor to the host while the queue is empty.
void Idle(DWORD milliseconds);
// A look at the message queue begins.
void PeekStarted();

// The message queue was found empty: the end of a pass of the program's
// loop, and of a frame if the pass read the clock and polled the input.
void QueueEmpty();
// The window the host shows is about to close.
void WindowClosing();
// Whether drawing calls need to change pixels at this moment.
bool DrawingWanted();

}  // namespace tap
