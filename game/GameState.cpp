/*
 * Defines the variables the hooks share, the table tying picture slots to resources, and the sound
 * call. The variables start null or zero until ConfigureGame, OnWindowCreate and BeginRound, in
 * that order, fill them.
 */
#include "game/GameState.h"

HINSTANCE appInstance = nullptr;
GameEngine* engine = nullptr;
HDC offscreenDc = nullptr;
HBITMAP offscreenBitmap = nullptr;
StarryBackground* background = nullptr;
int highScores[highScoreCount] = {};
int attractMode = 0;
int gameOver = 0;
int endDelay = 0;
int score = 0;
int livesLeft = 0;
int baseHitPoints = 0;
// Must be set by BeginRound (to 80) before a play frame: StepGame takes rand() % spawnOdds, which
// would divide by zero.
int spawnOdds = 0;
int fireCooldown = 0;
Sprite* playerShip = nullptr;
Sprite* enemyBase = nullptr;

Bitmap* titlePanelBitmap = nullptr;
Bitmap* groundBitmap = nullptr;
Bitmap* shipBitmap = nullptr;
Bitmap* lifeIconBitmap = nullptr;
Bitmap* shipMissileBitmap = nullptr;
Bitmap* blobBitmap = nullptr;
Bitmap* blobMissileBitmap = nullptr;
Bitmap* walkerBitmap = nullptr;
Bitmap* walkerMissileBitmap = nullptr;
Bitmap* rocketBitmap = nullptr;
Bitmap* rocketMissileBitmap = nullptr;
Bitmap* smallBlastBitmap = nullptr;
Bitmap* largeBlastBitmap = nullptr;
Bitmap* defeatBitmap = nullptr;
Bitmap* baseBitmap = nullptr;
Bitmap* victoryBitmap = nullptr;

// Holds the slots' addresses, so loading or clearing through an entry changes the named pointer
// itself.
const BitmapSlot bitmapSlots[bitmapSlotCount] = {
    {&titlePanelBitmap, 2000},  {&groundBitmap, 2001},        {&shipBitmap, 2002},
    {&lifeIconBitmap, 2003},    {&shipMissileBitmap, 2004},   {&blobBitmap, 2005},
    {&blobMissileBitmap, 2006}, {&walkerBitmap, 2007},        {&walkerMissileBitmap, 2008},
    {&rocketBitmap, 2009},      {&rocketMissileBitmap, 2010}, {&smallBlastBitmap, 2011},
    {&largeBlastBitmap, 2012},  {&defeatBitmap, 2013},        {&baseBitmap, 2014},
    {&victoryBitmap, 2015},
};

// The caller must pass SND_RESOURCE for the id to be taken as a resource.
void PlayGameSound(WORD soundId, DWORD flags) { PlaySoundA(MAKEINTRESOURCEA(soundId), appInstance, flags); }
