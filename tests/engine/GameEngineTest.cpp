/*
 * Pins the state a GameEngine is in straight after construction, before any window exists, and how
 * it stores its two names. The engine publishes itself through GameEngine::current, so each engine
 * lives in its own scope and is gone before the next is built.
 */
#include "engine/GameEngine.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/hosts/headless/headless.h"

namespace {

TEST(GameEngineTest, Construction_SetsTheDocumentedStartingState) {
  headless::Reset();
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(std::uintptr_t{0x40});
  {
    GameEngine engine(instance, "Vantorel", "Vantorel", 1000, 1001, 1000, 700);
    EXPECT_EQ(GameEngine::current, &engine);
    EXPECT_EQ(engine.instance, instance);
    EXPECT_EQ(engine.window, nullptr);
    EXPECT_STREQ(engine.windowClass, "Vantorel");
    EXPECT_STREQ(engine.title, "Vantorel");
    EXPECT_EQ(engine.iconId, 1000);
    EXPECT_EQ(engine.smallIconId, 1001);
    EXPECT_EQ(engine.clientWidth, 1000);
    EXPECT_EQ(engine.clientHeight, 700);
    EXPECT_EQ(engine.frameDelay, 50);
    EXPECT_TRUE(engine.asleep);
    EXPECT_EQ(engine.joystickId, static_cast<UINT>(JOYSTICKID1));
    EXPECT_TRUE(engine.sprites.empty());
    EXPECT_GE(engine.sprites.capacity(), 50u);
    EXPECT_EQ(engine.midiDeviceId, 0u);
  }
  // The inner scope has destroyed the engine by now, and its destruction must have cleared the
  // pointer.
  EXPECT_EQ(GameEngine::current, nullptr);
}

TEST(GameEngineTest, Construction_CopiesNonEmptyNamesOnly) {
  const std::string thirtyOne(31, 'c');
  // The longest name kept is 31 characters: 31 given come back whole, while 40 given are cut to
  // the first 31.
  const std::string forty(40, 'f');
  struct Case {
    const char* given;
    std::string stored;
  };
  const Case cases[] = {{"", ""},
                        {nullptr, ""},
                        {"V", "V"},
                        {thirtyOne.c_str(), thirtyOne},
                        {forty.c_str(), forty.substr(0, 31)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    GameEngine engine(nullptr, c.given, c.given, 0, 0, 10, 10);
    EXPECT_EQ(std::string(engine.windowClass), c.stored);
    EXPECT_EQ(std::string(engine.title), c.stored);
  }
}

}  // namespace
