// The executable's resources hold exactly the pictures, sounds, icons and
// manifest the game relies on, in the formats its loaders and its
// transparent draws expect.
#include "platform/resource_module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/hosts/headless/headless.h"
#include "tests/support/Surface.h"

namespace {

// Compares the resource table built into the program with hand-written lists of what it should
// hold, first byte by byte and then by drawing. Lookups scan `executableResources`, and the fields
// are read at fixed offsets from each entry's first byte. The picture list drives the format
// checks, the check of the whole catalogue and the drawing tests, so a changed picture has to be
// changed there as well. Sizes are asserted before deeper offsets are read, because a short entry
// would otherwise be read past its end.
const WORD kEnglishUS = 1033;

// Copies the bytes because a field inside a resource need not be aligned for a DWORD. The value
// comes out in the host's byte order, so the comparisons below rely on a little-endian host.
DWORD Dword(const BYTE* at) {
  DWORD value;
  std::memcpy(&value, at, sizeof value);
  return value;
}
WORD Word(const BYTE* at) { return static_cast<WORD>(at[0] | at[1] << 8); }

// Returns the first match, or null when there is none, so callers test the result before using it.
// With a null `typeName` the search goes by number.
const ResourceEntry* Find(const char* typeName, WORD typeId, WORD id) {
  for (std::size_t i = 0; i < executableResources.count; ++i) {
    const ResourceEntry& entry = executableResources.entries[i];
    // An entry with a named type never matches a search by number, whatever its `typeId` holds,
    // and a numbered entry never matches a search by name.
    bool sameType = typeName ? entry.typeName && std::strcmp(entry.typeName, typeName) == 0
                             : !entry.typeName && entry.typeId == typeId;
    if (sameType && entry.id == id) return &entry;
  }
  return nullptr;
}

// Type 2 is RT_BITMAP. Such a resource starts directly with the 40-byte info header, without the
// file header of a .bmp file.
const ResourceEntry* FindBitmap(WORD id) { return Find(nullptr, 2, id); }

// ---- Bitmaps ---------------------------------------------------------------------------

// How a picture stores its see-through colour.
enum class Key {
  None,         // fully opaque
  Rgb24,        // (255, 0, 255)
  Rgb555,       // 0x7C1F
  TableEntry1,  // index 1 of a table whose nearest entry to magenta is 1
  TableEntry2,  // index 2, exact magenta
};

struct BitmapFacts {
  WORD id;
  const char* name;
  LONG width;
  LONG height;
  WORD bitCount;
  // Length of the colour table as written in the header, 0 where there is no table. It also fixes
  // where the pixels start: 40 + 4 * 3 = 52 for a table of three, 1064 for one of 256.
  DWORD colorsUsed;
  // The header's image size, and with it the resource, runs two bytes past the last row.
  bool twoBytesPastRows;
  // Animation frames lie side by side and share the width equally: Blob's 448 pixels make 7 frames
  // of 64.
  int frames;
  Key key;
};

// Victory has to stay the last row, because its drawing test takes the last element.
const BitmapFacts kBitmaps[] = {
    {2000, "TitlePanel", 640, 580, 16, 0, true, 1, Key::Rgb555},
    {2001, "Ground", 1000, 67, 24, 0, true, 1, Key::None},
    {2002, "Ship", 80, 25, 24, 0, true, 1, Key::Rgb24},
    {2003, "LifeIcon", 25, 9, 24, 0, true, 1, Key::Rgb24},
    {2004, "ShipMissile", 5, 18, 8, 256, false, 1, Key::TableEntry1},
    {2005, "Blob", 448, 71, 24, 0, true, 7, Key::Rgb24},
    {2006, "BlobMissile", 5, 16, 8, 256, false, 1, Key::TableEntry1},
    {2007, "Walker", 444, 107, 24, 0, true, 6, Key::Rgb24},
    {2008, "WalkerMissile", 9, 16, 8, 256, false, 1, Key::TableEntry1},
    {2009, "Rocket", 321, 62, 24, 0, true, 3, Key::Rgb24},
    {2010, "RocketMissile", 16, 14, 8, 256, false, 1, Key::TableEntry1},
    {2011, "SmallBlast", 136, 17, 8, 256, false, 8, Key::TableEntry1},
    {2012, "LargeBlast", 272, 33, 8, 256, false, 8, Key::TableEntry1},
    {2013, "Defeat", 259, 152, 8, 3, true, 1, Key::TableEntry2},
    {2014, "Base", 693, 77, 24, 0, true, 9, Key::Rgb24},
    {2015, "Victory", 259, 152, 8, 18, true, 1, Key::TableEntry2},
};

// Bytes of one stored row: rows are padded to a multiple of four bytes.
DWORD Stride(LONG width, WORD bitCount) { return ((width * bitCount + 31) / 32) * 4; }

struct Rgb {
  int red, green, blue;
  bool operator==(const Rgb&) const = default;
};

// Does not check `index`; the caller keeps it below the number of table entries.
Rgb TableEntry(const BYTE* resource, DWORD index) {
  const BYTE* quad = resource + 40 + 4 * index;  // blue, green, red, reserved
  return {quad[2], quad[1], quad[0]};
}

// The entry a transparent draw turns the key 0xFF00FF into: the nearest by
// the sum of squared channel differences, the lowest index among equals.
DWORD NearestToMagenta(const BYTE* resource, DWORD count) {
  DWORD best = 0;
  // Above any possible distance, which is at most 3 * 255 * 255 = 195075, so entry 0 always
  // replaces it.
  int bestDistance = 1 << 30;
  for (DWORD i = 0; i < count; ++i) {
    Rgb c = TableEntry(resource, i);
    int distance = (255 - c.red) * (255 - c.red) + c.green * c.green + (255 - c.blue) * (255 - c.blue);
    // The strict comparison keeps the lowest index among equals. (252, 0, 252) scores 9 + 0 + 9 =
    // 18, and a later entry with the same colour does not displace it.
    if (distance < bestDistance) best = i, bestDistance = distance;
  }
  return best;
}

// Pixels stored as the picture's own key colour.
long CountKeyPixels(const BitmapFacts& facts, const BYTE* rows) {
  const Rgb magenta{255, 0, 255};
  long count = 0;
  DWORD stride = Stride(facts.width, facts.bitCount);
  for (LONG y = 0; y < facts.height; ++y) {
    // Steps by the padded row length, so padding is never taken for pixels: a row of ShipMissile
    // has 5 pixels but fills 8 bytes.
    const BYTE* row = rows + y * stride;
    for (LONG x = 0; x < facts.width; ++x) {
      switch (facts.bitCount) {
        case 24:
          count += Rgb{row[3 * x + 2], row[3 * x + 1], row[3 * x]} == magenta;
          break;
        case 16:
          // Five bits each of red and blue at full, green at zero.
          count += Word(row + 2 * x) == 0x7C1F;
          break;
        case 8:
          // Compares the stored index and not the colour, so a pixel using another entry of the
          // same near-magenta colour is not counted.
          count += row[x] == (facts.key == Key::TableEntry2 ? 2 : 1);
          break;
      }
    }
  }
  return count;
}

TEST(ResourceCatalog, Bitmaps_MatchTheCatalogue) {
  for (const BitmapFacts& facts : kBitmaps) {
    SCOPED_TRACE(::testing::Message() << facts.id << " " << facts.name);
    const ResourceEntry* entry = FindBitmap(facts.id);
    ASSERT_NE(entry, nullptr);
    ASSERT_GE(entry->size, 40u);
    const BYTE* header = entry->data;
    EXPECT_EQ(Dword(header + 0), 40u);  // biSize
    EXPECT_EQ(static_cast<LONG>(Dword(header + 4)), facts.width);
    EXPECT_EQ(static_cast<LONG>(Dword(header + 8)), facts.height);  // positive: bottom-up
    EXPECT_EQ(Word(header + 12), 1u);                               // biPlanes
    EXPECT_EQ(Word(header + 14), facts.bitCount);
    EXPECT_EQ(Dword(header + 16), 0u);  // biCompression BI_RGB
    EXPECT_EQ(Dword(header + 32), facts.colorsUsed);

    // LifeIcon as an example: 25 * 24 = 600 bits round up to 19 DWORDs, or 76 bytes a row, and 9
    // rows make 684. With the two extra bytes the image size is 686 and the whole resource 726.
    DWORD rows = Stride(facts.width, facts.bitCount) * facts.height;
    DWORD sizeImage = Dword(header + 20);
    EXPECT_EQ(sizeImage, rows + (facts.twoBytesPastRows ? 2 : 0));
    ASSERT_EQ(entry->size, 40 + 4 * facts.colorsUsed + sizeImage);

    LONG width = static_cast<LONG>(Dword(header + 4));
    EXPECT_EQ(width % facts.frames, 0) << "frames of unequal width";

    // Pictures with no colour table match no case and go straight to the pixel count.
    switch (facts.colorsUsed) {
      case 256:
        for (DWORD i = 1; i <= 29; ++i) EXPECT_EQ(TableEntry(header, i), (Rgb{252, 0, 252})) << "entry " << i;
        // An exact magenta anywhere would have distance 0 and take the key away from entry 1.
        for (DWORD i = 0; i < 256; ++i) EXPECT_NE(TableEntry(header, i), (Rgb{255, 0, 255})) << "entry " << i;
        EXPECT_EQ(NearestToMagenta(header, 256), 1u);
        break;
      case 3:
      case 18: {
        // Both small tables begin with black, white and the key, in that order.
        std::vector<Rgb> expected = {{0, 0, 0}, {255, 255, 255}, {255, 0, 255}};
        if (facts.colorsUsed == 18) {
          // Adds fifteen pinks from (255, 16, 255) to (255, 240, 255), which brings the table to
          // 18 entries.
          for (int k = 1; k <= 15; ++k) expected.push_back({255, 16 * k, 255});
        }
        for (DWORD i = 0; i < facts.colorsUsed; ++i)
          EXPECT_EQ(TableEntry(header, i), expected[i]) << "entry " << i;
        EXPECT_EQ(NearestToMagenta(header, facts.colorsUsed), 2u);
        break;
      }
    }

    long keyPixels = CountKeyPixels(facts, header + 40 + 4 * facts.colorsUsed);
    if (facts.key == Key::None) {
      EXPECT_EQ(keyPixels, 0) << "an opaque picture shows magenta";
    } else {
      EXPECT_GT(keyPixels, 0) << "no see-through pixels stored as the key";
    }
  }
}

// ---- Sounds ----------------------------------------------------------------------------

struct SoundFacts {
  WORD id;
  const char* name;
  WORD bitsPerSample;
  // Length of the samples alone, without the pad byte.
  DWORD dataBytes;
};

const SoundFacts kSounds[] = {
    {3000, "ShipFire", 16, 5732},  {3001, "Chime", 16, 11320},   {3002, "Sweep", 16, 20740},
    {3003, "Rumble", 16, 48436},   {3004, "BombLands", 8, 5383}, {3005, "Hit", 8, 14190},
    {3006, "RoundEnd", 16, 74440},
};

TEST(ResourceCatalog, Sounds_AreBareMonoPcmWavesOfTheListedLength) {
  for (const SoundFacts& facts : kSounds) {
    SCOPED_TRACE(::testing::Message() << facts.id << " " << facts.name);
    const ResourceEntry* entry = Find("WAVE", 0, facts.id);
    ASSERT_NE(entry, nullptr);
    // A resource with a named type carries 0 as its number.
    EXPECT_EQ(entry->typeId, 0u);
    const BYTE* wave = entry->data;
    // RIFF header, a 16-byte fmt chunk, the data chunk, and a pad byte after odd data.
    DWORD padded = facts.dataBytes + facts.dataBytes % 2;
    // BombLands has 5383 data bytes, padded to 5384, so its entry is 44 + 5384 = 5428 bytes. The
    // RIFF size below is then 5420 and counts the pad, while the data chunk still says 5383.
    ASSERT_EQ(entry->size, 12 + 8 + 16 + 8 + padded);
    EXPECT_EQ(std::memcmp(wave, "RIFF", 4), 0);
    EXPECT_EQ(Dword(wave + 4), entry->size - 8);
    EXPECT_EQ(std::memcmp(wave + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(Dword(wave + 16), 16u);
    EXPECT_EQ(Word(wave + 20), 1u);  // PCM
    EXPECT_EQ(Word(wave + 22), 1u);  // mono
    EXPECT_EQ(Dword(wave + 24), 22050u);
    EXPECT_EQ(Dword(wave + 28), 22050u * facts.bitsPerSample / 8);  // bytes per second
    EXPECT_EQ(Word(wave + 32), facts.bitsPerSample / 8);            // block align
    EXPECT_EQ(Word(wave + 34), facts.bitsPerSample);
    EXPECT_EQ(std::memcmp(wave + 36, "data", 4), 0);
    EXPECT_EQ(Dword(wave + 40), facts.dataBytes);
  }
}

// ---- Icons, manifest and the catalogue as a whole ------------------------------------------

TEST(ResourceCatalog, IconGroups_EachNameOneEightBitImage) {
  struct IconFacts {
    WORD groupId;
    WORD imageId;
    int side;
    // Header, 256-entry table, colour rows and one-bit mask rows padded to four bytes: 40 + 1024 +
    // 1024 + 128 = 2216 for side 32, and 40 + 1024 + 256 + 64 = 1384 for side 16.
    DWORD bytes;
  };
  for (IconFacts facts : {IconFacts{1000, 1, 32, 2216}, IconFacts{1001, 2, 16, 1384}}) {
    SCOPED_TRACE(facts.groupId);
    const ResourceEntry* group = Find(nullptr, 14, facts.groupId);
    ASSERT_NE(group, nullptr);
    // A 6-byte directory header followed by a single 14-byte item.
    ASSERT_EQ(group->size, 6u + 14u);
    const BYTE* dir = group->data;
    EXPECT_EQ(Word(dir + 0), 0u);
    EXPECT_EQ(Word(dir + 2), 1u);
    EXPECT_EQ(Word(dir + 4), 1u);
    const BYTE* item = dir + 6;
    EXPECT_EQ(item[0], facts.side);
    EXPECT_EQ(item[1], facts.side);
    EXPECT_EQ(item[2], 0u);  // 256 colours are written as 0
    EXPECT_EQ(Word(item + 4), 1u);
    EXPECT_EQ(Word(item + 6), 8u);
    EXPECT_EQ(Dword(item + 8), facts.bytes);
    // In a resource the item ends with the id of the image, not a file offset; the type 3 lookup
    // below follows that link.
    EXPECT_EQ(Word(item + 12), facts.imageId);

    const ResourceEntry* image = Find(nullptr, 3, facts.imageId);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->size, facts.bytes);
    EXPECT_EQ(Dword(image->data + 0), 40u);
    EXPECT_EQ(static_cast<LONG>(Dword(image->data + 4)), facts.side);
    EXPECT_EQ(static_cast<LONG>(Dword(image->data + 8)), 2 * facts.side);  // colour rows and mask rows
    EXPECT_EQ(Word(image->data + 14), 8u);
  }
}

TEST(ResourceCatalog, Manifest_AsksOnlyToRunAsInvoker) {
  const ResourceEntry* entry = Find(nullptr, 24, 1);
  ASSERT_NE(entry, nullptr);
  // The length is passed because the resource need not end in a zero byte.
  std::string text(reinterpret_cast<const char*>(entry->data), entry->size);
  EXPECT_NE(text.find("<trustInfo"), std::string::npos);
  EXPECT_NE(text.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_NE(text.find("uiAccess=\"false\""), std::string::npos);
  // These are plain, case-sensitive text searches, so even a mention inside an XML comment would
  // fail the test.
  for (const char* unwanted : {"<dependency", "dpiAware", "dpiAwareness", "<compatibility"}) {
    EXPECT_EQ(text.find(unwanted), std::string::npos) << unwanted;
  }
}

TEST(ResourceCatalog, HoldsExactlyTheListedResourcesAllInEnglishUS) {
  // Types are kept as text so that numbered and named ones fit in one set: 16 pictures, 7 sounds
  // and 5 others, 28 pairs in all.
  std::set<std::pair<std::string, WORD>> expected;
  for (const BitmapFacts& b : kBitmaps) expected.insert({"2", b.id});
  for (const SoundFacts& s : kSounds) expected.insert({"WAVE", s.id});
  for (auto [type, id] : {std::pair{"14", 1000}, {"14", 1001}, {"3", 1}, {"3", 2}, {"24", 1}}) {
    expected.insert({type, static_cast<WORD>(id)});
  }
  std::set<std::pair<std::string, WORD>> found;
  for (std::size_t i = 0; i < executableResources.count; ++i) {
    const ResourceEntry& entry = executableResources.entries[i];
    std::string type = entry.typeName ? entry.typeName : std::to_string(entry.typeId);
    SCOPED_TRACE(::testing::Message() << type << " " << entry.id);
    EXPECT_EQ(entry.language, kEnglishUS);
    // The set would swallow a duplicate and still equal `expected`, so the insertion itself is
    // checked.
    EXPECT_TRUE(found.insert({type, entry.id}).second) << "stored twice";
  }
  EXPECT_EQ(found, expected);
}

// ---- Drawing with the key ---------------------------------------------------------------

bool NearMagenta(std::uint32_t rgb) {
  int red = rgb >> 16 & 0xFF, green = rgb >> 8 & 0xFF, blue = rgb & 0xFF;
  // Loose enough to catch the stored (252, 0, 252) as well as exact magenta. It also catches
  // Victory's three darkest pinks, with green 16, 32 and 48, which is why that picture is left out
  // of the rim test.
  return red >= 200 && blue >= 200 && green <= 60;
}

class TransparentDraw : public ::testing::Test {
 protected:
  // Each test starts from a freshly reset headless host, before any surface is made.
  void SetUp() override { headless::Reset(); }

  // Draws the picture with key 0xFF00FF over black; returns the target's
  // pixels as 0x00RRGGBB, empty when the picture cannot be drawn.
  static std::vector<std::uint32_t> DrawOverBlack(const BitmapFacts& facts) {
    const ResourceEntry* entry = FindBitmap(facts.id);
    if (!entry) return {};
    const testsupport::Surface source(reinterpret_cast<const BITMAPINFO*>(entry->data));
    const testsupport::Surface target(facts.width, facts.height, 32);
    if (!source || !target) return {};
    // Copies just the padded rows, starting after the header and colour table; the two extra bytes
    // some pictures carry stay behind.
    std::memcpy(source.bits(), entry->data + 40 + 4 * facts.colorsUsed,
                Stride(facts.width, facts.bitCount) * facts.height);
    TransparentBlt(target.dc(), 0, 0, facts.width, facts.height, source.dc(), 0, 0, facts.width, facts.height,
                   RGB(255, 0, 255));
    const auto* bits = static_cast<const std::uint32_t*>(target.bits());
    // Copies the pixels out, since `target` ends with this call. The callers only count colours,
    // so the order of the rows does not matter.
    return {bits, bits + std::size_t(facts.width) * facts.height};
  }
};

TEST_F(TransparentDraw, LeavesNoMagentaRimOnAnyKeyedPicture) {
  for (const BitmapFacts& facts : kBitmaps) {
    // The ground is drawn opaque; the victory picture's pink edges are
    // meant to show and have their own test.
    if (facts.key == Key::None || facts.id == 2015) continue;
    SCOPED_TRACE(::testing::Message() << facts.id << " " << facts.name);
    std::vector<std::uint32_t> pixels = DrawOverBlack(facts);
    ASSERT_FALSE(pixels.empty()) << "could not draw";
    long drawn = 0, magenta = 0;
    for (std::uint32_t rgb : pixels) {
      // Without this count, a draw that left the target black would pass the magenta check.
      drawn += rgb != 0;
      magenta += NearMagenta(rgb);
    }
    EXPECT_GT(drawn, 0) << "nothing was drawn";
    EXPECT_EQ(magenta, 0) << "magenta or near-magenta pixels left";
  }
}

TEST_F(TransparentDraw, VictoryKeepsItsPinkEdgesAndDropsItsKey) {
  const BitmapFacts& victory = kBitmaps[std::size(kBitmaps) - 1];
  // Stops the test if a row has been added after Victory.
  ASSERT_EQ(victory.id, 2015);
  std::vector<std::uint32_t> pixels = DrawOverBlack(victory);
  ASSERT_FALSE(pixels.empty()) << "could not draw";
  long exactMagenta = 0, pink = 0, white = 0;
  for (std::uint32_t rgb : pixels) {
    exactMagenta += rgb == 0xFF00FF;
    white += rgb == 0xFFFFFF;
    // Full red and blue with green a multiple of 16, as in the table's pinks: 0xFF30FF has green
    // 48 and counts. The key passes the first two conditions with green 0, so it is excluded by
    // name.
    pink += (rgb & 0xFF00FF) == 0xFF00FF && (rgb >> 8 & 0xFF) % 16 == 0 && rgb != 0xFF00FF && rgb != 0xFFFFFF;
  }
  EXPECT_EQ(exactMagenta, 0);
  EXPECT_GT(white, 0);
  EXPECT_GT(pink, 0) << "the pink edge shades were dropped with the key";
}

}  // namespace
