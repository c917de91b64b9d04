// The stat bar: the skin of the engine progress bar for health, energy and similar stats. Its
// fill art comes from a skin or, on skin 5, from a team colour; a skin change cross-fades, a lost
// value shows as a preview behind the fill, and a border, a centred text with rate arrows and an
// overlay for two extra states complete it.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Styles: a wide border outside the bar (and no client margins); the text always shows and never
// wraps; the whole bar is drawn faint and never fades.
const uint32_t UI_CTL_PROGRESS_STAT_STYLE_WIDE_BORDER = 0x10000;
const uint32_t UI_CTL_PROGRESS_STAT_STYLE_TEXT_ALWAYS = 0x8000;
const uint32_t UI_CTL_PROGRESS_STAT_STYLE_FAINT = 0x20000;

const uint32_t UI_CTL_PROGRESS_STAT_SKINS = 9;  // also: no skin
const uint32_t UI_CTL_PROGRESS_STAT_SKIN_TEAM = 5;
const uint32_t UI_CTL_PROGRESS_STAT_COLOR_IDS = 8;  // also: no colour

// The fill sources: skins, the lost-value preview, one per team colour, and none (the debug quad).
const uint32_t UI_CTL_PROGRESS_STAT_FILL_LOST = 7;
const uint32_t UI_CTL_PROGRESS_STAT_FILL_TEAM_FIRST = 10;
const uint32_t UI_CTL_PROGRESS_STAT_FILL_NONE = 18;
const uint32_t UI_CTL_PROGRESS_STAT_FILL_SOURCES = 18;

// Messages beyond the engine's.
const uint32_t UI_CTL_PROGRESS_STAT_MSG_SET_OVERLAY_1 = 80;   // data: flag
const uint32_t UI_CTL_PROGRESS_STAT_MSG_SET_LOST = 81;        // data: the lost value, 0xFFFFFFFF none
const uint32_t UI_CTL_PROGRESS_STAT_MSG_SET_RATE_ARROWS = 82; // data: signed count
const uint32_t UI_CTL_PROGRESS_STAT_MSG_SET_OVERLAY_2 = 83;   // data: flag
const uint32_t UI_CTL_PROGRESS_STAT_MSG_SET_SKIN = 84;        // data: 0..UI_CTL_PROGRESS_STAT_SKINS
const uint32_t UI_CTL_PROGRESS_STAT_MSG_SET_COLOR = 85;       // data: 0..UI_CTL_PROGRESS_STAT_COLOR_IDS

uint32_t UiCtlProgressStatProc(const FrameMsgHdr* hdr, void* data, void* result);

// The fill source a bar of `skin` and team colour `colorId` draws; UI_CTL_PROGRESS_STAT_FILL_NONE
// when neither chooses one.
uint32_t UiCtlProgressStatFillSource(uint32_t skin, uint32_t colorId);
// The ARGB tint of fill source `index`: white but for the team colours.
uint32_t UiCtlProgressStatFillTint(uint32_t index);
