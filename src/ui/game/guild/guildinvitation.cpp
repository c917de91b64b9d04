// One entry of an invitation list (guildinvite.h).
#include "base/rtl/assertion.h"
#include "base/rtl/time.h"
#include "client/guild/guildcli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/guild/guildinvite.h"
#include "ui/game/guild/guildinviteint.h"
#include "ui/game/guild/guildutil.h"
#include "ui/uiforms.h"

namespace {

const uint32_t GUILD_STYLE = 0x80000;
const uint32_t INVITER_STYLE = 0x80000;
const uint32_t TIME_STYLE = 0x88000;

const uint32_t TEXT_GUILD = 510;
const uint32_t TEXT_INVITER = 522;
const uint32_t TEXT_HOURS_LEFT = 519;
const uint32_t TEXT_MINUTES_LEFT = 520;

const uint32_t COLOR_PLAIN = 0xFFF0F0F0;
const uint32_t COLOR_SELECTED = 0xFFFFEAB8;

// A guest invitation stands for eight hours.
const uint64_t GUEST_MINUTES = 480;
const uint32_t MS_PER_MINUTE = 60000;
const uint32_t TIMER_TIME_LEFT = 0;
const float TIME_LEFT_PERIOD = 30;

// One row of an invitation list. OnCreate builds the text children from the record it is handed
// and keeps just the slot; later refreshes look the record up again by that slot. The entry never
// selects itself: a click asks the list, and the list answers with the selected or deselected
// message that recolours the row.
class GuildInviteEntry : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    void ShowSelected(bool selected);
    void UpdateTimeLeft();

    // The invitation's slot in the guild client, the key UpdateTimeLeft uses to find the record
    // again.
    uint32_t m_index = 0;
    // The hours and minutes last written to the time text. Real values stay at or below 8 and 480,
    // so UINT32_MAX matches neither and the first update writes the text.
    uint32_t m_hoursLeft = UINT32_MAX;
    uint32_t m_minutesLeft = UINT32_MAX;
};

void GuildInviteEntry::OnCreate(void* createParam) {
    ASSERT_MSG(createParam, "msg.createParam");
    const auto& invite = *static_cast<const GuildCliInvite*>(createParam);
    m_index = invite.slot;
    uint32_t guild = FrameCreate(m_frameId, GUILD_STYLE, GUILD_INVITE_ENTRY_CHILD_GUILD, CtlTextProc, nullptr, L"TxtGuild");
    CtlTextSetCodedText(guild, TextEncodeArgs(TEXT_GUILD, TEXT_PARAM_STR1, invite.guildName, TEXT_PARAM_STR2,
                                              invite.tag, TEXT_PARAM_END));
    uint32_t inviter = FrameCreate(m_frameId, INVITER_STYLE, GUILD_INVITE_ENTRY_CHILD_INVITER, CtlTextProc, nullptr,
                                   L"TxtInviter");
    CtlTextSetTextStyle(inviter, GUILD_TEXT_STYLE_SMALL);
    CtlTextSetCodedText(inviter, TextEncodeArgs(TEXT_INVITER, TEXT_PARAM_STR1, invite.inviter, TEXT_PARAM_SEG2,
                                                GuildGetDateText(invite.date), TEXT_PARAM_END));
    // Other kinds get neither the time child nor the timer, so UpdateTimeLeft is not reached for
    // them.
    if (invite.kind == GUILD_INVITE_KIND_GUEST) {
        uint32_t time = FrameCreate(m_frameId, TIME_STYLE, GUILD_INVITE_ENTRY_CHILD_TIME, CtlTextProc, nullptr, L"TxtTime");
        CtlTextSetTextStyle(time, GUILD_TEXT_STYLE_SMALL);
        UpdateTimeLeft();
        FrameSetTimer(m_frameId, TIMER_TIME_LEFT, TIME_LEFT_PERIOD);
    }
    uint32_t select = FrameCreate(m_frameId, 0, GUILD_INVITE_ENTRY_CHILD_SELECT, GmCtlSelectionProc, nullptr, L"Select");
    FrameSetDepth(select, -1);
    // Needs the guild text and the selection child to exist already, since ShowSelected finds both
    // by child code.
    ShowSelected(false);
    FrameLoadForm(m_frameId, UI_FORM_GUILD_INVITATION);
}

