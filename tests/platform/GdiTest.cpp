// Device contexts, bitmaps, brushes, pixels, blits and rectangles.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/win32.h"
#include "tests/support/Dib.h"
#include "tests/support/Rect.h"

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr std::uint32_t kBackdrop = 0x123456;  // what a destination holds before a blit

using testsupport::Dib;
using testsupport::MakeInfo;
using testsupport::Quad;

// ---- Key colour rule and pixel formats ---------------------------------------------------

// The 8-bit table of the game's pictures: (252, 0, 252) at 1 to 29, no exact magenta.
std::vector<RGBQUAD> GameLikeTable() {
  std::vector<RGBQUAD> table(256, Quad(10, 20, 30));
  table[0] = Quad(0, 0, 0);
  for (int i = 1; i <= 29; ++i) table[static_cast<std::size_t>(i)] = Quad(252, 0, 252);
  table[30] = Quad(255, 255, 255);
  table[31] = Quad(255, 0, 0);
  return table;
}

struct KeyCase {
  const char* name;
  int bitsPerPixel;
  std::vector<RGBQUAD> table;
  COLORREF key;
  std::vector<std::uint32_t> pixels;    // raw source pixels, left to right
  std::vector<std::uint32_t> expected;  // 0x00RRGGBB each shows as
  std::vector<bool> keyed;              // left out by TransparentBlt
};

std::vector<KeyCase> KeyCases() {
  return {
      {"8-bit: nearest entry is index 1, its twins are drawn",
       8,
       GameLikeTable(),
       kMagenta,
       {1, 2, 29, 0, 30, 31},
       {0xFC00FC, 0xFC00FC, 0xFC00FC, 0x000000, 0xFFFFFF, 0xFF0000},
       {true, false, false, false, false, false}},
      {"8-bit: a tie in distance picks the lowest index",
       8,
       {Quad(255, 255, 255), Quad(20, 0, 0), Quad(0, 0, 0), Quad(20, 0, 0)},
       RGB(10, 0, 0),
       {1, 2, 3, 0},
       {0x140000, 0x000000, 0x140000, 0xFFFFFF},
       {true, false, false, false}},
      {"16-bit: the key cut to 5 bits a channel, the unused top bit ignored",
       16,
       {},
       kMagenta,
       {0x7C1F, 0xFC1F, 0x7C1E, 0x7FFF, 0x0000},
       {0xFF00FF, 0xFF00FF, 0xFF00F7, 0xFFFFFF, 0x000000},
       {true, true, false, false, false}},
      {"16-bit: low bits of the key do not matter",
       16,
       {},
       RGB(0xFF, 0x07, 0xF9),
       {0x7C1F, 0x7C3F},
       {0xFF00FF, 0xFF08FF},
       {true, false}},
      {"24-bit: exact match only",
       24,
       {},
       kMagenta,
       {0xFF00FF, 0xFE00FF, 0xFF01FF, 0xFF00FE},
       {0xFF00FF, 0xFE00FF, 0xFF01FF, 0xFF00FE},
       {true, false, false, false}},
      {"32-bit: exact match on colour, the reserved byte ignored",
       32,
       {},
       kMagenta,
       {0x00FF00FF, 0xAAFF00FF, 0x00FE00FF, 0x00FFFFFF},
       {0xFF00FF, 0xFF00FF, 0xFE00FF, 0xFFFFFF},
       {true, true, false, false}},
  };
}

TEST(GdiBlitTest, TransparentBlt_LeavesOutKeyInSourceFormat_BitBltCopiesEverything) {
  for (const KeyCase& c : KeyCases()) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.pixels.size());
    Dib source(n, 1, c.bitsPerPixel, c.table);
    ASSERT_NE(source.handle(), nullptr);
    for (int x = 0; x < n; ++x) source.Set(x, 0, c.pixels[static_cast<std::size_t>(x)]);

    Dib keyedDestination(n, 1, 32), opaqueDestination(n, 1, 32);
    keyedDestination.Fill(kBackdrop);
    opaqueDestination.Fill(kBackdrop);
    EXPECT_TRUE(TransparentBlt(keyedDestination.dc(), 0, 0, n, 1, source.dc(), 0, 0, n, 1, c.key));
    EXPECT_TRUE(BitBlt(opaqueDestination.dc(), 0, 0, n, 1, source.dc(), 0, 0, SRCCOPY));
    for (int x = 0; x < n; ++x) {
      const auto i = static_cast<std::size_t>(x);
      EXPECT_EQ(keyedDestination.Raw(x, 0), c.keyed[i] ? kBackdrop : c.expected[i]) << "pixel " << x;
      EXPECT_EQ(opaqueDestination.Raw(x, 0), c.expected[i]) << "pixel " << x;
    }
  }
}

