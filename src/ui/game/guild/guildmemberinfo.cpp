// The answers about one member of guildrosterint.h.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "ui/game/guild/guildroster.h"
#include "ui/game/guild/guildrosterint.h"
#include "ui/game/guild/guildtrans.h"

namespace {

// Answers questions about single guild members for the rows and categories: whether a member can
// be shown, how its state and offline time read, how two members compare and which menu entries
// the player gets. GuildMemberLastSeen and GuildMemberSort build on GuildMemberSecondsOffline,
// where zero means that the time is unknown. GuildMemberMenu weighs the player's rank against the
// member's status and leaves the player's own entry to OwnMenu.
const uint32_t ONLINE_STATES = 4;
const uint32_t STATE_TEXTS[ONLINE_STATES] = {493, 494, 492, 491};

const uint32_t SECTION_WHISPER = 0;
const uint32_t SECTION_INVITATION = 1;
const uint32_t SECTION_RANK = 2;
const uint32_t SECTION_OWN = 3;

const uint32_t TEXT_WHISPER = 443;
const uint32_t TEXT_LEAVE = 564;
const uint32_t TEXT_LEAVE_CONFIRM = 614;
const uint32_t TEXT_LEADER_LEAVE = 567;
const uint32_t TEXT_LEADER_LEAVE_CONFIRM = 640;
const uint32_t TEXT_LEADER_LEADS_ALLIANCE = 1852;
const uint32_t TEXT_LEADER_HAS_OFFICERS = 641;

// The options on another member, in menu order, and when each is offered (own rank r, status s).
struct MemberOption {
    GuildTransType option;
    uint32_t text;
    uint32_t confirmText;
    bool (*offered)(uint32_t r, uint32_t s);
};
// Several rows can match at once. Rank 4 on status 3 gets requests 187 and 184; rank 5 on status 4
// gets 184, 178 and 177.
const MemberOption s_memberOptions[] = {
    {GUILD_TRANS_REQUEST_187, 568, 615, [](uint32_t r, uint32_t s) { return r > 3 && s == 3; }},
    {GUILD_TRANS_REQUEST_182, 563, 611, [](uint32_t r, uint32_t s) { return r > 3 && s == 2 && s < r; }},
    {GUILD_TRANS_REQUEST_184, 562, 613, [](uint32_t r, uint32_t s) { return r > 3 && (s == 3 || s == 4) && s < r; }},
    {GUILD_TRANS_REQUEST_178, 561, 609, [](uint32_t r, uint32_t s) { return r == 5 && s > 2; }},
    {GUILD_TRANS_REQUEST_177, 560, 608, [](uint32_t r, uint32_t s) { return r == 5 && s == 4; }},
};
const uint32_t INVITATION_CANCEL_TEXT = 548;
const uint32_t INVITATION_CANCEL_CONFIRM = 616;

bool AllianceHasOtherGuild() {
    const GuildCliAllianceEntry* first = GuildCliAllianceNext(nullptr);
    // A list with a single guild counts as having no other, so it takes a second entry to return
    // true.
    return first && GuildCliAllianceNext(first);
}

uint32_t OwnMenu(uint32_t rank, GuildMemberMenuEntry (&entries)[GUILD_MEMBER_MENU_MAX]) {
    // Guests and invited players have nothing to choose on their own entry.
    if (rank < GUILD_STATUS_MEMBER)
        return 0;
    if (rank < GUILD_STATUS_LEADER) {
        entries[0] = {GUILD_TRANS_LEAVE_GUILD, SECTION_OWN, true, TEXT_LEAVE, nullptr, TEXT_LEAVE_CONFIRM, false};
        return 1;
    }
    const wchar_t* guildName = GuildCliGuildGetName(0);
    // The alliance is tested first, so a leader held back by both conditions sees only the
    // alliance entry. The blocked entries are disabled and carry no confirm text; only the last
    // case can be chosen.
    if (GuildCliIsAllianceLeader() && AllianceHasOtherGuild())
        entries[0] = {GUILD_TRANS_LEAVE_AS_LEADER, SECTION_OWN, false, TEXT_LEADER_LEADS_ALLIANCE, guildName, 0, false};
    else if (GuildCliCountRanks3To5() > 1)
        entries[0] = {GUILD_TRANS_LEAVE_AS_LEADER, SECTION_OWN, false, TEXT_LEADER_HAS_OFFICERS, guildName, 0, false};
    else
        entries[0] = {GUILD_TRANS_LEAVE_AS_LEADER, SECTION_OWN, true, TEXT_LEADER_LEAVE, nullptr, TEXT_LEADER_LEAVE_CONFIRM,
                      false};
    return 1;
}

}  // namespace