void GuildInviteEntry::ShowSelected(bool selected) {
    CtlTextSetColor(Child(GUILD_INVITE_ENTRY_CHILD_GUILD), selected ? COLOR_SELECTED : COLOR_PLAIN);
    FrameSendMessage(Child(GUILD_INVITE_ENTRY_CHILD_SELECT), GM_CTL_SELECTION_MSG_PRESSED,
                     reinterpret_cast<void*>(uintptr_t(selected)), nullptr);
}

// Works out the minutes left from the age the server reported plus the time since the record
// arrived. Hours are rounded up and used from 60 minutes on: an age of 300 leaves 180 minutes,
// shown as (180 + 59) / 60 = 3 hours; 61 minutes would show as 2 hours; an age of 470 leaves 10,
// shown as minutes.
void GuildInviteEntry::UpdateTimeLeft() {
    const GuildCliInvite* invite = GuildCliGetInvite(m_index);
    // Without a record the last text stays as it was.
    if (!invite)
        return;
    // The server's minutes are outside input: counted in 64 bits, a huge count leaves no time.
    uint64_t passed = uint64_t(invite->elapsedMinutes) + (TimeGetMs() - invite->arrivalTime) / MS_PER_MINUTE;
    // Tested before subtracting, because the unsigned difference would wrap once 480 minutes have
    // passed.
    uint32_t minutes = passed < GUEST_MINUTES ? uint32_t(GUEST_MINUTES - passed) : 0;
    uint32_t hours = minutes >= 60 ? (minutes + 59) / 60 : 0;
    if (hours == m_hoursLeft && minutes == m_minutesLeft)
        return;
    m_hoursLeft = hours;
    m_minutesLeft = minutes;
    CtlTextSetCodedText(Child(GUILD_INVITE_ENTRY_CHILD_TIME),
                        hours ? TextEncodeArgs(TEXT_HOURS_LEFT, TEXT_PARAM_NUM1, hours, TEXT_PARAM_END)
                              : TextEncodeArgs(TEXT_MINUTES_LEFT, TEXT_PARAM_NUM1, minutes, TEXT_PARAM_END));
}

// Returns true just for the two selection messages; mouse and timer messages are acted on and
// still return false.
bool GuildInviteEntry::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
    switch (hdr->msgId) {
    case CTL_FRAMELIST_ITEM_DESELECTED: ShowSelected(false); return true;
    case CTL_FRAMELIST_ITEM_SELECTED: ShowSelected(true); return true;
    case FRAME_MSG_MOUSE_DOWN: {
        const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
        // Only a press of button 0 counts. The low bit of doubleClick decides between asking to be
        // selected and reporting a double click, so a double click by itself does not ask for
        // selection.
        if (mouse.button == 0 && mouse.buttonState)
            FrameNotify(m_frameId,
                        mouse.doubleClick & 1 ? GUILD_INVITE_ENTRY_NOTIFY_DOUBLE_CLICK : CTL_FRAMELIST_ITEM_NOTIFY_SELECT_ME,
                        0, nullptr);
        break;
    }
    case FRAME_MSG_MOUSE_OVER:
        FrameSendMessage(Child(GUILD_INVITE_ENTRY_CHILD_SELECT), GM_CTL_SELECTION_MSG_HIGHLIGHT, data, nullptr);
        break;
    case FRAME_MSG_TIMER:
        if (static_cast<const FrameMsgTimer*>(data)->code == TIMER_TIME_LEFT)
            UpdateTimeLeft();
        break;
    default: break;
    }
    return false;
}

}  // namespace

uint32_t GuildInviteEntryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<GuildInviteEntry>(hdr, data, result);
}
