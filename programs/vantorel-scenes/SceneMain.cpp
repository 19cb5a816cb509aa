// vantorel-scenes: fixed scenes drawn with the game's own code, written as
// .bmp files, and the time one frame of play takes to draw and show.
//
//   vantorel-scenes <output folder> [frames to time]
//
// Built for our layer and for Windows, so the same scenes can be compared
// pixel by pixel between our layer and another implementation of the
// Windows services. Prints the C runtime's first random numbers after
// srand(1), the scenes it wrote, and the time per frame.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/GameEngine.h"
#include "engine/Hooks.h"
#include "game/GameState.h"
#include "graphics/Bitmap.h"
#include "graphics/StarryBackground.h"
#include "programs/vantorel-scenes/BmpFile.h"
#include "programs/vantorel-scenes/SceneModule.h"
#include "sprites/Sprite.h"
#include "tests/support/Surface.h"

namespace {

constexpr int sceneWidth = 1000;
constexpr int sceneHeight = 700;

std::uint32_t* Pixels(const testsupport::Surface& canvas) {
  return static_cast<std::uint32_t*>(canvas.bits());
}

void Clear(const testsupport::Surface& canvas) {
  for (int i = 0; i < sceneWidth * sceneHeight; ++i) Pixels(canvas)[i] = 0;
}

bool Save(const testsupport::Surface& canvas, const std::string& folder, const char* name) {
  std::uint32_t* pixels = Pixels(canvas);
  // The fourth byte of a 32-bit pixel is not part of its colour.
  for (int i = 0; i < sceneWidth * sceneHeight; ++i) pixels[i] &= 0xFFFFFF;
  const bool saved = WriteBmp(folder + "/" + name + ".bmp", pixels, sceneWidth, sceneHeight);
  std::printf("scene %s.bmp%s\n", name, saved ? "" : " NOT WRITTEN");
  return saved;
}

// A sprite of one picture at a fixed place, showing one frame of its animation.
void Place(Bitmap* picture, int frames, int frame, int x, int y) {
  Sprite* sprite = new Sprite(picture, screenRect, EdgeWrap);
  sprite->SetFrameCount(frames, FALSE);
  sprite->frameIndex = frame;
  sprite->MoveTo(x, y);
  engine->InsertSprite(sprite);
}

// Every picture once; some mid-animation, some partly outside the window.
void PlaceEverySprite() {
  Place(titlePanelBitmap, 1, 0, -300, 400);
  Place(groundBitmap, 1, 0, 500, 660);
  Place(shipBitmap, 1, 0, 460, 625);
  Place(lifeIconBitmap, 1, 0, 990, 40);
  Place(shipMissileBitmap, 1, 0, 500, 560);
  Place(blobBitmap, 7, 3, 120, 150);
  Place(blobMissileBitmap, 1, 0, 150, 240);
  Place(walkerBitmap, 6, 5, 300, 330);
  Place(walkerMissileBitmap, 1, 0, 330, 450);
  Place(rocketBitmap, 3, 1, 960, 200);
  Place(rocketMissileBitmap, 1, 0, 700, 300);
  Place(smallBlastBitmap, 8, 4, 640, 520);
  Place(largeBlastBitmap, 8, 6, 560, -10);
  Place(defeatBitmap, 1, 0, 780, 600);
  Place(baseBitmap, 9, 4, 460, 5);
  Place(victoryBitmap, 1, 0, -100, -60);
}

void LoadPictures(HINSTANCE module, HDC dc) {
  for (const BitmapSlot& entry : bitmapSlots) *entry.slot = new Bitmap(dc, entry.resourceId, module);
}

template <typename Work>
double MillisecondsEach(int times, Work work) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < times; ++i) work();
  const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / times;
}

struct FrameTimes {
  double drawing = -1;  // DrawScene alone
  double frame = -1;    // DrawScene and the copy to a window, as the frame loop does them
};

FrameTimes TimeFrames(HINSTANCE module, const testsupport::Surface& canvas, int frames) {
  FrameTimes times;
  times.drawing = MillisecondsEach(frames, [&] { DrawScene(canvas.dc()); });

  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = module;
  windowClass.lpszClassName = "VantorelScenes";
  if (RegisterClassExA(&windowClass) == 0) return times;
  HWND window = CreateWindowExA(0, "VantorelScenes", "Vantorel scenes", WS_POPUP, 0, 0, sceneWidth,
                                sceneHeight, nullptr, nullptr, module, nullptr);
  if (window == nullptr) return times;
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);

  times.frame = MillisecondsEach(frames, [&] {
    DrawScene(canvas.dc());
    HDC windowDc = GetDC(window);
    BitBlt(windowDc, 0, 0, sceneWidth, sceneHeight, canvas.dc(), 0, 0, SRCCOPY);
    ReleaseDC(window, windowDc);
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  });
  DestroyWindow(window);
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output folder> [frames to time]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const int frames = argc > 2 ? std::atoi(argv[2]) : 0;

  crt::srand(1);
  std::printf("rand after srand(1):");
  for (int i = 0; i < 5; ++i) std::printf(" %d", crt::rand());
  std::printf("\n");

  const HINSTANCE module = SceneModule();
  if (!ConfigureGame(module)) {
    std::fprintf(stderr, "no engine\n");
    return 1;
  }
  // The scenes' canvas: a 32-bit top-down section.
  const testsupport::Surface canvas(sceneWidth, -sceneHeight, 32);
  if (!canvas || !canvas.bits()) {
    std::fprintf(stderr, "no canvas\n");
    return 1;
  }
  LoadPictures(module, canvas.dc());
  crt::srand(7);
  background = new StarryBackground(sceneWidth, sceneHeight, 200, 50);

  bool saved = true;
  Clear(canvas);
  background->Paint(canvas.dc());
  saved &= Save(canvas, folder, "stars");

  Clear(canvas);
  groundBitmap->Paint(canvas.dc(), 0, 635, FALSE, keyColor);
  saved &= Save(canvas, folder, "ground");

  PlaceEverySprite();
  Clear(canvas);
  background->Paint(canvas.dc());
  engine->PaintSprites(canvas.dc());
  saved &= Save(canvas, folder, "sprites");

  const int table[highScoreCount] = {1234, 567, 89, 1, 2};
  for (int i = 0; i < highScoreCount; ++i) highScores[i] = table[i];
  attractMode = 1;
  DrawScene(canvas.dc());
  saved &= Save(canvas, folder, "attract");

  attractMode = 0;
  score = 12345;
  livesLeft = 3;
  baseHitPoints = 1000;
  gameOver = 0;
  DrawScene(canvas.dc());
  saved &= Save(canvas, folder, "play");

  gameOver = 1;
  livesLeft = 0;
  DrawScene(canvas.dc());
  saved &= Save(canvas, folder, "defeat");

  livesLeft = 2;
  baseHitPoints = 0;
  DrawScene(canvas.dc());
  saved &= Save(canvas, folder, "victory");

  if (frames > 0) {
    gameOver = 0;
    baseHitPoints = 1000;
    const FrameTimes times = TimeFrames(module, canvas, frames);
    std::printf("draw: %.3f ms (DrawScene alone, %d frames)\n", times.drawing, frames);
    if (times.frame < 0) {
      std::fprintf(stderr, "no window to time the frames in\n");
      saved = false;
    } else {
      std::printf("frame: %.3f ms (DrawScene and the copy to the window, %d frames)\n", times.frame, frames);
    }
  }

  engine->DeleteAllSprites();
  delete background;
  for (const BitmapSlot& entry : bitmapSlots) delete *entry.slot;
  delete engine;
  return saved ? 0 : 1;
}