TEST(GdiBlitTest, TransparentBlt_KeyedPixelsKeepDestinationInEveryDestinationFormat) {
  // A 32-bit source of magenta, red and blue onto 8, 16 and 24-bit pictures.
  Dib source(3, 1, 32);
  source.Set(0, 0, 0xFF00FF);
  source.Set(1, 0, 0xFF0000);
  source.Set(2, 0, 0x0000FF);
  const std::vector<RGBQUAD> table{Quad(0, 0, 0), Quad(0, 0, 250), Quad(250, 0, 0), Quad(0, 255, 0)};
  struct Case {
    int bitsPerPixel;
    std::uint32_t backdrop;
    std::uint32_t red, blue;
  } cases[] = {{8, 3, 2, 1}, {16, 0x03E0, 0x7C00, 0x001F}, {24, 0x00FF00, 0xFF0000, 0x0000FF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitsPerPixel);
    Dib destination(3, 1, c.bitsPerPixel, c.bitsPerPixel == 8 ? table : std::vector<RGBQUAD>{});
    destination.Fill(c.backdrop);
    EXPECT_TRUE(TransparentBlt(destination.dc(), 0, 0, 3, 1, source.dc(), 0, 0, 3, 1, kMagenta));
    EXPECT_EQ(destination.Raw(0, 0), c.backdrop);
    EXPECT_EQ(destination.Raw(1, 0), c.red);
    EXPECT_EQ(destination.Raw(2, 0), c.blue);
  }
}

TEST(GdiBlitTest, TransparentBlt_RefusesStretchingAndNegativeSizes) {
  Dib source(4, 4, 24), destination(8, 8, 32);
  destination.Fill(kBackdrop);
  EXPECT_FALSE(TransparentBlt(destination.dc(), 0, 0, 4, 4, source.dc(), 0, 0, 2, 2, kMagenta));
  EXPECT_FALSE(TransparentBlt(destination.dc(), 4, 4, -4, -4, source.dc(), 0, 0, -4, -4, kMagenta));
  EXPECT_EQ(destination.Raw(0, 0), kBackdrop);
  EXPECT_EQ(destination.Raw(3, 3), kBackdrop);
}

TEST(GdiBlitTest, BitBlt_RefusesRasterOperationsOtherThanSourceCopy) {
  Dib source(2, 2, 32), destination(2, 2, 32);
  EXPECT_FALSE(BitBlt(destination.dc(), 0, 0, 2, 2, source.dc(), 0, 0, 0x00EE0086 /* SRCPAINT */));
}

// ---- Layout of a DIB section -----------------------------------------------------------

TEST(GdiDibTest, CreateDibSection_LaysOutPaddedRowsAsTheHeaderSays) {
  // Odd widths make every format pad its rows; both row orders.
  struct Case {
    int bitsPerPixel;
    bool topDown;
  } cases[] = {{8, false},  {8, true},  {16, false}, {16, true},
               {24, false}, {24, true}, {32, false}, {32, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bitsPerPixel) + (c.topDown ? " top-down" : " bottom-up"));
    std::vector<RGBQUAD> table;
    for (int i = 0; i < 16; ++i) table.push_back(Quad(i * 16, 255 - i * 16, i));
    const int width = 5, height = 3;
    Dib dib(width, height, c.bitsPerPixel, c.bitsPerPixel == 8 ? table : std::vector<RGBQUAD>{}, c.topDown);
    ASSERT_NE(dib.bits(), nullptr);
    // Fresh sections are zero-filled, padding included.
    const auto* bytes = static_cast<const std::uint8_t*>(dib.bits());
    for (std::size_t i = 0; i < dib.RowBytes() * height; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;

    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) dib.Set(x, y, static_cast<std::uint32_t>(y * width + x + 1));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t raw = static_cast<std::uint32_t>(y * width + x + 1);
        COLORREF expected = 0;
        switch (c.bitsPerPixel) {
          case 8:
            expected = RGB(table[raw].rgbRed, table[raw].rgbGreen, table[raw].rgbBlue);
            break;
          case 16:  // 5 bits of blue; x + 1 < 32
            expected = RGB(0, 0, (raw << 3) | (raw >> 2));
            break;
          default:
            expected = RGB(0, 0, raw);
            break;
        }
        EXPECT_EQ(GetPixel(dib.dc(), x, y), expected) << x << "," << y;
      }
    }
  }
}

