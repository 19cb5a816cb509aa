// The game on the headless host: a scratch working folder for "HiScores.dat"
// and "Music.mid", the game started and shut down through its real hooks,
// frames run as the engine's loop runs them, a canvas to paint into and read
// back, and the C runtime's random sequence written out again to predict the
// game's draws.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/GameEngine.h"
#include "engine/Hooks.h"
#include "game/GameState.h"
#include "game/HighScores.h"
#include "game/Rounds.h"
#include "graphics/Bitmap.h"
#include "graphics/StarryBackground.h"
#include "platform/hosts/headless/headless.h"
#include "platform/resource_module.h"
#include "platform/win32.h"
#include "sprites/AlienSprite.h"
#include "sprites/Sprite.h"
#include "tests/support/Canvas.h"
#include "tests/support/Rect.h"
#include "tests/support/ScratchFolder.h"

namespace gametest {

// The 32-bit Windows C runtime's generator, independent of the one under test.
class ReferenceRandom {
 public:
  explicit ReferenceRandom(unsigned seed) : state_(seed) {}
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }
  void Skip(int count) {
    for (int i = 0; i < count; ++i) Next();
  }

 private:
  std::uint32_t state_;
};

// A seed whose first draw gives `remainder` modulo `modulus`.
inline unsigned SeedWhoseFirstDraw(int modulus, int remainder) {
  for (unsigned seed = 1;; ++seed) {
    if (ReferenceRandom(seed).Next() % modulus == remainder) return seed;
  }
}

// What SpawnAlien makes, predicted from the sequence alone with the frame
// sizes of the pictures.
struct ExpectedAlien {
  int kind = 0;  // 0 blob, 1 walker, 2 rocket
  RECT position{};
  POINT velocity{};
  int draws = 0;
};

inline ExpectedAlien PredictAlien(ReferenceRandom& random) {
  static constexpr int frameWidth[] = {64, 74, 107};
  static constexpr int frameHeight[] = {71, 107, 62};
  ExpectedAlien alien;
  alien.kind = random.Next() % 3;
  random.Skip(2);  // the Sprite constructor's provisional corner
  int x = 0, y = 0;
  switch (alien.kind) {
    case 0:
      y = random.Next() % 300;
      x = random.Next() % 2 ? 600 : 0;
      alien.velocity.y = random.Next() % 7 - 2;
      alien.velocity.x = random.Next() % 7 - 2;
      alien.draws = 7;
      break;
    case 1:
      y = random.Next() % 300;
      x = random.Next() % 600;
      alien.velocity.y = random.Next() % 5 + 3;
      alien.velocity.x = random.Next() % 5 - 2;
      alien.draws = 7;
      break;
    default:
      x = random.Next() % 600;
      y = 500;
      alien.velocity.x = random.Next() % 7 + 3;
      alien.velocity.y = -3;
      alien.draws = 5;
      break;
  }
  alien.position = RECT{x, y, x + frameWidth[alien.kind], y + frameHeight[alien.kind]};
  return alien;
}

inline Bitmap* AlienBitmap(int kind) {
  return kind == 0 ? blobBitmap : kind == 1 ? walkerBitmap : rocketBitmap;
}

using testsupport::Canvas;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

// The game started in a scratch folder and shut down through WM_DESTROY.
class GameTest : public ::testing::Test {
 protected:
  static constexpr DWORD startTick = 7'654'321;

  void SetUp() override {
    headless::Reset();
    folder_ = std::make_unique<ScratchFolder>(ScratchFolder::AsCurrentFolder);
  }

  void TearDown() override {
    StopGame();
    headless::Reset();
    folder_.reset();
  }

  // ConfigureGame and the window's creation, as WinMain does them; the window
  // is shown and so activated.
  void StartGame(DWORD tick = startTick) {
    headless::SetTickCount(tick);
    ASSERT_TRUE(ConfigureGame(ModuleHandle(executableResources)));
    ASSERT_TRUE(GameEngine::current->CreateMainWindow(SW_SHOWNORMAL));
  }

  void StopGame() {
    if (engine == nullptr) return;
    if (engine->window != nullptr) {
      DestroyWindow(engine->window);
    } else {
      OnWindowDestroy();
    }
  }

  // One frame as the engine's loop runs it.
  void Frame() {
    ReadKeyboard();
    engine->ReadJoystick();
    StepGame();
  }

  // Starts a play round with the same steps as Enter on the title screen.
  void StartPlayRound() {
    attractMode = 0;
    BeginRound();
  }

  void CopyMusic() { std::filesystem::copy_file(VANTOREL_MUSIC_FILE, "Music.mid"); }

  static std::vector<Sprite*> SpritesOf(Bitmap* picture) {
    std::vector<Sprite*> found;
    for (Sprite* sprite : engine->sprites)
      if (sprite->bitmap == picture) found.push_back(sprite);
    return found;
  }

  // A sprite handed to the list, so the list owns and deletes it.
  static Sprite* AddSprite(Sprite* sprite, int x, int y, int frames = 1) {
    if (frames > 1) sprite->SetFrameCount(frames, FALSE);
    sprite->MoveTo(x, y);
    engine->InsertSprite(sprite);
    return sprite;
  }

  static int CountSounds(WORD id) {
    int count = 0;
    for (const headless::SoundRequest& request : headless::Sounds()) count += request.id == id;
    return count;
  }

  static std::vector<UINT> MciMessages() {
    std::vector<UINT> messages;
    for (const headless::MciRecord& record : headless::MciCommands()) messages.push_back(record.command);
    return messages;
  }

 private:
  std::unique_ptr<ScratchFolder> folder_;
};

}  // namespace gametest
