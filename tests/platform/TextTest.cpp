// DrawTextA in the built-in font, the DC's text settings, and wsprintfA.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/font_internal.h"
#include "platform/win32.h"
#include "tests/support/Canvas.h"

namespace {

// Draws text on a small black canvas and compares it pixel by pixel with a prediction, then checks
// wsprintfA's output as strings. The prediction comes from the font itself: InkOf draws the text
// once in the top left corner, and the tests shift that ink to where the text should land and cut
// it at the rectangle. Widths are summed from the glyphs' advances, so the cases hold for other
// glyph widths. The wsprintfA tests go from single conversions to the limit on the whole output.
constexpr COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);

// Measures without DrawTextA, so the expected positions do not depend on the code under test. It
// knows no line breaks; callers pass one line.
int TextWidth(const char* text) {
  int width = 0;
  for (; *text; ++text) width += font::GlyphFor(*text).advance;
  return width;
}

constexpr int canvasWidth = 200, canvasHeight = 80;

// A black picture of the size the cases are drawn in.
struct TextCanvas : testsupport::Canvas {
  TextCanvas() : Canvas(canvasWidth, canvasHeight, black) {}
};

// Where the text's ink lies when it is drawn with its cell's corner at (0, 0).
struct Ink {
  // One flag for each canvas pixel, row by row, all clear at first.
  std::vector<bool> set = std::vector<bool>(canvasWidth * canvasHeight);
  // Points off the canvas count as empty, so callers can subtract any origin without checking the
  // range first.
  bool At(long long x, long long y) const {
    return x >= 0 && y >= 0 && x < canvasWidth && y < canvasHeight && set[y * canvasWidth + x];
  }
};

// Any pixel that is no longer black is ink. The text must fit the 200 x 80 canvas, or its ink is
// cut here and the prediction is wrong.
Ink InkOf(const char* text) {
  TextCanvas canvas;
  canvas.Text(text, {0, 0, canvasWidth, canvasHeight}, DT_SINGLELINE);
  Ink ink;
  for (int y = 0; y < canvasHeight; ++y)
    for (int x = 0; x < canvasWidth; ++x) ink.set[y * canvasWidth + x] = canvas.Pixel(x, y) != black;
  return ink;
}

// ---- Placement and clipping ----------------------------------------------------------------

TEST(DrawTextTest, Reference_InkStaysInsideTheTextCell) {
  // The other tests trust InkOf, so this one checks it first: ink must exist and must not leave
  // the cell.
  const char* text = "Score 42";
  const Ink ink = InkOf(text);
  int count = 0;
  for (int y = 0; y < canvasHeight; ++y)
    for (int x = 0; x < canvasWidth; ++x)
      if (ink.At(x, y)) {
        ++count;
        EXPECT_LT(x, TextWidth(text));
        EXPECT_LT(y, font::lineHeight);
      }
  // A font or canvas that draws nothing would pass the checks in the loop; this catches it.
  EXPECT_GT(count, 40);
}

struct PlacementCase {
  const char* name;
  const char* text;
  RECT rect;
  UINT format;
  int originX, originY;  // where the text cell's corner must land
  int result;            // DrawTextA's return value
};

std::vector<PlacementCase> PlacementCases() {
  const int w = TextWidth("Score 42"), wide = TextWidth("1234567890");
  const RECT box{40, 20, 160, 50};  // 120 x 30
  // Text larger than its rectangle gives a negative gap: a line in a height of 6 starts at 30 + (6
  // - 16) / 2 = 25, above the rectangle, and returns 25 + 16 - 30 = 11. Odd gaps round towards
  // zero, as in -51 / 2 = -25, so the drawing code must round the same way.
  return {
      {"left and top by default", "Score 42", box, 0, 40, 20, 16},
      {"single line, left and top", "Score 42", box, DT_SINGLELINE, 40, 20, 16},
      {"centred", "Score 42", box, DT_SINGLELINE | DT_CENTER, 40 + (120 - w) / 2, 20, 16},
      {"right-aligned", "Score 42", box, DT_SINGLELINE | DT_RIGHT, 160 - w, 20, 16},
      {"vertically centred", "Score 42", box, DT_SINGLELINE | DT_VCENTER, 40, 27, 23},
      {"centred both ways", "Score 42", box, DT_SINGLELINE | DT_VCENTER | DT_CENTER, 40 + (120 - w) / 2, 27,
       23},
      {"HUD score: right, vcentred",
       "-125",
       {60, 0, 160, 30},
       DT_SINGLELINE | DT_VCENTER | DT_RIGHT,
       160 - TextWidth("-125"),
       7,
       23},
      {"bottom right", "Score 42", box, DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, 160 - w, 34, 30},
      {"wider than the rectangle, centred: cut on both sides",
       "1234567890",
       {70, 10, 100, 30},
       DT_SINGLELINE | DT_VCENTER | DT_CENTER,
       70 + (30 - wide) / 2,
       12,
       18},
      {"wider than the rectangle, right: cut on the left",
       "1234567890",
       {70, 10, 100, 30},
       DT_SINGLELINE | DT_RIGHT,
       100 - wide,
       10,
       16},
      {"lower than the line: cut at top and bottom",
       "Score 42",
       {10, 30, 190, 36},
       DT_SINGLELINE | DT_VCENTER,
       10,
       25,
       11},
      {"rectangle partly off the picture", "Score 42", {-20, -5, 50, 11}, DT_SINGLELINE, -20, -5, 16},
      {"no clipping",
       "1234567890",
       {70, 10, 100, 30},
       DT_SINGLELINE | DT_CENTER | DT_NOCLIP,
       70 + (30 - wide) / 2,
       10,
       16},
  };
}

