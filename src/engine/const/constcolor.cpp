/*
 * Looks up team colours and computes guild colour shifts from two constant tables. The four team
 * getters go through one helper that checks and clamps the id, so they agree on the row for any
 * id. A guild colour is a hue id and a brightness step: the id picks the row, and the step picks a
 * point between that row's brightness limits while the other shift values are copied as they are.
 * The packed form is split into these two parts and takes the same path.
 */
#include "engine/const/constcolor.h"

#include "base/rtl/assertion.h"

namespace {

struct TeamColor {
    uint32_t argb;
    uint32_t argbLight;
    uint32_t name;
    ConstColorInfo shift;
};

// Entry 0 is no colour; the getters never answer it.
const TeamColor s_teamColor[COLOR_COUNT_TEAM + 1] = {
    {0x00000000, 0xFF606060, 2173, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {0xFF0000FF, 0xFF99CCFF, 2174, {0.0f, 1.0f, 3.89f, 0.59f, 1.0f}},
    {0xFFFF0000, 0xFFFF9999, 2175, {0.0f, 1.0f, 0.0f, 1.01f, 1.0f}},
    {0xFFFFFF00, 0xFFFFFF99, 2176, {0.0f, 1.0f, 1.05f, 1.18f, 1.08f}},
    {0xFF00FFFF, 0xFF99FFFF, 2177, {0.0f, 1.0f, 3.0f, 0.73f, 1.0f}},
    {0xFFFF00FF, 0xFFFF99FF, 2178, {0.0f, 1.0f, 4.68f, 0.66f, 1.09f}},
    {0xFF00FF00, 0xFF99FF99, 2179, {0.0f, 1.0f, 1.89f, 0.73f, 1.0f}},
    {0xFF606060, 0xFFCCCCCC, 2180, {0.0f, 1.0f, 0.0f, 0.0f, 1.0f}},
};

struct GuildColor {
    float contrast;
    float hue;
    float saturation;
    float value;
    // Not copied into the result, but it holds a place in the positional initialisers below;
    // dropping it alone would shift the brightness limits.
    float unused;
    float brightnessMin;
    float brightnessMax;
};

// Two entries stand on each line, so colour 5 is the second on the third line, with hue 1.8.
const GuildColor s_guildColor[COLOR_COUNT_GUILD] = {
    {1.0f, 0.0f, 1.0f, 1.0f, 0.0f, -0.4f, 0.4f},   {1.0f, 0.6f, 1.0f, 1.0f, 0.0f, -0.1f, 0.3f},
    {1.0f, 0.73f, 0.8f, 0.7f, 0.0f, -0.15f, 0.3f}, {1.0f, 0.96f, 1.0f, 0.5f, 0.0f, -0.1f, 0.7f},
    {1.0f, 1.41f, 1.0f, 0.2f, 0.0f, -1.0f, 0.1f},  {1.0f, 1.8f, 0.6f, 1.0f, 0.0f, -0.1f, 0.3f},
    {1.0f, 0.9f, 1.0f, 1.0f, 0.0f, 0.1f, 0.5f},    {1.0f, 2.78f, 0.8f, 0.8f, 0.0f, -0.1f, 0.35f},
    {1.0f, 4.16f, 1.0f, 1.0f, 0.0f, -0.3f, 0.3f},  {1.0f, 3.84f, 0.9f, 0.8f, 0.0f, -0.5f, 0.0f},
    {1.0f, 3.42f, 1.0f, 1.0f, 0.0f, -0.1f, 0.6f},  {1.0f, 5.32f, 0.8f, 0.4f, 0.0f, -0.3f, 0.3f},
    {1.0f, 4.83f, 0.8f, 0.69f, 0.0f, -0.1f, 0.5f}, {1.0f, 5.55f, 1.0f, 0.15f, 0.0f, -0.4f, 0.7f},
    {1.0f, 5.9f, 0.8f, 0.6f, 0.0f, -0.05f, 0.5f},  {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, -0.2f, 0.6f},
};

// Sixteen levels have 15 steps between them; dividing by 15 lets the top level reach brightnessMax
// exactly.
const uint32_t GUILD_BRIGHTNESS_TOP = COLOR_COUNT_GUILD_BRIGHTNESS - 1;
const uint32_t GUILD_ID_SHIFT = 4;
const uint32_t GUILD_BRIGHTNESS_MASK = 15;
const uint32_t PACKED_GUILD_COLORS = 256;

// Id 9 reads row 7, the last one, as the table has a row more than there are colours. The row is
// static, so references to it stay valid.
const TeamColor& Team(uint32_t colorId) {
    ASSERT(colorId);
    return s_teamColor[colorId > COLOR_COUNT_TEAM ? COLOR_COUNT_TEAM : colorId];
}

}  // namespace

uint32_t ConstColorGetArgb(uint32_t colorId) {
    return Team(colorId).argb;
}

uint32_t ConstColorGetArgbLight(uint32_t colorId) {
    return Team(colorId).argbLight;
}

// Points into the constant table: the caller must not free it, and equal ids give the same
// pointer.
const ConstColorInfo* ConstColorGetInfo(uint32_t colorId) {
    return &Team(colorId).shift;
}

uint32_t ConstColorGetName(uint32_t colorId) {
    return Team(colorId).name;
}

void ConstColorGetGuildColor(ConstGuildColor color, ConstColorInfo* result) {
    ASSERT_MSG(color.brightness < COLOR_COUNT_GUILD_BRIGHTNESS, "color.brightness < COLOR_COUNT_GUILD_BRIGHTNESS");
    ASSERT_MSG(color.colorId < COLOR_COUNT_GUILD, "color.colorId < COLOR_COUNT_GUILD");
    ASSERT(result);
    const GuildColor& guild = s_guildColor[color.colorId];
    // Colour 3 at brightness 10 gives 10 / 15 = 0.667, so the brightness is -0.1 + 0.667 * 0.8,
    // about 0.433. Integer division would give 0 for each level below 15.
    float step = float(color.brightness) / float(GUILD_BRIGHTNESS_TOP);
    result->brightness = guild.brightnessMin + step * (guild.brightnessMax - guild.brightnessMin);
    result->contrast = guild.contrast;
    result->hue = guild.hue;
    result->saturation = guild.saturation;
    result->value = guild.value;
}

void ConstColorGetGuildColorPacked(uint32_t packed, ConstColorInfo* result) {
    // Checked before the cast to a byte, which would turn 256 into 0, a valid colour.
    ASSERT_MSG(packed < PACKED_GUILD_COLORS, "packed < 256");
    ConstColorGetGuildColor(ConstColorUnpackGuildColor(uint8_t(packed)), result);
}

// Colour 3 at brightness 10 packs to 3 * 16 + 10 = 58. Both parts must be below 16, as a
// brightness of 16 would carry into the id.
uint8_t ConstColorPackGuildColor(ConstGuildColor color) {
    return uint8_t((color.colorId << GUILD_ID_SHIFT) + color.brightness);
}

// 58 >> 4 is 3 and 58 & 15 is 10. Any byte unpacks to parts within range.
ConstGuildColor ConstColorUnpackGuildColor(uint8_t packed) {
    return {uint32_t(packed >> GUILD_ID_SHIFT), uint32_t(packed & GUILD_BRIGHTNESS_MASK)};
}
