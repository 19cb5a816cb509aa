// The module whose resources the scenes are drawn from: the executable itself
// on Windows, the compiled resource table on our layer.
#pragma once

#include "platform/win32.h"

HINSTANCE SceneModule();
