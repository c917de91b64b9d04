// The guild tabard page of vnguildtabard.h.
#include "ui/game/vendor/vnguildtabard.h"

#include <algorithm>
#include <cstring>

#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/guild/guildcliui.h"
#include "client/item/itemcliui.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "ui/game/gmagentdoll.h"
#include "ui/game/gmdoll.h"
#include "ui/game/gmgold.h"
#include "ui/game/vendor/vnguildrequest.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vnpage.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace vnguildtabard {

// Builds the vendor page for a guild's tabard in one of two layouts: a notice with a Cancel button
// for a player without a guild, or a designer with doll, pickers and buttons. Guild messages
// switch between the two at run time by destroying the children and building the other layout. In
// the designer, a picker's change is written into one shared record, m_tabard, then shown on the
// doll and weighed again for the Accept button. Accept sends that record with the offer's price; a
// completed purchase closes the page, a refusal keeps the design.
const TextId TEXT_NO_GUILD = 1037, TEXT_HELP = 1027, TEXT_ACCEPT = 35, TEXT_RANDOM = 34, TEXT_CANCEL = 967;
const uint32_t HELP_STYLE = 0x40000, HELP_TEXT_STYLE = 8, BUTTON_STYLE = 0x20000, MEMBERLESS_CANCEL_STYLE = 0x220000;
// Rank 5 is the lowest that can buy. A member of rank 4 still gets the full designer, but Accept
// stays off.
const uint32_t ZOOM_ART = 8, RANK_TO_BUY = 5;
const uint32_t VIEW_NORMAL = 1, VIEW_ZOOMED = 6;
const int32_t DOLL_DEPTH = -1;
const uint32_t PICKERS[] = {VN_GUILD_TABARD_CHILD_COLOR, VN_GUILD_TABARD_CHILD_PATTERN, VN_GUILD_TABARD_CHILD_EMBLEM};
// Subscribed when the designer is built and dropped when it goes, from this one list, so the two
// sides cannot drift apart.
const uint32_t DESIGNER_MESSAGES[] = {UI_MSG_ITEM_GOLD_CHANGED, UI_MSG_GUILD_RANK_CHANGED, UI_MSG_GUILD_CHANGED};

enum Mode { MODE_NONE, MODE_NO_GUILD, MODE_DESIGNER };

class VnGuildTabard : public VnPage {
public:
    VnGuildTabard()
        : VnPage(CHAR_TRANSACTION_GUILD_TABARD, VN_GUILD_TABARD_CHILD_ERROR, VN_GUILD_TABARD_CHILD_ACCEPT, 0) {}

    void OnCreate(void* data) override {
        // The head word of the offer is the price. It is kept because the gold display, the Accept
        // check and the request all use it, also after a later rebuild.
        m_price = BeginPage(data)->word;
        if (GuildCliGetPlayerGuild())
            BuildDesigner();
        else
            BuildNoGuild();
    }