TEST(DrawTextTest, Placement_AlignsTheTextAndCutsItAtTheRectangle) {
  TextCanvas canvas;
  for (const PlacementCase& c : PlacementCases()) {
    SCOPED_TRACE(c.name);
    // One canvas serves all cases, so the last case's text must go first.
    canvas.Fill(black);
    const Ink ink = InkOf(c.text);
    EXPECT_EQ(canvas.Text(c.text, c.rect, c.format), c.result);
    const bool clipped = !(c.format & DT_NOCLIP);
    int drawn = 0;
    for (int y = 0; y < canvasHeight; ++y) {
      for (int x = 0; x < canvasWidth; ++x) {
        // The right and bottom edges lie outside, as usual for a RECT.
        const bool inside = x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom;
        // Moves the canvas point back into the cell: with the origin at (-20, -5), pixel (0, 0)
        // shows the ink at (20, 5).
        const bool expected = (inside || !clipped) && ink.At(x - c.originX, y - c.originY);
        drawn += expected;
        ASSERT_EQ(canvas.Pixel(x, y), expected ? white : black) << "at " << x << "," << y;
      }
    }
    // If clipping hid the whole text, a blank canvas would match; each case must show some ink.
    EXPECT_GT(drawn, 0);
  }
}

TEST(DrawTextTest, Opaque_PaintsTheCellWhiteUnderTheTextColour) {
  TextCanvas canvas;
  // Both setters return the value they replace, which also shows what the canvas starts with:
  // transparent mode and white text.
  EXPECT_EQ(SetBkMode(canvas.dc(), OPAQUE), TRANSPARENT);
  EXPECT_EQ(SetTextColor(canvas.dc(), RGB(255, 0, 0)), RGB(255, 255, 255));
  const Ink ink = InkOf("Hi");
  const RECT rect{10, 10, 15, 100};  // cuts the cell at x = 15
  canvas.Text("Hi", rect, DT_SINGLELINE);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      // The rectangle is 90 high, but the background fills one line's height only, and its width
      // ends at the clip edge.
      const bool inCell = x >= 10 && x < 15 && y >= 10 && y < 10 + font::lineHeight;
      const COLORREF expected = !inCell ? black : ink.At(x - 10, y - 10) ? RGB(255, 0, 0) : white;
      ASSERT_EQ(canvas.Pixel(x, y), expected) << "at " << x << "," << y;
    }
  // Lines far below the picture stay there, even unclipped.
  canvas.Fill(black);
  // The lines are 16 apart, so the second starts at INT_MAX - 4 and the third at INT_MAX + 12,
  // which no int can hold. DT_NOCLIP keeps the rectangle from hiding a wrong position.
  canvas.Text("a\nb\nc", {0, INT_MAX - 20, 100, INT_MAX}, DT_NOCLIP);
  for (int y = 0; y < canvasHeight; ++y)
    for (int x = 0; x < canvasWidth; ++x) ASSERT_EQ(canvas.Pixel(x, y), black) << "at " << x << "," << y;

  // The refused mode returns 0 and changes nothing: the next call still reports OPAQUE as the old
  // mode.
  EXPECT_EQ(SetBkMode(canvas.dc(), 7), 0);  // not a mode
  EXPECT_EQ(SetBkMode(canvas.dc(), TRANSPARENT), OPAQUE);
}

