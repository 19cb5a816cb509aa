/*
 * Gets the scene module handle from the platform layer, by resource kind.
 */
#include "platform/resource_module.h"
#include "tools/scenes/SceneModule.h"

HINSTANCE SceneModule() { return ModuleHandle(executableResources); }
