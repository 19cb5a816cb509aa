// A game controller plays the game: SDL's virtual controller, plugged in while
// the game runs, starts a round with Start, steers with the D-pad and the left
// stick and fires with A; pulled out, it leaves nothing held down. Runs on
// SDL's dummy video driver, which needs no display; its window never has the
// focus, so SDL is told to read controllers in the background.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/GameEngine.h"
#include "engine/Hooks.h"
#include "game/GameState.h"
#include "platform/layer_internal.h"
#include "platform/resource_module.h"
#include "platform/win32.h"
#include "sprites/Sprite.h"

namespace {

class GamepadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vantorel-gamepad-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    ASSERT_TRUE(ConfigureGame(ModuleHandle(executableResources)));
    ASSERT_TRUE(GameEngine::current->CreateMainWindow(SW_SHOWNORMAL));
    Pump();
  }

  void TearDown() override {
    if (pad_) Unplug();
    if (engine && engine->window) DestroyWindow(engine->window);
    Pump();
    layer::ResetWindows();  // the class, so the next test registers it again
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }

  // Hot-plugged: the host learns of it from its event queue.
  void PlugIn() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Vantorel test pad";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    index_ = index;
    pad_ = SDL_JoystickOpen(index);
    ASSERT_NE(pad_, nullptr) << SDL_GetError();
    Pump();
  }

  void Unplug() {
    SDL_JoystickClose(pad_);
    pad_ = nullptr;
    SDL_JoystickDetachVirtual(index_);
    Pump();
  }

  void Press(SDL_GameControllerButton button, bool down) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(pad_, button, down ? 1 : 0), 0) << SDL_GetError();
    Pump();
  }

  void Stick(Sint16 x) {
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, x);
    Pump();
  }

  // What the frame loop does between frames: it reads the clock on every
  // pass, so the layer never waits long for an event.
  static void Pump() {
    GetTickCount();
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }

  static void Frame() {
    Pump();
    ReadKeyboard();
    engine->ReadJoystick();
    StepGame();
  }

  static int Missiles() {
    int count = 0;
    for (Sprite* sprite : engine->sprites) count += sprite->bitmap == shipMissileBitmap;
    return count;
  }

  std::filesystem::path folder_;
  std::filesystem::path previous_;
  SDL_Joystick* pad_ = nullptr;
  int index_ = -1;
};

TEST_F(GamepadTest, PluggedInPadStartsARoundSteersAndFires) {
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_EQ(attractMode, 1) << "with no pad and no key, the title stays";

  PlugIn();
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_EQ(attractMode, 1) << "a pad at rest presses nothing";

  Press(SDL_CONTROLLER_BUTTON_START, true);
  Frame();
  Press(SDL_CONTROLLER_BUTTON_START, false);
  ASSERT_EQ(attractMode, 0) << "Start acts as Enter";
  ASSERT_NE(playerShip, nullptr);

  Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  Frame();
  Frame();
  EXPECT_EQ(playerShip->velocity.x, 8) << "D-pad right acts as Right";
  Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
  Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  Frame();
  EXPECT_EQ(playerShip->velocity.x, 4) << "D-pad left acts as Left";
  Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);

  Stick(-32768);
  Frame();
  EXPECT_EQ(playerShip->velocity.x, 0) << "the left stick pushed left acts as Left";
  Stick(8000);  // a little off centre is still at rest
  Frame();
  EXPECT_EQ(playerShip->velocity.x, 0);
  Stick(32767);
  Frame();
  EXPECT_EQ(playerShip->velocity.x, 4) << "the left stick pushed right acts as Right";
  Stick(0);

  const int before = Missiles();
  Press(SDL_CONTROLLER_BUTTON_A, true);
  Frame();
  Press(SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_EQ(Missiles(), before + 1) << "A acts as Space";
  EXPECT_FALSE(GetAsyncKeyState(VK_SPACE) < 0);
}

TEST_F(GamepadTest, UnpluggedPadHoldsNothingDown) {
  PlugIn();
  Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  Press(SDL_CONTROLLER_BUTTON_START, true);
  ASSERT_TRUE(GetAsyncKeyState(VK_RIGHT) < 0);
  ASSERT_TRUE(GetAsyncKeyState(VK_RETURN) < 0);
  Unplug();
  EXPECT_FALSE(GetAsyncKeyState(VK_RIGHT) < 0);
  EXPECT_FALSE(GetAsyncKeyState(VK_RETURN) < 0);

  PlugIn();  // and back again
  Press(SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_TRUE(GetAsyncKeyState(VK_RETURN) < 0);
}

}  // namespace
