// The table that tools/rc2table.py makes from fixtures/Fixture.rc must hold
// each resource byte for byte as a Windows resource compiler stores it.
#include "platform/resource_module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A const object at namespace scope is local to its file by default; extern makes this name refer
// to the generated table. It has to stay outside the unnamed namespace for the same reason.
extern const ResourceModule fixtureResources;

namespace {

using Bytes = std::vector<unsigned char>;

// Binary mode keeps every byte as stored. A file that cannot be opened gives an empty vector, not
// an error.
Bytes ReadFixture(const char* name) {
  std::ifstream file(std::string(VANTOREL_FIXTURE_DIR) + "/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A null typeName asks for an entry without a name and compares typeId; otherwise only the name
// counts and typeId is ignored. An entry named "WAVE" with typeId 0 is thus not found by number 0.
// The first match is returned, or null.
const ResourceEntry* Find(const char* typeName, WORD typeId, WORD id, WORD language) {
  for (std::size_t i = 0; i < fixtureResources.count; ++i) {
    const ResourceEntry& entry = fixtureResources.entries[i];
    bool sameType = typeName ? entry.typeName && std::strcmp(entry.typeName, typeName) == 0
                             : !entry.typeName && entry.typeId == typeId;
    if (sameType && entry.id == id && entry.language == language) return &entry;
  }
  return nullptr;
}

Bytes Contents(const ResourceEntry& entry) { return Bytes(entry.data, entry.data + entry.size); }

// Little-endian: the bytes 1, 2 give 1 | 2 << 8 = 513, as the shift binds tighter than the or.
// Nothing checks the range, so callers make sure the bytes are there.
unsigned Word(const Bytes& bytes, std::size_t at) { return bytes[at] | bytes[at + 1] << 8; }
unsigned Dword(const Bytes& bytes, std::size_t at) { return Word(bytes, at) | Word(bytes, at + 2) << 16; }

// The image bytes of entry `index` of an .ico file.
Bytes IconImage(const Bytes& ico, int index) {
  // An .ico file starts with 6 bytes, followed by 16-byte entries that hold the image's size at 8
  // and its file offset at 12. For index 1 the entry is at 22, the size at 30 and the offset at
  // 34.
  std::size_t entry = 6 + 16 * index;
  std::size_t size = Dword(ico, entry + 8), offset = Dword(ico, entry + 12);
  return Bytes(ico.begin() + offset, ico.begin() + offset + size);
}

TEST(ResourceTable, HoldsEveryResourceOnceWithItsTypeIdAndLanguage) {
  struct Expected {
    const char* typeName;
    WORD typeId;
    WORD id;
    WORD language;
  };
  const Expected expected[] = {
      {nullptr, 2, 100, 1033}, {"WAVE", 0, 200, 1033}, {nullptr, 14, 10, 1033}, {nullptr, 14, 11, 1033},
      {nullptr, 3, 1, 1033},   {nullptr, 3, 2, 1033},  {nullptr, 3, 3, 1033},   {nullptr, 3, 4, 1033},
      {nullptr, 24, 1, 1033},  {"WAVE", 0, 200, 2057}, {nullptr, 24, 2, 2057},
  };
  // The eleven expected keys all differ, so an equal count together with finding each one rules
  // out both extras and duplicates.
  ASSERT_EQ(fixtureResources.count, std::size(expected));
  for (const Expected& e : expected) {
    SCOPED_TRACE(::testing::Message() << (e.typeName ? e.typeName : "type ") << e.typeId << " id " << e.id
                                      << " language " << e.language);
    const ResourceEntry* entry = Find(e.typeName, e.typeId, e.id, e.language);
    ASSERT_NE(entry, nullptr);
    // Find does not look at the number of a named entry, so it is checked here to be 0.
    EXPECT_EQ(entry->typeId, e.typeId);
    ASSERT_NE(entry->data, nullptr);
    EXPECT_GT(entry->size, 0u);
    // The layer reads headers in place, so every resource starts on a 4-byte boundary.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(entry->data) % 4, 0u);
  }
}

TEST(ResourceTable, Bitmap_IsTheFileWithoutItsFileHeader) {
  const ResourceEntry* bitmap = Find(nullptr, 2, 100, 1033);
  ASSERT_NE(bitmap, nullptr);
  Bytes file = ReadFixture("Tiny.bmp");
  // Guards the iterator 14 bytes in, which a shorter file would put past the end.
  ASSERT_GT(file.size(), 14u);
  EXPECT_EQ(Contents(*bitmap), Bytes(file.begin() + 14, file.end()));
  EXPECT_EQ(Dword(Contents(*bitmap), 0), 40u);  // starts at the BITMAPINFOHEADER
}

TEST(ResourceTable, NamedType_IsTheWholeFileUnderItsNameInCapitals) {
  Bytes file = ReadFixture("Tiny.wav");
  ASSERT_FALSE(file.empty());
  // The second copy is written "wave" in the script.
  for (WORD language : {1033, 2057}) {
    const ResourceEntry* wave = Find("WAVE", 0, 200, language);
    ASSERT_NE(wave, nullptr) << language;
    EXPECT_EQ(wave->typeId, 0);
    // The whole file is compared: unlike a bitmap, a resource of a named type loses no header.
    EXPECT_EQ(Contents(*wave), file) << language;
  }
}

TEST(ResourceTable, Manifest_IsTheFileWhetherTypeIsNumberOrName) {
  Bytes file = ReadFixture("Fixture.manifest");
  const ResourceEntry* byNumber = Find(nullptr, 24, 1, 1033);
  // Searching with a null name also proves that the type written as a name was stored as number 24
  // and not as a string.
  const ResourceEntry* byName = Find(nullptr, 24, 2, 2057);
  ASSERT_NE(byNumber, nullptr);
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(Contents(*byNumber), file);
  EXPECT_EQ(Contents(*byName), file);
}

TEST(ResourceTable, Icon_ImagesBecomeNumberedIconsInScriptOrder) {
  Bytes ico = ReadFixture("Two.ico");
  // 38 bytes cover the directory with both entries, which IconImage reads without checks of its
  // own.
  ASSERT_GE(ico.size(), 6u + 2 * 16);
  // The same file twice: images 1 and 2 for group 10, 3 and 4 for group 11.
  for (WORD id : {1, 3}) {
    const ResourceEntry* first = Find(nullptr, 3, id, 1033);
    const ResourceEntry* second = Find(nullptr, 3, id + 1, 1033);
    ASSERT_NE(first, nullptr) << id;
    ASSERT_NE(second, nullptr) << id;
    EXPECT_EQ(Contents(*first), IconImage(ico, 0)) << id;
    EXPECT_EQ(Contents(*second), IconImage(ico, 1)) << id;
  }
}

TEST(ResourceTable, IconGroup_DirectoryDescribesEachImageAndNamesItsId) {
  Bytes ico = ReadFixture("Two.ico");
  struct Case {
    WORD groupId;
    WORD firstImageId;
  };
  for (Case c : {Case{10, 1}, Case{11, 3}}) {
    SCOPED_TRACE(c.groupId);
    const ResourceEntry* group = Find(nullptr, 14, c.groupId, 1033);
    ASSERT_NE(group, nullptr);
    Bytes dir = Contents(*group);
    // A group's entries are 14 bytes, not the file's 16, because a 2-byte image id replaces the
    // 4-byte offset: 6 + 28 = 34 in all.
    ASSERT_EQ(dir.size(), 6u + 2 * 14);
    EXPECT_EQ(Word(dir, 0), 0u);  // idReserved
    EXPECT_EQ(Word(dir, 2), 1u);  // idType: icon
    EXPECT_EQ(Word(dir, 4), 2u);  // idCount
    struct Image {
      unsigned width, height, colorCount, planes, bitCount;
    };
    // The second image's directory entry in the file leaves planes and bit
    // count at 0; the group takes them from the image's own header.
    const Image images[] = {{2, 2, 0, 1, 32}, {4, 4, 2, 1, 1}};
    for (int i = 0; i < 2; ++i) {
      // The entries start at 6 and 20, which puts their image ids at 18 and 32.
      std::size_t at = 6 + 14 * i;
      EXPECT_EQ(dir[at + 0], images[i].width) << i;
      EXPECT_EQ(dir[at + 1], images[i].height) << i;
      EXPECT_EQ(dir[at + 2], images[i].colorCount) << i;
      EXPECT_EQ(dir[at + 3], 0u) << i;
      EXPECT_EQ(Word(dir, at + 4), images[i].planes) << i;
      EXPECT_EQ(Word(dir, at + 6), images[i].bitCount) << i;
      EXPECT_EQ(Dword(dir, at + 8), IconImage(ico, i).size()) << i;
      // Ids run on across groups, so group 11 names 3 and 4. These are the ids under which the
      // icon images themselves are stored.
      EXPECT_EQ(Word(dir, at + 12), c.firstImageId + i) << i;
    }
  }
}

}  // namespace
