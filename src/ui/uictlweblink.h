// A web link to a reference page built from game data: a fixed page, a quest, a guild, a map, a
// skill or a profession. It shows its target's site as a tooltip and opens the page when clicked.
// Child 0 is the text button that shows the caption.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Style: the link measures 8 higher than its caption.
const uint32_t UI_CTL_WEB_LINK_STYLE_TALL = 0x1000;

// Messages. The ids of 70, 71, 74 and 75 are given as the pointer's value.
const uint32_t UI_CTL_WEB_LINK_MSG_SET_URL = 70;         // URL id, 1 to URL_IDS - 1
const uint32_t UI_CTL_WEB_LINK_MSG_SET_QUEST = 71;       // quest id, below 1440
const uint32_t UI_CTL_WEB_LINK_MSG_SET_GUILD = 72;       // the guild name, not empty
const uint32_t UI_CTL_WEB_LINK_MSG_SET_MISSION = 73;     // UiCtlWebLinkMission
const uint32_t UI_CTL_WEB_LINK_MSG_SET_SKILL = 74;       // skill id, below CONST_SKILLS
const uint32_t UI_CTL_WEB_LINK_MSG_SET_PROFESSION = 75;  // profession, below CHAR_PROFESSIONS
const uint32_t UI_CTL_WEB_LINK_MSG_GET_CAPTION = 76;     // UiCtlWebLinkCaption: the decoded caption
const uint32_t UI_CTL_WEB_LINK_MSG_IS_AVAILABLE = 77;    // answers whether the page can be opened
const uint32_t UI_CTL_WEB_LINK_MSG_SET_CAPTION = 78;     // the coded caption

// Told to the parent when the caption has been decoded (the text button's notification 8).
const uint32_t UI_CTL_WEB_LINK_NOTIFY_DECODED = 7;

struct UiCtlWebLinkMission {
    uint32_t missionId;  // below MISSIONS
    uint32_t map;        // 0 the outpost, 1 the map beyond it
};

struct UiCtlWebLinkCaption {
    wchar_t* text;
    uint32_t chars;
};

uint32_t UiCtlWebLinkProc(const FrameMsgHdr* hdr, void* data, void* result);