TEST(DrawTextTest, Length_CountsCharactersOrStopsAtTheZero) {
  TextCanvas reference, canvas;
  reference.Text("123", {0, 0, 200, 80}, DT_SINGLELINE);
  // The last argument limits the text to "123"; the height returned is that of one line.
  EXPECT_EQ(canvas.Text("123456", {0, 0, 200, 80}, DT_SINGLELINE, 3), 16);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(canvas.Pixel(x, y), reference.Pixel(x, y)) << x << "," << y;

  RECT rect{0, 0, 10, 10};
  // With no characters, no text, no rectangle or no DC, the result is 0.
  EXPECT_EQ(canvas.Text("", rect, DT_SINGLELINE), 0);
  EXPECT_EQ(canvas.Text("abc", rect, DT_SINGLELINE, 0), 0);
  EXPECT_EQ(DrawTextA(canvas.dc(), nullptr, -1, &rect, 0), 0);
  EXPECT_EQ(DrawTextA(canvas.dc(), "abc", -1, nullptr, 0), 0);
  EXPECT_EQ(DrawTextA(nullptr, "abc", -1, &rect, 0), 0);
}

TEST(DrawTextTest, WithoutSingleLine_EachLineBreakStartsANewLine) {
  TextCanvas canvas;
  const Ink first = InkOf("12"), second = InkOf("345");
  const int w = TextWidth("345");
  // The carriage return and line feed make one break, so the height is 32 and not 48. Each line is
  // aligned by its own width to the right edge at 120, and the second starts at 5 + 16 = 21.
  EXPECT_EQ(canvas.Text("12\r\n345", {20, 5, 120, 75}, DT_RIGHT), 2 * font::lineHeight);
  for (int y = 0; y < canvasHeight; ++y)
    for (int x = 0; x < canvasWidth; ++x) {
      const bool expected = first.At(x - (120 - TextWidth("12")), y - 5) || second.At(x - (120 - w), y - 21);
      ASSERT_EQ(canvas.Pixel(x, y), expected ? white : black) << "at " << x << "," << y;
    }
}

TEST(FontTest, PrintableGlyphs_AreDistinctAndStayInTheirCells) {
  for (int a = font::firstChar; a < font::firstChar + font::glyphCount; ++a) {
    const font::Glyph& glyph = font::GlyphFor(static_cast<char>(a));
    int ink = 0;
    for (std::uint16_t row : glyph.rows) {
      // A row's pixels are its low bits, so shifting by the advance must leave nothing: with an
      // advance of 8, 0x100 would leave 1.
      EXPECT_EQ(row >> glyph.advance, 0) << "'" << static_cast<char>(a) << "' reaches past its advance";
      ink += row != 0;
    }
    // The space must be blank, and no other printable character may be.
    EXPECT_EQ(ink == 0, a == ' ') << "'" << static_cast<char>(a) << "'";
    // Looking only at earlier characters compares each pair once. Equal rows are allowed if the
    // advances differ.
    for (int b = font::firstChar; b < a; ++b) {
      const font::Glyph& other = font::GlyphFor(static_cast<char>(b));
      EXPECT_FALSE(glyph.advance == other.advance &&
                   std::memcmp(glyph.rows, other.rows, sizeof glyph.rows) == 0)
          << "'" << static_cast<char>(a) << "' looks like '" << static_cast<char>(b) << "'";
    }
  }
  // Compares addresses: characters outside the table share one fallback glyph. Where char is
  // signed, 0xE9 is -23, so the lookup must cope with negative values too.
  EXPECT_EQ(&font::GlyphFor('\t'), &font::missingGlyph);
  EXPECT_EQ(&font::GlyphFor(static_cast<char>(0xE9)), &font::missingGlyph);
}

// ---- wsprintfA ---------------------------------------------------------------------------------

std::string Format(const char* format, int value) {
  // As large as the longest output wsprintfA may write, closing zero included.
  char buffer[1024];
  const int written = wsprintfA(buffer, format, value);
  EXPECT_EQ(written, static_cast<int>(std::strlen(buffer)));
  return buffer;
}

