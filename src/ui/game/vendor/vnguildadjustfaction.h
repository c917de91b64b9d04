// The vendor window's faction contribution page: a guild member gives 5000 of their own points of
// a faction to their alliance's standing with it, after typing their own character name. The page
// explains where the player stands and stays open for further contributions.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/text/text.h"

enum VnGuildAdjustFactionChild : uint32_t {
    VN_GUILD_ADJUST_FACTION_CHILD_EXPLANATION = 0,
    VN_GUILD_ADJUST_FACTION_CHILD_HEADING = 1,
    VN_GUILD_ADJUST_FACTION_CHILD_CONTRIBUTE = 2,
    VN_GUILD_ADJUST_FACTION_CHILD_CANCEL = 3,
    VN_GUILD_ADJUST_FACTION_CHILD_CONFIRM = 4,
    VN_GUILD_ADJUST_FACTION_CHILD_ERROR = 5,
};

// Children of the confirmation panel.
enum VnGuildAdjustFactionConfirmChild : uint32_t {
    VN_GUILD_ADJUST_FACTION_CONFIRM_CHILD_HEADING = 0,
    VN_GUILD_ADJUST_FACTION_CONFIRM_CHILD_TEXT = 1,
    VN_GUILD_ADJUST_FACTION_CONFIRM_CHILD_EDIT = 2,
};

// Messages of the confirmation panel: whether the typed name matches (result: uint32_t); the
// player's name (data: the name).
const uint32_t VN_GUILD_ADJUST_FACTION_CONFIRM_MSG_MATCHES = 70;
const uint32_t VN_GUILD_ADJUST_FACTION_CONFIRM_MSG_SET_NAME = 71;
// What the panel tells the page: the match changed (value: the match); the player confirmed with
// the keyboard; the player's name is asked for (out: const wchar_t**).
const uint32_t VN_GUILD_ADJUST_FACTION_CONFIRM_NOTIFY_MATCH = 6;
const uint32_t VN_GUILD_ADJUST_FACTION_CONFIRM_NOTIFY_ENTER = 7;
const uint32_t VN_GUILD_ADJUST_FACTION_CONFIRM_NOTIFY_GET_NAME = 8;

// What a contribution gives, and the points a player needs for one.
const uint32_t VN_GUILD_FACTION_CONTRIBUTION = 5000;
// A player name as the page compares it, in characters.
const uint32_t VN_GUILD_FACTION_NAME_CHARS = 20;
// The factions a guild takes sides with; the server's other values count as none.
const uint32_t VN_GUILD_FACTIONS = 2;

// The texts of a faction; null for a value that is no faction.
struct VnGuildFactionLook {
    uint32_t pointsStat;       // the player's current points of the faction
    uint32_t otherPointsStat;  // of the other faction
    TextId heading;
    TextId mayContribute;      // in its alliance with 5000 points or more
    TextId leansOther;         // the player leans to the other faction
    TextId fewPoints;          // in its alliance with fewer than 2500 points
    TextId otherAlliance;      // in an alliance of another faction
    TextId somePoints;         // in its alliance with 2500 to 4999 points
    TextId noGuild;
    TextId confirmHeading;
    TextId confirmText;
};
const VnGuildFactionLook* VnGuildFactionGetLook(uint32_t faction);

// Where a player stands with `faction`: their leaning (0, 1, or 4 for none), whether they are in
// a guild, their alliance's faction (4 none) and their own current points of the faction.
struct VnGuildFactionStanding {
    uint32_t leaning;
    bool inGuild;
    uint32_t allianceFaction;
    uint32_t points;
};
// The explanation's text id for `faction` (which must be one) and `standing`.
TextId VnGuildFactionExplanation(uint32_t faction, const VnGuildFactionStanding& standing);
// Whether the heading shows; whether the player may contribute.
bool VnGuildFactionShowsHeading(uint32_t faction, const VnGuildFactionStanding& standing);
bool VnGuildFactionMayContribute(uint32_t faction, const VnGuildFactionStanding& standing);

// The name of the guild that leads the own alliance, empty when none does (both texts name it).
const wchar_t* VnGuildAllianceLeaderName();

// The page's frame procedure; its create parameter is the offer, whose first own word is the faction.
uint32_t VnGuildAdjustFactionProc(const FrameMsgHdr* hdr, void* data, void* result);
// The confirmation panel; its create parameter is the faction (by value).
uint32_t VnGuildAdjustFactionConfirmProc(const FrameMsgHdr* hdr, void* data, void* result);