TEST(GdiDibTest, CreateDibSection_ZeroColorsUsedMeansAFullTable) {
  std::vector<RGBQUAD> table(256, Quad(1, 2, 3));
  table[255] = Quad(200, 100, 50);
  const auto info = MakeInfo(1, 1, 8, table, 0);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  *static_cast<std::uint8_t*>(bits) = 255;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(200, 100, 50));
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(GdiDibTest, GetDibColorTable_CopiesTheSelectedSectionsTableWithinItsLength) {
  Dib indexed(1, 1, 8, {Quad(1, 2, 3), Quad(252, 0, 252), Quad(7, 8, 9)});
  Dib fullColour(1, 1, 24);
  RGBQUAD table[4]{};
  EXPECT_EQ(GetDIBColorTable(indexed.dc(), 0, 4, table), 3u);
  EXPECT_EQ(table[1].rgbRed, 252);
  EXPECT_EQ(table[2].rgbBlue, 9);
  EXPECT_EQ(GetDIBColorTable(indexed.dc(), 2, 4, table), 1u);
  EXPECT_EQ(table[0].rgbRed, 7);
  EXPECT_EQ(GetDIBColorTable(indexed.dc(), 3, 4, table), 0u);
  EXPECT_EQ(GetDIBColorTable(fullColour.dc(), 0, 4, table), 0u);
  EXPECT_EQ(GetDIBColorTable(indexed.dc(), 0, 4, nullptr), 0u);
}

