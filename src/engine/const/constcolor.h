// Team and guild colours: the seven team colours of parties, matches and map markers (a colour,
// its light form, its name and its colour shift), and the guild colours of capes and emblems,
// 16 hues at 16 brightness steps packed into a byte.
#pragma once

#include <cstdint>

#include "engine/const/constitem.h"

const uint32_t COLOR_COUNT_TEAM = 7;
const uint32_t COLOR_COUNT_GUILD = 16;
const uint32_t COLOR_COUNT_GUILD_BRIGHTNESS = 16;

struct ConstGuildColor {
    uint32_t colorId;
    uint32_t brightness;
};

// The ARGB, light ARGB, colour shift and name text of team colour `colorId` (1 to 7; higher ids
// count as 7, 0 is not a colour).
uint32_t ConstColorGetArgb(uint32_t colorId);
uint32_t ConstColorGetArgbLight(uint32_t colorId);
const ConstColorInfo* ConstColorGetInfo(uint32_t colorId);
uint32_t ConstColorGetName(uint32_t colorId);

// The colour shift of a guild colour, given apart or packed into a byte.
void ConstColorGetGuildColor(ConstGuildColor color, ConstColorInfo* result);
void ConstColorGetGuildColorPacked(uint32_t packed, ConstColorInfo* result);

// A guild colour packed into a byte (id in the high four bits), and back.
uint8_t ConstColorPackGuildColor(ConstGuildColor color);
ConstGuildColor ConstColorUnpackGuildColor(uint8_t packed);