bool GuildMemberIsShowable(const GuildCliMemberView& member, const char* operation) {
    // Status and online state serve as indexes into the title and state text tables, so values
    // outside these ranges must be kept out before a row is made.
    if (member.rank >= GUILD_STATUS_INVITED && member.rank < GUILD_STATUSES && member.onlineStatus < ONLINE_STATES)
        return true;
    LogMsg(2, "%s: guild member %u of status %u, online state %u; ignored", operation, member.index, member.rank,
           member.onlineStatus);
    return false;
}

// The minutes count up to statusTime, so the time since then is added. With 90 minutes and a
// status 30000 ms old, the result is 30 + 5400 = 5430 seconds.
uint32_t GuildMemberSecondsOffline(const GuildCliMemberView& member) {
    if (!member.offlineMinutes)
        return 0;
    // The minutes come from the server: counted in 64 bits and capped, they cannot wrap to "just now".
    uint64_t seconds = (TimeGetMs() - member.statusTime) / 1000 + uint64_t(member.offlineMinutes) * 60;
    return seconds < UINT32_MAX ? uint32_t(seconds) : UINT32_MAX;
}

uint32_t GuildMemberStateText(uint32_t onlineState) {
    ASSERT_MSG(onlineState < ONLINE_STATES, "onlineState < ONLINE_STATES");
    return STATE_TEXTS[onlineState];
}

TimeDuration GuildMemberLastSeen(const GuildCliMemberView& member) {
    TimeDuration duration = {TIME_UNIT_MINUTES, 0};
    // An unknown time leaves the count at zero, which the row takes as the sign to show a state
    // text instead.
    if (uint32_t seconds = GuildMemberSecondsOffline(member))
        TimeSplitDuration(seconds, &duration);
    return duration;
}

// True marks a as the greater of the two: offline over online, unknown offline time over known,
// larger unit or count over smaller, and finally the later name. Equal members give false in both
// directions.
bool GuildMemberSort(const GuildCliMemberView& a, const GuildCliMemberView& b) {
    if ((a.onlineStatus != 0) != (b.onlineStatus != 0))
        return !a.onlineStatus;
    // Only offline members are compared by time. Two online members go straight to their names,
    // whichever online states they have.
    if (!a.onlineStatus) {
        bool aKnown = GuildMemberSecondsOffline(a) != 0, bKnown = GuildMemberSecondsOffline(b) != 0;
        if (aKnown != bKnown)
            return !aKnown;
        if (aKnown) {
            TimeDuration aSeen = GuildMemberLastSeen(a), bSeen = GuildMemberLastSeen(b);
            // Units come before counts because counts of different units cannot be compared: 2 of
            // a larger unit outweigh 50 of a smaller one.
            if (aSeen.unit != bSeen.unit)
                return aSeen.unit > bSeen.unit;
            if (aSeen.count != bSeen.count)
                return aSeen.count > bSeen.count;
        }
    }
    return StrCmp(a.characterName, b.characterName) > 0;
}

bool GuildMemberIsOwn(const GuildCliMemberView& member) {
    const wchar_t* own = GuildCliGetMemberName();
    // Without a name for the player, no member counts as the player's own.
    return own && !StrCmp(member.characterName, own);
}

// Fills entries from the front and returns how many are valid; callers must not read beyond that
// count.
uint32_t GuildMemberMenu(const GuildCliMemberView& member, GuildMemberMenuEntry (&entries)[GUILD_MEMBER_MENU_MAX]) {
    uint32_t rank = GuildCliGetPlayerRank();
    if (GuildMemberIsOwn(member))
        return OwnMenu(rank, entries);
    uint32_t count = 0;
    if (member.onlineStatus)
        entries[count++] = {GUILD_MEMBER_OPTION_WHISPER, SECTION_WHISPER, true, TEXT_WHISPER, member.characterName, 0,
                            false};
    // An invitation can only be cancelled, so the menu ends here without going through the table
    // of rank options.
    if (rank > GUILD_STATUS_MEMBER && member.rank == GUILD_STATUS_INVITED) {
        entries[count++] = {GUILD_TRANS_CANCEL_MEMBER_INVITE, SECTION_INVITATION, true, INVITATION_CANCEL_TEXT,
                            member.characterName, INVITATION_CANCEL_CONFIRM, true};
        return count;
    }
    // Each option in the table needs a rank above 3, so a player of lower rank gets at most the
    // whisper entry.
    for (const MemberOption& option : s_memberOptions) {
        if (option.offered(rank, member.rank))
            entries[count++] = {option.option, SECTION_RANK, true, option.text, member.characterName, option.confirmText,
                                true};
    }
    return count;
}
