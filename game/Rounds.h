// Starting rounds and bringing in aliens.
#pragma once

// Clears the sprite list and the round's counters, then sets up attract mode
// (six aliens) or a play round (ship, base, music) as attractMode says.
void BeginRound();
// Adds one alien of random kind, place and velocity to the sprite list.
void SpawnAlien();
