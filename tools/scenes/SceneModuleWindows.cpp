/*
 * Gets the scene module handle directly from Win32; a program can link only one SceneModule()
 * definition.
 */
#include "tools/scenes/SceneModule.h"

// Null selects the process's executable, even when called from a DLL.
HINSTANCE SceneModule() { return GetModuleHandleA(nullptr); }
