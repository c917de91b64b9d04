// The skill bar: the eight skill hot keys of one agent's skill bar (the controlled character's or
// a hero's) as eight skill slots, each a skill image kept in step with the character client's
// bar; a click uses a skill, a drag rearranges the bar, a drop from a skill list places a skill.
// The in-game view, the hero command panel and the skill deck builder create it and send it bar
// message GM_SK_BAR_MSG_SET_AGENT.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Bar styles; the bar passes the first three on to its slots.
const uint32_t SKILL_BAR_STYLE_FORCE_TOOLTIP = 0x1000;
const uint32_t SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON = 0x2000;
const uint32_t SKILL_BAR_STYLE_USABLE = 0x4000;
const uint32_t SKILL_BAR_STYLE_BORDER = 0x8000;
const uint32_t SKILL_BAR_STYLE_SINGLE_ROW = 0x10000;

// Bar messages: the size of slot 0 (result: Vec2); the agent whose bar is shown (data: the id).
const uint32_t GM_SK_BAR_MSG_GET_ICON_SIZE = 70;
const uint32_t GM_SK_BAR_MSG_SET_AGENT = 71;

// Slot messages: the agent (data: the id); the bar's mode (data: GmSkSlotMode).
const uint32_t GM_SK_SLOT_MSG_SET_AGENT = 70;
const uint32_t GM_SK_SLOT_MSG_SET_MODE = 71;

// Mode edges (the screen edge the bar lies along) and types; the counts mean not yet set.
enum GmSkBarEdge : uint32_t { GM_SK_EDGE_BOTTOM, GM_SK_EDGE_LEFT, GM_SK_EDGE_RIGHT, GM_SK_EDGE_TOP, MODE_EDGES };
enum GmSkBarType : uint32_t { GM_SK_TYPE_LOCKED, GM_SK_TYPE_UNLOCKED, MODE_TYPES };

struct GmSkSlotMode {
    uint32_t modeEdge;
    uint32_t modeType;
};

// The drag operation of a skill and its data; hot key CHAR_SKILL_HOTKEYS: from outside a bar.
const uint32_t MOUSE_OP_DRAG_SKILL = 8;
struct GmSkDragSkill {
    uint32_t skillId;
    uint32_t agentId;
    uint32_t hotKeyIndex;
};

// The grid of eight slots in a bar of `width` x `height`.
struct GmSkBarGrid {
    uint32_t columns;
    uint32_t rows;
    float cell;
};
GmSkBarGrid GmSkBarCalcGrid(float width, float height, bool singleRow);

// The edge a bar at `x`, `y` of `width` x `height` lies along in a parent of the given size.
uint32_t GmSkBarCalcEdge(float x, float y, float width, float height, float parentWidth, float parentHeight);

uint32_t GmSkBarProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmSkSlotProc(const FrameMsgHdr* hdr, void* data, void* result);
