// Playing on a score table: `vantorel --online URL` takes a session from the
// server before the game starts, so the game is seeded as the server chose,
// and offers each finished round to it while the game goes on.
//
// Nothing here runs without the launcher's VANTOREL_ONLINE. The network is
// used from one thread of its own: the frame loop only hands it the demo
// recorded so far, and never waits for an answer.
#pragma once

#include <optional>
#include <string>

#include "demo/clock_shift.h"

namespace online {

// Where the score table is: http or https, a host, an optional port and an
// optional path it is served under. Anything else is refused.
struct ServerAddress {
  std::string origin;  // "https://scores.example:8443"
  std::string base;    // "" or "/scores", without a trailing slash
};
std::optional<ServerAddress> ParseAddress(const std::string& url);

// Asks the server for a session, waiting a few seconds at most; on failure
// says why in `why`.
std::optional<demo::SessionStart> TakeSession(const ServerAddress& server, std::string* why);

// From here on, each round the recording finishes is offered to the server
// as `name`, and the answer printed as one line on stdout. Call it once,
// after StartRecording.
void OfferRounds(const ServerAddress& server, const std::string& name);

// Waits for the offers still under way to be answered (or to give up), so a
// round finished just before the window closed is not lost.
void FinishOffers();

}  // namespace online
