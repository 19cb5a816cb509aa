/*
 * Offers the built-in resource table as a module handle.
 */
#include "platform/resource_module.h"
#include "programs/vantorel-scenes/SceneModule.h"

HINSTANCE SceneModule() { return ModuleHandle(executableResources); }
