// A module's resources as our layer holds them.
//
// On Windows the resource compiler stores resources inside the executable and
// an HINSTANCE names the module. Here tools/rc2table.py turns a resource
// script into one of these tables, compiled into the program, and an HINSTANCE
// is a pointer to the table. The bytes of each entry are exactly what a
// Windows resource compiler would store.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/win32.h"

struct ResourceEntry {
  const char* typeName;  // for a type named by a string, such as "WAVE"; else null
  WORD typeId;           // for an integer type (RT_BITMAP is 2, ...); 0 when named
  WORD id;               // 16-bit integer identifier
  WORD language;         // 1033 for English (United States)
  const BYTE* data;
  DWORD size;
};

struct ResourceModule {
  const ResourceEntry* entries;
  std::size_t count;
  // Where a resource not among these entries is looked for: a table of a
  // few translated pictures stands over the executable's whole one, as a
  // language's resource DLL does on Windows.
  const ResourceModule* fallback = nullptr;
};

inline HINSTANCE ModuleHandle(const ResourceModule& module) {
  return reinterpret_cast<HINSTANCE>(const_cast<ResourceModule*>(&module));
}

// The executable's own resources, made from resources/Vantorel.rc at build
// time; the layer's main() hands this module to WinMain.
extern const ResourceModule executableResources;
// The pictures with words in English (resources/Vantorel.en.rc) over the
// executable's own: the module of a game played in English.
extern const ResourceModule englishResources;

// The languages the game can be played in: "fa", its own, and "en".
constexpr std::string_view defaultLanguage = "fa";
// The module of the game in `language`; null for one it does not speak.
inline const ResourceModule* ResourcesIn(std::string_view language) {
  if (language == "fa") return &executableResources;
  if (language == "en") return &englishResources;
  return nullptr;
}
