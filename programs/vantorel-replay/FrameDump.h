// One JSON object per frame that ran: the game's state after the frame, the
// sprite list, and every sound and music request made since the previous line.
#pragma once

#include <ostream>
#include <string>

#include "platform/win32.h"

class Bitmap;

namespace replay {

// The resource a game picture was loaded from (2000-2015), 0 for a picture
// that is not in the game's slots.
WORD BitmapResourceId(const Bitmap* bitmap);
bool IsAlienBitmap(const Bitmap* bitmap);

// The line for the frame just run, without its line end. Reads the game's
// state and the headless host's sound and music records; `frame` counts from 1
// and `tick` is the clock at which the frame ran.
std::string FormatFrame(int frame, DWORD tick);

}  // namespace replay
