// The skill image: the frame class that shows one skill as a framed icon wherever the game shows
// skills, and the process-wide skill icon texture cache it owns, which the Game frame holds open
// while it lives, preloads from the mission's skill list and trims when the world is left.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frame.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "ui/game/controls/gmctltexturecache.h"

// --- The widget ---

// Styles: border and timer-bar colour by the skill's type (else the plain border and a grey bar);
// the requirement marks only when a requirement fails, kept up to date by the game's events.
const uint32_t GM_CTL_SKILL_IMAGE_STYLE_TYPE_FRAME = 0x1000;
const uint32_t GM_CTL_SKILL_IMAGE_STYLE_WARN_ON_FAILED_REQUIREMENTS = 0x2000;

// Messages; flags travel as the data pointer itself (non-null: on).
const uint32_t GM_CTL_SKILL_IMAGE_MSG_CAPTURE = 70;
const uint32_t GM_CTL_SKILL_IMAGE_MSG_GET_ICON_MODEL = 71;      // result: GmCtlSkImageIconModel
const uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_AGENT = 72;           // data: the agent id
const uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_RECHARGE = 73;        // data: GmCtlSkImageRecharge or null
const uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_ADRENALINE_TIMER = 74;  // data: pointer to float seconds
const uint32_t GM_CTL_SKILL_IMAGE_MSG_SHOW_ACTIVATION = 75;
const uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED = 76;
const uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_TIMER_BAR = 77;       // data: GmCtlSkImageTimer or null
const uint32_t GM_CTL_SKILL_IMAGE_MSG_SHOW_UNUSABLE = 78;
const uint32_t GM_CTL_SKILL_IMAGE_MSG_SHOW_OVERLAY = 79;
const uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_KEY = 80;             // data: 0..KEYS, KEYS none
const uint32_t GM_CTL_SKILL_IMAGE_MSG_SHOW_HOVER = 81;
const uint32_t GM_CTL_SKILL_IMAGE_MSG_SHOW_GLOW = 82;
const uint32_t GM_CTL_SKILL_IMAGE_MSG_SHOW_MARK = 83;
const uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_COUNTDOWN = 84;       // data: GmCtlSkImageTimer or null
const uint32_t GM_CTL_SKILL_IMAGE_MSG_SHOW_DROP_TARGET = 85;
const uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_IDLE_HIGHLIGHT = 86;
const uint32_t GM_CTL_SKILL_IMAGE_MSG_SET_SKILL = 87;           // data: skill id below CONST_SKILLS, 0 none

struct GmCtlSkImageRecharge {
    uint32_t elapsed;
    uint32_t total;
};

// Message 71's answer: a new copy of the icon model, which the caller closes, over the unit square.
struct GmCtlSkImageIconModel {
    HGrModel model;
    float x, y, width, height;
};

// The effect children by child code.
enum GmCtlSkImageChild : uint32_t {
    GM_CTL_SK_IMAGE_CHILD_ACTIVATION,
    GM_CTL_SK_IMAGE_CHILD_RECHARGE,
    GM_CTL_SK_IMAGE_CHILD_CAPTURE,
    GM_CTL_SK_IMAGE_CHILD_TIMER_BAR,
    GM_CTL_SK_IMAGE_CHILD_UNUSABLE,
    GM_CTL_SK_IMAGE_CHILD_OVERLAY,
    GM_CTL_SK_IMAGE_CHILD_KEY,
    GM_CTL_SK_IMAGE_CHILD_PENDING,
    GM_CTL_SK_IMAGE_CHILD_HOVER,
    GM_CTL_SK_IMAGE_CHILD_GLOW,
    GM_CTL_SK_IMAGE_CHILD_MARK,
    GM_CTL_SK_IMAGE_CHILD_IDLE,
    GM_CTL_SK_IMAGE_CHILD_CLOCK,
    GM_CTL_SK_IMAGE_CHILD_REQUIREMENTS,
    GM_CTL_SK_IMAGE_CHILD_DROP_TARGET,
    GM_CTL_SK_IMAGE_CHILDREN
};

uint32_t GmCtlSkImageProc(const FrameMsgHdr* hdr, void* data, void* result);

// The border geoset of a skill: by type and elite mark with the type frame, else plain.
uint32_t GmCtlSkImageGeoset(uint32_t skillId, bool typeFrame);
// The timer bar's ARGB colour for a skill.
uint32_t GmCtlSkImageBarColor(uint32_t skillId, bool typeFrame);

// A new one-part model of `material` over `rect` showing the texture from `texPos` over `texSize`
// (model group 6). The heads-up panels draw with it.
HGrModel GmCtlSkImageDrawQuad(const MathRect& rect, HGrMaterial material, Vec2 texPos, Vec2 texSize);

// --- The icon texture cache ---

// Takes a reference on the cache, creating it with the first.
void GmCtlSkImageCacheAddRef();
// Gives one back (fatal assertion without one); the last destroys the cache.
void GmCtlSkImageCacheRelease();
// Loads the textures of `count` icon files without taking references on them.
void GmCtlSkImageCacheGet(uint32_t count, const uint32_t* iconFileIds);
// Drops unreferenced textures down to GM_CTL_SKILL_IMAGE_CACHE_KEPT.
void GmCtlSkImageCacheTrim();
const uint32_t GM_CTL_SKILL_IMAGE_CACHE_KEPT = 100;

// The cache while somebody holds a reference, else null.
GmCtlTextureCache* GmCtlSkImageCacheGetCache();
