// Finding and loading resources in a module's table.
#include <gtest/gtest.h>

#include "platform/resource_module.h"
#include "platform/win32.h"

namespace {

// Looks up entries of small hand-made resource tables through the Win32 calls and checks which
// bytes come back. A test turns a ResourceModule into an HMODULE, finds an entry by name and type,
// loads it and locks it. The expected result is the address of one of these arrays rather than
// equal contents, so a copy of the data would fail. The tables are constant and shared by the
// tests, which therefore need no order.
const BYTE bitmapBytes[] = {1, 2, 3, 4};
const BYTE waveBytes[] = {5, 6, 7};
const BYTE otherBytes[] = {8};

// An entry has either a type string or, when that is null, an integer type. The bytes and their
// length stand last, so sizeof must be taken of the array itself.
const ResourceEntry entries[] = {
    {nullptr, 2 /* RT_BITMAP */, 2000, 1033, bitmapBytes, sizeof bitmapBytes},
    {"WAVE", 0, 3000, 1033, waveBytes, sizeof waveBytes},
    {nullptr, 24 /* RT_MANIFEST */, 1, 1033, otherBytes, sizeof otherBytes},
};
const ResourceModule module{entries, std::size(entries)};
// Holds just the manifest, the third entry of the same table, so a bitmap found in the first
// module lies outside this one's range.
const ResourceModule otherModule{entries + 2, 1};

TEST(ResourcesTest, Find_ByIntegerOrStringTypeAndId) {
  struct Case {
    const char* what;
    LPCSTR name;
    LPCSTR type;
    const BYTE* expected;  // null: not found
  };
  // Integer and "#" spellings must meet at the same entry: "#2000" is id 2000 and "#2" is type 2,
  // RT_BITMAP. "#20x" must not pass as 20, and "WAV" must not match as the start of "WAVE".
  const Case cases[] = {
      {"bitmap by integer type", MAKEINTRESOURCEA(2000), RT_BITMAP, bitmapBytes},
      {"wave by string type", MAKEINTRESOURCEA(3000), "WAVE", waveBytes},
      {"string type in other case", MAKEINTRESOURCEA(3000), "wave", waveBytes},
      {"name spelt #id", "#2000", RT_BITMAP, bitmapBytes},
      {"integer type spelt #id", MAKEINTRESOURCEA(2000), "#2", bitmapBytes},
      {"unknown id", MAKEINTRESOURCEA(2001), RT_BITMAP, nullptr},
      {"right id, wrong type", MAKEINTRESOURCEA(2000), RT_ICON, nullptr},
      {"string type on an integer-typed entry", MAKEINTRESOURCEA(2000), "BITMAP", nullptr},
      {"unknown string type", MAKEINTRESOURCEA(3000), "WAV", nullptr},
      {"string name", "Ship", RT_BITMAP, nullptr},
      {"malformed #name", "#20x", RT_BITMAP, nullptr},
  };
  const HMODULE handle = ModuleHandle(module);
  for (const Case& c : cases) {
    HRSRC found = FindResourceA(handle, c.name, c.type);
    if (!c.expected) {
      EXPECT_EQ(found, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(found, nullptr) << c.what;
    HGLOBAL loaded = LoadResource(handle, found);
    EXPECT_EQ(LockResource(loaded), c.expected) << c.what;
    // FreeResource returns FALSE on success in Win32, so this is the good outcome.
    EXPECT_FALSE(FreeResource(loaded)) << c.what;
  }
  // The size is that of the data alone: waveBytes has three bytes.
  EXPECT_EQ(SizeofResource(handle, FindResourceA(handle, MAKEINTRESOURCEA(3000), "WAVE")), DWORD{3});
}

TEST(ResourcesTest, NullModuleOrHandle_FindsAndLoadsNothing) {
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(2000), RT_BITMAP), nullptr);
  EXPECT_EQ(FindResourceA(ModuleHandle(module), nullptr, RT_BITMAP), nullptr);
  EXPECT_EQ(FindResourceA(ModuleHandle(module), MAKEINTRESOURCEA(2000), nullptr), nullptr);
  // A failed find gives null, and each later call must pass that on as null or zero, so callers
  // may chain them without checking between.
  EXPECT_EQ(LoadResource(ModuleHandle(module), nullptr), nullptr);
  EXPECT_EQ(LockResource(nullptr), nullptr);
  EXPECT_EQ(SizeofResource(ModuleHandle(module), nullptr), DWORD{0});
}

TEST(ResourcesTest, HandleOfAnotherModule_IsNotLoaded) {
  HRSRC bitmap = FindResourceA(ModuleHandle(module), MAKEINTRESOURCEA(2000), RT_BITMAP);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(LoadResource(ModuleHandle(otherModule), bitmap), nullptr);
  EXPECT_EQ(SizeofResource(ModuleHandle(otherModule), bitmap), DWORD{0});
  // The other module does find its own manifest, so the refusals above come from the handle and
  // not from a module that finds nothing.
  EXPECT_NE(FindResourceA(ModuleHandle(otherModule), MAKEINTRESOURCEA(1), RT_MANIFEST), nullptr);
}

// A module of translated pictures over another: its own entries win, the
// rest come from beneath, and handles of either load through it.
TEST(ResourcesTest, ModuleWithFallback_FindsItsOwnFirstThenTheOnesBeneath) {
  static const BYTE translatedBytes[] = {9, 9};
  static const ResourceEntry translated[] = {
      {nullptr, 2 /* RT_BITMAP */, 2000, 1033, translatedBytes, sizeof translatedBytes},
  };
  // The third member points to the module searched when this one's own table has no match.
  static const ResourceModule layered{translated, std::size(translated), &module};
  const HMODULE handle = ModuleHandle(layered);

  struct Case {
    const char* what;
    LPCSTR name;
    LPCSTR type;
    const BYTE* expected;
    DWORD size;
  };
  const Case cases[] = {
      {"its own picture over the one beneath", MAKEINTRESOURCEA(2000), RT_BITMAP, translatedBytes, 2},
      {"a sound from beneath", MAKEINTRESOURCEA(3000), "WAVE", waveBytes, 3},
      {"the manifest from beneath", MAKEINTRESOURCEA(1), RT_MANIFEST, otherBytes, 1},
      {"in neither", MAKEINTRESOURCEA(2001), RT_BITMAP, nullptr, 0},
  };
  for (const Case& c : cases) {
    HRSRC found = FindResourceA(handle, c.name, c.type);
    // There is no branch for the missing entry: its null handle goes through both calls and must
    // come out as null, with size 0.
    EXPECT_EQ(LockResource(LoadResource(handle, found)), c.expected) << c.what;
    EXPECT_EQ(SizeofResource(handle, found), c.size) << c.what;
  }
  // The module beneath knows nothing of the one over it.
  HRSRC own = FindResourceA(handle, MAKEINTRESOURCEA(2000), RT_BITMAP);
  // The search goes downwards only, so a handle from the upper table is foreign to the lower
  // module, whose own picture 2000 is still found below.
  EXPECT_EQ(LoadResource(ModuleHandle(module), own), nullptr);
  EXPECT_EQ(
      LockResource(LoadResource(ModuleHandle(module),
                                FindResourceA(ModuleHandle(module), MAKEINTRESOURCEA(2000), RT_BITMAP))),
      bitmapBytes);
}

}  // namespace
