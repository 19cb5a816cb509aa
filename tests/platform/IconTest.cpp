// Icons decoded from RT_GROUP_ICON and RT_ICON resources, and the window
// icon the host receives.
#include <gtest/gtest.h>

#include <vector>

#include "platform/hosts/headless/headless.h"
#include "platform/resource_module.h"
#include "platform/win32.h"

namespace {

// Builds icon resources byte by byte in memory, loads them with LoadIconA and checks the pixels
// that reach the headless host. IconImage and Group write the image and directory bytes with Put16
// and Put32, low byte first, and the entries table exposes them as a ResourceModule. IndexAt,
// MaskedAt and PaletteArgb define the picture once, for the encoder and for the expected values
// alike. IconOfWindow carries a loaded icon through a window class to the host.
void Put16(std::vector<BYTE>& out, unsigned value) {
  out.push_back(BYTE(value));
  out.push_back(BYTE(value >> 8));
}
void Put32(std::vector<BYTE>& out, DWORD value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Palette of the test icons: index i is (i, 2i, 255 - i) as red, green, blue.
constexpr std::uint32_t PaletteArgb(unsigned index) {
  // Green wraps at 256: index 200 gives red 0xC8, green 400 & 0xFF = 0x90 and blue 0x37, so
  // 0xFFC89037.
  return 0xFF000000u | index << 16 | (2 * index & 0xFF) << 8 | (255 - index);
}

// Index of pixel (x, y), y from the top; the top-left pixel is see-through.
unsigned IndexAt(int x, int y, int bits) { return unsigned(x + 3 * y) % (1u << bits); }
bool MaskedAt(int x, int y) { return x == 0 && y == 0; }

// An RT_ICON image: header with doubled height, palette, rows bottom-up, mask.
std::vector<BYTE> IconImage(int size, int bits) {
  std::vector<BYTE> out;
  // Images above 8 bits carry their colours in the pixels and have no palette.
  const unsigned colors = bits <= 8 ? 1u << bits : 0;
  Put32(out, 40);
  Put32(out, size);
  // The height counts the colour rows and the mask rows together, so a 16 pixel icon states 32.
  Put32(out, 2 * size);
  Put16(out, 1);
  Put16(out, bits);
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  // Palette entries are stored blue, green, red and a zero byte, the reverse of the order in
  // PaletteArgb.
  for (unsigned i = 0; i < colors; ++i) out.insert(out.end(), {BYTE(255 - i), BYTE(2 * i), BYTE(i), 0});
  // Rows are padded to whole 32-bit units: 16 pixels take 8 bytes at 4 bits and 48 bytes at 24
  // bits.
  const std::size_t rowBytes = (std::size_t(size) * bits + 31) / 32 * 4;
  for (int y = size - 1; y >= 0; --y) {
    std::vector<BYTE> row(rowBytes, 0);
    for (int x = 0; x < size; ++x) {
      const unsigned index = IndexAt(x, y, bits <= 8 ? bits : 8);
      if (bits <= 8) {
        const int perByte = 8 / bits;
        // The leftmost pixel takes the high bits of its byte. At 4 bits, x = 0 shifts by 4 and x =
        // 1 by 0; at 8 bits the shift is 0 throughout.
        row[x / perByte] |= BYTE(index << (8 - bits * (x % perByte + 1)));
      } else {
        BYTE* pixel = &row[x * (bits / 8)];
        pixel[0] = BYTE(255 - index);
        pixel[1] = BYTE(2 * index);
        pixel[2] = BYTE(index);
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  // The mask has one bit a pixel and the same padding, so a 16 pixel row needs 2 bytes but takes
  // 4.
  const std::size_t maskBytes = (std::size_t(size) + 31) / 32 * 4;
  for (int y = size - 1; y >= 0; --y) {
    std::vector<BYTE> row(maskBytes, 0);
    for (int x = 0; x < size; ++x) {
      // A set bit makes the pixel see-through; x = 0 is the top bit, 0x80.
      if (MaskedAt(x, y)) row[x / 8] |= BYTE(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// One image as the group directory describes it. The byte count is only what the directory claims;
// several groups below put 0 there.
struct GroupEntry {
  int size;
  int bits;
  WORD imageId;
  DWORD bytes;
};

// Writes a 6-byte header and then 14 bytes for each image, the last two being the id of the
// RT_ICON resource that holds the pixels.
std::vector<BYTE> Group(const std::vector<GroupEntry>& images) {
  std::vector<BYTE> out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, unsigned(images.size()));
  for (const GroupEntry& image : images) {
    out.insert(out.end(), {BYTE(image.size), BYTE(image.size), BYTE(image.bits == 4 ? 16 : 0), 0});
    Put16(out, 1);
    Put16(out, image.bits);
    Put32(out, image.bytes);
    Put16(out, image.imageId);
  }
  return out;
}

// The order of these definitions matters: cutImage and rleImage copy earlier vectors, groups reads
// their sizes, and entries keeps raw pointers into them. Objects in one file are initialised from
// top to bottom, so each must follow what it uses.
const std::vector<BYTE> large8 = IconImage(32, 8);
const std::vector<BYTE> small8 = IconImage(16, 8);
const std::vector<BYTE> small4 = IconImage(16, 4);
const std::vector<BYTE> small24 = IconImage(16, 24);
// The image ends with its 128-byte mask, so the missing 10 bytes come from the mask while header,
// palette and colour rows stay whole.
const std::vector<BYTE> cutImage(large8.begin(), large8.end() - 10);
const std::vector<BYTE> rleImage = [] {
  std::vector<BYTE> image = small8;
  // Offset 16 comes after three 32-bit and two 16-bit header fields. Only the header changes; the
  // pixel bytes stay uncompressed.
  image[16] = 1;  // BI_RLE8
  return image;
}();

enum : WORD { Large = 1000, Small = 1001, Small4 = 1002, Small24 = 1003, Both = 1004 };
// Groups that must not load. MissingImage names image 99, which entries lacks, BadHeader starts
// with 1 where Group writes 0, and CountPastEnd claims 9 images with only 4 bytes after its
// header.
enum : WORD { Cut = 1100, Rle, MissingImage, BadHeader, CountPastEnd };

const std::vector<BYTE> groups[] = {
    Group({{32, 8, 1, DWORD(large8.size())}}),
    Group({{16, 8, 2, DWORD(small8.size())}}),
    Group({{16, 4, 3, DWORD(small4.size())}}),
    Group({{16, 24, 4, DWORD(small24.size())}}),
    Group({{16, 8, 2, 0}, {32, 8, 1, 0}}),
    Group({{32, 8, 5, 0}}),
    Group({{16, 8, 6, 0}}),
    Group({{32, 8, 99, 0}}),
    {1, 0, 1, 0, 1, 0},
    {0, 0, 1, 0, 9, 0, 32, 32, 0, 0},
};

#define ICON(id, bytes) \
  { nullptr, 3, id, 1033, bytes.data(), DWORD(bytes.size()) }
#define GROUP(id, index) \
  { nullptr, 14, id, 1033, groups[index].data(), DWORD(groups[index].size()) }
const ResourceEntry entries[] = {
    ICON(1, large8),   ICON(2, small8),        ICON(3, small4),     ICON(4, small24),
    ICON(5, cutImage), ICON(6, rleImage),      GROUP(Large, 0),     GROUP(Small, 1),
    GROUP(Small4, 2),  GROUP(Small24, 3),      GROUP(Both, 4),      GROUP(Cut, 5),
    GROUP(Rle, 6),     GROUP(MissingImage, 7), GROUP(BadHeader, 8), GROUP(CountPastEnd, 9),
};
#undef ICON
#undef GROUP
const ResourceModule module{entries, std::size(entries)};

class IconTest : public testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }
};

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// The icon the host receives from a window of a class with this icon.
headless::WindowIconImage IconOfWindow(HICON icon) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = PlainProc;
  windowClass.hIcon = icon;
  windowClass.lpszClassName = "IconTest";
  RegisterClassExA(&windowClass);
  CreateWindowExA(0, "IconTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  return headless::WindowIcon();
}

TEST_F(IconTest, LoadIcon_DecodesColoursAndMaskTopDown) {
  struct Case {
    WORD group;
    int size;
    int bits;
  };
  const Case cases[] = {{Large, 32, 8}, {Small, 16, 8}, {Small4, 16, 4}, {Small24, 16, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    // IconOfWindow registers the same class name each time, so the previous case's class has to go
    // before this icon can be used.
    headless::Reset();
    HICON icon = LoadIconA(ModuleHandle(module), MAKEINTRESOURCEA(c.group));
    ASSERT_NE(icon, nullptr);
    const headless::WindowIconImage image = IconOfWindow(icon);
    ASSERT_EQ(image.width, c.size);
    ASSERT_EQ(image.height, c.size);
    ASSERT_EQ(image.argb.size(), std::size_t(c.size) * c.size);
    // IconImage draws 24-bit pictures with 8-bit indices, so the expected colours must be worked
    // out the same way.
    const int paletteBits = c.bits <= 8 ? c.bits : 8;
    for (int y = 0; y < c.size; ++y) {
      for (int x = 0; x < c.size; ++x) {
        const std::uint32_t pixel = image.argb[std::size_t(y) * c.size + x];
        if (MaskedAt(x, y)) {
          // Only the alpha is fixed for a masked pixel; its colour is left open.
          EXPECT_EQ(pixel >> 24, 0u);
        } else {
          ASSERT_EQ(pixel, PaletteArgb(IndexAt(x, y, paletteBits))) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(IconTest, LoadIcon_PicksTheStandardSizeAndSharesOneHandle) {
  // This group lists the 16 pixel image before the 32 pixel one, so taking the first entry would
  // fail the width check below.
  HICON icon = LoadIconA(ModuleHandle(module), MAKEINTRESOURCEA(Both));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconA(ModuleHandle(module), MAKEINTRESOURCEA(Both)), icon);
  EXPECT_EQ(IconOfWindow(icon).width, 32);
}

TEST_F(IconTest, LoadIcon_MissingOrMalformedGivesNull) {
  const WORD bad[] = {Cut, Rle, MissingImage, BadHeader, CountPastEnd, 4242};
  for (WORD id : bad) EXPECT_EQ(LoadIconA(ModuleHandle(module), MAKEINTRESOURCEA(id)), nullptr) << id;
  // An id that exists still gives null without a module, and so does a name where the module has
  // only numbered groups.
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(Large)), nullptr);
  EXPECT_EQ(LoadIconA(ModuleHandle(module), "Large"), nullptr);
}

TEST_F(IconTest, WindowWithoutIcon_GivesTheHostNone) { EXPECT_TRUE(IconOfWindow(nullptr).argb.empty()); }

TEST_F(IconTest, LoadCursor_GivesTheStockArrowOnly) {
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
  EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(32513)), nullptr);
  // The arrow belongs to no module, so asking a module for it finds nothing.
  EXPECT_EQ(LoadCursorA(ModuleHandle(module), IDC_ARROW), nullptr);
}

}  // namespace
