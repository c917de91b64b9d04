// The vendor window's guild services page: the services a guild can buy for its hall (ids 1 to
// 14), each with icon, name, price and whether the guild owns it already; the selected one in a
// detail row with its description; and a Buy button whose tooltip says why a service cannot be
// bought. One purchase at a time.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/text/text.h"

enum VnGuildServicesChild : uint32_t {
    VN_GUILD_SERVICES_CHILD_HELP = 0,
    VN_GUILD_SERVICES_CHILD_BUY = 1,
    VN_GUILD_SERVICES_CHILD_EXIT = 2,
    VN_GUILD_SERVICES_CHILD_LIST = 3,
    VN_GUILD_SERVICES_CHILD_DETAIL = 4,
    VN_GUILD_SERVICES_CHILD_ERROR = 5,
};

// Children of a service row: the detail row alone has the description, list rows alone the
// selection highlight.
enum VnGuildServiceRowChild : uint32_t {
    VN_GUILD_SERVICE_ROW_CHILD_ICON = 0,
    VN_GUILD_SERVICE_ROW_CHILD_OWNED = 1,
    VN_GUILD_SERVICE_ROW_CHILD_NAME = 2,
    VN_GUILD_SERVICE_ROW_CHILD_DESCRIPTION = 3,
    VN_GUILD_SERVICE_ROW_CHILD_PRICE = 4,
    VN_GUILD_SERVICE_ROW_CHILD_HIGHLIGHT = 5,
};

// Messages of a service row besides the list's own (deselected, selected): the owned flag (data:
// the flag), the service (data: the service id).
const uint32_t VN_GUILD_SERVICE_ROW_MSG_SET_OWNED = 72;
const uint32_t VN_GUILD_SERVICE_ROW_MSG_SET_SERVICE = 73;
// What a list row tells the list: pressed, pressed twice.
const uint32_t VN_GUILD_SERVICE_ROW_NOTIFY_PRESSED = 7;
const uint32_t VN_GUILD_SERVICE_ROW_NOTIFY_DOUBLE_PRESSED = 8;
// The detail row's frame style (it includes the detail style bit 4096).
const uint32_t VN_GUILD_SERVICE_ROW_STYLE_DETAIL = 4352;

// A row's create parameter (by pointer).
struct VnGuildServiceRowCreate {
    uint32_t service;
    uint32_t owned;
};

// How a service shows: its name and description texts and its icon; services outside 1 to 14
// have neither texts (TEXTSTRS) nor an icon (VN_GUILD_SERVICE_NO_ICON).
struct VnGuildServiceLook {
    TextId name;
    TextId description;
    uint32_t icon;
};
const uint32_t VN_GUILD_SERVICE_NO_ICON = 0xFFFFFFFF;
VnGuildServiceLook VnGuildServiceGetLook(uint32_t service);

// Why the Buy button stays off for `service` with the guild's `ownedMask` and `carriedGold`: the
// coded tooltip text; null when nothing stands in the way, or `service` is none.
const wchar_t* VnGuildServicesBuyTip(uint32_t service, uint32_t ownedMask, uint32_t carriedGold);

// The page's frame procedure; its create parameter is the offer, whose own words are the mask
// of the offered services and the mask of those the guild owns (bit n: service n).
uint32_t VnGuildServicesProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t VnGuildServiceRowProc(const FrameMsgHdr* hdr, void* data, void* result);
