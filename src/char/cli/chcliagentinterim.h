// Agent-view operations that the character client calls before the agent views have them. Each
// is interim: it logs its call at debug level and does nothing else.
#pragma once

#include <cstdint>

void AvCharSetTagValue(uint32_t agent, uint32_t value);

// Mannequins of the agent views (character creation and the stylist): built from appearance
// data, removed, and placed at a position facing a direction.
void AvMannequinCreate(uint32_t index, uint32_t a, uint32_t b, const uint32_t* words, const uint32_t* halves,
                       const uint32_t* bytes);
void AvMannequinRemove(uint32_t index);
void AvMannequinPlace(uint32_t index, const float* position, const float* facing);
