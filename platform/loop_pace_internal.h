// How long a message loop that found its queue empty may wait for the host's
// next event without the program seeing any difference.
//
// A program that polls (the frame loop peeks, reads the tick count and runs a
// frame once it is past a due time) acts differently only when a message
// arrives or when its due time comes. The layer sees which of its services a
// pass of the loop uses between two empty peeks, and from the tick counts at
// which frames (passes that went on to poll the input) began, learns the
// loop's period; between frames it may then wait until the tick at which the
// next frame could be due.
#pragma once

#include "platform/win32.h"

namespace pace {

// Waiting for the host's next event, however long that takes.
constexpr DWORD untilEvent = 0xFFFFFFFF;

// What the program does between two empty peeks.
void MessageTaken();
void TickRead(DWORD tick);
void InputPolled();

// At an empty peek, given the tick count now: milliseconds the host may wait
// for an event before the loop must look again (0: at once; 1: about a tick,
// as a loop polling the clock needs; untilEvent: only a message can change
// what the loop does next).
DWORD IdleWait(DWORD now);

void Reset();

}  // namespace pace
