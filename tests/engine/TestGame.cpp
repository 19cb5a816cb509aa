/*
 * Stands in for the game behind the engine's hooks: the hooks log what the engine did and act as
 * the current options tell them. Options and record are file-wide state shared by the tests and
 * the hooks, so a test resets them, sets options, runs WinMain through RunWinMain and then reads
 * the record. The engine is created in ConfigureGame, reached afterwards through
 * GameEngine::current, and deleted in OnWindowDestroy.
 */
#include "tests/engine/TestGame.h"

#include <algorithm>

#include "engine/Hooks.h"
#include "platform/hosts/headless/headless.h"
#include "platform/resource_module.h"

namespace testgame {

namespace {

Options currentOptions;
Record currentRecord;
const ResourceModule noResources{nullptr, 0};

void Note(std::string call) { currentRecord.calls.push_back(std::move(call)); }

}  // namespace

Options& options() { return currentOptions; }
Record& record() { return currentRecord; }

// Assigns in place, so references got earlier from options() and record() stay valid and see the
// fresh values.
void Reset() {
  currentOptions = Options{};
  currentRecord = Record{};
}

int Count(const std::string& call) {
  // Matches the whole string, arguments included: "OnJoystick" does not count "OnJoystick 0".
  return static_cast<int>(std::count(currentRecord.calls.begin(), currentRecord.calls.end(), call));
}

int RunWinMain(const std::function<bool(int pass)>& script, int showCommand) {
  // Ends a run whose script never returns false: passes 0 to 99999 run, then the window is closed.
  constexpr int passLimit = 100000;
  int pass = 0;
  bool closing = false;
  headless::SetIdleHandler([&] {
    // Idle calls can still come after the close is posted; the script must not run again and a
    // second WM_CLOSE must not be posted.
    if (closing) return;
    if (pass >= passLimit || !script(pass)) {
      closing = true;
      PostMessageA(currentRecord.window, WM_CLOSE, 0, 0);
    }
    ++pass;
  });
  char commandLine[] = "";
  int exitCode = WinMain(ModuleHandle(noResources), nullptr, commandLine, showCommand);
  // The handler captures this function's locals by reference, so it must be gone before they are.
  headless::SetIdleHandler({});
  return exitCode;
}

}  // namespace testgame

using testgame::currentOptions;
using testgame::currentRecord;
using testgame::Note;

BOOL ConfigureGame(HINSTANCE instance) {
  Note("ConfigureGame");
  if (!currentOptions.configureResult) return FALSE;
  GameEngine* engine =
      new GameEngine(instance, currentOptions.windowClass.c_str(), currentOptions.title.c_str(), 1000, 1001,
                     currentOptions.clientWidth, currentOptions.clientHeight);
  engine->frameDelay = currentOptions.frameDelay;
  return TRUE;
}

void OnWindowCreate(HWND window) {
  Note("OnWindowCreate");
  currentRecord.window = window;
  if (GameEngine::current != nullptr) currentRecord.engineWindowAtCreate = GameEngine::current->window;
}

// As the game does at shut-down: empty the list, close the music, delete the engine.
void OnWindowDestroy() {
  Note("OnWindowDestroy");
  // There is no engine when ConfigureGame returned FALSE, yet the hook is still called then.
  if (GameEngine* engine = GameEngine::current) {
    engine->DeleteAllSprites();
    engine->CloseMusic();
    delete engine;
  }
}

void OnWindowActivate(HWND) {
  Note("OnWindowActivate");
  if (GameEngine::current != nullptr)
    currentRecord.asleepInActivationHooks.push_back(GameEngine::current->asleep);
}

void OnWindowDeactivate(HWND) {
  Note("OnWindowDeactivate");
  if (GameEngine::current != nullptr)
    currentRecord.asleepInActivationHooks.push_back(GameEngine::current->asleep);
}

void DrawScene(HDC dc) {
  Note("DrawScene");
  RECT area{0, 0, currentOptions.clientWidth, currentOptions.clientHeight};
  HBRUSH brush = CreateSolidBrush(currentOptions.sceneColor);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}

void ReadKeyboard() { Note("ReadKeyboard"); }

void OnJoystick(int joystickMask) {
  Note("OnJoystick " + std::to_string(joystickMask));
  currentRecord.joystickMasks.push_back(joystickMask);
}

void StepGame() {
  Note("StepGame");
  currentRecord.frameTicks.push_back(GetTickCount());
}

void OnMouseDown(int x, int y, int left) {
  Note("OnMouseDown " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(left));
}
void OnMouseUp(int x, int y, int left) {
  Note("OnMouseUp " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(left));
}
void OnMouseMove(int x, int y) { Note("OnMouseMove " + std::to_string(x) + " " + std::to_string(y)); }

BOOL OnSpritesTouch(Sprite* member, Sprite* tested) {
  // Touches and removals go into their own lists, not into calls. The entry is added before the
  // callback, which may therefore read it.
  currentRecord.touches.push_back({member, tested});
  if (currentOptions.onTouch) currentOptions.onTouch(member, tested);
  return currentOptions.touchResult;
}

void OnSpriteRemoved(Sprite* sprite) {
  currentRecord.removed.push_back(sprite);
  if (currentOptions.onRemoved) currentOptions.onRemoved(sprite);
}
