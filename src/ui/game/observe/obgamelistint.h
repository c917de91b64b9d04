// Inside the observer game list (obgamelist.h): its categories, game entries and card, and what
// they read of a game. The server's observe records carry no field names: which of their values
// are a game's type and event, and which of a team's its colour and emblem, is settled here alone.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "client/guild/guildcli.h"
#include "client/mission/missionobserve.h"
#include "engine/const/constmission.h"
#include "engine/frame/frame.h"

// The log level of the server's data the list cannot show.
const int OB_LIST_WARNING = 2;
// The text of an unknown value, and the name of the team a one-team game lacks.
const uint32_t OB_TEXT_UNKNOWN = 3;
const uint32_t OB_TEXT_ONE_TEAM = 834;

// --- What a game record holds -------------------------------------------------------------
uint32_t ObGameGetType(const MissionCliObserveEntry& game);
uint32_t ObGameGetEvent(const MissionCliObserveEntry& game);
// The constant record of the game's map; null for a map id past the table.
const ConstMissionClientData* ObGameGetMap(const MissionCliObserveEntry& game);
// Team `index`, null past the game's team count.
const MissionCliObserveTeam* ObGameGetTeam(const MissionCliObserveEntry& game, uint32_t index);
// The team's colour index, 0 for none.
uint32_t ObTeamGetColor(const MissionCliObserveTeam& team);
// Whether the team shows its guild emblem, and the emblem.
bool ObTeamHasEmblem(const MissionCliObserveTeam& team);
GuildCliEmblem ObTeamGetEmblem(const MissionCliObserveTeam& team);

// --- Categories ---------------------------------------------------------------------------
// The special events (event index 1 to 24), the other events and unknown game types.
const uint32_t OB_CATEGORY_SPECIAL_EVENT = 0;
const uint32_t OB_CATEGORY_EVENT_NONE = 10;
const uint32_t OB_CATEGORY_EVENT_OTHER = 12;
const uint32_t OB_CATEGORY_UNKNOWN_TYPE = 13;
// A category code no category has: a category's until it is created.
const uint32_t OB_CATEGORY_NONE = 14;

uint32_t ObGetGameCategory(const MissionCliObserveEntry& game);
// The category's coded name, as the game (one of the category) names it.
const wchar_t* ObGetCategoryName(uint32_t category, const MissionCliObserveEntry& game);
// The preference flag that remembers the category collapsed; PREF_FLAGS for a category that is
// always expanded and remembers nothing.
uint32_t ObCategoryPrefFlag(uint32_t category);
// Whether the game belongs to a special event, which its entry names.
bool ObGameIsSpecialEvent(const MissionCliObserveEntry& game);
// The coded name of the game's special event.
const wchar_t* ObGetEventText(const MissionCliObserveEntry& game);
// The coded title of the game: its teams' names.
const wchar_t* ObGetGameTitle(const MissionCliObserveEntry& game);
// The index of the game's icon in the entries' image list; OB_ICON_NONE for no icon.
const uint32_t OB_ICON_NONE = ~0u;
uint32_t ObGetGameIcon(const MissionCliObserveEntry& game);

// --- The list's children ------------------------------------------------------------------
const uint32_t OB_GAME_LIST_CHILD_VIEW = 0;
const uint32_t OB_GAME_LIST_CHILD_CARD = 1;

// A category: created with a ObGameCategoryCreate, its header and its entry list.
struct ObGameCategoryCreate {
    uint32_t category;
    const wchar_t* name;  // coded
};
const uint32_t OB_CATEGORY_CHILD_HEADER = 0;
const uint32_t OB_CATEGORY_CHILD_ENTRIES = 1;
// Messages: 70 clears the selection (the category list's message to an item it no longer
// selects); 72 adds a game (data: const MissionCliObserveEntry*); 73 appends keys (data:
// ObGameListKeys); 74 answers whether it holds no game (result: uint32_t); 75 its decoded name
// (result: wchar_t[UI_CTL_GROUP_HEADER_NAME_CHARS]); 76 its selected key (result: uint32_t, 0 for none); 77 removes the
// game of a key where held (data: the key); 78 selects its first game (result: uint32_t key, 0
// when empty).
const uint32_t OB_CATEGORY_MSG_CLEAR_SELECTION = 70;
const uint32_t OB_CATEGORY_MSG_ADD = 72;
const uint32_t OB_CATEGORY_MSG_GET_KEYS = 73;
const uint32_t OB_CATEGORY_MSG_IS_EMPTY = 74;
const uint32_t OB_CATEGORY_MSG_GET_NAME = 75;
const uint32_t OB_CATEGORY_MSG_GET_SELECTED = 76;
const uint32_t OB_CATEGORY_MSG_REMOVE = 77;
const uint32_t OB_CATEGORY_MSG_SELECT_FIRST = 78;
// Notifications to the category list, which passes them on as item notifications: a game was
// activated; collapsed or expanded (value: expanded); the name was decoded, so the category sorts
// again; a game was selected (value: its key).
const uint32_t OB_CATEGORY_NOTIFY_ACTIVATE = 8;
const uint32_t OB_CATEGORY_NOTIFY_EXPANDED = 9;
const uint32_t OB_CATEGORY_NOTIFY_NAMED = 10;
const uint32_t OB_CATEGORY_NOTIFY_SELECT = 11;

// A game entry: created with its const MissionCliObserveEntry*.
const uint32_t OB_ENTRY_CHILD_ICON = 0;
const uint32_t OB_ENTRY_CHILD_SELECTION = 1;
const uint32_t OB_ENTRY_CHILD_EVENT = 2;
const uint32_t OB_ENTRY_CHILD_TITLE = 3;
// Notification to its list: activated by a double click.
const uint32_t OB_ENTRY_NOTIFY_ACTIVATE = 8;
const uint32_t OB_ENTRY_TITLE_COLOR = 0xFFF0F0F0;
const uint32_t OB_ENTRY_TITLE_COLOR_SELECTED = 0xFFFFEAB8;

// The card: message 71 shows the game of a key (data: the key; 0 hides every child).
const uint32_t OB_CARD_CHILD_TEAM1 = 0;
const uint32_t OB_CARD_CHILD_TEAM2 = 1;
const uint32_t OB_CARD_CHILD_VERSUS = 2;
const uint32_t OB_CARD_CHILD_MISSION = 3;
const uint32_t OB_CARD_CHILD_TIME = 4;
const uint32_t OB_CARD_CHILD_TABARD1 = 5;
const uint32_t OB_CARD_CHILD_TABARD2 = 6;
const uint32_t OB_CARD_CHILD_MISSION_IMAGE = 7;
const uint32_t OB_CARD_CHILDREN = 8;
const uint32_t OB_CARD_MSG_SHOW = 71;
// The colour of a name without a team colour and of the missing second team.
const uint32_t OB_CARD_PLAIN_COLOR = 0xFFF0F0F0;
// The tabard's kind and the tabard shown for a team without emblem and colour.
const uint32_t OB_CARD_TABARD_PLAIN = 7;

uint32_t ObGameCategoryProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t ObGameEntryProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t ObGameCardProc(const FrameMsgHdr* hdr, void* data, void* result);
