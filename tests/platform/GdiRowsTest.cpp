// Blits of rows long enough for the block-at-a-time conversions: every width
// and starting column around the block sizes, with see-through runs that make
// blocks all key, free of key and mixed, must give exactly what the pixel
// rule gives one pixel at a time.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/win32.h"
#include "tests/support/Dib.h"

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr std::uint32_t kBackdrop = 0x123456;
constexpr int kMaxWidth = 41;  // past two blocks of sixteen, with a tail
constexpr int kHeight = 16;    // rows of different patterns

using testsupport::Dib;
using testsupport::Quad;

std::uint32_t Expand5(std::uint32_t c) { return c << 3 | c >> 2; }

struct Format {
  const char* name;
  int bitsPerPixel;
  std::vector<RGBQUAD> table;
  // Raw values a pixel is drawn from; the first is the key, the others
  // include its near misses.
  std::vector<std::uint32_t> values;
  // 0x00RRGGBB of a raw value.
  std::uint32_t (*color)(const std::vector<RGBQUAD>& table, std::uint32_t raw);
};

std::vector<Format> Formats() {
  // The game's 256-colour tables: the key's nearest entry is 1, repeated up to 29.
  std::vector<RGBQUAD> table(256);
  for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = Quad(i, 255 - i, (i * 7) & 0xFF);
  for (int i = 1; i <= 29; ++i) table[static_cast<std::size_t>(i)] = Quad(252, 0, 252);
  return {
      {"8-bit",
       8,
       table,
       {1, 2, 29, 0, 30, 200, 255},
       [](const std::vector<RGBQUAD>& t, std::uint32_t raw) {
         const RGBQUAD& q = t[raw];
         return static_cast<std::uint32_t>(q.rgbRed) << 16 | q.rgbGreen << 8 | q.rgbBlue;
       }},
      {"16-bit",
       16,
       {},
       {0x7C1F, 0xFC1F, 0x7C1E, 0x7FFF, 0x0000, 0x1234, 0x8421},
       [](const std::vector<RGBQUAD>&, std::uint32_t raw) {
         return Expand5(raw >> 10 & 0x1F) << 16 | Expand5(raw >> 5 & 0x1F) << 8 | Expand5(raw & 0x1F);
       }},
      {"24-bit",
       24,
       {},
       {0xFF00FF, 0xFE00FF, 0xFF01FF, 0xFF00FE, 0x000000, 0xFFFFFF, 0x123456},
       [](const std::vector<RGBQUAD>&, std::uint32_t raw) { return raw; }},
  };
}

// Runs of one value, long and short, so that whole blocks are key or not.
std::vector<std::uint32_t> RandomRow(const Format& format, std::mt19937* random) {
  std::vector<std::uint32_t> row;
  while (row.size() < kMaxWidth) {
    const std::uint32_t value =
        (*random)() % 2 ? format.values[0] : format.values[(*random)() % format.values.size()];
    const int run = 1 + static_cast<int>((*random)() % ((*random)() % 2 ? 5 : 20));
    for (int i = 0; i < run && row.size() < kMaxWidth; ++i) row.push_back(value);
  }
  return row;
}

TEST(GdiRowsTest, LongRows_BlitExactlyAsThePixelRuleSaysAtEveryWidthAndColumn) {
  std::mt19937 random(7);
  for (const Format& format : Formats()) {
    SCOPED_TRACE(format.name);
    Dib source(kMaxWidth, kHeight, format.bitsPerPixel, format.table);
    std::vector<std::vector<std::uint32_t>> rows;
    for (int y = 0; y < kHeight; ++y) {
      rows.push_back(RandomRow(format, &random));
      for (int x = 0; x < kMaxWidth; ++x) source.Set(x, y, rows[y][static_cast<std::size_t>(x)]);
    }
    for (int sourceX = 0; sourceX < 4; ++sourceX) {
      for (int width = 1; sourceX + width <= kMaxWidth; ++width) {
        SCOPED_TRACE(testing::Message() << "source column " << sourceX << ", width " << width);
        Dib keyed(kMaxWidth + 2, kHeight, 32), opaque(kMaxWidth + 2, kHeight, 32);
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kMaxWidth + 2; ++x) keyed.Set(x, y, kBackdrop), opaque.Set(x, y, kBackdrop);
        ASSERT_TRUE(TransparentBlt(keyed.dc(), 1, 0, width, kHeight, source.dc(), sourceX, 0, width, kHeight,
                                   kMagenta));
        ASSERT_TRUE(BitBlt(opaque.dc(), 1, 0, width, kHeight, source.dc(), sourceX, 0, SRCCOPY));
        for (int y = 0; y < kHeight; ++y) {
          EXPECT_EQ(keyed.Raw(0, y), kBackdrop);
          EXPECT_EQ(keyed.Raw(width + 1, y), kBackdrop);
          EXPECT_EQ(opaque.Raw(width + 1, y), kBackdrop);
          for (int x = 0; x < width; ++x) {
            const std::uint32_t raw = rows[y][static_cast<std::size_t>(sourceX + x)];
            const bool isKey =
                format.bitsPerPixel == 16 ? (raw & 0x7FFF) == format.values[0] : raw == format.values[0];
            const std::uint32_t color = format.color(format.table, raw);
            ASSERT_EQ(keyed.Raw(x + 1, y), isKey ? kBackdrop : color) << "pixel " << x << ", row " << y;
            ASSERT_EQ(opaque.Raw(x + 1, y), color) << "pixel " << x << ", row " << y;
          }
        }
      }
    }
  }
}

TEST(GdiRowsTest, FillRect_BlackAndColourFillExactlyTheirRectangle) {
  // Full-width rows of a picture without row padding are filled as one block,
  // whichever way its rows lie in memory.
  struct Case {
    RECT rect;
    bool topDown;
  } cases[] = {{{3, 0, 11, 4}, false}, {{0, 1, 13, 3}, false}, {{0, 1, 13, 3}, true}, {{0, 3, 13, 4}, true}};
  for (const Case& c : cases) {
    for (COLORREF color : {RGB(0, 0, 0), RGB(1, 2, 3)}) {
      SCOPED_TRACE(testing::Message() << "rows " << c.rect.top << "-" << c.rect.bottom << ", top-down "
                                      << c.topDown << ", colour " << color);
      Dib picture(13, 4, 32, {}, c.topDown);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 13; ++x) picture.Set(x, y, kBackdrop);
      HBRUSH brush = CreateSolidBrush(color);
      EXPECT_NE(FillRect(picture.dc(), &c.rect, brush), 0);
      DeleteObject(brush);
      const std::uint32_t filled = (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 13; ++x) {
          const bool inside = x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom;
          EXPECT_EQ(picture.Raw(x, y), inside ? filled : kBackdrop) << x << "," << y;
        }
    }
  }
}

}  // namespace
