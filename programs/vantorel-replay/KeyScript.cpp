/*
 * Parses a key script into a list of changes and then plays that list back frame by frame. Parse
 * checks each line against the state left by the lines before it and stops at the first error, so
 * the list it returns is in ascending frame order. ForFrame relies on that order: it walks the
 * list with a cursor that never goes back and carries the held keys from frame to frame, so one
 * KeyScript serves one run.
 */
#include "programs/vantorel-replay/KeyScript.h"

#include <charconv>
#include <climits>
#include <sstream>

#include "programs/vantorel-replay/Quote.h"

namespace replay {
namespace {

struct KeyWord {
  const char* word;
  unsigned bits;
};
constexpr KeyWord keyWords[] = {
    {"left", KeyLeft}, {"right", KeyRight}, {"space", KeySpace}, {"enter", KeyEnter}, {"none", 0},
};

// An unknown word gives nullopt, which is not the same as the 0 bits of "none".
std::optional<unsigned> KeyBitsOf(const std::string& word) {
  for (const KeyWord& entry : keyWords) {
    if (word == entry.word) return entry.bits;
  }
  return std::nullopt;
}

// Plain decimal digits only: no sign, no blanks, nothing after them.
std::optional<long long> ParseFrame(const std::string& token) {
  long long value = 0;
  const char* end = token.data() + token.size();
  // from_chars would accept a leading minus sign, so the first character is checked here.
  if (token.empty() || token[0] < '0' || token[0] > '9') return std::nullopt;
  auto [stop, failure] = std::from_chars(token.data(), end, value);
  // Overflow fails too: a number beyond long long is refused as no frame number, while 3000000000
  // passes here and is then called too large by Parse.
  if (failure != std::errc{} || stop != end) return std::nullopt;
  return value;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream stream(line);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// A word of the script as a message shows it: raw bytes, or a line of
// thousands, would make the message itself a hazard.
std::string Shown(const std::string& word) { return Quoted(word, 40); }

}  // namespace

std::optional<KeyScript> KeyScript::Parse(std::istream& text, ScriptError* error) {
  KeyScript script;
  int lineNumber = 0;
  int previousFrame = 1;
  // 0 can mean that no key line came yet, because frames start at 1.
  int lastKeyFrame = 0;
  // The deactivate line still waiting for its activate, 0 when none.
  int openDeactivateLine = 0;
  int openDeactivateFrame = 0;

  auto fail = [&](int line, std::string message) -> std::optional<KeyScript> {
    if (error) *error = ScriptError{line, std::move(message)};
    return std::nullopt;
  };

  for (std::string line; std::getline(text, line);) {
    ++lineNumber;
    std::vector<std::string> words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;

    std::optional<long long> frame = ParseFrame(words[0]);
    if (!frame) return fail(lineNumber, Shown(words[0]) + " is not a frame number");
    if (*frame < 1) return fail(lineNumber, "frames count from 1");
    if (*frame > INT_MAX) return fail(lineNumber, "frame " + Shown(words[0]) + " is too large");
    const int at = static_cast<int>(*frame);
    if (words.size() == 1)
      return fail(lineNumber, "frame " + std::to_string(at) + " names no keys (write none to release them)");

    const bool deactivate = words[1] == "deactivate";
    const bool activate = words[1] == "activate";
    if (openDeactivateLine != 0 && !(activate && at == openDeactivateFrame)) {
      return fail(openDeactivateLine, "deactivate at frame " + std::to_string(openDeactivateFrame) +
                                          " is not followed by '" + std::to_string(openDeactivateFrame) +
                                          " activate'");
    }
    if (at < previousFrame) {
      return fail(lineNumber,
                  "frame " + std::to_string(at) + " comes after frame " + std::to_string(previousFrame));
    }

    if (words[1] == "pause") {
      if (words.size() > 2) return fail(lineNumber, "'pause' stands alone on its line");
      script.changes_.push_back(Change{at, false, true, 0});
      previousFrame = at;
      continue;
    }

    if (deactivate || activate) {
      if (words.size() > 2) return fail(lineNumber, "'" + words[1] + "' stands alone on its line");
      if (deactivate) {
        openDeactivateLine = lineNumber;
        openDeactivateFrame = at;
      } else {
        if (openDeactivateLine == 0) return fail(lineNumber, "activate without a deactivate before it");
        openDeactivateLine = 0;
        // The pair becomes a single change, stored only once it is complete.
        script.changes_.push_back(Change{at, true, false, 0});
      }
      previousFrame = at;
      continue;
    }

    // Frames never go down, so comparing with the last key line finds a repeat even when other
    // lines stand between: "7 left", "7 pause", "7 right" fails on the third.
    if (at == lastKeyFrame)
      return fail(lineNumber, "the keys of frame " + std::to_string(at) + " are given twice");
    unsigned keys = 0;
    bool none = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
      const std::string& word = words[i];
      if (word == "deactivate" || word == "activate" || word == "pause")
        return fail(lineNumber, "'" + word + "' stands alone on its line");
      std::optional<unsigned> bits = KeyBitsOf(word);
      if (!bits) return fail(lineNumber, "unknown word " + Shown(word));
      if (word == "none") none = true;
      keys |= *bits;
    }
    // The bits alone could not tell, as "none left" gives the same mask as "left".
    if (none && words.size() > 2) return fail(lineNumber, "'none' stands alone on its line");

    script.changes_.push_back(Change{at, false, false, keys});
    lastKeyFrame = at;
    previousFrame = at;
  }
  if (openDeactivateLine != 0) {
    return fail(openDeactivateLine, "deactivate at frame " + std::to_string(openDeactivateFrame) +
                                        " is not followed by '" + std::to_string(openDeactivateFrame) +
                                        " activate'");
  }
  return script;
}

// With "2 left" and "5 none", frames 2 to 4 get KeyLeft and frame 5 gets 0. Several pauses or
// focus pairs on one frame add up.
FrameInput KeyScript::ForFrame(int frame) {
  FrameInput input;
  while (next_ < changes_.size() && changes_[next_].frame <= frame) {
    const Change& change = changes_[next_++];
    // Changes of an earlier frame were applied then; only this frame's focus switches remain to deliver.
    if (change.focus) {
      if (change.frame == frame) ++input.focusSwitches;
    } else if (change.pause) {
      if (change.frame == frame) ++input.pauses;
    } else {
      // Key changes take effect even when their frame has passed, since keys stay held until the
      // next change.
      held_ = change.keys;
    }
  }
  input.keys = held_;
  return input;
}

}  // namespace replay
