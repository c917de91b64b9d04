// What the agent and pet command panels share: their dolls, squares and floating effect rows, and
// for their buttons the hostile-target rule, the target tooltip, and drawing a 32 x 32 button
// picture with its hover highlight.
#pragma once

#include <cstdint>

#include "client/agent/agent.h"
#include "engine/frame/frame.h"
#include "engine/frame/frimglist.h"

// --- Panels ---

// The panels' children: a button, the lower and the upper effect row and the health bar.
const uint32_t GM_COMMANDER_BUTTON_STYLE = 256;
const uint32_t GM_COMMANDER_EFFECTS_STYLE = 0x4100;
const uint32_t GM_COMMANDER_EFFECTS_TOP_STYLE = 0x6100;
const uint32_t GM_COMMANDER_HEALTH_STYLE = 0xA0100;
// The gap between a panel's rows and at its edges, and how far the effect rows float above it.
const float GM_COMMANDER_ROW_GAP = 3;
const float GM_COMMANDER_EDGE_GAP = 2;
const float GM_COMMANDER_EFFECTS_LIFT = 9;

// Makes the panel's doll as child `code`, turning and zooming in as the command panels do.
uint32_t GmCommanderCreateDoll(uint32_t panel, uint32_t code);
// Dresses the doll as `agent` and shows it whole.
void GmCommanderShowAgent(uint32_t doll, uint32_t agent);
// The margins placement of a square of `side`.
FrameMarginsParams GmCommanderSquare(float side);
// Places an effect row above the panel, `iconSize` icons at most `width` wide with its lower edge
// at `bottom`; answers its upper edge.
float GmCommanderPlaceEffects(uint32_t effects, float iconSize, float width, float bottom);

// --- Buttons ---

// The picture lists of a kind of button: `buttonImages` of 32 x 32 on art of `artSize`, and the
// one highlight image. Made on the class's first use, closed after its last frame.
struct GmCommanderArt {
    uint32_t buttonArt;
    Coord2u artSize;
    uint32_t buttonImages;
    HFrameImageList buttons;
    HFrameImageList highlight;
};
void GmCommanderArtOpen(GmCommanderArt* art);
void GmCommanderArtClose(GmCommanderArt* art);

// Draws picture `image` centred in the button on layer 0 and, while the mouse is over it, the
// highlight on layer 5; `draw` is the FRAME_MSG_DRAWN record.
void GmCommanderArtDraw(uint32_t frameId, const GmCommanderArt& art, uint32_t image, const void* draw);

// True when `agent` is a character of the world that the local player's team fights.
bool GmCommanderIsHostile(AgentId agent);
// The current target when it is in the world and hostile, else 0.
AgentId GmCommanderHostileTarget();

// The coded tooltip of a commander's target for `commanded`, which has `lockedTarget` (0 none):
// the locked target, else the hostile current target it would attack, else the hint to pick one.
const wchar_t* GmCommanderTargetTip(AgentId commanded, AgentId lockedTarget);
// The coded text of the target order `text` naming `commanded` and `target`, respectively the
// coded `second` name (null: the general word).
const wchar_t* GmCommanderNamedTip(uint32_t text, AgentId commanded, AgentId target);
const wchar_t* GmCommanderNamedTipText(uint32_t text, AgentId commanded, const wchar_t* second);
// Sets the coded `tip` as the button's tooltip; null removes it.
void GmCommanderSetTip(uint32_t frameId, const wchar_t* tip);
