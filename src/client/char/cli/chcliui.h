// The UI messages the character client posts. Pointers in a payload point at the client's own
// records, valid for the message's handling only.
#pragma once

#include <cstdint>

struct CharCliAttribEntry;

// The controlled character and player.
const uint32_t UI_MSG_CONTROLLED_CHAR_CHANGED = 0x10000013;
const uint32_t UI_MSG_CONTROLLED_PLAYER_SET = 0x10000021;
const uint32_t UI_MSG_CONTROLLED_CHAR_STOPPED = 0x1000004F;

// A character took up a bundle in its hands {agent, item}, or let it go {agent}.
const uint32_t UI_MSG_AGENT_BUNDLE_SET = 0x10000031;
const uint32_t UI_MSG_AGENT_BUNDLE_CLEARED = 0x10000032;

// Account name data and henchmen.
const uint32_t UI_MSG_ACCOUNT_NAME_DATA_SET = 0x1000002A;
const uint32_t UI_MSG_ACCOUNT_NAME_CHANGED = 0x1000002B;
const uint32_t UI_MSG_ACCOUNT_WORDS_CHANGED = 0x1000002C;
const uint32_t UI_MSG_HENCHMAN_REMOVED = 0x10000037;

// Players: names, groups, titles and map markers.
const uint32_t UI_MSG_AGENT_NAME_CHANGED = 0x1000001E;
// A member of a group changed, the member's player id in the broadcast's value word alone.
const uint32_t UI_MSG_PLAYER_GROUP_CHANGED = 0x10000048;
const uint32_t UI_MSG_PLAYER_TITLE_SET = 0x10000064;
const uint32_t UI_MSG_TITLE_CHANGED = 0x10000065;  // value: the title
const uint32_t UI_MSG_MARKER_CHANGED = 0x1000008F;

// Attributes.
const uint32_t UI_MSG_CHAR_ATTRIB_REMOVED = 0x1000002D;
const uint32_t UI_MSG_CHAR_ATTRIB_POINTS_CHANGED = 0x1000002E;
const uint32_t UI_MSG_CHAR_ATTRIB_EXTRA_CHANGED = 0x1000002F;
const uint32_t UI_MSG_CHAR_ATTRIB_CHANGED = 0x10000030;  // CharCliAttribChange

// Payload of UI_MSG_CHAR_ATTRIB_REMOVED: the attribute left the agent's list.
struct CharCliAttribRemoved {
    uint32_t agent;
    uint32_t attribute;
};
// Payload of UI_MSG_CHAR_ATTRIB_CHANGED: the attribute's entry as it now stands.
struct CharCliAttribChange {
    uint32_t agent;
    const CharCliAttribEntry* entry;
};

// Professions.
const uint32_t UI_MSG_PROFESSION_SECONDARY_BITS = 0x1000004D;
const uint32_t UI_MSG_CHAR_PROFESSION_CHANGED = 0x1000004E;  // {agent, primary, secondary}

// Heroes.
const uint32_t UI_MSG_HERO_ACTIVATED = 0x10000038;  // CharCliHeroActive
const uint32_t UI_MSG_HERO_ADDED = 0x10000039;
const uint32_t UI_MSG_HERO_AI_MODE_CHANGED = 0x1000003A;  // CharCliHeroActive
const uint32_t UI_MSG_HERO_DEACTIVATED = 0x1000003B;
const uint32_t UI_MSG_HERO_DISABLED = 0x1000003C;
const uint32_t UI_MSG_HERO_ENABLED = 0x1000003D;
const uint32_t UI_MSG_HERO_LOOK_CHANGED = 0x1000003E;  // CharCliHeroData
const uint32_t UI_MSG_HERO_TARGET_CHANGED = 0x1000003F;  // CharCliHeroActive
const uint32_t UI_MSG_HERO_COMMAND_MOVE = 0x1000009E;

// Pets.
const uint32_t UI_MSG_PET_ADDED = 0x10000049;
const uint32_t UI_MSG_PET_REMOVED = 0x1000004A;  // value: the agent
const uint32_t UI_MSG_PET_AI_MODE_CHANGED = 0x1000004B;  // {agent, mode}
const uint32_t UI_MSG_PET_TARGET_CHANGED = 0x1000004C;  // {agent, target}
const uint32_t UI_MSG_PET_RENAMED = 0x100000AB;  // value: the agent