    bool OnPageMessage(const FrameMsgHdr* hdr, void*, void*) override {
        switch (hdr->msgId) {
        case UI_MSG_GUILD_PLAYER_GUILD:
            // The page outlives the change of layout, so a player who joins a guild while it is
            // open gets the designer in place.
            if (m_mode == MODE_NO_GUILD) {
                // The old children must go first: both layouts create a help text and a Cancel
                // button under the same child codes.
                FrameDestroyChildren(ThisFrame());
                FrameUnsubscribe(ThisFrame(), UI_MSG_GUILD_PLAYER_GUILD);
                BuildDesigner();
            }
            return true;
        case UI_MSG_GUILD_CHANGED:
            // The guild data was cleared; while the player still has a guild the design stays.
            if (m_mode == MODE_DESIGNER && !GuildCliGetPlayerGuild()) {
                FrameDestroyChildren(ThisFrame());
                for (uint32_t msgId : DESIGNER_MESSAGES)
                    FrameUnsubscribe(ThisFrame(), msgId);
                BuildNoGuild();
            }
            return true;
        case UI_MSG_GUILD_RANK_CHANGED:
        case UI_MSG_ITEM_GOLD_CHANGED: Update(); return true;
        default: return false;
        }
    }

    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // Without the designer there are no pickers and no design, so Cancel is the one child that
        // is listened to.
        if (m_mode != MODE_DESIGNER) {
            if (note.childCode == VN_GUILD_TABARD_CHILD_CANCEL && note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameNotify(ThisFrame(), VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
            return;
        }
        switch (note.childCode) {
        case VN_GUILD_TABARD_CHILD_COLOR:
        case VN_GUILD_TABARD_CHILD_PATTERN:
        case VN_GUILD_TABARD_CHILD_EMBLEM:
            if (note.notifyId == VN_GUILD_TABARD_PICKER_NOTIFY_CHANGED) {
                // The picker fills in only its own part of m_tabard, so the choices made in the
                // other two stay.
                FrameSendMessage(Child(note.childCode), VN_GUILD_TABARD_PICKER_MSG_WRITE, nullptr, &m_tabard);
                ShowOnDoll();
                Update();
            }
            break;
        case VN_GUILD_TABARD_CHILD_ZOOM:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK) {
                // m_zoomed tells what the next click shows, not what is shown now. It starts true
                // with the normal view on the doll: the first click sends view 6 and clears the
                // flag, the second sends view 1 and sets it again.
                DollView view = {m_zoomed ? VIEW_ZOOMED : VIEW_NORMAL, 0};
                m_zoomed = !m_zoomed;
                FrameSendMessage(Child(VN_GUILD_TABARD_CHILD_DOLL), AGENT_DOLL_MSG_SET_VIEW, &view, nullptr);
            }
            break;
        case VN_GUILD_TABARD_CHILD_ACCEPT:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                Accept();
            break;
        case VN_GUILD_TABARD_CHILD_RANDOM:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                Randomize();
            break;
        case VN_GUILD_TABARD_CHILD_CANCEL:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameNotify(ThisFrame(), VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
            break;
        default: break;
        }
    }

private:
    void BuildNoGuild() {
        m_mode = MODE_NO_GUILD;
        const uint32_t frame = ThisFrame();
        CtlTextSetCodedText(FrameCreate(frame, HELP_STYLE, VN_GUILD_TABARD_CHILD_HELP, CtlTextProc, nullptr, L"TxtHelp"),
                            TextEncode(TEXT_NO_GUILD));
        FrameCreate(frame, MEMBERLESS_CANCEL_STYLE, VN_GUILD_TABARD_CHILD_CANCEL, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_CANCEL)), L"BtnCancel");
        FrameSubscribe(frame, UI_MSG_GUILD_PLAYER_GUILD);
        FrameLoadForm(frame, UI_FORM_VN_GUILD_TABARD_EMPTY);
    }

    void BuildDesigner() {
        m_mode = MODE_DESIGNER;
        // Set again on each build, because the new doll starts in the normal view whatever the
        // previous one showed.
        m_zoomed = true;
        const uint32_t frame = ThisFrame();
        const uint32_t help = FrameCreate(frame, HELP_STYLE, VN_GUILD_TABARD_CHILD_HELP, CtlTextProc, nullptr, L"TxtHelp");
        CtlTextSetTextStyle(help, HELP_TEXT_STYLE);
        CtlTextSetCodedText(help, TextEncode(TEXT_HELP));
        const uint32_t doll = FrameCreate(frame, 0, VN_GUILD_TABARD_CHILD_DOLL, GmAgentDollProc, nullptr, L"Doll");
        FrameSetDepth(doll, DOLL_DEPTH);
        AgentId controlled = AvGetControlledAgent();
        FrameSendMessage(doll, AGENT_DOLL_MSG_SET_AGENT, &controlled, nullptr);
        DollView view = {VIEW_NORMAL, 0};
        FrameSendMessage(doll, AGENT_DOLL_MSG_SET_VIEW, &view, nullptr);
        FramePushClass(FrameCreate(frame, BUTTON_STYLE, VN_GUILD_TABARD_CHILD_ZOOM, UiCtlBtnProc, nullptr, L"BtnZoom"),
                       VnTabardArrowArtProc, ZOOM_ART);
        // Null when the guild has no usable tabard. The pickers accept that, and the end of this
        // method then starts from a random design.
        const GuildCliEmblem* current = VnGuildTabardCurrent();
        auto* param = const_cast<GuildCliEmblem*>(current);
        FrameCreate(frame, 0, VN_GUILD_TABARD_CHILD_COLOR, VnGuildTabardColorProc, param, L"ColorPicker");
        FrameCreate(frame, 0, VN_GUILD_TABARD_CHILD_PATTERN, VnGuildTabardPatternProc, param, L"PatternPicker");
        FrameCreate(frame, 0, VN_GUILD_TABARD_CHILD_EMBLEM, VnGuildTabardEmblemProc, param, L"EmblemPicker");
        const uint32_t gold = FrameCreate(frame, BUTTON_STYLE, VN_GUILD_TABARD_CHILD_GOLD, GmGoldProc, nullptr, L"Gold");
        // The amount travels in the pointer value itself, not behind it.
        FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, reinterpret_cast<void*>(uintptr_t(m_price)), nullptr);
        const struct {
            uint32_t code;
            TextId caption;
            const wchar_t* name;
        } buttons[] = {{VN_GUILD_TABARD_CHILD_ACCEPT, TEXT_ACCEPT, L"BtnAccept"},
                       {VN_GUILD_TABARD_CHILD_RANDOM, TEXT_RANDOM, L"BtnRandom"},
                       {VN_GUILD_TABARD_CHILD_CANCEL, TEXT_CANCEL, L"BtnCancel"}};
        for (const auto& button : buttons)
            FrameCreate(frame, BUTTON_STYLE, button.code, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(button.caption)),
                        button.name);
        FrameLoadForm(frame, UI_FORM_VN_GUILD_TABARD_FULL);
        for (uint32_t msgId : DESIGNER_MESSAGES)
            FrameSubscribe(frame, msgId);
        // Starting from the worn tabard leaves Accept off until something is changed, since Update
        // finds the two equal.
        if (current) {
            m_tabard = *current;
            ShowOnDoll();
            Update();
        } else {
            Randomize();
        }
    }

    void ShowOnDoll() {
        // The doll has its own record type; its size sets how many words are copied, so it must
        // not be larger than the tabard's.
        DollEmblem emblem;
        std::memcpy(emblem.words, m_tabard.words, sizeof(emblem.words));
        FrameSendMessage(Child(VN_GUILD_TABARD_CHILD_DOLL), AGENT_DOLL_MSG_SET_EMBLEM, &emblem, nullptr);
    }

    void Randomize() {
        for (uint32_t picker : PICKERS)
            FrameSendMessage(Child(picker), VN_GUILD_TABARD_PICKER_MSG_RANDOMIZE, nullptr, nullptr);
        // The design is collected from the pickers afterwards, so m_tabard matches what they hold.
        for (uint32_t picker : PICKERS)
            FrameSendMessage(Child(picker), VN_GUILD_TABARD_PICKER_MSG_WRITE, nullptr, &m_tabard);
        ShowOnDoll();
        Update();
    }

    // Accept is on for an officer whose guild can pay for a design it does not wear already.
    void Update() {
        if (m_mode != MODE_DESIGNER)
            return;
        const GuildCliEmblem* current = VnGuildTabardCurrent();
        // All words count, the kept one included. A guild without a usable tabard has nothing to
        // match, so any design differs.
        const bool differs = !current || std::memcmp(current->words, m_tabard.words, sizeof(m_tabard.words)) != 0;
        // Gold equal to the price is enough: at a price of 500, 499 carried keeps Accept off and
        // 500 allows it.
        AllowAction(GuildCliGetPlayerGuild() && VnCarriedGold() >= m_price && GuildCliGetPlayerRank() >= RANK_TO_BUY &&
                    differs);
    }

    void Accept() {
        // A click can be notified while the button is off or an answer is outstanding; dropping it
        // here keeps it to one request per purchase.
        if (IsRequestPending() || !FrameIsEnabled(Child(VN_GUILD_TABARD_CHILD_ACCEPT)))
            return;
        RequestSent();
        VnGuildRequestTabard(m_price, m_tabard.words);
    }

    // An answer to a purchase made before the guild data was cleared waits for the designer: the
    // page without a guild has no Accept button to turn on.
    bool AwaitsAnswer() const override { return IsRequestPending() && m_mode == MODE_DESIGNER; }
    // The design is untouched by a refusal, so the officer can try again if gold, rank and guild
    // still allow it.
    void OnRequestFailed(uint32_t) override { Update(); }
    // The guild wears the tabard now: the page has done its part.
    void OnRequestDone() override { FrameNotify(ThisFrame(), VN_PAGE_NOTIFY_CLOSE, 0, nullptr); }

    uint32_t m_price = 0;
    Mode m_mode = MODE_NONE;
    bool m_zoomed = true;
    GuildCliEmblem m_tabard = {};
};

}  // namespace vnguildtabard

