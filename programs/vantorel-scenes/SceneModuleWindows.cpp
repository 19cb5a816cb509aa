/*
 * A null name asks Windows for the running executable's own handle.
 */
#include "programs/vantorel-scenes/SceneModule.h"

HINSTANCE SceneModule() { return GetModuleHandleA(nullptr); }