TEST(GdiDibTest, CreateDibSection_RefusesHeadersItCannotHonour) {
  struct Case {
    const char* name;
    void (*spoil)(BITMAPINFOHEADER&);
    UINT usage;
  } cases[] = {
      {"bit fields", [](BITMAPINFOHEADER& h) { h.biCompression = BI_BITFIELDS; }, DIB_RGB_COLORS},
      {"run-length", [](BITMAPINFOHEADER& h) { h.biCompression = 1; }, DIB_RGB_COLORS},
      {"zero width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }, DIB_RGB_COLORS},
      {"negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -4; }, DIB_RGB_COLORS},
      {"zero height", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }, DIB_RGB_COLORS},
      {"most negative height", [](BITMAPINFOHEADER& h) { h.biHeight = INT_MIN; }, DIB_RGB_COLORS},
      {"absurd size", [](BITMAPINFOHEADER& h) { h.biWidth = h.biHeight = 1 << 20; }, DIB_RGB_COLORS},
      {"4 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 4; }, DIB_RGB_COLORS},
      {"0 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 0; }, DIB_RGB_COLORS},
      {"core header size", [](BITMAPINFOHEADER& h) { h.biSize = 12; }, DIB_RGB_COLORS},
      {"huge header size", [](BITMAPINFOHEADER& h) { h.biSize = 0x7FFFFFF0; }, DIB_RGB_COLORS},
      {"palette indices", [](BITMAPINFOHEADER&) {}, 1 /* DIB_PAL_COLORS */},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto info = MakeInfo(4, 4, 24, {}, 0);
    c.spoil(*reinterpret_cast<BITMAPINFOHEADER*>(info.data()));
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.data()), c.usage, &bits,
                               nullptr, 0),
              nullptr);
    EXPECT_EQ(bits, nullptr);
  }
  void* bits = nullptr;
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

// ---- Clipping ------------------------------------------------------------------------------

// What a blit must leave in the destination: the overlap of the destination
// rectangle, the destination and the source, copied; everything else as it was.
struct BlitCase {
  const char* name;
  int x, y, width, height, sourceX, sourceY;
};

constexpr BlitCase kClipCases[] = {
    {"inside", 1, 1, 3, 2, 1, 1},
    {"whole picture", 0, 0, 5, 4, 0, 0},
    {"past the destination's right and bottom", 5, 4, 5, 4, 0, 0},
    {"past the destination's left and top", -3, -2, 5, 4, 0, 0},
    {"past the source's right and bottom", 0, 0, 5, 4, 3, 2},
    {"negative source corner", 2, 2, 5, 4, -2, -1},
    {"both corners negative", -1, -2, 6, 6, -2, -1},
    {"entirely outside the destination", 20, 20, 5, 4, 0, 0},
    {"entirely outside the source", 0, 0, 5, 4, -9, 0},
    {"far coordinates", INT_MIN + 5, INT_MAX - 5, INT_MAX, INT_MAX, INT_MAX - 3, INT_MIN + 3},
    {"huge size from inside", 1, 1, INT_MAX, INT_MAX, 0, 0},
    {"zero size", 1, 1, 0, 0, 0, 0},
};

TEST(GdiBlitTest, Blits_CopyOnlyTheOverlapOfBothPictures) {
  constexpr int kSourceWidth = 5, kSourceHeight = 4, kWidth = 7, kHeight = 6;
  for (int bitsPerPixel : {8, 16, 24, 32}) {
    std::vector<RGBQUAD> table;
    for (int i = 0; i < 256; ++i) table.push_back(Quad(i, 255 - i, 1));
    Dib source(kSourceWidth, kSourceHeight, bitsPerPixel, bitsPerPixel == 8 ? table : std::vector<RGBQUAD>{});
    std::vector<std::uint32_t> shown(kSourceWidth * kSourceHeight);  // 0x00RRGGBB of each source pixel
    for (int y = 0; y < kSourceHeight; ++y) {
      for (int x = 0; x < kSourceWidth; ++x) {
        const std::uint32_t v = static_cast<std::uint32_t>(10 + y * kSourceWidth + x);
        source.Set(x, y, bitsPerPixel == 16 ? v << 10 : v);
        shown[static_cast<std::size_t>(y * kSourceWidth + x)] =
            bitsPerPixel == 8    ? (v << 16 | (255 - v) << 8 | 1)
            : bitsPerPixel == 16 ? ((v << 3 | v >> 2) << 16)
                                 : v;
      }
    }
    for (const BlitCase& c : kClipCases) {
      for (bool keyed : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(bitsPerPixel) + " bits" +
                     (keyed ? ", keyed" : ""));
        Dib destination(kWidth, kHeight, 32);
        destination.Fill(kBackdrop);
        const BOOL ok = keyed ? TransparentBlt(destination.dc(), c.x, c.y, c.width, c.height, source.dc(),
                                               c.sourceX, c.sourceY, c.width, c.height, kMagenta)
                              : BitBlt(destination.dc(), c.x, c.y, c.width, c.height, source.dc(), c.sourceX,
                                       c.sourceY, SRCCOPY);
        EXPECT_TRUE(ok);
        for (int y = 0; y < kHeight; ++y) {
          for (int x = 0; x < kWidth; ++x) {
            const long long dx = static_cast<long long>(x) - c.x, dy = static_cast<long long>(y) - c.y;
            const long long sx = c.sourceX + dx, sy = c.sourceY + dy;
            const bool copied = dx >= 0 && dy >= 0 && dx < c.width && dy < c.height && sx >= 0 && sy >= 0 &&
                                sx < kSourceWidth && sy < kSourceHeight;
            const std::uint32_t expected =
                copied ? shown[static_cast<std::size_t>(sy * kSourceWidth + sx)] : kBackdrop;
            ASSERT_EQ(destination.Raw(x, y), expected) << "at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(GdiBlitTest, BitBlt_OntoItselfReadsTheSourceBeforeWriting) {
  // Shifting a picture right and down by one inside itself: a naive forward
  // copy would smear the first row and column across the whole picture.
  constexpr int kSize = 6;
  for (int bitsPerPixel : {16, 32}) {
    SCOPED_TRACE(bitsPerPixel);
    Dib dib(kSize, kSize, bitsPerPixel);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) dib.Set(x, y, static_cast<std::uint32_t>(y * kSize + x));
    EXPECT_TRUE(BitBlt(dib.dc(), 1, 1, kSize, kSize, dib.dc(), 0, 0, SRCCOPY));
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const int from = x >= 1 && y >= 1 ? (y - 1) * kSize + (x - 1) : y * kSize + x;
        EXPECT_EQ(dib.Raw(x, y), static_cast<std::uint32_t>(from)) << x << "," << y;
      }
  }
}

// ---- Objects and handles -----------------------------------------------------------------

TEST(GdiObjectTest, NewMemoryDc_HoldsAOneByOnePicture) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_NE(GetPixel(dc, 0, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(dc, 1, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(dc, 0, 1), CLR_INVALID);
  // The stock picture can be put back into any number of DCs and survives deletion attempts.
  HDC other = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 2, 2);
  HGDIOBJ stock = SelectObject(dc, bitmap);
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(SelectObject(other, stock), stock);
  EXPECT_EQ(SelectObject(dc, stock), bitmap);
  EXPECT_TRUE(DeleteObject(stock));
  EXPECT_NE(GetPixel(other, 0, 0), CLR_INVALID);
  DeleteDC(other);
  DeleteDC(dc);
  DeleteObject(bitmap);
}

// A DC keeps its pixels at hand for the blits; selecting another picture, or
// a new DC in a deleted one's place, must not leave it drawing the old one.
TEST(GdiObjectTest, MemoryDc_DrawsWithWhicheverPictureIsSelectedNow) {
  Dib frame(4, 4, 32);
  frame.Fill(kBackdrop);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP red = CreateCompatibleBitmap(dc, 2, 2), blue = CreateCompatibleBitmap(dc, 3, 3);
  HGDIOBJ stock = SelectObject(dc, red);
  SetPixel(dc, 1, 1, RGB(255, 0, 0));
  SelectObject(dc, blue);
  SetPixel(dc, 1, 1, RGB(0, 0, 255));
  ASSERT_TRUE(BitBlt(frame.dc(), 0, 0, 4, 4, dc, 0, 0, SRCCOPY));
  EXPECT_EQ(frame.Raw(1, 1), 0x0000FFu);
  EXPECT_EQ(frame.Raw(2, 2), 0u);  // blue is 3 x 3
  EXPECT_EQ(frame.Raw(3, 3), kBackdrop);

  SelectObject(dc, red);
  ASSERT_TRUE(TransparentBlt(frame.dc(), 2, 2, 2, 2, dc, 0, 0, 2, 2, RGB(0, 0, 0)));
  EXPECT_EQ(frame.Raw(3, 3), 0xFF0000u);
  EXPECT_EQ(GetPixel(dc, 2, 2), CLR_INVALID);

  SelectObject(dc, stock);
  EXPECT_EQ(GetPixel(dc, 1, 1), CLR_INVALID);
  DeleteDC(dc);
  HDC again = CreateCompatibleDC(nullptr);  // may take the deleted DC's place
  EXPECT_NE(GetPixel(again, 0, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(again, 1, 1), CLR_INVALID);
  DeleteDC(again);
  DeleteObject(red);
  DeleteObject(blue);
}

TEST(GdiObjectTest, CreateCompatibleBitmap_IsZeroFilledFullColourOfTheGivenSize) {
  HDC screen = CreateCompatibleDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);  // holds a 1 x 1 picture; the bitmap is full colour anyway
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 3, 2);
  ASSERT_NE(bitmap, nullptr);
  SelectObject(dc, bitmap);
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 3, 1), CLR_INVALID);
  EXPECT_EQ(SetPixel(dc, 2, 1, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(1, 2, 3));
  EXPECT_EQ(CreateCompatibleBitmap(dc, 0, 5), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(dc, 5, -1), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 5, 5), nullptr);
  DeleteDC(dc);
  DeleteDC(screen);
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(GdiObjectTest, SelectedBitmap_CannotBeDeletedOrSelectedElsewhere) {
  HDC dc = CreateCompatibleDC(nullptr), other = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
  HGDIOBJ stock = SelectObject(dc, bitmap);

  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_EQ(SelectObject(other, bitmap), nullptr);
  EXPECT_EQ(SetPixel(dc, 3, 3, RGB(9, 9, 9)), RGB(9, 9, 9));  // still alive and drawable
  EXPECT_EQ(SelectObject(dc, bitmap), bitmap);                // reselecting into its own DC is fine

  EXPECT_EQ(SelectObject(dc, stock), bitmap);
  EXPECT_NE(SelectObject(other, bitmap), nullptr);  // free again once replaced
  EXPECT_TRUE(DeleteDC(other));                     // deleting the DC lets go of it
  EXPECT_TRUE(DeleteObject(bitmap));
  DeleteDC(dc);
}

TEST(GdiObjectTest, StaleAndForeignHandles_FailEveryCall) {
  HDC deadDc = CreateCompatibleDC(nullptr);
  DeleteDC(deadDc);
  HDC live = CreateCompatibleDC(nullptr);
  HBITMAP deadBitmap = CreateCompatibleBitmap(live, 2, 2);
  DeleteObject(deadBitmap);
  HBRUSH deadBrush = CreateSolidBrush(RGB(1, 2, 3));
  DeleteObject(deadBrush);
  int local = 0;
  HDC foreign = reinterpret_cast<HDC>(&local);
  HBITMAP liveBitmap = CreateCompatibleBitmap(live, 2, 2);
  HBRUSH liveBrush = CreateSolidBrush(0);
  // New objects may reuse the dead ones' slots; the old handles must stay dead.
  HDC reused = CreateCompatibleDC(nullptr);

  for (HDC dc : {deadDc, foreign, reinterpret_cast<HDC>(liveBitmap), static_cast<HDC>(nullptr)}) {
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(SelectObject(dc, liveBitmap), nullptr);
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(dc, 0, 0, 0), CLR_INVALID);
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, live, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(live, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(TransparentBlt(dc, 0, 0, 1, 1, live, 0, 0, 1, 1, kMagenta));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), 0);
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
    RGBQUAD entry{};
    EXPECT_EQ(GetDIBColorTable(dc, 0, 1, &entry), 0u);
    RECT r{0, 0, 1, 1};
    EXPECT_EQ(FillRect(dc, &r, liveBrush), 0);
    if (dc) {  // null asks for a screen-compatible DC
      EXPECT_EQ(CreateCompatibleDC(dc), nullptr);
    }
  }
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(deadBitmap), static_cast<HGDIOBJ>(deadBrush),
                         static_cast<HGDIOBJ>(&local), static_cast<HGDIOBJ>(live)}) {
    EXPECT_FALSE(DeleteObject(object));
    EXPECT_EQ(SelectObject(live, object), nullptr);
  }
  RECT r{0, 0, 1, 1};
  EXPECT_EQ(FillRect(live, &r, deadBrush), 0);
  DeleteDC(reused);
  DeleteDC(live);
  DeleteObject(liveBitmap);
  DeleteObject(liveBrush);
}

