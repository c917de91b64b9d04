// The guild status page: the guild's message of the day, which officers (rank 4 and up) edit and
// submit, and the guild's history of events, newest first. Page 1 of the guild window.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of the page.
const uint32_t GUILD_STATUS_PAGE_CHILD_MOTD = 0;
const uint32_t GUILD_STATUS_PAGE_CHILD_HISTORY = 1;

// Children of the message-of-the-day panel. It is editing exactly while cancel is enabled.
const uint32_t GUILD_MOTD_CHILD_TITLE = 0;
const uint32_t GUILD_MOTD_CHILD_AUTHOR = 1;
const uint32_t GUILD_MOTD_CHILD_MESSAGE = 2;
const uint32_t GUILD_MOTD_CHILD_EDIT = 3;  // the buttons: officers only
const uint32_t GUILD_MOTD_CHILD_CANCEL = 4;
const uint32_t GUILD_MOTD_CHILD_SUBMIT = 5;

// Children of the history panel; the list's page holds one line per event, code = event index.
const uint32_t GUILD_HISTORY_CHILD_TITLE = 0;
const uint32_t GUILD_HISTORY_CHILD_EVENTS = 1;

// The page, and its two panels; none reads a create parameter.
uint32_t GuildStatusPageProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GuildMotdProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GuildHistoryProc(const FrameMsgHdr* hdr, void* data, void* result);
// A history line (create parameter: the guild client's event record).
uint32_t GuildHistoryLineProc(const FrameMsgHdr* hdr, void* data, void* result);
