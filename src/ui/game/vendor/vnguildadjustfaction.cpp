// The faction contribution page of vnguildadjustfaction.h.
#include "ui/game/vendor/vnguildadjustfaction.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliapi.h"
#include "client/chat/chatcli.h"
#include "client/guild/guildcli.h"
#include "client/mission/missioncli.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frtext.h"
#include "ui/game/vendor/vnguildrequest.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vnpage.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"

namespace vnguildadjustfaction {

// Runs the page on which a player gives points of one faction to their guild's alliance. Creation
// takes the faction from the offer, builds the child frames and asks for the player's name to be
// decoded; the decoded name goes to the confirmation panel, which reports whether the typed text
// matches it. Each event that can change the outcome ends in Refresh, which works out the player's
// standing anew and sets what is shown and enabled. A contribution marks itself issued, sends the
// request and waits for the base class to report done or failed. The free functions at the end
// hold the rules on standing and texts, apart from any frame.
const TextId TEXT_CONTRIBUTE = 1010, TEXT_CANCEL = 967;
// Splits the players who cannot contribute yet into two texts: 2499 points give fewPoints, 2500 to
// 4999 give somePoints.
const uint32_t SOME_POINTS = 2500;
const uint32_t STAT_FACTION_0 = 1, STAT_FACTION_1 = 3;
const uint32_t HEADING_STYLE = 0x8300, HEADING_TEXT_STYLE = 3, EXPLANATION_STYLE = 0x300, CONFIRM_STYLE = 0x300;
const uint32_t CONTRIBUTE_STYLE = 0x20300, BORDER_FLAGS = 4;
// The first flag mirrors the panel's last reported match. The second is set from Contribute until
// Answered and keeps the panel disabled meanwhile.
const uint32_t FLAG_NAME_MATCHES = 1, FLAG_TRANSACTION_ISSUED = 2;
const float WIDTH = 420, HEIGHT = 480, LINE = 24, BUTTON_WIDTH = 110, CONFIRM_HEIGHT = 160;

// Indexed by the faction value, so the row order matters. The columns follow the fields of
// VnGuildFactionLook; the text ids share one type, so two swapped columns would still compile and
// show the wrong text. The rows name the same two stats in opposite order.
const VnGuildFactionLook s_looks[VN_GUILD_FACTIONS] = {
    {STAT_FACTION_0, STAT_FACTION_1, 1012, 1011, 1013, 1014, 1015, 1016, 1017, 1021, 1020},
    {STAT_FACTION_1, STAT_FACTION_0, 1018, 31190, 31191, 31192, 31193, 31194, 31195, 1022, 1019},
};

class VnGuildAdjustFaction : public VnPage {
public:
    VnGuildAdjustFaction()
        : VnPage(CHAR_TRANSACTION_GUILD_ADJUST_FACTION, VN_GUILD_ADJUST_FACTION_CHILD_ERROR,
                 VN_GUILD_ADJUST_FACTION_CHILD_CONTRIBUTE, 0) {}

