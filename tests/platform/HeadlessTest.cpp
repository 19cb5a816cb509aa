// The headless host itself: reading the window back, saving it as PNG, and
// starting each test from a clean state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/hosts/headless/headless.h"
#include "platform/win32.h"
#include "tests/support/ScratchFolder.h"

namespace {

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND OpenWindow(int width, int height) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = PlainProc;
  windowClass.lpszClassName = "HeadlessTest";
  RegisterClassExA(&windowClass);
  return CreateWindowExA(0, "HeadlessTest", "t", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr,
                         nullptr);
}

std::uint32_t Big32(const std::vector<BYTE>& bytes, std::size_t at) {
  return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
         std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Bit by bit, unlike the writer's table, so the two cannot share a mistake.
std::uint32_t Crc32(const BYTE* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// The filtered rows of a PNG whose IDAT holds stored deflate blocks; checks
// the chunk CRCs and the block lengths on the way.
std::vector<BYTE> StoredRows(const std::vector<BYTE>& png, std::uint32_t* width, std::uint32_t* height) {
  const BYTE signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(png.size() > 8 && std::equal(std::begin(signature), std::end(signature), png.begin()));
  std::vector<BYTE> zlib;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = Big32(png, at);
    const std::string type(png.begin() + at + 4, png.begin() + at + 8);
    EXPECT_EQ(Crc32(png.data() + at + 4, length + 4), Big32(png, at + 8 + length)) << type;
    if (type == "IHDR") {
      *width = Big32(png, at + 8);
      *height = Big32(png, at + 12);
      EXPECT_EQ(png[at + 16], 8);  // bits per channel
      EXPECT_EQ(png[at + 17], 2);  // RGB
    }
    if (type == "IDAT") zlib.insert(zlib.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
    at += 12 + length;
  }
  std::vector<BYTE> rows;
  std::size_t at = 2;
  for (bool last = false; !last && at + 5 <= zlib.size();) {
    last = zlib[at] & 1;
    const unsigned length = zlib[at + 1] | zlib[at + 2] << 8;
    EXPECT_EQ(length ^ 0xFFFF, unsigned(zlib[at + 3] | zlib[at + 4] << 8));
    rows.insert(rows.end(), zlib.begin() + at + 5, zlib.begin() + at + 5 + length);
    at += 5 + length;
  }
  std::uint32_t a = 1, b = 0;
  for (BYTE byte : rows) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  EXPECT_EQ(Big32(zlib, at), b << 16 | a);
  return rows;
}

TEST(HeadlessTest, SaveWindowPng_WritesTheClientPixelsAsRgbRows) {
  headless::Reset();
  // Wide enough that the picture needs more than one stored block.
  HWND window = OpenWindow(300, 80);
  HDC dc = GetDC(window);
  SetPixel(dc, 0, 0, RGB(255, 0, 0));
  SetPixel(dc, 299, 79, RGB(1, 2, 3));
  ReleaseDC(window, dc);
  EXPECT_EQ(headless::WindowPixel(299, 79), RGB(1, 2, 3));
  EXPECT_EQ(headless::WindowPixel(300, 0), CLR_INVALID);

  const testsupport::ScratchFolder folder;
  ASSERT_TRUE(headless::SaveWindowPng(folder / "window.png"));
  const std::string file = testsupport::ReadFile(folder / "window.png");
  const std::vector<BYTE> png(file.begin(), file.end());

  std::uint32_t width = 0, height = 0;
  const std::vector<BYTE> rows = StoredRows(png, &width, &height);
  ASSERT_EQ(width, 300u);
  ASSERT_EQ(height, 80u);
  ASSERT_EQ(rows.size(), (300u * 3 + 1) * 80);
  const std::size_t stride = 300 * 3 + 1;
  EXPECT_EQ(rows[0], 0);  // filter None
  EXPECT_EQ(std::vector<BYTE>(rows.begin() + 1, rows.begin() + 4), (std::vector<BYTE>{255, 0, 0}));
  const std::size_t last = 79 * stride + 1 + 299 * 3;
  EXPECT_EQ(std::vector<BYTE>(rows.begin() + last, rows.begin() + last + 3), (std::vector<BYTE>{1, 2, 3}));
}

TEST(HeadlessTest, Window_IsEmptyBeforeAndAfterItsLife) {
  headless::Reset();
  EXPECT_EQ(headless::WindowPixels(), nullptr);
  const testsupport::ScratchFolder folder;
  EXPECT_FALSE(headless::SaveWindowPng(folder / "never-written.png"));
  HWND window = OpenWindow(4, 4);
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
  EXPECT_FALSE(GetClientRect(window, &client));
  MSG msg{};
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // no WM_QUIT left over
  EXPECT_NE(OpenWindow(4, 4), nullptr);                        // the class can be registered again
}

}  // namespace
