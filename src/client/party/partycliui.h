// The UI messages the party client posts. Member messages carry the party first; "entry" payloads
// point at the client's own record, valid for the message's handling only.
#pragma once

#include <cstdint>

// The own party and its members.
const uint32_t UI_MSG_PARTY_OWN_CHANGED = 0x10000112;         // {party id as received}
const uint32_t UI_MSG_PARTY_TARGET_CHANGED = 0x10000113;      // target values
const uint32_t UI_MSG_PARTY_HENCHMAN_ADDED = 0x10000119;      // {party, PartyCliHenchman*}
const uint32_t UI_MSG_PARTY_HENCHMAN_REMOVED = 0x1000011A;    // {party, agent}
const uint32_t UI_MSG_PARTY_HENCHMEN_CLEARED = 0x1000011B;    // {party}
const uint32_t UI_MSG_PARTY_HERO_ADDED = 0x1000011C;          // {party, PartyCliHero*}
const uint32_t UI_MSG_PARTY_HERO_REMOVED = 0x1000011D;        // {party, agent, owner player, hero}
const uint32_t UI_MSG_PARTY_INVITE_IN_ADDED = 0x1000011E;     // {party}
const uint32_t UI_MSG_PARTY_INVITE_OUT_ADDED = 0x1000011F;    // {party}
const uint32_t UI_MSG_PARTY_LEADER_CHANGED = 0x10000120;
const uint32_t UI_MSG_PARTY_PLAYER_ADDED = 0x10000121;        // {party, PartyCliPlayer*}
const uint32_t UI_MSG_PARTY_PLAYER_FLAG0_SET = 0x10000122;    // {party, PartyCliPlayer*}
const uint32_t UI_MSG_PARTY_PLAYER_FLAG2_CLEARED = 0x10000123;
const uint32_t UI_MSG_PARTY_PLAYER_FLAG0_CLEARED = 0x10000124;
const uint32_t UI_MSG_PARTY_PLAYER_FLAG2_SET = 0x10000125;
const uint32_t UI_MSG_PARTY_PLAYER_REMOVED = 0x10000126;      // {party, player}
const uint32_t UI_MSG_PARTY_PLAYER_TOGGLE_CHANGED = 0x10000127;  // {party, PartyCliPlayer*}
// Reasons 0 and 2: it left the incoming invitations; 1 and 3: the outgoing ones.
const uint32_t UI_MSG_PARTY_REMOVED = 0x1000012F;             // {party, reason}
const uint32_t UI_MSG_PARTY_EXTRA_COUNT_CHANGED = 0x10000130;  // {party, count}
const uint32_t UI_MSG_PARTY_MINION_ADDED = 0x10000139;        // {party, uint32_t* agent}
const uint32_t UI_MSG_PARTY_MINION_REMOVED = 0x1000013A;      // {party, agent}

// Battles, requests and the party's state.
const uint32_t UI_MSG_PARTY_BATTLES_CHANGED = 0x10000114;
const uint32_t UI_MSG_PARTY_BATTLE_LIST_ANSWER = 0x10000115;  // PartyCliUiText
const uint32_t UI_MSG_PARTY_BATTLE_LIST_STATE = 0x10000116;   // {1 opened, 0 closed}
const uint32_t UI_MSG_PARTY_REFUSED = 0x10000117;             // PartyCliUiText
const uint32_t UI_MSG_PARTY_MODE_CHANGED = 0x10000118;        // {flag}
const uint32_t UI_MSG_PARTY_MEMBERSHIP_LOCK = 0x10000128;     // {1 locked, 0 unlocked}
const uint32_t UI_MSG_PARTY_OBSERVER_SHOWN = 0x10000129;
const uint32_t UI_MSG_PARTY_ABORT_ANSWER = 0x1000012A;        // PartyCliUiText
const uint32_t UI_MSG_PARTY_WAIT_TEXT = 0x1000012B;           // PartyCliUiWait
const uint32_t UI_MSG_PARTY_MISSION_LIST = 0x1000012C;        // {PartyCliMissionList*}
const uint32_t UI_MSG_PARTY_REDIRECT_OFFERED = 0x1000012D;
const uint32_t UI_MSG_PARTY_ENGAGED_CHANGED = 0x1000012E;     // {1 engaged, 0 no longer}
const uint32_t UI_MSG_PARTY_REQUEST_ANSWER = 0x10000138;      // PartyCliUiAnswer
// The party's text for the player (PartyCliUiText), which the Game frame shows as its question.
const uint32_t UI_MSG_PARTY_TEXT = 0x1000013C;

// The party search.
const uint32_t UI_MSG_PARTY_SEARCH_ADDED = 0x10000131;         // {entry*}
const uint32_t UI_MSG_PARTY_SEARCH_OWN_SET = 0x10000132;       // {own search id}
const uint32_t UI_MSG_PARTY_SEARCH_REMOVED = 0x10000133;       // {search id}
const uint32_t UI_MSG_PARTY_SEARCH_CHANGED = 0x10000134;       // {entry*, change mask}
const uint32_t UI_MSG_PARTY_SEARCH_REQUEST_IN = 0x10000135;    // {other search id}
const uint32_t UI_MSG_PARTY_SEARCH_REQUEST_GONE = 0x10000136;  // {other search id}
const uint32_t UI_MSG_PARTY_SEARCH_REQUEST_OUT = 0x10000137;   // {other search id}
