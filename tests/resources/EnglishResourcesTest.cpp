// The English pictures: exactly the three with words, each in the format of
// the Persian picture it stands for and with other words in it, and a module
// that hands them out over the executable's own resources.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/resource_module.h"
#include "platform/win32.h"

namespace {

constexpr WORD englishUS = 1033;
constexpr WORD bitmapType = 2;
const std::set<WORD> picturesWithWords = {2000, 2013, 2015};  // the title panel, defeat, victory

DWORD Dword(const BYTE* at) {
  DWORD value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The bytes the module hands out for a bitmap, as the game's loader asks.
std::string Bitmap(const ResourceModule& module, WORD id) {
  const HMODULE handle = ModuleHandle(module);
  HRSRC found = FindResourceA(handle, MAKEINTRESOURCEA(id), RT_BITMAP);
  const auto* data = static_cast<const char*>(LockResource(LoadResource(handle, found)));
  return data ? std::string(data, SizeofResource(handle, found)) : std::string();
}

TEST(EnglishResources, HoldOnlyThePicturesWithWordsOverTheExecutablesOwn) {
  EXPECT_EQ(englishResources.fallback, &executableResources);
  EXPECT_EQ(executableResources.fallback, nullptr);
  std::set<WORD> found;
  for (std::size_t i = 0; i < englishResources.count; ++i) {
    const ResourceEntry& entry = englishResources.entries[i];
    EXPECT_EQ(entry.typeName, nullptr);
    EXPECT_EQ(entry.typeId, bitmapType);
    EXPECT_EQ(entry.language, englishUS);
    EXPECT_TRUE(found.insert(entry.id).second) << entry.id << " stored twice";
  }
  EXPECT_EQ(found, picturesWithWords);
}

// Same header and colour table as the Persian picture, so the game draws it
// at the same place with the same key; other pixels, since other words.
TEST(EnglishResources, EachPictureHasThePersianOnesFormatAndOtherWords) {
  for (WORD id : picturesWithWords) {
    SCOPED_TRACE(id);
    const std::string persian = Bitmap(executableResources, id);
    const std::string english = Bitmap(englishResources, id);
    ASSERT_GE(persian.size(), 40u);
    ASSERT_EQ(english.size(), persian.size());
    const auto* header = reinterpret_cast<const BYTE*>(persian.data());
    const std::size_t tableEnd = 40 + 4 * Dword(header + 32);
    EXPECT_EQ(english.substr(0, tableEnd), persian.substr(0, tableEnd)) << "header or colour table";
    EXPECT_NE(english.substr(tableEnd), persian.substr(tableEnd));
  }
}

TEST(EnglishResources, EverythingElseComesFromTheExecutable) {
  const HMODULE english = ModuleHandle(englishResources);
  const HMODULE own = ModuleHandle(executableResources);
  for (std::size_t i = 0; i < executableResources.count; ++i) {
    const ResourceEntry& entry = executableResources.entries[i];
    if (!entry.typeName && entry.typeId == bitmapType && picturesWithWords.count(entry.id)) continue;
    SCOPED_TRACE(::testing::Message()
                 << (entry.typeName ? entry.typeName : std::to_string(entry.typeId)) << " " << entry.id);
    const LPCSTR type = entry.typeName ? entry.typeName : MAKEINTRESOURCEA(entry.typeId);
    HRSRC found = FindResourceA(english, MAKEINTRESOURCEA(entry.id), type);
    EXPECT_EQ(LockResource(LoadResource(english, found)), entry.data);
    EXPECT_EQ(found, FindResourceA(own, MAKEINTRESOURCEA(entry.id), type));
  }
}

}  // namespace