TEST(GdiObjectTest, SurfaceDc_DrawsStraightIntoTheWindowPixels) {
  std::vector<std::uint32_t> pixels(4 * 3, 0);
  HDC dc = gdi::CreateSurfaceDc({pixels.data(), 4, 3});
  ASSERT_NE(dc, nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 1, 1);
  EXPECT_EQ(SelectObject(dc, bitmap), nullptr);  // a window DC holds no bitmap
  DeleteObject(bitmap);
  HBRUSH brush = CreateSolidBrush(RGB(0x11, 0x22, 0x33));
  RECT r{1, 1, 10, 10};
  EXPECT_NE(FillRect(dc, &r, brush), 0);
  EXPECT_EQ(pixels[0], 0u);
  EXPECT_EQ(pixels[1 * 4 + 1], 0x112233u);
  EXPECT_EQ(pixels[2 * 4 + 3], 0x112233u);
  Dib source(1, 1, 24);
  source.Set(0, 0, 0xABCDEF);
  EXPECT_TRUE(BitBlt(dc, 3, 0, 1, 1, source.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(pixels[3], 0xABCDEFu);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(pixels[3], 0xABCDEFu);  // the surface belongs to the window
  DeleteObject(brush);

  HDC empty = gdi::CreateSurfaceDc({nullptr, 0, 0});  // a window with no pixels draws nothing
  EXPECT_EQ(GetPixel(empty, 0, 0), CLR_INVALID);
  EXPECT_NE(FillRect(empty, &r, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)), 0);
  DeleteDC(empty);
}

// ---- Pixels and fills ----------------------------------------------------------------------

TEST(GdiPixelTest, SetPixel_StoresColorRefInThePictureFormat) {
  struct Case {
    int bitsPerPixel;
    COLORREF color;
    std::uint32_t raw;
    COLORREF readBack;
  } cases[] = {
      {32, RGB(1, 2, 3), 0x010203, RGB(1, 2, 3)},
      {24, RGB(1, 2, 3), 0x010203, RGB(1, 2, 3)},
      {16, RGB(255, 0, 255), 0x7C1F, RGB(255, 0, 255)},
      {16, RGB(0x87, 0x40, 0x0F), 0x4101, RGB(0x84, 0x42, 0x08)},
      {8, RGB(240, 10, 0), 2, RGB(250, 0, 0)},  // nearest table entry
  };
  const std::vector<RGBQUAD> table{Quad(0, 0, 0), Quad(0, 0, 250), Quad(250, 0, 0), Quad(0, 255, 0)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitsPerPixel);
    Dib dib(3, 2, c.bitsPerPixel, c.bitsPerPixel == 8 ? table : std::vector<RGBQUAD>{});
    EXPECT_EQ(SetPixel(dib.dc(), 2, 1, c.color), c.readBack);
    EXPECT_EQ(dib.Raw(2, 1), c.raw);
    EXPECT_EQ(GetPixel(dib.dc(), 2, 1), c.readBack);
    EXPECT_EQ(dib.Raw(1, 1), 0u);
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{3, 0}, std::pair{0, -1}, std::pair{0, 2}}) {
      EXPECT_EQ(SetPixel(dib.dc(), x, y, c.color), CLR_INVALID);
      EXPECT_EQ(GetPixel(dib.dc(), x, y), CLR_INVALID);
    }
  }
}

