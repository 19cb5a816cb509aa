// Resources of a module, found in the table the resource compiler made.
//
// An HRSRC names one entry of the table, and LoadResource gives the entry's
// bytes themselves, as on Windows where a loaded resource is simply its
// address in the mapped executable.
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/handles_internal.h"
#include "platform/resource_module.h"
#include "platform/trace_internal.h"
#include "platform/win32.h"

namespace {

const ResourceModule* ModuleOf(HMODULE module) { return reinterpret_cast<const ResourceModule*>(module); }

// A name is an integer identifier, or a string "#123" that spells one.
bool IdOf(LPCSTR name, WORD* id) {
  if (IS_INTRESOURCE(name)) {
    *id = LOWORD(name);
    return true;
  }
  if (name[0] != '#' || name[1] < '0' || name[1] > '9') return false;
  char* end = nullptr;
  unsigned long value = std::strtoul(name + 1, &end, 10);
  if (*end != '\0' || value > 0xFFFF) return false;
  *id = static_cast<WORD>(value);
  return true;
}

bool TypeMatches(const ResourceEntry& entry, LPCSTR type) {
  WORD typeId = 0;
  if (IdOf(type, &typeId)) return !entry.typeName && entry.typeId == typeId;
  return entry.typeName && layer::EqualNoCase(entry.typeName, type);
}

// The entry an HRSRC names, checked to be one of this module's entries or
// of the modules it falls back to.
const ResourceEntry* EntryOf(HMODULE module, HRSRC resource) {
  if (!resource) return nullptr;
  const auto* entry = reinterpret_cast<const ResourceEntry*>(resource);
  std::less<const ResourceEntry*> before;
  for (const ResourceModule* table = ModuleOf(module); table; table = table->fallback) {
    if (table->entries && !before(entry, table->entries) && before(entry, table->entries + table->count))
      return entry;
  }
  return nullptr;
}

// A name or type as a resource script spells it, for the trace.
std::string Spelled(LPCSTR name) {
  if (!name) return "(null)";
  return IS_INTRESOURCE(name) ? std::to_string(LOWORD(name)) : std::string(name);
}

}  // namespace

HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  WORD id = 0;
  if (!module || !name || !type || !IdOf(name, &id)) return nullptr;
  for (const ResourceModule* table = ModuleOf(module); table; table = table->fallback) {
    for (std::size_t i = 0; table->entries && i < table->count; ++i) {
      const ResourceEntry& entry = table->entries[i];
      if (entry.id == id && TypeMatches(entry, type)) {
        return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(&entry));
      }
    }
  }
  layer::Trace("FindResourceA: no resource %s of type %s", Spelled(name).c_str(), Spelled(type).c_str());
  return nullptr;
}

HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource) {
  const ResourceEntry* entry = EntryOf(module, resource);
  return entry ? const_cast<BYTE*>(entry->data) : nullptr;
}

LPVOID WINAPI LockResource(HGLOBAL data) { return data; }

// Nothing to free; on Win32 the call is obsolete and reports zero.
BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource) {
  const ResourceEntry* entry = EntryOf(module, resource);
  return entry && entry->data ? entry->size : 0;
}
