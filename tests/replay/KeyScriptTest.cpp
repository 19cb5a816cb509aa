// Reading key scripts: what each frame gets, and which line a bad script is
// refused at.
#include "programs/vantorel-replay/KeyScript.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using replay::FrameInput;
using replay::KeyEnter;
using replay::KeyLeft;
using replay::KeyRight;
using replay::KeyScript;
using replay::KeySpace;
using replay::ScriptError;

// Feeds the text through a string stream, so the cases need no script file. The error pointer is
// handed straight on; callers that expect success leave it null, and the refusal test passes a
// ScriptError to read back.
std::optional<KeyScript> Parse(const std::string& text, ScriptError* error = nullptr) {
  std::istringstream in(text);
  return KeyScript::Parse(in, error);
}

// One row for one frame. The pauses default to 0, so rows for frames without a pause can leave the
// third number out.
struct Expected {
  unsigned keys;
  int focusSwitches;
  int pauses = 0;
};

// Row i stands for frame i + 1, since frames count from 1. The frames are asked for one after
// another in rising order, as a run would, so the rows must leave no frame out.
void ExpectFrames(KeyScript& script, const std::vector<Expected>& frames) {
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    const FrameInput input = script.ForFrame(static_cast<int>(i) + 1);
    EXPECT_EQ(input.keys, frames[i].keys);
    EXPECT_EQ(input.focusSwitches, frames[i].focusSwitches);
    EXPECT_EQ(input.pauses, frames[i].pauses);
  }
}

// Traced by frame: 4 has no line and still holds left and space from 3. In 5 one deactivate and
// activate pair counts as one switch, and none lets go of the keys. In 7 the repeated right is a
// single key, the carriage return is ignored and two pairs give 2. Frame 8 has only a pause, so
// right stays held.
TEST(KeyScriptTest, Parse_HoldsEachLinesKeysUntilTheNextLineAndDeliversFocusSwitchesAndPausesOnce) {
  std::optional<KeyScript> script = Parse(
      "# a round, a switch away and back, and two more\n"
      "2 enter\n"
      "\n"
      "   3 left  space\t\n"
      "5 deactivate\n"
      "5 activate\n"
      "5 none\n"
      "7 right right\r\n"
      "7 deactivate\n"
      "7 activate\n"
      "7 deactivate\n"
      "7 activate\n"
      "  # an indented comment\n"
      "8 pause\n"
      "9 left right space enter\n"
      "9 pause\n"
      "9 pause\n");
  // Must stop the test here, as the script is dereferenced next.
  ASSERT_TRUE(script.has_value());
  // The tenth row goes one frame past the script's last line: the four keys are still held, but
  // the two pauses of frame 9 do not come again.
  ExpectFrames(*script, {
                            {0, 0},
                            {KeyEnter, 0},
                            {KeyLeft | KeySpace, 0},
                            {KeyLeft | KeySpace, 0},
                            {0, 1},
                            {0, 0},
                            {KeyRight, 2},
                            {KeyRight, 0, 1},
                            {KeyLeft | KeyRight | KeySpace | KeyEnter, 0, 2},
                            {KeyLeft | KeyRight | KeySpace | KeyEnter, 0},
                        });
}

TEST(KeyScriptTest, Parse_EmptyOrCommentOnlyScriptHoldsNoKey) {
  for (const char* text : {"", "\n\n", "# nothing\n   \n"}) {
    SCOPED_TRACE(text);
    std::optional<KeyScript> script = Parse(text);
    ASSERT_TRUE(script.has_value());
    ExpectFrames(*script, {{0, 0}, {0, 0}, {0, 0}});
  }
}

TEST(KeyScriptTest, Parse_RefusesMalformedLinesNamingTheLine) {
  struct Case {
    const char* text;
    int line;
    const char* message;  // a part of the message
  };
  const Case cases[] = {
      {"1 jump\n", 1, "unknown word 'jump'"},
      {"1 Left\n", 1, "unknown word 'Left'"},
      {"# keys\n2 left\n1 right\n", 3, "frame 1 comes after frame 2"},
      {"3 left\n3 right\n", 2, "keys of frame 3 are given twice"},
      {"0 left\n", 1, "frames count from 1"},
      {"-1 left\n", 1, "'-1' is not a frame number"},
      {"2x left\n", 1, "'2x' is not a frame number"},
      {"left\n", 1, "'left' is not a frame number"},
      {"99999999999 left\n", 1, "too large"},
      {"3\n", 1, "names no keys"},
      {"1 left\n\n# away\n4 deactivate\n5 activate\n", 4, "not followed by '4 activate'"},
      {"4 deactivate\n", 1, "not followed by '4 activate'"},
      {"4 deactivate\n4 left\n", 1, "not followed by '4 activate'"},
      {"4 deactivate\n4 deactivate\n4 activate\n", 1, "not followed by '4 activate'"},
      {"1 left\n4 activate\n", 2, "activate without a deactivate"},
      {"4 deactivate left\n", 1, "'deactivate' stands alone"},
      {"4 left activate\n", 1, "'activate' stands alone"},
      {"4 none left\n", 1, "'none' stands alone"},
      {"4 pause left\n", 1, "'pause' stands alone"},
      {"4 left pause\n", 1, "'pause' stands alone"},
      {"4 deactivate\n4 pause\n4 activate\n", 1, "not followed by '4 activate'"},
      {"5 pause\n4 left\n", 2, "frame 4 comes after frame 5"},
      {"4 deactivate\n4 activate\n3 left\n", 3, "frame 3 comes after frame 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Made anew for each case, so a line or message left by the case before cannot satisfy the
    // checks.
    ScriptError error;
    EXPECT_FALSE(Parse(c.text, &error).has_value());
    EXPECT_EQ(error.line, c.line);
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
  }
}

}  // namespace
