// What the player does before and during each frame of a replay: which keys
// are held, and how often the window loses and regains the focus just before
// the frame runs.
//
// A key script is text, one line per change:
//   FRAME WORD...        from frame FRAME on, the keys named are held
//                        (left, right, space, enter, or none)
//   FRAME deactivate     the window loses the focus just before frame FRAME
//   FRAME activate       ... and gets it back; always right after its deactivate
//   FRAME pause          the pause key is pressed just before frame FRAME, and
//                        again a second later
// Frames count from 1 and the lines come in ascending frame order; '#' starts
// a comment line.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace replay {

enum KeyBits : unsigned {
  KeyLeft = 0x1,
  KeyRight = 0x2,
  KeySpace = 0x4,
  KeyEnter = 0x8,
};

struct FrameInput {
  unsigned keys = 0;      // KeyBits held while the frame runs
  int focusSwitches = 0;  // deactivate/activate pairs delivered just before it
  int pauses = 0;         // pauses of a second each, after the focus switches
};

// Input for frames 1, 2, 3, ..., asked for once each and in that order.
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual FrameInput ForFrame(int frame) = 0;
};

struct ScriptError {
  int line = 0;  // 1-based
  std::string message;
};

class KeyScript : public InputSource {
 public:
  // The whole script, or the first malformed line.
  static std::optional<KeyScript> Parse(std::istream& text, ScriptError* error);

  FrameInput ForFrame(int frame) override;

 private:
  struct Change {
    int frame;
    bool focus;     // a deactivate/activate pair
    bool pause;     // a pause; with neither, a change of keys
    unsigned keys;  // for a change of keys
  };

  std::vector<Change> changes_;
  std::size_t next_ = 0;
  unsigned held_ = 0;
};

}  // namespace replay
