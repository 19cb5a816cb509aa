// The game on the headless host: a scratch working folder for "HiScores.dat"
// and "Music.mid", the game started and shut down through its real hooks,
// frames run as the engine's loop runs them, a canvas to paint into and read
// back, and the C runtime's random sequence written out again to predict the
// game's draws.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/GameEngine.h"
#include "engine/Hooks.h"
#include "game/GameState.h"
#include "game/HighScores.h"
#include "game/Rounds.h"
#include "graphics/Bitmap.h"
#include "graphics/StarryBackground.h"
#include "platform/headless/headless.h"
#include "platform/resource_module.h"
#include "platform/win32.h"
#include "sprites/AlienSprite.h"
#include "sprites/Sprite.h"

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
  return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
inline std::ostream& operator<<(std::ostream& out, const POINT& p) {
  return out << "(" << p.x << ", " << p.y << ")";
}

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

// A working folder of its own for each test, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "vantorel-game-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

inline void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 1000 x 700 drawing surface of the client's size, filled with one colour.
class Canvas {
 public:
  explicit Canvas(COLORREF fill = 0x000000) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 1000;
    info.bmiHeader.biHeight = 700;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    surface_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    replaced_ = SelectObject(dc_, surface_);
    RECT all{0, 0, 1000, 700};
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    SelectObject(dc_, replaced_);
    DeleteObject(surface_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  COLORREF Pixel(int x, int y) const { return GetPixel(dc_, x, y); }

  // White text as the scene writes it.
  void Text(const char* text, RECT box, UINT format) {
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, 0xFFFFFF);
    DrawTextA(dc_, text, -1, &box, format);
  }

 private:
  HDC dc_ = nullptr;
  HBITMAP surface_ = nullptr;
  HGDIOBJ replaced_ = nullptr;
};

// The game started in a scratch folder and shut down through WM_DESTROY.
class GameTest : public ::testing::Test {
 protected:
  static constexpr DWORD startTick = 7'654'321;

  void SetUp() override {
    headless::Reset();
    folder_ = std::make_unique<ScratchFolder>();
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
