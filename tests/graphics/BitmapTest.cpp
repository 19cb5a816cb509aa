/*
 * Checks how a picture is read from a packed bitmap resource and how it is painted, whole or in
 * part, with or without a key colour left out. A Dib is built in memory, its bytes go into a
 * ResourceFixture, a Bitmap loads them through the fixture's module handle, and the result is
 * painted on a Canvas and read back. The fixture keeps the bytes that its entries point to, so it
 * must live as long as anything is loaded from it. Canvases start in a colour the picture lacks,
 * which makes untouched pixels recognisable.
 */
#include "graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/hosts/headless/headless.h"
#include "tests/graphics/Fixtures.h"
#include "tests/support/Canvas.h"

using fixtures::Dib;
using fixtures::Quad;
using fixtures::ResourceFixture;
using testsupport::Canvas;

namespace {

constexpr COLORREF magenta = RGB(255, 0, 255);
constexpr COLORREF green = RGB(0, 255, 0);
constexpr COLORREF red = RGB(255, 0, 0);
constexpr COLORREF blue = RGB(0, 0, 255);
constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF black = RGB(0, 0, 0);

// A 24-bit picture whose column x has a colour of its own.
COLORREF ColumnColor(int x) { return RGB(x * 3, 255 - x * 3, 100); }
// Colours stay distinct up to 86 columns: x = 85 gives red 255 and green 0, and beyond that the
// byte values wrap. Blue is 100 throughout, so no column equals magenta and a transparent paint
// keyed on magenta leaves none out.
Dib Columns(int width, int height) {
  Dib dib(width, height, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) dib.SetRgb(x, y, ColumnColor(x));
  return dib;
}

class BitmapTest : public ::testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }
};

TEST_F(BitmapTest, MissingIdentifier_GivesEmptyBitmapThatPaintsNothing) {
  ResourceFixture resources;
  Bitmap bitmap(nullptr, 2000, resources.Instance());
  EXPECT_EQ(bitmap.handle, nullptr);
  EXPECT_EQ(bitmap.width, 0);
  EXPECT_EQ(bitmap.height, 0);

  Canvas canvas(8, 8, green);
  // Painting without a picture has to be harmless in both modes, since the constructor has no
  // return value to report a failed load.
  bitmap.Paint(canvas.dc(), 0, 0, FALSE, magenta);
  bitmap.Paint(canvas.dc(), 0, 0, TRUE, magenta);
  EXPECT_EQ(canvas.CountNot(green), 0);
}

TEST_F(BitmapTest, ReloadFromMissingIdentifier_DropsPictureKeepsSize) {
  ResourceFixture resources;
  resources.AddBitmap(2000, Columns(6, 3).Bytes());
  Bitmap bitmap(nullptr, 2000, resources.Instance());
  ASSERT_NE(bitmap.handle, nullptr);

  // The failed load gives up the old picture but leaves the old size standing. Whether there is a
  // picture can therefore be told from the handle only, not from width and height.
  EXPECT_FALSE(bitmap.LoadFromResource(nullptr, 2001, resources.Instance()));
  EXPECT_EQ(bitmap.handle, nullptr);
  EXPECT_EQ(bitmap.width, 6);
  EXPECT_EQ(bitmap.height, 3);

  // An emptied Bitmap loads again.
  EXPECT_TRUE(bitmap.LoadFromResource(nullptr, 2000, resources.Instance()));
  EXPECT_NE(bitmap.handle, nullptr);
}

