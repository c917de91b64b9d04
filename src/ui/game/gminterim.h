// Operations of the game interface (the in-game view and the windows it owns), called
// before it is built. Each is interim: it does the least its caller needs.
#pragma once

#include <cstdint>

// Lets the window that owns value preference `pref` widen the range `*minimum`..`*maximum` its
// caller set. Interim: no such window exists, so the range stays as given.
void GmPrefGetRange(uint32_t pref, uint32_t* minimum, uint32_t* maximum);

// The description of skill `skillId` as coded text, concise or full. Interim: the skill record's
// texts without the values the in-game view fills in.
const wchar_t* GmGetSkillDescription(uint32_t skillId, uint32_t concise);