// The skill bar.
const uint32_t UI_MSG_SKILL_REPLACED = 0x10000054;
const uint32_t UI_MSG_SKILL_ADRENALINE_GAINED = 0x10000058;
const uint32_t UI_MSG_SKILL_ADRENALINE_CHANGED = 0x10000059;
const uint32_t UI_MSG_SKILLBAR_DISABLED_CHANGED = 0x1000005A;
const uint32_t UI_MSG_SKILL_PENDING_CHANGED = 0x1000005B;
const uint32_t UI_MSG_SKILLBAR_ACTIVE_CHANGED = 0x1000005C;
const uint32_t UI_MSG_SKILL_RECHARGE_CHANGED = 0x1000005D;
const uint32_t UI_MSG_SKILLBAR_CHANGED = 0x1000005E;

// Known and copied skills.
const uint32_t UI_MSG_SKILL_COPY_ADDED = 0x10000051;
const uint32_t UI_MSG_SKILL_KNOWN_CHANGED = 0x1000005F;
const uint32_t UI_MSG_SKILL_COPY_REMOVED = 0x10000060;

// Effects between agents.
const uint32_t UI_MSG_BUFF_TARGET_ADDED = 0x10000055;
const uint32_t UI_MSG_BUFF_TARGET_EXTENDED = 0x10000056;
const uint32_t UI_MSG_BUFF_TARGET_REMOVED = 0x10000057;  // the buff id as the value word
const uint32_t UI_MSG_BUFF_SOURCE_ADDED = 0x10000062;
const uint32_t UI_MSG_BUFF_SOURCE_REMOVED = 0x10000063;  // {agent, buff id}
// The payload of UI_MSG_BUFF_TARGET_ADDED (of a CharCliBuffTarget) and UI_MSG_BUFF_SOURCE_ADDED (of
// a CharCliBuffSource): the agent and its new record.
template <class T>
struct CharCliBuffMessage {
    uint32_t agent;
    const T* record;
};

// Agent values.
const uint32_t UI_MSG_AGENT_VALUE_NOTICE = 0x10000025;
const uint32_t UI_MSG_AGENT_KEY_VALUE = 0x10000046;  // {agent, value}

// Morale and the observed teams.
const uint32_t UI_MSG_CHAR_MORALE_CHANGED = 0x10000047;  // {agent, morale}
const uint32_t UI_MSG_OBSERVER_RANKING = 0x1000010C;

// Statistics and progress.
const uint32_t UI_MSG_CHAR_STAT_CHANGED = 0x10000066;
const uint32_t UI_MSG_FACTION_MAX_CHANGED_A = 0x10000067;
const uint32_t UI_MSG_EQUIP_VISIBILITY_CHANGED = 0x1000006B;  // {mask, flags}
const uint32_t UI_MSG_EFFECT_VALUE_CHANGED = 0x1000006C;  // {count B, count A}
const uint32_t UI_MSG_MISSION_COMPLETE_SET_BIT = 0x100000C0;
const uint32_t UI_MSG_MISSION_COMPLETION_CHANGED = 0x100000C5;
const uint32_t UI_MSG_LOCATION_BIT_SET = 0x10000154;

// The explored map.
const uint32_t UI_MSG_MAP_EXPLORED_CHANGED = 0x1000008E;

// Relayed texts and the camera.
const uint32_t UI_MSG_SERVER_TEXT_DIALOG = 0x10000028;
const uint32_t UI_MSG_TEXT_LINE = 0x10000029;
const uint32_t UI_MSG_CAMERA_FACE_POINT = 0x10000073;

// Hints.
const uint32_t UI_MSG_HINT = 0x100000DF;

// Skill capture.
const uint32_t UI_MSG_SKILL_CAPTURE_START = 0x10000053;

// Challenges and quests in progress.
const uint32_t UI_MSG_CHALLENGE_UPDATED = 0x10000149;
const uint32_t UI_MSG_CHALLENGE_DETAILS = 0x1000014A;
const uint32_t UI_MSG_CHALLENGE_CLEARED = 0x1000014B;
const uint32_t UI_MSG_CHALLENGE_CURRENT_MOVED = 0x1000014C;
const uint32_t UI_MSG_CHALLENGE_REMOVED = 0x1000014D;
const uint32_t UI_MSG_CHALLENGE_CURRENT_SET = 0x1000014E;
const uint32_t UI_MSG_CHALLENGE_POSITION = 0x1000014F;
const uint32_t UI_MSG_CHALLENGE_NOTICE_LIST = 0x10000150;