// Pixel rows start after the header and biClrUsed table entries: 52 bytes in
// for a 3-entry table, 1064 for 256 entries, 40 for a 24-bit picture.
TEST_F(BitmapTest, Load_ReadsPixelRowsAfterTheColourTable) {
  struct Case {
    const char* name;
    int bitCount;
    int tableEntries;
    std::size_t pixelOffset;
  };
  const Case cases[] = {
      {"8-bit, 3 entries", 8, 3, 52}, {"8-bit, 256 entries", 8, 256, 1064}, {"24-bit", 24, 0, 40}};
  const COLORREF colors[3] = {red, green, blue};

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RGBQUAD> table;
    // The filler colour is used by no pixel, so a lookup that lands on the wrong entry gives a
    // visible error. Only the first three entries carry the colours under test.
    for (int i = 0; i < c.tableEntries; ++i) table.push_back(Quad(10, 20, 30));
    if (c.tableEntries > 0) {
      table[0] = Quad(255, 0, 0);
      table[1] = Quad(0, 255, 0);
      table[2] = Quad(0, 0, 255);
    }
    Dib dib(5, 2, c.bitCount, table);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 5; ++x) {
        // The pattern moves by one column per row: red, green, blue, red, green above and green,
        // blue, red, green, blue below. Rows that are flipped or read from a wrong offset
        // therefore cannot match. Were 256 entries assumed for the 3-entry table, the pixels would
        // be sought 1012 bytes too far on.
        int which = (x + y) % 3;
        if (c.bitCount == 8)
          dib.SetIndex(x, y, static_cast<BYTE>(which));
        else
          dib.SetRgb(x, y, colors[which]);
      }
    // Checks the test's own resource first: what is not pixels must be exactly the header and the
    // table.
    ASSERT_EQ(dib.Bytes().size() - dib.pixels.size(), c.pixelOffset);

    ResourceFixture resources;
    resources.AddBitmap(2000, dib.Bytes());
    Bitmap bitmap(nullptr, 2000, resources.Instance());
    ASSERT_NE(bitmap.handle, nullptr);
    EXPECT_EQ(bitmap.width, 5);
    EXPECT_EQ(bitmap.height, 2);

    Canvas canvas(5, 2, white);
    bitmap.Paint(canvas.dc(), 0, 0, FALSE, magenta);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(canvas.Pixel(x, y), colors[(x + y) % 3]) << x << "," << y;
  }
}

// Several resources state a biSizeImage 2 bytes larger than their rows; the
// copy stops at the section's end (the sanitizer build catches a write past it).
TEST_F(BitmapTest, SizeImageTwoBytesLong_FillsSectionExactly) {
  Dib dib = Columns(3, 2);  // rows of 9 bytes padded to 12
  // The real rows take 2 x 12 = 24 bytes and the header now says 26. The two bytes appended below
  // make that statement true for the resource, so it is not refused for being short.
  dib.header.biSizeImage += 2;
  dib.pixels.push_back(0xAB);
  dib.pixels.push_back(0xCD);
  ResourceFixture resources;
  resources.AddBitmap(2000, dib.Bytes());

  Bitmap bitmap(nullptr, 2000, resources.Instance());
  ASSERT_NE(bitmap.handle, nullptr);
  Canvas canvas(3, 2, white);
  bitmap.Paint(canvas.dc(), 0, 0, FALSE, magenta);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(canvas.Pixel(x, y), ColumnColor(x));
}

