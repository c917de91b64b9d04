// The member tooltip of the guild roster (guildrosterint.h): who the member is, since when, the
// note, and the online state or how long ago the member was seen. The header and each line are
// frames of their own; the time since the member was seen moves on while the tooltip is shown.
#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "client/guild/guildcliui.h"
#include "engine/const/consttime.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/guild/guildroster.h"
#include "ui/game/guild/guildrosterint.h"
#include "ui/game/guild/guildutil.h"
#include "ui/uictlskins.h"
#include "ui/uictltip.h"

namespace {

// Shows the details of one guild member, looked up afresh by id at each refresh, so no record
// pointer is kept between messages. GuildMemberSetTip ties the tooltip to a frame and hands over
// the id; on creation MemberTip makes the header and the lines and fills them. Refresh runs again
// on its timer and when that member is updated, and hides the lines that do not apply. Measuring
// and placing both go through Walk, so the height asked for and the positions given follow the
// same order and gaps.
const uint32_t TEXT_TIP_HEADER = 8;
const uint32_t TEXT_TIP_MEMBER_NAME = 559;
const uint32_t TEXT_TIP_INVITED_SINCE = 553;
const uint32_t TEXT_TIP_MEMBER_SINCE = 554;
const uint32_t TEXT_TIP_NOTE = 555;
const uint32_t TEXT_TIP_STATE = 557;
const uint32_t TEXT_TIP_STATE_SINCE = 38395;

const MathRect TIP_LINE_MARGINS = {0, 2, 0, 2};
const uint32_t TIP_REFRESH_TIMER = 0;
const float TIP_REFRESH_SECONDS = 30;

// A line of the tooltip: plain text with two units above and below.
uint32_t GuildMemberTipLineProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    // Names CtlTextProc as the base, so the line is a text control and this procedure changes only
    // its margins.
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlTextProc;
        return 0;
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = TIP_LINE_MARGINS;
        return 0;
    default:
        return FrameDefProc(hdr, data, result);
    }
}

