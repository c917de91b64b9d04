// What the roster's page, list, categories and rows share (guildroster.h): their messages and the
// answers about one member.
#pragma once

#include <cstdint>

#include "base/rtl/time.h"
#include "client/guild/guildcli.h"
#include "engine/frame/frame.h"

// Member list messages.
const uint32_t GUILD_MEMBER_LIST_MSG_ADD = 70;          // data: member; the title follows
const uint32_t GUILD_MEMBER_LIST_MSG_ADD_QUIET = 71;    // data: member; no title update
const uint32_t GUILD_MEMBER_LIST_MSG_TITLES = 72;
const uint32_t GUILD_MEMBER_LIST_MSG_REMOVE = 73;       // data: member index
const uint32_t GUILD_MEMBER_LIST_MSG_UPDATE = 74;       // data: member
const uint32_t GUILD_MEMBER_LIST_MSG_CLEAR = 75;
const uint32_t GUILD_MEMBER_LIST_MSG_OFFICER = 76;      // data: flag
const uint32_t GUILD_MEMBER_LIST_MSG_SELECT_FIRST = 77;  // result: uint32_t member index, 0 none
const uint32_t GUILD_MEMBER_LIST_MSG_LAST_SEEN = 78;
// List notifications to the page: a row was double-clicked; the selection is now `value` (0 none).
const uint32_t GUILD_MEMBER_LIST_NOTIFY_DOUBLE_CLICK = 6;
const uint32_t GUILD_MEMBER_LIST_NOTIFY_SELECTION = 7;

// Member category messages.
const uint32_t GUILD_MEMBER_CATEGORY_MSG_CLEAR_SELECTION = 70;
const uint32_t GUILD_MEMBER_CATEGORY_MSG_IS_EMPTY = 72;   // result: uint32_t
const uint32_t GUILD_MEMBER_CATEGORY_MSG_ADD = 73;        // data: member
const uint32_t GUILD_MEMBER_CATEGORY_MSG_ADD_QUIET = 74;  // data: member
const uint32_t GUILD_MEMBER_CATEGORY_MSG_TITLE = 75;
const uint32_t GUILD_MEMBER_CATEGORY_MSG_REMOVE = 76;     // data: member index; result: uint32_t removed
const uint32_t GUILD_MEMBER_CATEGORY_MSG_UPDATE = 77;     // data: member; result: uint32_t updated
const uint32_t GUILD_MEMBER_CATEGORY_MSG_SELECT_FIRST = 78;  // result: uint32_t member index, 0 none
const uint32_t GUILD_MEMBER_CATEGORY_MSG_LAST_SEEN = 79;
// Category notifications to the list: a row was double-clicked; the category's selected row (value:
// member index, 0 none), after asking the list to select the category.
const uint32_t GUILD_MEMBER_CATEGORY_NOTIFY_DOUBLE_CLICK = 8;
const uint32_t GUILD_MEMBER_CATEGORY_NOTIFY_SELECTED = 9;

// Member row messages.
const uint32_t GUILD_MEMBER_MSG_ONLINE_STATE = 72;  // result: uint32_t
const uint32_t GUILD_MEMBER_MSG_SET = 73;           // data: member
const uint32_t GUILD_MEMBER_MSG_LAST_SEEN = 74;
// Row notification to its category: it was double-clicked.
const uint32_t GUILD_MEMBER_NOTIFY_DOUBLE_CLICK = 8;

// Whether the roster can show `member`: a status of 1 to 5 and an online state of 0 to 3. A record
// beyond is logged, naming `operation`.
bool GuildMemberIsShowable(const GuildCliMemberView& member, const char* operation);

// Seconds the member has been offline; 0 when no time is known.
uint32_t GuildMemberSecondsOffline(const GuildCliMemberView& member);
// The text of an online state (0 offline, 1 to 3 online).
uint32_t GuildMemberStateText(uint32_t onlineState);
// How long ago the member was seen: (1, 0) when no time is known.
TimeDuration GuildMemberLastSeen(const GuildCliMemberView& member);
// True when `a` belongs after `b`: online first, then offline by how long ago, then by name.
bool GuildMemberSort(const GuildCliMemberView& a, const GuildCliMemberView& b);

// An entry of a member's action menu.
struct GuildMemberMenuEntry {
    uint32_t option;     // the transaction type, or the whisper
    uint32_t section;    // a separator goes between sections
    bool enabled;
    uint32_t text;
    const wchar_t* textName;  // parameter 7 of the entry's text, null for none
    uint32_t confirmText;     // 0: acts at once
    bool confirmNamed;        // the confirmation names the member too
};
const uint32_t GUILD_MEMBER_OPTION_WHISPER = 19;
const uint32_t GUILD_MEMBER_MENU_MAX = 7;

// The entries the local player gets for `member`, in order; answers their count.
uint32_t GuildMemberMenu(const GuildCliMemberView& member, GuildMemberMenuEntry (&entries)[GUILD_MEMBER_MENU_MAX]);
// Whether `member` is the local player's own record.
bool GuildMemberIsOwn(const GuildCliMemberView& member);

// The painter of a row's menu button, and the procedure of its menu's entries.
uint32_t GuildMemberArtProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GuildMemberMenuEntryProc(const FrameMsgHdr* hdr, void* data, void* result);

// Gives the row `frameId` the tooltip of member `memberId`, which follows the member's updates.
void GuildMemberSetTip(uint32_t frameId, uint32_t memberId);
// The member tooltip (create parameter: a pointer to the member id): its header and lines, each
// hidden while it has nothing to say; it reads the member again every 30 seconds.
const uint32_t GUILD_MEMBER_TIP_CHILD_HEADER = 0;
const uint32_t GUILD_MEMBER_TIP_CHILD_NAME = 1;
const uint32_t GUILD_MEMBER_TIP_CHILD_SINCE = 2;
const uint32_t GUILD_MEMBER_TIP_CHILD_NOTE = 3;
const uint32_t GUILD_MEMBER_TIP_CHILD_CODED_NOTE = 4;
const uint32_t GUILD_MEMBER_TIP_CHILD_STATE = 5;
uint32_t GuildMemberTipProc(const FrameMsgHdr* hdr, void* data, void* result);
