// The roster page of guildroster.h.
#include "ui/game/guild/guildroster.h"
#include "client/mission/missioncli.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frform.h"
#include "engine/frame/frtimer.h"
#include "ui/game/guild/guildrosterint.h"
#include "ui/uiforms.h"
#include "ui/uitabard.h"

namespace {

// Connects the guild client's member data with the member list and shows the guild's tabard beside
// it. OnCreate makes both children, copies the known members into the list and only then
// subscribes to changes. From there on OnMessage translates each guild message into one for the
// list, which does the grouping and the selection. A timer makes the list renew its last-seen
// texts.
const uint32_t TABARD_STYLE = UI_TABARD_STYLE_LOW_RES | UI_TABARD_STYLE_OVERLAY;
const uint32_t TIMER_LAST_SEEN = 0;
const float LAST_SEEN_PERIOD = 60;

// Each message subscribed through this array has its case in OnMessage; a new entry needs one too.
const uint32_t ROSTER_MESSAGES[] = {UI_MSG_GUILD_MEMBER_ADDED, UI_MSG_GUILD_MEMBER_REMOVED, UI_MSG_GUILD_MEMBER_UPDATED,
                                   UI_MSG_GUILD_RANK_CHANGED, UI_MSG_GUILD_RECORD_FULL};

class GuildRoster : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t Members() const { return FrameGetChild(m_frameId, GUILD_ROSTER_CHILD_MEMBERS); }
    // The const is cast away only because the message interface takes a plain pointer. The answer
    // is discarded, so this does not suit messages that return a result.
    void ToMembers(uint32_t msgId, const void* data) const {
        FrameSendMessage(Members(), msgId, const_cast<void*>(data), nullptr);
    }
    void ShowEmblem() const;
    void SetOfficer() const;
};

void GuildRoster::OnCreate(void*) {
    FrameCreate(m_frameId, 0, GUILD_ROSTER_CHILD_MEMBERS, GuildMemberListProc, nullptr, L"Members");
    uint32_t tabard = FrameCreate(m_frameId, TABARD_STYLE, GUILD_ROSTER_CHILD_TABARD, UiTabardProc, nullptr, L"Tabard");
    FrameSetDepth(tabard, -1);
    ShowEmblem();
    // Starts the walk at the first member; GuildCliNextMember moves the cursor on and ends the
    // loop with null.
    uint32_t cursor = 0;
    while (const GuildCliMemberView* member = GuildCliNextMember(&cursor))
        ToMembers(GUILD_MEMBER_LIST_MSG_ADD_QUIET, member);
    // Sent once after the quiet adds, in place of handling the titles for each member.
    ToMembers(GUILD_MEMBER_LIST_MSG_TITLES, nullptr);
    SetOfficer();
    for (uint32_t msgId : ROSTER_MESSAGES)
        FrameSubscribe(m_frameId, msgId);
    FrameSetTimer(m_frameId, TIMER_LAST_SEEN, LAST_SEEN_PERIOD);
    FrameLoadForm(m_frameId, UI_FORM_GUILD_ROSTER);
}

void GuildRoster::ShowEmblem() const {
    uint32_t tabard = FrameGetChild(m_frameId, GUILD_ROSTER_CHILD_TABARD);
    const GuildCliEmblem* emblem = GuildCliGuildGetEmblem(0);
    // Without an emblem the tabard is hidden and its old content left alone.
    FrameShow(tabard, emblem != nullptr);
    if (emblem) {
        UiTabardShow show = {0, emblem};
        FrameSendMessage(tabard, UI_TABARD_MSG_SHOW, &show, nullptr);
    }
}

void GuildRoster::SetOfficer() const {
    // An observer does not count as an officer, whatever the guild rank.
    bool officer = !MissionCliIsObserver() && GuildCliGetPlayerRank() >= GUILD_STATUS_OFFICER;
    // The flag travels as the pointer value: false becomes null, which the list tests for.
    ToMembers(GUILD_MEMBER_LIST_MSG_OFFICER, reinterpret_cast<void*>(uintptr_t(officer)));
}

bool GuildRoster::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
    switch (hdr->msgId) {
    case UI_MSG_GUILD_MEMBER_ADDED: ToMembers(GUILD_MEMBER_LIST_MSG_ADD, data); break;
    case UI_MSG_GUILD_MEMBER_REMOVED:
        // The id is read out of the message here and passed on by value inside the pointer.
        ToMembers(GUILD_MEMBER_LIST_MSG_REMOVE, reinterpret_cast<void*>(uintptr_t(*static_cast<const uint32_t*>(data))));
        break;
    case UI_MSG_GUILD_MEMBER_UPDATED:
        // The list expects the member itself, so the wrapping record is taken off.
        ToMembers(GUILD_MEMBER_LIST_MSG_UPDATE, static_cast<const GuildCliUiMemberUpdated*>(data)->member);
        break;
    case UI_MSG_GUILD_RANK_CHANGED: SetOfficer(); break;
    case UI_MSG_GUILD_RECORD_FULL:
        // Records of other guilds arrive as well and must not change the tabard.
        if (static_cast<const GuildCliUiRecord*>(data)->guild == GuildCliGetPlayerGuild())
            ShowEmblem();
        break;
    case FRAME_MSG_TIMER:
        if (static_cast<const FrameMsgTimer*>(data)->code == TIMER_LAST_SEEN) {
            ToMembers(GUILD_MEMBER_LIST_MSG_LAST_SEEN, nullptr);
            // Set again after each run to keep the minute rhythm going.
            FrameSetTimer(m_frameId, TIMER_LAST_SEEN, LAST_SEEN_PERIOD);
        }
        break;
    default: break;
    }
    return false;
}

}  // namespace

uint32_t GuildRosterProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<GuildRoster>(hdr, data, result);
}
