/*
 * Works out small answers for the party windows by asking the party, mission and character clients
 * anew at each call, so a result reflects the moment it was asked for. The map questions share one
 * lookup of the current map's record and turn a missing record into 0 or false. Search types and
 * party-change messages are driven by constant tables, which keeps paired functions in step with
 * each other. The remaining functions work on frames: a position test, a tooltip, and the style
 * and procedure of the status bar that entries show.
 */
#include "ui/game/party/ptutil.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "client/mission/missionscore.h"
#include "client/party/partycli.h"
#include "engine/const/constmisc.h"
#include "engine/const/constmission.h"
#include "engine/frame/frtimer.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text.h"
#include "ui/game/gmagentdoll.h"
#include "ui/game/gmagentstatus.h"
#include "ui/uictltip.h"

namespace {

// Indexed by position and holding types, while the captions below are indexed by type. Position 0
// shows type 1, so its caption is SEARCH_TYPE_TEXTS[1], 57784.
const uint32_t SEARCH_TYPE_ORDER[PT_SEARCH_TYPES] = {1, 2, 0, 4, 3};
const uint32_t SEARCH_TYPE_TEXTS[PT_SEARCH_TYPES] = {57782, 57784, 57785, 57786, 57833};
const uint32_t UTIL_TEXT_NONE = 100298;
const uint32_t TEXT_NUMBERED_PARTY = 2655;
const uint32_t TEXT_MEMBER_LINE = 1222;

// Both the test for a message and the subscription walk this table, so a message added here is
// recognised and delivered alike.
const uint32_t PARTY_CHANGE_MSGS[] = {
    UI_MSG_PARTY_HENCHMAN_ADDED, UI_MSG_PARTY_HENCHMAN_REMOVED, UI_MSG_PARTY_HENCHMEN_CLEARED,
    UI_MSG_PARTY_HERO_ADDED,     UI_MSG_PARTY_HERO_REMOVED,     UI_MSG_PARTY_PLAYER_ADDED,
    UI_MSG_PARTY_PLAYER_REMOVED, UI_MSG_PARTY_EXTRA_COUNT_CHANGED,
};

const uint32_t MAP_FLAG_NO_FORMATION = 0x80000;
const uint32_t MAP_FLAG_NO_ENTER_BUTTON = 0x1000000;
// Bit t set: map type t offers the enter button (types 0, 1, 4 to 9, 11, 12 and 15).
const uint32_t ENTER_BUTTON_MAP_TYPES = 0x9BF3;
const uint32_t CLASS_FLAG_INVITABLE = 0x10;

// The current map's record, null without a current map.
const ConstMissionClientData* CurrentMap() {
    // The id is checked against MISSIONS before the lookup, so an id outside the table gives null.
    // Callers must handle that null.
    uint32_t mapId = MissionCliGetMapId();
    return mapId < MISSIONS ? ConstMissionGetClientData(mapId) : nullptr;
}

}  // namespace

const wchar_t* PtGetPartyLeaderName(uint32_t party) {
    // The leader is simply the player at index 0 of the party's list.
    const PartyCliPlayer* leader = PartyCliPartyGetPlayer(party, 0);
    if (!leader) {
        LogMsg(2, "PtGetPartyLeaderName: party %u has no players", party);
        return nullptr;
    }
    return CharCliPlayerGetName(leader->playerId);
}

const wchar_t* PtGetHeroLine(const CharCliHeroData& hero) {
    ASSERT_MSG(hero.hero < CHAR_HEROES, "hero < HEROES");
    const wchar_t* professions = GmFormatProfessionText(hero.primary, hero.secondary, int32_t(hero.level));
    // The professions' text lives only until the next encoding.
    TArray<wchar_t> copy;
    TextAppendCodedTo(&copy, professions);
    // A custom name is plain text and goes in as a string argument, while a record's name is a
    // coded text and goes in as a segment. A custom hero with an empty name falls through to the
    // record's name.
    if (hero.custom && hero.name[0])
        return TextEncodeArgs(TEXT_MEMBER_LINE, TEXT_PARAM_SEG1, copy.Ptr(), TEXT_PARAM_STR2, hero.name, TEXT_PARAM_END);
    const ConstHero* record = ConstHeroGetClientData(hero.hero);
    // The inner TextEncode runs before the outer encoding, which is another reason the professions
    // had to be copied first. A hero without a record gets text 0 as its name.
    return TextEncodeArgs(TEXT_MEMBER_LINE, TEXT_PARAM_SEG1, copy.Ptr(), TEXT_PARAM_SEG2,
                          TextEncode(record ? record->text[0] : 0), TEXT_PARAM_END);
}