    void OnCreate(void* data) override {
        const auto& offer = *reinterpret_cast<const CharCliDialogMessage<uint32_t>*>(BeginPage(data));
        m_faction = offer.tail;
        // Null for a faction of 2 or more. The page is still built then, and every later use of
        // m_look has to allow for null.
        m_look = VnGuildFactionGetLook(m_faction);
        if (!m_look)
            LogMsg(VN_LOG_WARNING, "VnGuildAdjustFaction: faction %u is none", m_faction);
        const uint32_t frame = ThisFrame();
        const uint32_t heading = FrameCreate(frame, HEADING_STYLE, VN_GUILD_ADJUST_FACTION_CHILD_HEADING, CtlTextProc,
                                             nullptr, nullptr);
        CtlTextSetTextStyle(heading, HEADING_TEXT_STYLE);
        if (m_look)
            CtlTextSetCodedText(heading, TextEncodeArgs(m_look->heading, TEXT_PARAM_NUM1, VN_GUILD_FACTION_CONTRIBUTION,
                                                        TEXT_PARAM_NUM2, VN_GUILD_FACTION_CONTRIBUTION, TEXT_PARAM_END));
        FrameCreate(frame, EXPLANATION_STYLE, VN_GUILD_ADJUST_FACTION_CHILD_EXPLANATION, CtlTextMlProc, nullptr, nullptr);
        // The panel receives the address of this local, which is valid only until OnCreate
        // returns.
        uint32_t faction = m_faction;
        FramePushClass(FrameCreate(frame, CONFIRM_STYLE, VN_GUILD_ADJUST_FACTION_CHILD_CONFIRM,
                                   VnGuildAdjustFactionConfirmProc, &faction, nullptr),
                       UiCtlBorderProc, BORDER_FLAGS);
        // Starts disabled because no name has been typed yet; from here on Refresh decides through
        // AllowAction.
        FrameEnable(FrameCreate(frame, CONTRIBUTE_STYLE, VN_GUILD_ADJUST_FACTION_CHILD_CONTRIBUTE, UiCtlBtnProc,
                                const_cast<wchar_t*>(TextEncode(TEXT_CONTRIBUTE)), nullptr),
                    false);
        FrameCreate(frame, UI_CTL_BTN_STYLE_ART, VN_GUILD_ADJUST_FACTION_CHILD_CANCEL, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_CANCEL)), nullptr);
        // The name is shown once decoded; a player the client does not know has none to type.
        if (const wchar_t* name = CharCliPlayerGetName(MissionCliGetPlayerId()))
            FrameDecodeText(frame, name, 0);
        else
            LogMsg(VN_LOG_WARNING, "VnGuildAdjustFaction: the player has no name");
        // Needs all the children above to exist, since it shows, hides and fills them.
        Refresh();
        for (uint32_t msgId : {UI_MSG_CHAR_STAT_CHANGED, UI_MSG_GUILD_PLAYER_GUILD, UI_MSG_GUILD_CHANGED,
                               UI_MSG_GUILD_FACTION_CHANGED})
            FrameSubscribe(frame, msgId);
    }

    bool OnPageMessage(const FrameMsgHdr* hdr, void*, void* result) override {
        switch (hdr->msgId) {
        case UI_MSG_CHAR_STAT_CHANGED: {
            // The stat's number itself travels in the pointer argument; it is not an address and
            // must not be dereferenced.
            const uintptr_t stat = reinterpret_cast<uintptr_t>(result);
            // The other faction's stat counts too, because the leaning compares both: going from
            // 6000 and 6000 to 6000 and 6001 makes the player lean to faction 1 and takes faction
            // 0's button away.
            if (m_look && (stat == m_look->pointsStat || stat == m_look->otherPointsStat))
                Refresh();
            return true;
        }
        case UI_MSG_GUILD_PLAYER_GUILD:
        case UI_MSG_GUILD_CHANGED:
        case UI_MSG_GUILD_FACTION_CHANGED: Refresh(); return true;
        default: return false;
        }
    }

    void OnTextDecoded(void* data) override {
        const auto& decoded = *static_cast<const FrameMsgTextDecoded*>(data);
        // The suffix goes because the player types the bare name: "Kest Avar (2)" is kept as "Kest
        // Avar". The size passed includes the terminator, and a null text becomes an empty name.
        ChatCliStripNameSuffix(m_playerName, decoded.text ? decoded.text : L"", VN_GUILD_FACTION_NAME_CHARS + 1);
        const uint32_t confirm = Child(VN_GUILD_ADJUST_FACTION_CHILD_CONFIRM);
        // The panel must have the name before it is asked for a match. Asking at once covers text
        // typed before the name arrived.
        FrameSendMessage(confirm, VN_GUILD_ADJUST_FACTION_CONFIRM_MSG_SET_NAME, m_playerName, nullptr);
        uint32_t matches = 0;
        FrameSendMessage(confirm, VN_GUILD_ADJUST_FACTION_CONFIRM_MSG_MATCHES, nullptr, &matches);
        SetMatches(matches != 0);
        Refresh();
    }

    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        switch (note.childCode) {
        case VN_GUILD_ADJUST_FACTION_CHILD_CONTRIBUTE:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                Contribute();
            break;
        case VN_GUILD_ADJUST_FACTION_CHILD_CANCEL:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameNotify(ThisFrame(), VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
            break;
        case VN_GUILD_ADJUST_FACTION_CHILD_CONFIRM:
            if (note.notifyId == VN_GUILD_ADJUST_FACTION_CONFIRM_NOTIFY_MATCH) {
                SetMatches(note.value != 0);
                Refresh();
            } else if (note.notifyId == VN_GUILD_ADJUST_FACTION_CONFIRM_NOTIFY_ENTER) {
                // Enter takes the same way as a click, so it passes through the button and the
                // checks in Contribute.
                FrameSendMessage(Child(VN_GUILD_ADJUST_FACTION_CHILD_CONTRIBUTE), CTLBTN_MSG_PRESS, nullptr, nullptr);
            } else if (note.notifyId == VN_GUILD_ADJUST_FACTION_CONFIRM_NOTIFY_GET_NAME) {
                // Here the value carries the address of the caller's pointer. The caller gets null
                // while the name is empty, otherwise a pointer into this page's own buffer, which
                // must not outlive the page.
                ASSERT_MSG(note.value, "msg.notifyParam");
                *reinterpret_cast<const wchar_t**>(note.value) = m_playerName[0] ? m_playerName : nullptr;
            }
            break;
        default: break;
        }
    }

    // A column from the top: heading, explanation, the confirmation panel; buttons at the bottom.
    void OnLayout(void* data) override {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        const float width = layout.clientWidth, font = FrameGetFontHeight(ThisFrame());
        // Heights count up from the bottom edge. With a client height of 480 and a font height of
        // 16, the heading starts at 448, the panel spans 40 to 200, and the explanation fills 216
        // to 432.
        float top = layout.clientHeight - font * 2;
        FrameSetRect(Child(VN_GUILD_ADJUST_FACTION_CHILD_HEADING), Vec2{0, top}, Vec2{width, font * 2});
        FrameSetRect(Child(VN_GUILD_ADJUST_FACTION_CHILD_CANCEL), Vec2{0, 0}, Vec2{BUTTON_WIDTH, LINE});
        FrameSetRect(Child(VN_GUILD_ADJUST_FACTION_CHILD_CONTRIBUTE), Vec2{width - BUTTON_WIDTH, 0},
                     Vec2{BUTTON_WIDTH, LINE});
        const float bottom = LINE + font;
        FrameSetRect(Child(VN_GUILD_ADJUST_FACTION_CHILD_CONFIRM), Vec2{0, bottom}, Vec2{width, CONFIRM_HEIGHT});
        top -= font;
        const float above = bottom + CONFIRM_HEIGHT + font;
        // In a window too short for the column the explanation shrinks to zero height instead of a
        // negative one.
        FrameSetRect(Child(VN_GUILD_ADJUST_FACTION_CHILD_EXPLANATION), Vec2{0, above},
                     Vec2{width, std::max(top - above, 0.0f)});
    }

    void OnMeasure(void* data) override { *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{WIDTH, HEIGHT}; }