// Server notices that open or fill windows.
const uint32_t UI_MSG_GAME_DIALOG_TEXT = 0x1000000C;  // CharCliGameDialogLine
const uint32_t UI_MSG_AGENT_TEXT_NOTICE = 0x10000017;
const uint32_t UI_MSG_CAMERA_EFFECT = 0x10000034;
const uint32_t UI_MSG_PARTY_FORMATION_VALUE = 0x10000035;
const uint32_t UI_MSG_HENCHMAN_ADDED = 0x10000036;
const uint32_t UI_MSG_SERVER_DIALOG_A = 0x10000040;
const uint32_t UI_MSG_DECK_PREPARE = 0x10000061;
const uint32_t UI_MSG_PARTY_SEARCH_NOTICE = 0x1000006D;
const uint32_t UI_MSG_MINIMAP_DRAW = 0x1000009C;
const uint32_t UI_MSG_MINIMAP_PING = 0x1000009D;
const uint32_t UI_MSG_MAP_POINT_SET = 0x1000009F;
const uint32_t UI_MSG_NPC_INTERACT = 0x100000A1;  // CharCliNpcButton
const uint32_t UI_MSG_SKILL_OFFER = 0x100000A3;
const uint32_t UI_MSG_VENDOR_UNLOCK_HERO_LIST = 0x100000B5;
const uint32_t UI_MSG_GAME_NOTICE = 0x100000E0;
const uint32_t UI_MSG_TEXT_LIST_START = 0x10000146;
const uint32_t UI_MSG_TEXT_LIST_ADDED = 0x10000147;
const uint32_t UI_MSG_TEXT_LIST_CLEARED = 0x10000148;
const uint32_t UI_MSG_QUEST_COMPLETE_MISSION = 0x10000151;
const uint32_t UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL = 0x10000153;
const uint32_t UI_MSG_QUEST_ADDED = 0x10000155;
const uint32_t UI_MSG_QUEST_DONE = 0x10000156;
const uint32_t UI_MSG_QUEST_RENAMED = 0x10000157;
const uint32_t UI_MSG_GAME_DIALOG_ITEM = 0x10000158;

// A line a non-player character speaks, as the server sent it: both texts coded, unchecked.
struct CharCliGameDialogLine {
    uint32_t agent;
    const wchar_t* name;
    const wchar_t* text;
    uint32_t displayMs;  // 0: as long as the line takes to read
    uint32_t first;      // non-zero for the first line of a conversation
};

// An answer the non-player character offers: `type` chooses its look, `value` is the answer the
// server wants back, `extra` a skill or web-page id for the types that show one.
struct CharCliNpcButton {
    uint32_t type;
    const wchar_t* label;  // coded text
    uint32_t value;
    uint32_t extra;
};

// Accumulated lists, dialogues, vendors and scores.
const uint32_t UI_MSG_INT_LISTS_DIALOG = 0x10000052;
const uint32_t UI_MSG_AGENT_DIALOG = 0x100000B3;

// The head of every UI_MSG_AGENT_DIALOG payload (a vendor's service offer): the element's own
// words follow it in the same payload as a struct of their own, which starts right after the
// head on both targets since the head's size is a multiple of a pointer's.
struct CharCliDialogHead {
    uint32_t kind;
    uint32_t speaker;  // the agent who offers it
    uint32_t word;     // its meaning depends on the kind
    uint32_t isNew;    // 1 for the first element of a new transaction with a vendor
};
// A whole payload: the head, then the element's own words. The vendor pages read an offer
// through these, so that a pointer after a count sits where the poster put it on either target.
template <class Tail>
struct CharCliDialogMessage {
    CharCliDialogHead head;
    Tail tail;
};
// The tail of a priced list (the merchant's and the crafter's goods): a price multiplier and
// the items.
struct CharCliDialogPriceList {
    float multiplier;
    uint32_t count;
    const uint32_t* items;
};
// The tail of two words (the trader's offers: its variant and its trade unit).
struct CharCliDialogWordPair {
    uint32_t a;
    uint32_t b;
};
// The tail of a text with items (the collector's offer): the items after the first, the text,
// and the first item.
struct CharCliDialogItemText {
    float one;
    uint32_t count;
    const uint32_t* items;
    const wchar_t* text;
    uint32_t first;
};
const uint32_t UI_MSG_VENDOR_TRANSACT_FAILED = 0x100000B4;
const uint32_t UI_MSG_VENDOR_UNLOCK_ITEM_LIST = 0x100000B6;
const uint32_t UI_MSG_VENDOR_TRADE_LIST = 0x100000B7;
const uint32_t UI_MSG_VENDOR_UNLOCK_SKILL_LIST = 0x100000B8;
const uint32_t UI_MSG_VENDOR_TRANSACT_DONE = 0x100000B9;
const uint32_t UI_MSG_VENDOR_UNLOCK_QUOTE = 0x100000BA;
const uint32_t UI_MSG_VENDOR_TRADE_QUOTE = 0x100000BB;
const uint32_t UI_MSG_QUEST_COMPLETE_MISSION_MEDAL = 0x10000152;
const uint32_t UI_MSG_SCORE_TABLE_REPLACED = 0x10000159;
const uint32_t UI_MSG_SCORE_TABLE_UPDATED = 0x1000015A;
