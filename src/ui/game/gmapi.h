// Services of the game interface that the shell and other windows call.
#pragma once

#include <cstdint>

// The description of skill `skillId`, concise or full, as coded text: its values from attribute
// level 0 to 15, or to 12 for a skill that is no title's.
const wchar_t* GmGetSkillDescription(uint32_t skillId, uint32_t concise);