private:
    // Reads the clients afresh on each call, so nothing here can go stale. The points returned are
    // the player's own; the alliance's points are fetched only because the call delivers both.
    VnGuildFactionStanding Standing() const {
        uint32_t allianceFaction = GUILD_FACTION_NONE, points = 0;
        GuildCliGetAllianceFaction(&allianceFaction, &points);
        return {CharCliFactionCompare(), GuildCliGetPlayerGuild() != 0, allianceFaction,
                m_look ? CharCliGetStat(m_look->pointsStat) : 0};
    }

    // Changes only the flag; callers follow it with Refresh to bring the button up to date.
    void SetMatches(bool matches) { m_flags = matches ? m_flags | FLAG_NAME_MATCHES : m_flags & ~FLAG_NAME_MATCHES; }

    void Refresh() {
        const VnGuildFactionStanding standing = Standing();
        // The check on m_look is needed: an offer for faction 4 equals GUILD_FACTION_NONE, so a
        // guild whose alliance has no faction would otherwise appear to match it.
        const bool heading = m_look && VnGuildFactionShowsHeading(m_faction, standing);
        const bool mayContribute = m_look && VnGuildFactionMayContribute(m_faction, standing);
        const bool issued = (m_flags & FLAG_TRANSACTION_ISSUED) != 0;
        FrameShow(Child(VN_GUILD_ADJUST_FACTION_CHILD_HEADING), heading);
        UpdateExplanation(standing);
        const uint32_t confirm = Child(VN_GUILD_ADJUST_FACTION_CHILD_CONFIRM);
        FrameShow(confirm, mayContribute);
        // While a request is out the panel stays visible but disabled, so the typed name cannot be
        // edited under it.
        FrameEnable(confirm, mayContribute && !issued);
        FrameShow(Child(VN_GUILD_ADJUST_FACTION_CHILD_CONTRIBUTE), mayContribute);
        AllowAction(mayContribute && (m_flags & FLAG_NAME_MATCHES));
    }

    void UpdateExplanation(const VnGuildFactionStanding& standing) {
        const uint32_t explanation = Child(VN_GUILD_ADJUST_FACTION_CHILD_EXPLANATION);
        // A faction that is none has nothing to explain.
        if (!m_look)
            return;
        // Asked for again because the standing carries only the player's points, while the text
        // also names the alliance's.
        uint32_t allianceFaction = GUILD_FACTION_NONE, alliancePoints = 0;
        GuildCliGetAllianceFaction(&allianceFaction, &alliancePoints);
        CtlTextMlSetCodedText(explanation,
                              TextEncodeArgs(VnGuildFactionExplanation(m_faction, standing), TEXT_PARAM_NUM1,
                                             alliancePoints, TEXT_PARAM_NUM2, standing.points, TEXT_PARAM_NUM3,
                                             VN_GUILD_FACTION_CONTRIBUTION, TEXT_PARAM_STR1, m_playerName,
                                             TEXT_PARAM_STR2, VnGuildAllianceLeaderName(), TEXT_PARAM_END));
    }

    void Contribute() {
        // The button is off otherwise; a press message sent meanwhile changes nothing.
        if (IsRequestPending() || !m_look || !(m_flags & FLAG_NAME_MATCHES) ||
            !VnGuildFactionMayContribute(m_faction, Standing()))
            return;
        // The page is marked as waiting before the request leaves, so a second press stops at the
        // pending check and an answer finds the state it has to clear.
        m_flags |= FLAG_TRANSACTION_ISSUED;
        RequestSent();
        Refresh();
        VnGuildRequestFaction(m_faction, VN_GUILD_FACTION_CONTRIBUTION);
    }

    void OnRequestFailed(uint32_t) override { Answered(); }
    // The page stays for another contribution, with the new totals.
    void OnRequestDone() override { Answered(); }

    // Leaves the name match in place, so after an answer the button comes back without retyping as
    // long as the points still suffice.
    void Answered() {
        m_flags &= ~FLAG_TRANSACTION_ISSUED;
        Refresh();
    }

    uint32_t m_faction = GUILD_FACTION_NONE;
    const VnGuildFactionLook* m_look = nullptr;
    uint32_t m_flags = 0;
    // Empty until the name is decoded, and it stays so for a player without a name.
    wchar_t m_playerName[VN_GUILD_FACTION_NAME_CHARS + 1] = {};
};

}  // namespace vnguildadjustfaction