// A packed colour must be below 16 * 16 = 256, so 0xFF passes and 0x100 fails. The kept word is
// not checked, as it may hold any value.
bool VnGuildTabardIsValid(const GuildCliEmblem& tabard) {
    for (uint32_t word : {VN_GUILD_TABARD_BACKGROUND_COLOR, VN_GUILD_TABARD_PATTERN_COLOR, VN_GUILD_TABARD_EMBLEM_COLOR})
        if (tabard.words[word] >= VN_GUILD_TABARD_COLORS * VN_GUILD_TABARD_COLORS)
            return false;
    return tabard.words[VN_GUILD_TABARD_PATTERN] < VN_GUILD_TABARD_PATTERNS &&
           tabard.words[VN_GUILD_TABARD_VARIATION] < VN_GUILD_TABARD_VARIATIONS &&
           tabard.words[VN_GUILD_TABARD_EMBLEM] < ConstGuildGetValidEmblemCount();
}

// Callers get null both for no tabard and for one out of range, and treat the two alike. The
// result points to the guild client's record, so the page copies it before editing.
const GuildCliEmblem* VnGuildTabardCurrent() {
    const GuildCliEmblem* current = GuildCliGuildGetEmblem(0);
    if (!current || VnGuildTabardIsValid(*current))
        return current;
    LogMsg(VN_LOG_WARNING, "VnGuildTabard: the guild's tabard (pattern %u, variation %u, emblem %u) is out of range",
           current->words[VN_GUILD_TABARD_PATTERN], current->words[VN_GUILD_TABARD_VARIATION],
           current->words[VN_GUILD_TABARD_EMBLEM]);
    return nullptr;
}

uint32_t VnGuildTabardProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnPageProc<vnguildtabard::VnGuildTabard>(hdr, data, result);
}
