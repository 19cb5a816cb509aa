// What a demo's checks see of the game. A program that records or plays
// hands this reader to the recorder (demo::SetGameFacts) in its main.
#pragma once

#include "demo/demo.h"

demo::GameFacts ReadGameFacts();