uint32_t PtGetPartyCountAll(uint32_t party) {
    // Henchmen come on top of the party size: 2 players, 1 hero and an extra count of 2 make a
    // size of 5, and 2 henchmen raise this count to 7.
    return PtGetPartySize(party) + PartyCliPartyGetHenchmanCount(party);
}

uint32_t PtGetPartySize(uint32_t party) {
    return PartyCliPartyGetPlayerCount(party) + PartyCliPartyGetHeroCount(party) + PartyCliPartyGetExtraCount(party);
}

uint32_t PtGetMissionPartySize() {
    const ConstMissionClientData* map = CurrentMap();
    return map ? map->partyMax : 0;
}

uint32_t PtGetMissionPlayerLimit() {
    // The record's ninth word, two past the party size.
    const ConstMissionClientData* map = CurrentMap();
    return map ? map->small[1] : 0;
}

const wchar_t* PtGetPartyNameText(uint32_t party) {
    const wchar_t* name = MissionCliPartyGetName(party);
    uint32_t number = MissionCliPartyGetValue1(party);
    // Number 0 means there is nothing to put beside the name, so the client's own name pointer is
    // returned without encoding.
    if (!number)
        return name;
    return TextEncodeArgs(TEXT_NUMBERED_PARTY, TEXT_PARAM_NUM1, number, TEXT_PARAM_SEG1, name, TEXT_PARAM_END);
}

uint32_t PtGetSearchTypeAt(uint32_t position) {
    // PT_SEARCH_TYPES is no valid type, so it doubles as the end mark that the loop in
    // PtSearchTypeToPosition stops at.
    return position < PT_SEARCH_TYPES ? SEARCH_TYPE_ORDER[position] : PT_SEARCH_TYPES;
}

int32_t PtSearchTypeToPosition(uint32_t type) {
    // The end is tested before the comparison, so asking for type 5 gives -1 and does not match
    // the end mark. Type 4 is found at position 3.
    for (uint32_t position = 0; PtGetSearchTypeAt(position) != PT_SEARCH_TYPES; ++position) {
        if (PtGetSearchTypeAt(position) == type)
            return int32_t(position);
    }
    return -1;
}

uint32_t PtGetSearchTypeText(uint32_t type) {
    return type < PT_SEARCH_TYPES ? SEARCH_TYPE_TEXTS[type] : UTIL_TEXT_NONE;
}

bool PtCanMakeMemberKey(uint32_t playerId, uint32_t heroAgentId) {
    return playerId < PT_MEMBER_ID_LIMIT && heroAgentId < PT_MEMBER_ID_LIMIT;
}

uint32_t PtMakeMemberKey(uint32_t playerId, uint32_t heroAgentId) {
    ASSERT_MSG(playerId < PT_MEMBER_ID_LIMIT, "playerId < 0xFFFF");
    ASSERT_MSG(heroAgentId < PT_MEMBER_ID_LIMIT, "heroAgentId < 0xFFFF");
    // Each id fits in 16 bits, so the halves cannot overlap: player 3 and hero agent 0x20 give
    // 0x30020.
    return playerId << 16 | heroAgentId;
}

void PtSplitMemberKey(uint32_t key, uint32_t* playerId, uint32_t* heroAgentId) {
    if (playerId)
        *playerId = key >> 16;
    if (heroAgentId)
        *heroAgentId = key & 0xFFFF;
}

bool PtIsPartyChangeMsg(uint32_t msgId) {
    for (uint32_t changeMsg : PARTY_CHANGE_MSGS) {
        if (changeMsg == msgId)
            return true;
    }
    return false;
}

void PtRegisterPartyMsgs(uint32_t frameId) {
    for (uint32_t changeMsg : PARTY_CHANGE_MSGS)
        FrameSubscribe(frameId, changeMsg);
}

bool PtIsMapType(uint32_t type) {
    const ConstMissionClientData* map = CurrentMap();
    return map && map->kind == type;
}

uint32_t PtGetMapFlags() {
    const ConstMissionClientData* map = CurrentMap();
    return map ? map->flags : 0;
}

bool PtCanUseParty() {
    // MissionCliGetMap answers the kind of map the player is in, not its id or type, so the type
    // and the kind are checked separately.
    return (PtIsMapType(4) || PtIsMapType(15)) && MissionCliGetMap() == MISSION_MAP_OUTPOST;
}