// Holds nothing but the member id; the texts and the visibility of the lines live in the child
// frames.
class MemberTip : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        // The creation parameter must point to a uint32_t member id.
        ASSERT_MSG(createParam, "member");
        m_memberId = *static_cast<const uint32_t*>(createParam);
        // The tooltip takes no mouse input.
        FrameSetMouseFlags(m_frameId, 0, ~0u);
        FrameCreate(m_frameId, 0, GUILD_MEMBER_TIP_CHILD_HEADER, UiCtlHeaderTextProc, nullptr, nullptr);
        // Counts through the child codes, so the codes of the lines must stay consecutive from
        // name to state.
        for (uint32_t line = GUILD_MEMBER_TIP_CHILD_NAME; line <= GUILD_MEMBER_TIP_CHILD_STATE; ++line)
            FrameCreate(m_frameId, 0, line, GuildMemberTipLineProc, nullptr, nullptr);
        FrameSubscribe(m_frameId, UI_MSG_GUILD_MEMBER_UPDATED);
        // Needs the children made above, as it sets their texts and visibility.
        Refresh();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case FRAME_MSG_TIMER:
            // Refresh sets the timer again, which keeps the updates going while the tooltip
            // exists.
            if (static_cast<const FrameMsgTimer*>(data)->code == TIP_REFRESH_TIMER)
                Refresh();
            return false;
        // The message comes for other members as well; only the one shown here matters.
        case UI_MSG_GUILD_MEMBER_UPDATED:
            if (static_cast<const GuildCliUiMemberUpdated*>(data)->member->index == m_memberId)
                Refresh();
            return false;
        case FRAME_MSG_LAYOUT:
            Place(*static_cast<const FrameMsgLayout*>(data));
            return false;
        // The size goes back through the pointer in the message, and returning true marks the
        // message as answered here.
        case FRAME_MSG_MEASURE: {
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            *measure.result = Measure(Vec2{measure.availWidth, measure.availHeight});
            *answer = 0;
            return true;
        }
        default:
            return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    // A null text hides the line, and Walk then leaves it out, so it takes up no height. The old
    // text stays in the hidden frame.
    void SetLine(uint32_t code, const wchar_t* codedText) const {
        const uint32_t line = Child(code);
        FrameShow(line, codedText != nullptr);
        if (codedText)
            CtlTextSetCodedText(line, codedText);
    }

    // Every line again, and the next refresh in 30 seconds.
    void Refresh() {
        // Restarts the period, so a refresh caused by an update also delays the timed one: filled
        // at 0 seconds and updated at 10, the next comes at 40, not 30.
        FrameKillTimer(m_frameId, TIP_REFRESH_TIMER);
        // Set before the member is looked up, so the timer runs on even when the lookup finds
        // nothing.
        FrameSetTimer(m_frameId, TIP_REFRESH_TIMER, TIP_REFRESH_SECONDS);
        const GuildCliMemberView* member = GuildCliGetMember(m_memberId);
        // The tooltip can outlive its member by a frame: the row goes with the next message.
        if (!member)
            return;
        // Invited players and guests get the wording for an invitation, and neither the coded note
        // nor the state line.
        const bool invitation = member->rank == GUILD_STATUS_INVITED || member->rank == GUILD_STATUS_GUEST;
        CtlTextSetCodedText(Child(GUILD_MEMBER_TIP_CHILD_HEADER),
                            TextEncodeArgs(TEXT_TIP_HEADER, TEXT_PARAM_STR1, member->characterName, TEXT_PARAM_END));
        // The name gets a line only where it differs from the character name already in the
        // header.
        SetLine(GUILD_MEMBER_TIP_CHILD_NAME,
                StrCmp(member->name, member->characterName)
                    ? TextEncodeArgs(TEXT_TIP_MEMBER_NAME, TEXT_PARAM_STR1, member->name, TEXT_PARAM_END)
                    : nullptr);
        SetLine(GUILD_MEMBER_TIP_CHILD_SINCE,
                TextEncodeArgs(invitation ? TEXT_TIP_INVITED_SINCE : TEXT_TIP_MEMBER_SINCE, TEXT_PARAM_SEG1,
                               GuildGetDateText(member->date), TEXT_PARAM_END));
        // Passed as a plain string parameter, whereas the line after it shows member->text, which
        // is itself coded text and is therefore validated first.
        SetLine(GUILD_MEMBER_TIP_CHILD_NOTE,
                TextEncodeArgs(TEXT_TIP_NOTE, TEXT_PARAM_STR1, member->thirdName, TEXT_PARAM_END));
        // The note comes from the server: only a valid coded text is shown.
        SetLine(GUILD_MEMBER_TIP_CHILD_CODED_NOTE,
                !invitation && member->text[0] && TextValidateCoded(member->text) ? member->text : nullptr);
        SetLine(GUILD_MEMBER_TIP_CHILD_STATE, invitation ? nullptr : StateLine(*member));
        // Lines may have appeared, vanished or changed their length, so sizes and positions have
        // to be worked out again.
        FrameInvalidateLayout(m_frameId);
    }

    // The elapsed time is added only for status 0 with a known number of seconds. Status 0 and
    // 7200 seconds give the state and the elapsed text for 7200; status 0 and 0 seconds, or a
    // nonzero status, give the state alone.
    static const wchar_t* StateLine(const GuildCliMemberView& member) {
        const wchar_t* state = TextEncode(GuildMemberStateText(member.onlineStatus));
        const uint32_t seconds = GuildMemberSecondsOffline(member);
        if (member.onlineStatus || !seconds)
            return TextEncodeArgs(TEXT_TIP_STATE, TEXT_PARAM_SEG1, state, TEXT_PARAM_END);
        // Both parts are coded texts already, so they go in as segments and not as strings.
        return TextEncodeArgs(TEXT_TIP_STATE_SINCE, TEXT_PARAM_SEG1, state, TEXT_PARAM_SEG2,
                              ConstTimeGetElapsedText(seconds), TEXT_PARAM_END);
    }

    // The shown children from the top down across the width, each with the space above it: one
    // font height parts who the member is from the rest.
    template <typename Visit>
    void Walk(Visit visit) const {
        // The order of the child codes is the order on screen, from the header down to the state.
        for (uint32_t code = GUILD_MEMBER_TIP_CHILD_HEADER; code <= GUILD_MEMBER_TIP_CHILD_STATE; ++code) {
            const uint32_t child = Child(code);
            // Hidden lines are skipped together with their gap; only the since line brings a gap
            // at all.
            if (FrameIsShown(child))
                visit(child, code == GUILD_MEMBER_TIP_CHILD_SINCE ? FrameGetFontHeight(m_frameId) : 0.0f);
        }
    }

    // The width is that of the widest child, the height the sum of heights and gaps. A header of
    // 20 and a since line of 16 with a font height of 12 give 48.
    Vec2 Measure(Vec2 available) const {
        Vec2 total = {0, 0};
        Walk([&](uint32_t child, float gap) {
            Vec2 size = {0, 0};
            FrameMeasure(&size, child, Vec2{available.x, 0});
            total.x = size.x > total.x ? size.x : total.x;
            total.y += gap + size.y;
        });
        return total;
    }

    // Measures the children again at the width really granted, which may differ from the one
    // offered in Measure.
    void Place(const FrameMsgLayout& layout) const {
        float top = 0;
        Walk([&](uint32_t child, float gap) {
            Vec2 size = {0, 0};
            FrameMeasure(&size, child, Vec2{layout.clientWidth, 0});
            top += gap;
            // The vertical position counts from the bottom, while top counts from above. In a
            // client height of 100, a first child of 20 lies at 80; the next, 16 high after a gap
            // of 12, has top 32 and lies at 52.
            FrameSetRect(child, Vec2{0, layout.clientHeight - top - size.y}, Vec2{layout.clientWidth, size.y});
            top += size.y;
        });
    }

    uint32_t m_memberId = 0;
};

}  // namespace

uint32_t GuildMemberTipProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<MemberTip, UiCtlTipProc>(hdr, data, result);
}

// The id is handed over by address with its size. MemberTip::OnCreate reads it back as uint32_t,
// so the type here and the cast there must agree.
void GuildMemberSetTip(uint32_t frameId, uint32_t memberId) {
    FrameSetTooltip(frameId, 0, GuildMemberTipProc, &memberId, sizeof(memberId));
}