// A resource that cannot be used whole is refused before anything is read
// from past its end. The size comes from the header once a header is there.
TEST_F(BitmapTest, MalformedResource_IsRefused) {
  // The untouched resource: 4 x 2 pixels of 8 bits, two table entries, 56 bytes.
  struct Case {
    const char* name;
    // The header is altered after the Dib has laid out its pixels, so what it says no longer
    // agrees with the bytes that follow.
    void (*spoil)(BITMAPINFOHEADER&);
    std::size_t keep;  // bytes of the resource kept; 0 keeps all
    int width;         // expected afterwards
    int height;
  };
  // The whole resource is 40 header bytes, 8 table bytes and two rows of 4. A table of 300 entries
  // would need 1200 bytes, and a count of 0 at 8 bits stands for 256 entries, or 1024 bytes.
  // Keeping 55 bytes cuts off just the last pixel. With only 30 bytes there is no full header to
  // take a size from, so the size stays 0 by 0.
  const Case cases[] = {
      {"shorter than a header", [](BITMAPINFOHEADER&) {}, 30, 0, 0},
      {"header size below 40", [](BITMAPINFOHEADER& h) { h.biSize = 12; }, 0, 4, 2},
      {"header size past the end", [](BITMAPINFOHEADER& h) { h.biSize = 5000; }, 0, 4, 2},
      {"compressed", [](BITMAPINFOHEADER& h) { h.biCompression = 1; }, 0, 4, 2},
      {"top-down", [](BITMAPINFOHEADER& h) { h.biHeight = -2; }, 0, 4, -2},
      {"zero width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }, 0, 0, 2},
      {"negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -4; }, 0, -4, 2},
      {"7 bits per pixel", [](BITMAPINFOHEADER& h) { h.biBitCount = 7; }, 0, 4, 2},
      {"table past the end", [](BITMAPINFOHEADER& h) { h.biClrUsed = 300; }, 0, 4, 2},
      {"full table implied, not present", [](BITMAPINFOHEADER& h) { h.biClrUsed = 0; }, 0, 4, 2},
      {"rows past the end", [](BITMAPINFOHEADER&) {}, 55, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dib dib(4, 2, 8, {Quad(0, 0, 0), Quad(255, 255, 255)});
    c.spoil(dib.header);
    std::vector<BYTE> bytes = dib.Bytes();
    // Spoiling changes values inside the header and never the length, so every case starts from
    // the same 56 bytes.
    ASSERT_EQ(bytes.size(), 56u);
    if (c.keep != 0) bytes.resize(c.keep);
    ResourceFixture resources;
    resources.AddBitmap(2000, bytes);

    Bitmap bitmap(nullptr, 2000, resources.Instance());
    EXPECT_EQ(bitmap.handle, nullptr);
    EXPECT_EQ(bitmap.width, c.width);
    EXPECT_EQ(bitmap.height, c.height);
    // The constructor cannot return its result, so the same resource is loaded once more to see
    // the refusal reported.
    EXPECT_FALSE(bitmap.LoadFromResource(nullptr, 2000, resources.Instance()));
  }
}

// Every bit count the game's pictures use, and 32, loads with the table it needs.
TEST_F(BitmapTest, EachPictureBitCount_Loads) {
  for (int bits : {8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    std::vector<RGBQUAD> table;
    // Up to 8 bits a pixel is an index and needs a table entry for every value, 256 of them at 8
    // bits. The deeper formats hold their colours directly and get no table.
    if (bits <= 8) table.assign(std::size_t{1} << bits, Quad(1, 2, 3));
    ResourceFixture resources;
    resources.AddBitmap(2000, Dib(7, 3, bits, table).Bytes());
    Bitmap bitmap(nullptr, 2000, resources.Instance());
    EXPECT_NE(bitmap.handle, nullptr);
  }
}

TEST_F(BitmapTest, TransparentPaint_LeavesOutKeyColourOfTrueColourPicture) {
  Dib dib(2, 1, 24);
  dib.SetRgb(0, 0, magenta);
  dib.SetRgb(1, 0, blue);
  ResourceFixture resources;
  resources.AddBitmap(2000, dib.Bytes());
  Bitmap bitmap(nullptr, 2000, resources.Instance());

  Canvas canvas(2, 1, green);
  // This picture has no colour table, so the key is matched against the pixels' own colours.
  bitmap.Paint(canvas.dc(), 0, 0, TRUE, magenta);
  EXPECT_EQ(canvas.Pixel(0, 0), green);
  EXPECT_EQ(canvas.Pixel(1, 0), blue);

  // The opaque paint goes over the same canvas and must now cover the green pixel that the
  // transparent one had left.
  bitmap.Paint(canvas.dc(), 0, 0, FALSE, magenta);
  EXPECT_EQ(canvas.Pixel(0, 0), magenta);
}

// The 256-colour pictures key out (252, 0, 252), repeated at indices 1 to 29
// of a table without exact magenta: only index 1, the nearest, is left out.
TEST_F(BitmapTest, TransparentPaint_LeavesOutNearestTableEntryOnly) {
  std::vector<RGBQUAD> table(256, Quad(40, 40, 40));
  table[0] = Quad(0, 0, 0);
  for (int i = 1; i <= 29; ++i) table[i] = Quad(252, 0, 252);
  table[30] = Quad(255, 255, 255);
  Dib dib(4, 1, 8, table);
  // Indices 1 and 2 have the same colour but only index 1 may be left out, which shows that the
  // key works by table entry and not by colour. Black and white are there as entries far from the
  // key.
  const BYTE indices[4] = {1, 2, 0, 30};
  for (int x = 0; x < 4; ++x) dib.SetIndex(x, 0, indices[x]);
  ResourceFixture resources;
  resources.AddBitmap(2000, dib.Bytes());
  Bitmap bitmap(nullptr, 2000, resources.Instance());

  Canvas canvas(4, 1, green);
  bitmap.Paint(canvas.dc(), 0, 0, TRUE, magenta);
  EXPECT_EQ(canvas.Pixel(0, 0), green);
  EXPECT_EQ(canvas.Pixel(1, 0), RGB(252, 0, 252));
  EXPECT_EQ(canvas.Pixel(2, 0), black);
  EXPECT_EQ(canvas.Pixel(3, 0), white);

  bitmap.Paint(canvas.dc(), 0, 0, FALSE, magenta);
  EXPECT_EQ(canvas.Pixel(0, 0), RGB(252, 0, 252));
}

// The key's table entry is looked up once and remembered; another key, or
// another picture loaded into the same Bitmap, must be looked up afresh.
TEST_F(BitmapTest, TransparentPaint_FollowsTheKeyAndThePictureOfEachCall) {
  std::vector<RGBQUAD> first(3), second(3);
  // Both tables hold magenta, white and blue, but magenta moves from index 0 to index 2. An index
  // remembered from the first picture would be wrong for the second.
  first = {Quad(255, 0, 255), Quad(255, 255, 255), Quad(0, 0, 255)};
  second = {Quad(0, 0, 255), Quad(255, 255, 255), Quad(255, 0, 255)};
  ResourceFixture resources;
  for (const auto& [id, table] : {std::pair{2000, first}, std::pair{2001, second}}) {
    Dib dib(3, 1, 8, table);
    for (int x = 0; x < 3; ++x) dib.SetIndex(x, 0, static_cast<BYTE>(x));
    resources.AddBitmap(static_cast<WORD>(id), dib.Bytes());
  }
  Bitmap bitmap(nullptr, 2000, resources.Instance());
  Canvas canvas(3, 1, green);
  bitmap.Paint(canvas.dc(), 0, 0, TRUE, magenta);
  EXPECT_EQ(canvas.Pixel(0, 0), green);
  EXPECT_EQ(canvas.Pixel(1, 0), white);

  Canvas other(3, 1, green);
  // White is entry 1. If entry 0 were still remembered from the paint before, magenta would be
  // left out here and white drawn.
  bitmap.Paint(other.dc(), 0, 0, TRUE, white);
  EXPECT_EQ(other.Pixel(0, 0), magenta);
  EXPECT_EQ(other.Pixel(1, 0), green);

  ASSERT_TRUE(bitmap.LoadFromResource(nullptr, 2001, resources.Instance()));
  // A fresh canvas is needed for each paint, because pixels left from an earlier one would hide
  // what this one leaves out.
  Canvas reloaded(3, 1, green);
  bitmap.Paint(reloaded.dc(), 0, 0, TRUE, magenta);
  // With a stale index 0, blue would be missing here and magenta would appear in the third column.
  EXPECT_EQ(reloaded.Pixel(0, 0), blue);
  EXPECT_EQ(reloaded.Pixel(1, 0), white);
  EXPECT_EQ(reloaded.Pixel(2, 0), green);
}

TEST_F(BitmapTest, PaintPart_DrawsOnlyTheInsideOfThePart) {
  struct Case {
    const char* name;
    int sourceX;
    int partWidth;
    int firstColumn;  // of the picture, drawn at canvas x 2
    int drawnColumns;
  };
  // The picture is 80 columns wide. A part of 20 starting at 70 would end at 90, so only columns
  // 70 to 79 are drawn; one starting at 80 or later has nothing inside.
  const Case cases[] = {
      {"column inside", 40, 20, 40, 20},
      {"whole slice beyond the right edge", 80, 20, 0, 0},
      {"half beyond the right edge", 70, 20, 70, 10},
      {"far beyond", 5000, 20, 0, 0},
  };
  ResourceFixture resources;
  resources.AddBitmap(2000, Columns(80, 4).Bytes());
  Bitmap bitmap(nullptr, 2000, resources.Instance());
  ASSERT_NE(bitmap.handle, nullptr);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The columns contain no magenta, so both modes must give the same pixels and the clipping is
    // checked for each.
    for (BOOL transparent : {FALSE, TRUE}) {
      Canvas canvas(30, 6, white);
      // The part goes to (2, 1) on a canvas with room on every side, so a column or row drawn too
      // many would hit white.
      bitmap.PaintPart(canvas.dc(), 2, 1, c.sourceX, 0, c.partWidth, bitmap.height, transparent, magenta);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 30; ++x) {
          bool inside = y >= 1 && y < 5 && x >= 2 && x < 2 + c.drawnColumns;
          // Canvas column 2 shows the part's first column: in the half-beyond case x = 2 gives
          // column 70 and x = 11 gives column 79, with white from x = 12 on.
          COLORREF expected = inside ? ColumnColor(c.firstColumn + x - 2) : white;
          ASSERT_EQ(canvas.Pixel(x, y), expected) << x << "," << y;
        }
    }
  }
}

TEST_F(BitmapTest, PaintPart_LeftOfThePicture_KeepsPlaceOfTheInside) {
  ResourceFixture resources;
  resources.AddBitmap(2000, Columns(10, 2).Bytes());
  Bitmap bitmap(nullptr, 2000, resources.Instance());

  Canvas canvas(12, 2, white);
  // The part covers source columns -3 to 2. The three on the left do not exist and leave canvas
  // columns 0 to 2 white, while picture columns 0 to 2 land on 3 to 5. Clipping must move the
  // target along with the source, or the picture would slide to the left.
  bitmap.PaintPart(canvas.dc(), 0, 0, -3, 0, 6, 2, FALSE, magenta);
  for (int x = 0; x < 12; ++x)
    EXPECT_EQ(canvas.Pixel(x, 0), x >= 3 && x < 6 ? ColumnColor(x - 3) : white) << x;
}

}  // namespace