bool PtIsFormationMap() {
    // PtGetMapFlags answers 0 without a map, which would look like a clear flag. The CurrentMap
    // test keeps that case false.
    return CurrentMap() && !(PtGetMapFlags() & MAP_FLAG_NO_FORMATION);
}

bool PtMapHasEnterButton() {
    const ConstMissionClientData* map = CurrentMap();
    // The modulo keeps the shift within the 32 bits of the mask, so type 33 is read as type 1. The
    // flag can only take the button away from a type whose bit is set.
    return map && (ENTER_BUTTON_MAP_TYPES >> (map->kind % 32) & 1) && !(map->flags & MAP_FLAG_NO_ENTER_BUTTON);
}

bool PtCanInviteAgent(uint32_t agent, uint32_t* playerId) {
    uint32_t player = AvCharGetPlayerId(agent);
    // Written before the checks, so the caller gets the player id even when the answer is false.
    if (playerId)
        *playerId = player;
    // A nonzero id means a player, who is judged by party membership and pending invitations
    // alone; the class flag below applies only to other characters. Party 0 is the own party.
    if (player)
        return !PartyCliPartyFindPlayer(0, player, nullptr) && !PartyCliIsPlayerInvited(player);
    const CharCliClassInfo* info = CharCliAgentGetClassInfo(agent);
    return info && (info->word[CHAR_CLASS_WORD_FLAGS] & CLASS_FLAG_INVITABLE) &&
           !PartyCliPartyFindHenchman(0, agent, nullptr);
}

bool PtIsTerritoryTwo() {
    return GcGetTerritory() == 2;
}

bool PtIsInLeftHalf(uint32_t frameId) {
    Vec2 size, rootSize, centre;
    FrameGetRects(frameId, nullptr, &size, nullptr, nullptr);
    FrameGetRects(0, nullptr, &rootSize, nullptr, nullptr);
    // Frame 0 is the root. The centre is converted into its coordinates, since the frame's own
    // size says nothing about where it lies. In a root 800 wide, a centre at 400 still counts as
    // left.
    FrameConvertPoint(&centre, frameId, Vec2{size.x / 2, size.y / 2}, 0);
    return centre.x <= rootSize.x / 2;
}

void PtSetTipText(uint32_t frameId, uint32_t textId) {
    const wchar_t* text = TextEncode(textId);
    // The size is in bytes and includes the terminator: a coded text of 4 characters is passed as
    // 5 * sizeof(wchar_t).
    FrameSetTooltip(frameId, 0, UiTipProc, text, uint32_t((StrLen(text) + 1) * sizeof(wchar_t)));
}

uint32_t PtGetAgentStatusStyle(uint32_t frameId) {
    // These four bits are set for each entry; the entry's own styles can only add to them.
    uint32_t style = AGENT_STATUS_STYLE_HIGHLIGHT | AGENT_STATUS_STYLE_SHOW_HEALTH | AGENT_STATUS_STYLE_TRACK_PRESENCE |
                     AGENT_STATUS_STYLE_FULL_WHEN_UNKNOWN;
    if (FrameTestStyles(frameId, 0x1000))
        style |= AGENT_STATUS_STYLE_NO_DOT;
    if (FrameTestStyles(frameId, 0x2000))
        style |= AGENT_STATUS_STYLE_TEAM_COLOR;
    if (FrameTestStyles(frameId, 0x4000))
        style |= AGENT_STATUS_STYLE_COMPACT;
    return style;
}

uint32_t PtAgentStatusProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    // Naming the base procedure here is what makes the FrameDefProc calls below reach the agent
    // status bar.
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = GmAgentStatusProc; return 0;
    case FRAME_MSG_MEASURE: {
        // The base must measure first, because the lines below adjust the height it wrote into the
        // result.
        uint32_t answer = FrameDefProc(hdr, data, result);
        Vec2* size = static_cast<const FrameMsgMeasure*>(data)->result;
        // On a screen coarser than the interface's units the bar's edges need the room of whole
        // pixels.
        if (FrameGetPixelSize() > 1.0f)
            size->y += 4;
        // Rounding comes after the extra 4 units, so the final height is a whole number of pixels
        // in both cases.
        size->y = FrameRoundToPixel(size->y);
        return answer;
    }
    default: return FrameDefProc(hdr, data, result);
    }
}
