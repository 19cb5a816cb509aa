// A module's resources as our layer holds them.
//
// On Windows the resource compiler stores resources inside the executable and
// an HINSTANCE names the module. Here tools/rc2table.py turns a resource
// script into one of these tables, compiled into the program, and an HINSTANCE
// is a pointer to the table. The bytes of each entry are exactly what a
// Windows resource compiler would store.
#pragma once

#include <cstddef>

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
};

inline HINSTANCE ModuleHandle(const ResourceModule& module) {
  return reinterpret_cast<HINSTANCE>(const_cast<ResourceModule*>(&module));
}

// The executable's own resources, made from resources/Vantorel.rc at build
// time; the layer's main() hands this module to WinMain.
extern const ResourceModule executableResources;
