// The member tooltip of the guild roster (guildrosterint.h): who the member is, since when, the
// note, and the online state or how long ago the member was seen.
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/const/consttime.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/guild/guildroster.h"
#include "ui/game/guild/guildrosterint.h"
#include "ui/game/guild/guildutil.h"
#include "ui/uictltip.h"

namespace {

const uint32_t TEXT_TIP_EMPTY = 1;
const uint32_t TEXT_TIP_LINE_BREAK = 2;
const uint32_t TEXT_TIP_HEADER = 8;
const uint32_t TEXT_TIP_MEMBER_NAME = 559;
const uint32_t TEXT_TIP_INVITED_SINCE = 553;
const uint32_t TEXT_TIP_MEMBER_SINCE = 554;
const uint32_t TEXT_TIP_NOTE = 555;
const uint32_t TEXT_TIP_STATE = 557;
const uint32_t TEXT_TIP_STATE_SINCE = 38395;

struct MemberTipRecord {
    UiTipFactoryRecord base;
    uint32_t memberId;
};

class MemberTip : public UiTipContent {
public:
    explicit MemberTip(uint32_t memberId) : m_memberId(memberId) {}

    const wchar_t* Text() override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*) override {
        return hdr->msgId == UI_MSG_GUILD_MEMBER_UPDATED &&
               static_cast<const GuildCliUiMemberUpdated*>(data)->member->index == m_memberId;
    }
    void Messages(TArray<uint32_t>* msgIds) override { msgIds->Add(UI_MSG_GUILD_MEMBER_UPDATED); }

private:
    void BreakLine() { TextAppendTo(&m_text, TEXT_TIP_LINE_BREAK); }
    void AddStateLine(const GuildCliMemberView& member);

    uint32_t m_memberId;
    TArray<wchar_t> m_text;
};

void MemberTip::AddStateLine(const GuildCliMemberView& member) {
    const wchar_t* state = TextEncode(GuildMemberStateText(member.onlineStatus));
    uint32_t seconds = GuildMemberSecondsOffline(member);
    BreakLine();
    if (!member.onlineStatus && seconds)
        TextAppendArgsTo(&m_text, TEXT_TIP_STATE_SINCE, TEXT_PARAM_SEG1, state, TEXT_PARAM_SEG2,
                         ConstTimeGetElapsedText(seconds), TEXT_PARAM_END);
    else
        TextAppendArgsTo(&m_text, TEXT_TIP_STATE, TEXT_PARAM_SEG1, state, TEXT_PARAM_END);
}

const wchar_t* MemberTip::Text() {
    const GuildCliMemberView* member = GuildCliGetMember(m_memberId);
    // The tooltip can outlive its member by a frame: the row goes with the next message.
    if (!member)
        return TextEncodeTo(&m_text, TEXT_TIP_EMPTY);
    bool invitation = member->rank == GUILD_STATUS_INVITED || member->rank == GUILD_STATUS_GUEST;
    TextEncodeArgsTo(&m_text, TEXT_TIP_HEADER, TEXT_PARAM_STR1, member->characterName, TEXT_PARAM_END);
    if (StrCmp(member->name, member->characterName)) {
        BreakLine();
        TextAppendArgsTo(&m_text, TEXT_TIP_MEMBER_NAME, TEXT_PARAM_STR1, member->name, TEXT_PARAM_END);
    }
    BreakLine();
    BreakLine();
    TextAppendArgsTo(&m_text, invitation ? TEXT_TIP_INVITED_SINCE : TEXT_TIP_MEMBER_SINCE, TEXT_PARAM_SEG1,
                     GuildGetDateText(member->date), TEXT_PARAM_END);
    BreakLine();
    TextAppendArgsTo(&m_text, TEXT_TIP_NOTE, TEXT_PARAM_STR1, member->thirdName, TEXT_PARAM_END);
    if (invitation)
        return m_text.Ptr();
    // The note comes from the server: only a valid coded text is shown.
    if (member->text[0] && TextValidateCoded(member->text)) {
        BreakLine();
        TextAppendCodedTo(&m_text, member->text);
    }
    AddStateLine(*member);
    return m_text.Ptr();
}

UiTipContent* MemberTipFactory(const UiTipFactoryRecord* record) {
    return MemNewObject<MemberTip>(__FILE__, __LINE__, reinterpret_cast<const MemberTipRecord*>(record)->memberId);
}

}  // namespace

void GuildMemberSetTip(uint32_t frameId, uint32_t memberId) {
    const MemberTipRecord record = {{MemberTipFactory}, memberId};
    FrameSetTooltip(frameId, 0, UiTipFactoryProc, &record, sizeof(record));
}

const wchar_t* GuildTestGetMemberTipText(uint32_t memberId) {
    static TArray<wchar_t> s_text;
    MemberTip tip(memberId);
    const wchar_t* text = tip.Text();
    s_text.Set(text, uint32_t(StrLen(text)) + 1);
    return s_text.Ptr();
}
