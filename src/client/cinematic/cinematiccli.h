// The cinematic client: the cut-scenes the game server sends (cinematicmsg.h). It receives a
// script in pieces, starts it and its scenes on the server's command, advances it every frame for
// the game camera, and tears it down when the server ends or skips it, meanwhile keeping the map,
// the agent views, the sound mix and the downloads in their cinematic modes. Its state lives in
// slot 12 of the thread's property context; everything runs on the thread that pumps the main
// event context.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"

// UI messages.
const uint32_t UI_MSG_CINEMATIC_SKIP_COUNT = 0x10000074;    // {u32 count A, u32 count B}
const uint32_t UI_MSG_CINEMATIC_STARTED = 0x10000075;       // the payload pointer is the value: 0 or 1
const uint32_t UI_MSG_CINEMATIC_ENDED = 0x10000079;
const uint32_t UI_MSG_CINEMATIC_SKIP_DISABLED = 0x1000007A;

// The agent definition of the server's cut-scene agents.
const uint32_t KV_AGENTDEF_CINEMATIC = 5;

// Flags of CinematicCliUpdate.
const uint32_t CINEMATIC_UPDATE_ENDED = 0x1;
const uint32_t CINEMATIC_UPDATE_LOOK_AT_MOVING = 0x2;

// Whether a script exists (received, perhaps not started yet).
bool CinematicCliIsRunning();

// Once a frame while a script exists: advances it by `dt` seconds and gives the camera. Sets
// CINEMATIC_UPDATE_ENDED in `*flags` when the cut-scene ended with this frame, which tears it down.
void CinematicCliUpdate(float dt, Vec3* position, Vec3* lookAt, float* fov, uint32_t* flags);

// Asks the server to skip the cut-scene (game message 97); nothing without a script.
void CinematicCliRequestSkip();

// The player leaves the map: a cut-scene ends at once, unannounced, and the pieces are forgotten.
void CinematicCliReset();

// The agent of the cut-scene definition while it exists, else 0.
uint32_t CinematicCliGetAgent();

// --- Operations of the game server's messages ---

void CinematicCliSkip();                                    // 253
void CinematicCliSetSkipCount(uint32_t a, uint32_t b);      // 254
void CinematicCliStartScene(uint32_t scene);                // 255
void CinematicCliNewScript(uint32_t skipDisabled);          // 256
void CinematicCliAddCharToken(uint32_t token, uint32_t agent, const wchar_t* name);  // 257
void CinematicCliStart();                                   // 258
void CinematicCliAppendScript(uint32_t bytes, const uint8_t* data);  // 259; 0 bytes ends the script
void CinematicCliFinish();                                  // 260
