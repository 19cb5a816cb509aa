// The headless host itself: reading the window back, saving it as PNG, and
// starting each test from a clean state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/hosts/headless/headless.h"
#include "platform/win32.h"
#include "tests/support/ScratchFolder.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace {

// Drives the headless host through ordinary Win32 calls and then checks what the host recorded.
// The tests share one process-wide host, so each begins with headless::Reset() and opens a small
// popup through OpenWindow. The picture test draws with SetPixel, saves the window as PNG, decodes
// that file with stb_image through ReadPng and compares it with WindowPixel, so the reader shares
// no code with the writer. The other two tests check what the host reports before a window exists,
// after it is destroyed and after a second Reset.
LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// The result of RegisterClassExA is ignored, so a class that fails to register shows only in the
// handle CreateWindowExA returns.
HWND OpenWindow(int width, int height) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = PlainProc;
  windowClass.lpszClassName = "HeadlessTest";
  RegisterClassExA(&windowClass);
  return CreateWindowExA(0, "HeadlessTest", "t", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr,
                         nullptr);
}

// The picture in a PNG file as 0x00RRGGBB pixels, top row first; empty when
// the file does not decode.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  // There is no range check. In a 300 by 80 picture (299, 79) gives 79 * 300 + 299 = 23999, the
  // last element.
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

Picture ReadPng(const std::string& path) {
  const std::string file = testsupport::ReadFile(path);
  Picture picture;
  int channels = 0;
  // The final 3 asks for red, green and blue whatever the file holds, while channels still
  // receives the file's own count, which is what the check below looks at.
  stbi_uc* rgb =
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file.data()), static_cast<int>(file.size()),
                            &picture.width, &picture.height, &channels, 3);
  // An empty picture has width 0, so the caller's ASSERT on the width stops the test before At can
  // index an empty vector.
  if (!rgb) return {};
  EXPECT_EQ(channels, 3);  // written without alpha
  picture.pixels.resize(std::size_t(picture.width) * picture.height);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = std::uint32_t(rgb[3 * i]) << 16 | std::uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  stbi_image_free(rgb);
  return picture;
}

TEST(HeadlessTest, SaveWindowPng_WritesTheClientPixels) {
  headless::Reset();
  HWND window = OpenWindow(300, 80);
  HDC dc = GetDC(window);
  // Rows of stripes and a gradient, which compress differently from one
  // another, and single pixels at the corners.
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 300; ++x)
      SetPixel(dc, x, y, y < 40 ? RGB(x % 7 * 30, y * 3, 255 - x % 256) : RGB(x / 2, 0, (x * y) % 256));
  // Set after the fill, which would otherwise overwrite them. Three different channel values at
  // the last corner expose swapped channels as well as a flipped picture.
  SetPixel(dc, 0, 0, RGB(255, 0, 0));
  SetPixel(dc, 299, 79, RGB(1, 2, 3));
  ReleaseDC(window, dc);
  EXPECT_EQ(headless::WindowPixel(299, 79), RGB(1, 2, 3));
  // Column 300 is one past the last of 0 to 299.
  EXPECT_EQ(headless::WindowPixel(300, 0), CLR_INVALID);

  const testsupport::ScratchFolder folder;
  ASSERT_TRUE(headless::SaveWindowPng(folder / "window.png"));
  const Picture picture = ReadPng(folder / "window.png");
  ASSERT_EQ(picture.width, 300);
  ASSERT_EQ(picture.height, 80);
  // Mismatches are counted rather than asserted one by one, so a broken writer gives one failure
  // and not up to 24000.
  int differences = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 300; ++x) {
      const COLORREF shown = headless::WindowPixel(x, y);
      // A COLORREF keeps red in its low byte: RGB(1, 2, 3) is 0x030201, and has to become 0x010203
      // to match Picture.
      const std::uint32_t expected = GetRValue(shown) << 16 | GetGValue(shown) << 8 | GetBValue(shown);
      differences += picture.At(x, y) != expected;
    }
  EXPECT_EQ(differences, 0);
  EXPECT_EQ(picture.At(0, 0), 0xFF0000u);
  EXPECT_EQ(picture.At(299, 79), 0x010203u);

  // A full disk is a failure, not a cut-off picture.
  EXPECT_FALSE(headless::SaveWindowPng("/dev/full"));
}

TEST(HeadlessTest, Window_IsEmptyBeforeAndAfterItsLife) {
  headless::Reset();
  EXPECT_EQ(headless::WindowPixels(), nullptr);
  const testsupport::ScratchFolder folder;
  EXPECT_FALSE(headless::SaveWindowPng(folder / "never-written.png"));
  HWND window = OpenWindow(4, 4);
  // The window is not shown yet, so this update must present nothing; the count of 1 below covers
  // all three calls.
  UpdateWindow(window);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);  // the default paint presents
  EXPECT_EQ(headless::PresentCount(), 1);
  EXPECT_NE(headless::WindowPixels(), nullptr);
  DestroyWindow(window);
  EXPECT_EQ(headless::WindowPixels(), nullptr);
  EXPECT_EQ(headless::WindowWidth(), 0);
  EXPECT_EQ(headless::WindowPixel(0, 0), CLR_INVALID);
}

TEST(HeadlessTest, Reset_ForgetsWindowsClassesTimeKeysAndRecords) {
  headless::Reset();
  HWND window = OpenWindow(4, 4);
  // Each value set here differs from the one expected after the second Reset, so state that
  // survives cannot pass unnoticed.
  headless::SetTickCount(500);
  headless::SetKey(VK_LEFT, true);
  headless::SetScreenSize(640, 480);
  PlaySoundA(nullptr, nullptr, 0);
  PostQuitMessage(2);

  headless::Reset();
  EXPECT_EQ(GetTickCount(), DWORD{0});
  EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  EXPECT_TRUE(headless::Sounds().empty());
  EXPECT_FALSE(headless::WindowOpen());
  RECT client{};
  // The handle from before the Reset must no longer name a window.
  EXPECT_FALSE(GetClientRect(window, &client));
  MSG msg{};
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // no WM_QUIT left over
  EXPECT_NE(OpenWindow(4, 4), nullptr);                        // the class can be registered again
}

}  // namespace
