// A game played in the score table's session: the host's clock, shifted so
// that the game seeds its random numbers with the session's seed.
//
// The game seeds with its first reading of the clock once its window is
// open. The shift is a seam installed before the recorder, so the recorder
// keeps the shifted readings and a replay needs nothing of it; the readings
// advance in real time from the seed, so the game's pace is the host's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace demo {

struct SessionStart {
  std::string token;
  std::uint32_t seed = 0;
};

// The session the environment names (VANTOREL_SESSION and VANTOREL_SEED),
// none when neither is set. A bad token or seed, or one without the other,
// is said on stderr in one line (as `program`) and gives none: an ordinary game.
std::optional<SessionStart> SessionFromEnvironment(const char* program);

// The seed as text, 0 to 4294967295 in decimal; none for anything else.
std::optional<std::uint32_t> ParseSeed(const std::string& text);

// Shifts every reading of the host's clock from here on so that the first
// reading after the window opens is `seed`. Call it once, before
// InstallRecorder.
void InstallClockShift(std::uint32_t seed);

}  // namespace demo