TEST(GdiPixelTest, FillRect_FillsTheClippedRectangleWithTheBrushColour) {
  Dib dib(6, 4, 32);
  dib.Fill(kBackdrop);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const RECT beyondCorner{3, 2, 100, 100};
  EXPECT_NE(FillRect(dib.dc(), &beyondCorner, red), 0);
  const RECT beforeCorner{-100, -100, 1, 1};
  EXPECT_NE(FillRect(dib.dc(), &beforeCorner, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)), 0);
  const RECT inverted{5, 3, 4, 2};
  EXPECT_NE(FillRect(dib.dc(), &inverted, red), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const std::uint32_t expected = x >= 3 && y >= 2 ? 0xFF0000 : x < 1 && y < 1 ? 0xFFFFFF : kBackdrop;
      EXPECT_EQ(dib.Raw(x, y), expected) << x << "," << y;
    }
  EXPECT_EQ(FillRect(dib.dc(), nullptr, red), 0);
  EXPECT_EQ(FillRect(dib.dc(), &beyondCorner, reinterpret_cast<HBRUSH>(COLOR_WINDOW)), 0);
  EXPECT_TRUE(DeleteObject(red));
}

// ---- Rectangles ----------------------------------------------------------------------------

TEST(RectTest, Helpers_MoveGrowAndShrinkBothSides) {
  RECT r;
  ASSERT_TRUE(SetRect(&r, 10, 20, 30, 40));
  RECT copy;
  ASSERT_TRUE(CopyRect(&copy, &r));
  EXPECT_EQ(copy, (RECT{10, 20, 30, 40}));

  struct Case {
    BOOL (*apply)(LPRECT, int, int);
    int dx, dy;
    RECT expected;
  } cases[] = {
      {InflateRect, 2, 3, {8, 17, 32, 43}},
      {InflateRect, -4, -5, {14, 25, 26, 35}},
      {InflateRect, -15, 0, {25, 20, 15, 40}},  // shrinking past empty just crosses over
      {OffsetRect, 5, -25, {15, -5, 35, 15}},
  };
  for (const Case& c : cases) {
    RECT moved = r;
    EXPECT_TRUE(c.apply(&moved, c.dx, c.dy));
    EXPECT_EQ(moved, c.expected);
  }
}

TEST(RectTest, Helpers_FailOnNullRectangles) {
  RECT r{};
  EXPECT_FALSE(SetRect(nullptr, 1, 2, 3, 4));
  EXPECT_FALSE(CopyRect(nullptr, &r));
  EXPECT_FALSE(CopyRect(&r, nullptr));
  EXPECT_FALSE(InflateRect(nullptr, 1, 1));
  EXPECT_FALSE(OffsetRect(nullptr, 1, 1));
}

}  // namespace
