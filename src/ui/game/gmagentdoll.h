// One agent of the world in the interface: the agent doll (a character doll bound to an agent,
// kept dressed as the character, item and guild clients say, taking items dropped on it), its
// highlight borders, the agent label (name and professions) and the coded profession texts any
// window may show. The command panels, the status bars and the placeholders of the party window
// make them children.
#pragma once

#include <cstdint>

#include "client/agent/agent.h"
#include "client/composite/composite.h"
#include "engine/frame/frame.h"
#include "ui/game/gmdoll.h"

// --- The agent doll ---

const uint32_t AGENT_DOLL_STYLE_ENABLE_BACKGROUND = 0x1000;  // the doll stands on a background ring
const uint32_t AGENT_DOLL_STYLE_BORDER = 0x2000;             // a border frame around the doll
const uint32_t AGENT_DOLL_STYLE_NAME_TOOLTIP = 0x4000;       // the agent's name as the doll's tooltip

// Messages; each data points to the record named. The doll's own messages (DOLL_MSG_*) belong
// to the doll inside and are not taken here.
const uint32_t AGENT_DOLL_MSG_SET_AGENT = 84;        // AgentId; 0 hides the doll
const uint32_t AGENT_DOLL_MSG_SET_BACKGROUND = 85;   // DollBackgroundColor; needs the background style
const uint32_t AGENT_DOLL_MSG_HIGHLIGHT = 86;        // flag
const uint32_t AGENT_DOLL_MSG_HIGHLIGHT_ALT = 87;    // flag
const uint32_t AGENT_DOLL_MSG_SET_INTERACTION = 88;  // DollInteraction
const uint32_t AGENT_DOLL_MSG_SET_EMBLEM = 89;       // DollEmblem of its own, or null for the guild's
const uint32_t AGENT_DOLL_MSG_SET_VIEW = 90;         // DollView

// The command panels' and the posse roster's dolls: fixed, never zoomed, the whole figure at once.
const DollInteraction AGENT_DOLL_PANEL_INTERACTION = {0, 0, DOLL_VIEWS};
const DollView AGENT_DOLL_PANEL_VIEW = {DOLL_VIEW_WHOLE, 1};

// Notifications to the parent: a press on the doll (value: the FrameMsgMouse) and the mouse
// entering or leaving it (value: 1 or 0).
const uint32_t AGENT_DOLL_NOTIFY_MOUSE_DOWN = 8;
const uint32_t AGENT_DOLL_NOTIFY_HOVER = 9;

// Drag kinds the doll takes: gold for the controlled character, an item (the data points to its
// id) to equip, through UI_MSG_ITEM_EQUIP_REQUEST; the drop query is answered with the kind's effect.
const uint32_t AGENT_DOLL_DRAG_GOLD = 4;
const uint32_t AGENT_DOLL_DRAG_ITEM = 5;

uint32_t GmAgentDollProc(const FrameMsgHdr* hdr, void* data, void* result);

// The composite of a portrait of `agent` as its character view shows it, which the caller closes;
// null without a view.
HComposite GmAgentPortraitComposite(AgentId agent);

// Dresses character doll `dollFrame` (GmDollProc) as the character client records `agent`: its
// appearance word and the composite pieces it wears. False, the doll untold, when the client keeps
// no appearance of the agent.
bool GmDollDressAsRecorded(uint32_t dollFrame, AgentId agent);

// The overlay that draws the doll's highlight borders; messages 70 and 71 (flag) set the first
// and the second border.
const uint32_t AGENT_DOLL_HIGHLIGHT_MSG_FIRST = 70;
const uint32_t AGENT_DOLL_HIGHLIGHT_MSG_SECOND = 71;
uint32_t GmAgentDollHighlightProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- The agent label ---

const uint32_t AGENT_LABEL_STYLE_NO_LEVEL = 0x1000;   // professions without the level
const uint32_t AGENT_LABEL_STYLE_NO_NAME = 0x2000;    // no name line, and no name updates
const uint32_t AGENT_LABEL_STYLE_FADED = 0x4000;      // half opaque
const uint32_t AGENT_LABEL_STYLE_CHARACTER = 0x8000;  // professions even for an agent without a view

// Messages; each data points to the word named.
const uint32_t AGENT_LABEL_MSG_SET_AGENT = 70;         // agent id
const uint32_t AGENT_LABEL_MSG_SET_SECOND_COLOR = 71;  // ARGB
const uint32_t AGENT_LABEL_MSG_SHOW = 72;              // flag
const uint32_t AGENT_LABEL_MSG_SET_STYLE = 73;         // the rich texts' style word
const uint32_t AGENT_LABEL_MSG_SET_PLAYER = 74;        // player id
const uint32_t AGENT_LABEL_MSG_SET_NAME = 75;          // the coded text itself
const uint32_t AGENT_LABEL_MSG_SET_PROFESSIONS = 76;   // AgentLabelProfessions

struct AgentLabelProfessions {
    uint32_t primary;
    uint32_t secondary;
    int32_t level;  // -1: none
};

// Children of the label.
const uint32_t AGENT_LABEL_CHILD_NAME = 0;
const uint32_t AGENT_LABEL_CHILD_PROFESSIONS = 1;

uint32_t GmAgentLabelProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- Profession texts ---

// The coded text of professions `primary` and `secondary` (0 none) with `level` (-1 none): both
// abbreviations, or the primary's, or the level alone, or the empty text. A profession the
// constant tables do not know counts as none. The text lives until the next encoding.
const wchar_t* GmFormatProfessionText(uint32_t primary, uint32_t secondary, int32_t level);
// The same for `agent` as its view knows it, with its level when `withLevel` and it is known.
const wchar_t* GmGetAgentProfessionText(AgentId agent, bool withLevel);
