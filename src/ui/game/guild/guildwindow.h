// The guild window, a floating dialog of the in-game view. A player in a guild sees a header with
// the guild's name and tag, a status line, the button to and from the guild hall, and the pages:
// roster, status, invitations and alliance. A player without a guild sees the invitations to join
// one. The window owns the guild transactions while it is open and rebuilds its content whenever
// the own guild changes.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The window's only child: the navigation panel, or the page of a player without a guild.
const uint32_t GUILD_FRAME_CHILD_CONTENT = 0;

// Children of the navigation panel.
const uint32_t GUILD_NAV_CHILD_HEADER = 0;
const uint32_t GUILD_NAV_CHILD_STATUS = 1;
const uint32_t GUILD_NAV_CHILD_TRAVEL = 2;  // shown from guild level 40 on, outside world 1
const uint32_t GUILD_NAV_CHILD_PAGES = 3;

// The pages of the navigation panel, by code.
const uint32_t GUILD_PAGE_ROSTER = 0;
const uint32_t GUILD_PAGE_STATUS = 1;
const uint32_t GUILD_PAGE_INVITATIONS = 2;
const uint32_t GUILD_PAGE_ALLIANCE = 3;
const uint32_t GUILD_PAGES = 4;

// The window; it reads no create parameter.
uint32_t GuildFrameProc(const FrameMsgHdr* hdr, void* data, void* result);
// The navigation panel of a player in a guild; it opens on the page last shown.
uint32_t GuildNavProc(const FrameMsgHdr* hdr, void* data, void* result);
