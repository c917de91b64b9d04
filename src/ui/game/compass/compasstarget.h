// What moves on the compass: a dot for every agent inside the disc in its side's colour, a ring
// around the current target, the current quest's location as a pulsing star inside the disc or a
// pulsing arrow on the rim toward it, and with fixed orientation an arrow at the player's place
// that shows the camera's heading. A new quest location flashes. The compass frame creates,
// sizes, updates and asks it.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "ui/game/compass/compasscontent.h"

struct CompassTarget;

// No challenge shown by the quest marker.
const uint32_t COMPASS_QUEST_NONE = 0xFFFFFFFF;
// The most dots drawn at once: their vertices stay within what 16-bit indices reach.
const uint32_t COMPASS_TARGET_DOTS = 16383;

// The dots and markers over the compass square `square` of compass frame `frameId`, showing the
// character client's current quest when it has a location.
CompassTarget* CompassTargetCreate(uint32_t frameId, const MathRect& square);
void CompassTargetDestroy(CompassTarget* targets);
void CompassTargetSetRect(CompassTarget* targets, const MathRect& square);
// Adds the dots, quest marker, ring and heading arrow to the frame's content (during its rebuild).
void CompassTargetAddContent(const CompassTarget* targets, const CompassContent& content);
// Places everything for the disc centred on world point `centre` with unit `orientation` up; the
// camera looks along unit `direction`; the quest marker's pulse moves on by `seconds`.
void CompassTargetUpdate(CompassTarget* targets, Vec2 centre, Vec2 orientation, Vec2 direction, float seconds);

// Shows challenge `challengeId` at world point `location`; `flash` plays the quest sound and the
// quest flash over the marker.
void CompassTargetSetQuest(CompassTarget* targets, uint32_t challengeId, Vec2 location, bool flash);
// Hides the quest marker and ends its flash; the shown challenge's id stays.
void CompassTargetClearQuest(CompassTarget* targets);
// The challenge last shown, COMPASS_QUEST_NONE before any.
uint32_t CompassTargetGetQuest(const CompassTarget* targets);

// The agent at the last update's dot `index` (in drawing order), its compass position and colour;
// false past the last dot. For the compass's tests.
bool CompassTargetTestGetDot(const CompassTarget* targets, uint32_t index, uint32_t* agent, Vec2* position,
                             uint32_t* color);
