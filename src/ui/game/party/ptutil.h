// Small shared answers of the party windows, the party search and the compass: party sizes and
// names, the party search's type order, the member key that names a hero in rosters and
// selections, the party-change UI messages, what the current map allows a party, and the agent
// status bar the party entries show. They read the party, mission and character clients and the
// constant map table and keep no state.
#pragma once

#include <cstdint>

#include "client/party/partycliui.h"
#include "engine/frame/frame.h"

struct CharCliHeroData;

// Party-change UI messages of the party client; every payload begins with the party id (0 = own
// party).
// Further party client messages the party windows follow.

// Member types of rosters and selections.
const uint32_t MEMBER_TYPE_NONE = 0;
const uint32_t MEMBER_TYPE_HENCHMAN = 2;
const uint32_t MEMBER_TYPE_HERO = 3;
const uint32_t MEMBER_TYPE_INVITE_IN = 4;
const uint32_t MEMBER_TYPE_INVITE_OUT = 5;
const uint32_t MEMBER_TYPE_PLAYER = 9;
const uint32_t MEMBER_TYPES = 10;

// A roster's selection, the payload of selection notifications and of an item's message 70. The
// id is an agent id, member key, party id or player id by type.
struct PtSelection {
    uint32_t memberType;  // MEMBER_TYPE_NONE for nothing selected
    uint32_t selected;
    uint32_t id;
};
// A roster item's message with the roster's selection (data: PtSelection), which it highlights
// itself by when the selection names it.
const uint32_t PT_ITEM_MSG_SELECTION = 70;
// An item's notification asking the roster to change the selection (value: pointer to a
// PtSelection).
const uint32_t PT_ITEM_NOTIFY_SELECT = 7;

// Party search types below this; also the end of the type order.
const uint32_t PT_SEARCH_TYPES = 5;

// Ids from this on name no player or hero agent of a member key.
const uint32_t PT_MEMBER_ID_LIMIT = 0xFFFF;

// --- Party sizes and names ---

// The coded name of the party's first player, its leader; null (logged) for a party without
// players, which only a server's odd order of messages leaves.
const wchar_t* PtGetPartyLeaderName(uint32_t party);
// Players, heroes, henchmen and the party's extra member count.
uint32_t PtGetPartyCountAll(uint32_t party);
// Players, heroes and the extra member count, without henchmen.
uint32_t PtGetPartySize(uint32_t party);
// The largest party the current map takes; 0 without a current map.
uint32_t PtGetMissionPartySize();
// The largest number of players the current map takes; 0 without a current map.
uint32_t PtGetMissionPlayerLimit();
// The coded name of a party of the current game map: its team name, or text 2655 with its
// account's or guild's number and that name when it has one.
const wchar_t* PtGetPartyNameText(uint32_t party);

// The coded line of a hero of the pool (its id below CHAR_HEROES): its professions and level, then
// its own name or its record's. It lives until the next encoding.
const wchar_t* PtGetHeroLine(const CharCliHeroData& hero);

// --- Party search types ---

// The type shown at `position` of the search's order; PT_SEARCH_TYPES from position 5 on.
uint32_t PtGetSearchTypeAt(uint32_t position);
// The position of `type` in the order, -1 for a type the order does not hold.
int32_t PtSearchTypeToPosition(uint32_t type);
// The text id of a type's caption, 100298 (no text) for an unknown type.
uint32_t PtGetSearchTypeText(uint32_t type);

// --- Member keys ---

// Whether both ids fit in a member key; ids from the server are checked with it where they enter.
bool PtCanMakeMemberKey(uint32_t playerId, uint32_t heroAgentId);
// `playerId << 16 | heroAgentId`; both must be below PT_MEMBER_ID_LIMIT.
uint32_t PtMakeMemberKey(uint32_t playerId, uint32_t heroAgentId);
// The halves of `key` into the outs that are not null.
void PtSplitMemberKey(uint32_t key, uint32_t* playerId, uint32_t* heroAgentId);

// --- Party-change messages ---

// Whether `msgId` is one of the eight party-change messages above.
bool PtIsPartyChangeMsg(uint32_t msgId);
// Subscribes `frameId` to the eight party-change messages.
void PtRegisterPartyMsgs(uint32_t frameId);

// --- What the current map allows (false without a current map) ---

// The map flag of maps that take no heroes.
const uint32_t PT_MAP_FLAG_NO_HEROES = 0x4000000;

// Whether the current map is of `type`.
bool PtIsMapType(uint32_t type);
// The current map's flag word.
uint32_t PtGetMapFlags();
// Whether the player is in an outpost of map type 4 or 15, where the party waits for a battle.
bool PtCanUseParty();
// Whether the current map forms parties (its map flag 0x80000 is clear).
bool PtIsFormationMap();
// Whether the outpost panel offers the enter button: map types 0, 1, 4 to 9, 11, 12 and 15,
// without the map flag 0x1000000.
bool PtMapHasEnterButton();
// Whether the party may invite `agent`: a player in neither the own party nor a party it invited,
// or a character whose class carries flag 0x10 and that is no henchman of the own party. The
// agent's player id (0 for none) goes to `playerId` when not null.
bool PtCanInviteAgent(uint32_t agent, uint32_t* playerId);
// Whether the game server's territory is 2.
bool PtIsTerritoryTwo();

// --- Placement ---

// Whether the frame's centre lies in the left half of the screen (on the middle counts as left).
bool PtIsInLeftHalf(uint32_t frameId);

// Answers the layout (51) and measure (52) messages of a panel whose placing and measuring are one
// walk over its children, `place(rect, occupied)`: with null `occupied` it places them in the
// client rectangle, else it sums the size they need within the offer there. False for other
// messages.
template <typename Place>
bool PtLayoutAnswer(uint32_t msgId, void* data, const Place& place) {
    if (msgId == FRAME_MSG_LAYOUT) {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        place(MathRect{0, 0, layout.clientWidth, layout.clientHeight}, nullptr);
        return true;
    }
    if (msgId != FRAME_MSG_MEASURE)
        return false;
    const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
    Vec2 occupied = {0, 0};
    place(MathRect{0, 0, measure.availWidth, measure.availHeight}, &occupied);
    *measure.result = occupied;
    return true;
}

// Answers the layout (51) and measure (52) messages of a panel that stacks its children,
// `stack(width, height, place)` answering the height they need: placed in the client rectangle, or
// measured at the offered width with a height of 0. False for other messages.
template <typename Stack>
bool PtStackAnswer(uint32_t msgId, void* data, const Stack& stack) {
    if (msgId == FRAME_MSG_LAYOUT) {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        stack(layout.clientWidth, layout.clientHeight, true);
        return true;
    }
    if (msgId != FRAME_MSG_MEASURE)
        return false;
    const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
    *measure.result = Vec2{measure.availWidth, stack(measure.availWidth, 0.0f, false)};
    return true;
}

// --- Tooltips ---

// Gives `frameId` the product tooltip of text `textId`.
void PtSetTipText(uint32_t frameId, uint32_t textId);

// --- The party entries' status bar ---

// The status bar style of an entry of `frameId`: 0x468000 and the bar's no-dot, team-colour and
// compact bits for the entry's styles 0x1000, 0x2000 and 0x4000.
uint32_t PtGetAgentStatusStyle(uint32_t frameId);
// An agent status bar (GmAgentStatusProc) that measures 4 units higher where a screen pixel is
// larger than a unit, rounded up to whole pixels.
uint32_t PtAgentStatusProc(const FrameMsgHdr* hdr, void* data, void* result);