// Width counts the sign, and zeros go after it: -5 in "%05d" is "-0005". Precision sets the least
// number of digits, so "%6.3d" makes "-005" and pads it with two spaces. A minus flag overrides
// the zero flag, and "%hd" keeps the low 16 bits: 70000 - 65536 = 4464.
TEST(WsprintfTest, Integers_FollowFlagsWidthAndPrecision) {
  struct Case {
    const char* format;
    int value;
    const char* expected;
  } cases[] = {
      {"%d", 0, "0"},
      {"%d", -42, "-42"},
      {"%d", INT_MAX, "2147483647"},
      {"%d", INT_MIN, "-2147483648"},
      {"%i", 7, "7"},
      {"%ld", -7, "-7"},
      {"%05d", 42, "00042"},
      {"%05d", -5, "-0005"},
      {"%05d", 123456, "123456"},
      {"%5d", -5, "   -5"},
      {"%-5d|", 7, "7    |"},
      {"%-05d|", 7, "7    |"},
      {"%.3d", 5, "005"},
      {"%6.3d", -5, "  -005"},
      {"%u", -1, "4294967295"},
      {"%x", 255, "ff"},
      {"%X", 0xBEEF, "BEEF"},
      {"%08x", 0xABC, "00000abc"},
      {"%#x", 255, "0xff"},
      {"%hd", 70000, "4464"},
      {"%c", 'A', "A"},
      {"%3c|", 'A', "  A|"},
      {"%-3c|", 'A', "A  |"},
      {"100%% of %d", 3, "100% of 3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Format(c.format, c.value), c.expected) << c.format << " of " << c.value;
}

// Conversions and modifiers wsprintfA does not know must not reach the C
// library's formatter, where they would read an argument of another type or
// write through one.
TEST(WsprintfTest, UnknownConversions_PutTheirCharacterAndTakeNoArgument) {
  // The %d after each unknown conversion must still get the 7, which proves that no argument was
  // taken. Flags, width and precision already read are dropped, so "%5.2e" leaves "e". In "%lld"
  // the first l is a modifier and the second the unknown character, which leaves "ld". A lone % at
  // the end prints nothing.
  struct Case {
    const char* format;
    const char* expected;
  } cases[] = {
      {"%n|%d", "n|7"},    {"%f|%d", "f|7"}, {"%*d|%d", "*d|7"},  {"%+d|%d", "+d|7"},
      {"%lld|%d", "ld|7"}, {"%p|%d", "p|7"}, {"%5.2e|%d", "e|7"}, {"%d|%", "7|"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.format, 7), c.expected) << c.format;
}

TEST(WsprintfTest, Strings_PadTruncateAndShowNull) {
  struct Case {
    const char* format;
    const char* value;
    const char* expected;
  } cases[] = {
      {"%s", "abc", "abc"},     {"%5s|", "ab", "   ab|"},  {"%-5s|", "ab", "ab   |"},
      {"%.2s", "abcdef", "ab"}, {"%s", nullptr, "(null)"}, {"[%s]", "", "[]"},
  };
  char buffer[1024];
  for (const auto& c : cases) {
    EXPECT_EQ(wsprintfA(buffer, c.format, c.value), static_cast<int>(std::strlen(c.expected)));
    EXPECT_STREQ(buffer, c.expected) << c.format;
  }
  // Mixes argument types in one call, so taking one with the wrong size would spoil those after
  // it. The 16 characters returned leave out the closing zero.
  EXPECT_EQ(wsprintfA(buffer, "%s=%05d, %c%x", "score", -12, 'z', 0x1F), 16);
  EXPECT_STREQ(buffer, "score=-0012, z1f");
}

TEST(WsprintfTest, Output_IsBoundedTo1024CharactersWithTheZero) {
  // The cases keep pointers into this string, so it must outlive them.
  const std::string longText(3000, 'x');
  struct Case {
    const char* name;
    std::string format;
    const char* argument;
  } cases[] = {
      {"long argument", "%s", longText.c_str()},
      {"long format", longText, nullptr},
      {"wide field", "%5000d", nullptr},
      {"huge width digits", "%99999999999999999999s", "a"},
      {"huge precision", "%.99999999999d", nullptr},
  };
  // The digits of the huge width exceed even 64 bits, so reading them must stop at a limit; a
  // wrapped value could turn into a short field and miss the expected 1023.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Twice the allowed size and filled with a marker, so a write past the limit shows at index
    // 1024 instead of damaging other memory.
    std::vector<char> buffer(2048, '#');
    // A null argument marks the cases that take an integer; the long format has no conversion and
    // ignores the 5.
    const int written = c.argument ? wsprintfA(buffer.data(), c.format.c_str(), c.argument)
                                   : wsprintfA(buffer.data(), c.format.c_str(), 5);
    EXPECT_EQ(written, 1023);
    EXPECT_EQ(buffer[1023], '\0');
    EXPECT_EQ(std::strlen(buffer.data()), 1023u);
    EXPECT_EQ(buffer[1024], '#');
  }
}

}  // namespace