// The value is unsigned, so the single comparison also turns away 0xFFFFFFFF. The result points
// into the static table and is not to be freed.
const VnGuildFactionLook* VnGuildFactionGetLook(uint32_t faction) {
    return faction < VN_GUILD_FACTIONS ? &vnguildadjustfaction::s_looks[faction] : nullptr;
}

// Points play no part: a member with 0 points still sees the heading if the alliance sides with
// the faction and they do not lean to the other one.
bool VnGuildFactionShowsHeading(uint32_t faction, const VnGuildFactionStanding& standing) {
    return standing.inGuild && (standing.leaning == GUILD_FACTION_NONE || standing.leaning == faction) &&
           standing.allianceFaction == faction;
}

bool VnGuildFactionMayContribute(uint32_t faction, const VnGuildFactionStanding& standing) {
    return VnGuildFactionShowsHeading(faction, standing) && standing.points >= VN_GUILD_FACTION_CONTRIBUTION;
}

// Never returns null, so the result can go straight into a text parameter. The name is not copied
// here.
const wchar_t* VnGuildAllianceLeaderName() {
    const uint32_t leader = GuildCliGetAllianceLeader();
    const wchar_t* name = leader ? GuildCliGuildGetName(leader) : nullptr;
    return name ? name : L"";
}

// The order of the checks decides which reason is told when several apply: a player without a
// guild who leans to the other faction reads leansOther, not noGuild. The points count only once
// leaning, guild and alliance all fit.
TextId VnGuildFactionExplanation(uint32_t faction, const VnGuildFactionStanding& standing) {
    const VnGuildFactionLook* look = VnGuildFactionGetLook(faction);
    ASSERT(look);
    if (standing.leaning != GUILD_FACTION_NONE && standing.leaning != faction)
        return look->leansOther;
    if (!standing.inGuild)
        return look->noGuild;
    if (standing.allianceFaction != faction)
        return look->otherAlliance;
    if (standing.points >= VN_GUILD_FACTION_CONTRIBUTION)
        return look->mayContribute;
    return standing.points >= vnguildadjustfaction::SOME_POINTS ? look->somePoints : look->fewPoints;
}

uint32_t VnGuildAdjustFactionProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnPageProc<vnguildadjustfaction::VnGuildAdjustFaction>(hdr, data, result);
}
