// The deck builder's skill editor of deckbuilder.h: the skill list over the skill bar, or the
// description page of the bar, and what keeps the list current.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/comm/commcli.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/const/constmission.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlsklist.h"
#include "ui/game/deck/deckbuilder.h"
#include "ui/game/deck/deckint.h"
#include "ui/game/gmskbar.h"
#include "ui/game/gmskhelpers.h"
#include "ui/uictlshy.h"
#include "ui/uictlskins.h"
#include "ui/uictltip.h"

namespace {

const int EDITOR_WARNING = 2;
const uint32_t TOGGLE_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t VIEW_STYLE = 0x20000;
const uint32_t BAR_STYLE =
    SKILL_BAR_STYLE_SINGLE_ROW | SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t SKILL_LIST_STYLE = GM_CTL_SK_LIST_STYLE_COMPACT | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t NOTICE_STYLE = 0x24100;
// The skill list keeps its open groups under the deck builder's own preference type.
const uint32_t LIST_PREF_TYPE = 1;

// A dealt deck's settings.
const uint32_t SEALED_DEALT_SIZE = 20;

const uint32_t CHANNEL_SEALED_DECK = 10;
const uint32_t TEXT_SEALED_DECK = 82871;
const uint32_t TEXT_CAPTION = 44160;
const uint32_t TEXT_EMPTY = 43670;
const uint32_t TEXT_OUTSIDE = 43669;
const uint32_t TEXT_OUTSIDE_REGION5 = 78941;

const float LIST_GAP = 2;
const float VIEW_GAP = 4;

// The account client's skill unlocks: one more ({skill, 0}), or the whole set anew.
const uint32_t UI_MSG_ACCOUNT_SKILL_UNLOCKED = 0x100000C1;
const uint32_t UI_MSG_ACCOUNT_SKILLS_RESET = 0x100000C2;
// Every id here is subscribed in OnCreate and has a case in OnMessage or OnUiMessage. A new one
// needs both: without the subscription its broadcast is not asked for, and without a case it falls
// through to the empty default.
const uint32_t EDITOR_UI_MESSAGES[] = {
    UI_MSG_CHAR_PROFESSION_CHANGED, UI_MSG_SKILL_COPY_ADDED,   UI_MSG_SKILLBAR_CHANGED,
    UI_MSG_SKILL_KNOWN_CHANGED,     UI_MSG_SKILL_COPY_REMOVED, UI_MSG_ACCOUNT_SKILL_UNLOCKED,
    UI_MSG_ACCOUNT_SKILLS_RESET,    PREF_MSG_FLAG_CHANGED,     UI_MSG_SEALED_DECK_SEED,
    UI_MSG_SEALED_DECK_SETTINGS,
};

// Carries the number in the pointer itself, so a receiver casts it back, as OnMessage does for
// GM_DECK_MSG_SET_AGENT, and must not dereference it.
void* AsData(uint32_t value) {
    return reinterpret_cast<void*>(uintptr_t(value));
}

// Broadcasts put the agent or skill id in their first word. A null payload reads as 0, which
// RemoveOne treats as a skill that is not listed.
uint32_t FirstWord(const void* data) {
    return data ? *static_cast<const uint32_t*>(data) : 0;
}

// Shows one agent's skills in one of two modes kept in a preference flag: the list over the bar,
// or the description page. An agent arrives by GM_DECK_MSG_SET_AGENT and is passed to the page,
// the bar and the list, after which Fill rebuilds the list from m_agent and m_settings. Broadcasts
// then either change one entry or refill everything, depending on whether the agent is the
// controlled character or a hero. The notices are child frames that exist only while they apply,
// so their presence is itself the state that visibility and layout read.
class DeckEditor : public CtlInstance {
public:
    void OnCreate(void*) override {
        const uint32_t toggle =
            FrameCreate(m_frameId, TOGGLE_STYLE, GM_DECK_EDITOR_CHILD_TOGGLE, GmDeckToggleBtnProc, nullptr, nullptr);
        FrameSetDepth(toggle, 1);
        // A checked toggle means the description page is showing, the inverse of the list mode
        // flag.
        CtlBtnSetChecked(toggle, !ListMode());
        CtlViewChild page = {0, GmDeckSkillTextProc, nullptr};
        FrameCreate(m_frameId, VIEW_STYLE, GM_DECK_EDITOR_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
        FrameCreate(m_frameId, BAR_STYLE, GM_DECK_EDITOR_CHILD_BAR, GmSkBarProc, nullptr, nullptr);
        const uint32_t list =
            FrameCreate(m_frameId, SKILL_LIST_STYLE, GM_DECK_EDITOR_CHILD_LIST, GmCtlSkListProc, nullptr, nullptr);
        FrameSendMessage(list, GM_CTL_SK_LIST_MSG_SET_PREF_TYPE, AsData(LIST_PREF_TYPE), nullptr);
        // Must come before Fill, which hands m_settings to IDeckFillList. No agent is set yet, so
        // this first Fill leaves the list cleared and only brings the empty notice up to date.
        ReadSealedSettings();
        Fill();
        const uint32_t outside = Child(GM_DECK_EDITOR_CHILD_OUTSIDE);
        if (IDeckInOutpost() && outside)
            FrameDestroy(outside);
        else if (!IDeckInOutpost() && !outside)
            CreateOutsideNotice();
        // Fill applies visibility only when the empty notice changes, and the outside notice is
        // created after it, so the starting mode has to be applied here.
        ApplyVisibility();
        for (uint32_t msgId : EDITOR_UI_MESSAGES)
            FrameSubscribe(m_frameId, msgId);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t*) override {
        switch (hdr->msgId) {
        case GM_DECK_MSG_SET_AGENT:
            // The agent id is the pointer's own value; 0 means no agent.
            SetAgent(uint32_t(reinterpret_cast<uintptr_t>(data)));
            return true;
        case FRAME_MSG_NOTIFY:
            OnNotify(*static_cast<const FrameNotifyRecord*>(data));
            return false;
        case FRAME_MSG_LAYOUT:
            Layout(*static_cast<const FrameMsgLayout*>(data));
            return false;
        case PREF_MSG_FLAG_CHANGED:
            // The single place where a change of mode takes effect. The toggle's click only writes
            // the flag, so a change made elsewhere, such as from the description page, gives the
            // same result.
            if (static_cast<const PrefChange*>(data)->pref == GM_DECK_PREF_FLAG_LIST_MODE) {
                CtlBtnSetChecked(Child(GM_DECK_EDITOR_CHILD_TOGGLE), static_cast<const PrefChange*>(data)->value == 0);
                ApplyVisibility();
                FrameInvalidateLayout(m_frameId);
            }
            return false;
        case UI_MSG_SEALED_DECK_SEED:
            // The seed comes in the broadcast's value word.
            m_settings.seed = uint32_t(reinterpret_cast<uintptr_t>(result));
            // The announcement brings only a seed, so the size is fixed at 20 and each option is
            // set to 1. The other settings keep their earlier values.
            m_settings.size = SEALED_DEALT_SIZE;
            std::fill(std::begin(m_settings.options), std::end(m_settings.options), 1u);
            Fill();
            return false;
        case UI_MSG_SEALED_DECK_SETTINGS:
            // The whole struct is replaced, so a seed of 0 ends a sealed deal and the player's
            // pool is listed again. A null payload changes nothing.
            if (data) {
                m_settings = *static_cast<const GmDeckSealedSettings*>(data);
                Fill();
            }
            return false;
        default:
            OnUiMessage(hdr->msgId, data);
            return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t List() const { return Child(GM_DECK_EDITOR_CHILD_LIST); }
    static bool ListMode() { return PrefGetFlag(GM_DECK_PREF_FLAG_LIST_MODE) != 0; }
    // The test for a nonzero agent keeps "no agent" from matching when there is no controlled
    // character either.
    bool EditsControlled() const { return m_agent && m_agent == CharCliAgentGetControlled(); }
    bool EditsHero() const { return m_agent && CharCliHeroFindAgent(m_agent); }

    void ReadSealedSettings() {
        // Cleared first, so that off a sealed-deck map the seed stays 0 and no deck is dealt.
        m_settings = {};
        const uint32_t map = MissionCliGetMapId();
        // The range test comes first and short-circuits, so an id past the mission table never
        // reaches the map lookup.
        if (map >= MISSIONS || !ConstMapIsSealedDeck(map))
            return;
        m_settings = GmCtlSkListStoredSealedDeck();
        if (m_settings.seed)
            CommCliPrint(CHANNEL_SEALED_DECK, TextEncode(TEXT_SEALED_DECK));
    }

    void CreateNotice(uint32_t code, FrameProc proc, uint32_t text) {
        const uint32_t notice =
            FrameCreate(m_frameId, NOTICE_STYLE, code, proc, const_cast<wchar_t*>(TextEncode(text)), nullptr);
        FramePushClass(notice, UiCtlTipProc, 0);
        FrameSetDepth(notice, 1);
    }

    void CreateOutsideNotice() {
        CreateNotice(GM_DECK_EDITOR_CHILD_OUTSIDE, UiCtlTextShyProc,
                     MissionCliIsRegion5Map() ? TEXT_OUTSIDE_REGION5 : TEXT_OUTSIDE);
        // Opaque while the pointer is over the bar it covers.
        FrameSendMessage(Child(GM_DECK_EDITOR_CHILD_OUTSIDE), UI_CTL_TEXT_SHY_MSG_WATCH,
                         AsData(GM_DECK_EDITOR_CHILD_BAR), nullptr);
    }

    // The toggle shows in both modes. In list mode the empty notice stands in for the list, so at
    // most one of the two is visible. Call this after creating or destroying a notice as well as
    // after a change of mode.
    void ApplyVisibility() const {
        const bool list = ListMode();
        const bool empty = Child(GM_DECK_EDITOR_CHILD_EMPTY) != 0;
        FrameShow(Child(GM_DECK_EDITOR_CHILD_VIEW), !list);
        FrameShow(Child(GM_DECK_EDITOR_CHILD_BAR), list);
        FrameShow(List(), list && !empty);
        if (empty)
            FrameShow(Child(GM_DECK_EDITOR_CHILD_EMPTY), list);
        if (const uint32_t outside = Child(GM_DECK_EDITOR_CHILD_OUTSIDE))
            FrameShow(outside, list);
    }

    // The list's position is its selected skill.
    void SavePosition() const {
        // Nothing is saved for an agent without a remembered word.
        if (uint32_t* word = IDeckRememberedWord(m_agent)) {
            // Starts at 0, which Fill reads as no position to restore.
            GmCtlSkListEntry selection = {0, 0};
            FrameSendMessage(List(), GM_CTL_SK_LIST_MSG_GET_SELECTION, nullptr, &selection);
            *word = selection.skillId;
        }
    }

    void SetAgent(uint32_t agent) {
        if (agent == m_agent)
            return;
        // Must run before m_agent changes: it looks up the word by m_agent, and the list still
        // holds the old agent's selection. Going from agent 1 to agent 2 the other way round would
        // store 1's selected skill under 2.
        SavePosition();
        m_agent = agent;
        void* value = AsData(agent);
        FrameSendMessage(CtlViewGetPageFrame(Child(GM_DECK_EDITOR_CHILD_VIEW)), GM_DECK_MSG_SET_AGENT, value, nullptr);
        FrameSendMessage(Child(GM_DECK_EDITOR_CHILD_BAR), GM_SK_BAR_MSG_SET_AGENT, value, nullptr);
        FrameSendMessage(List(), GM_CTL_SK_LIST_MSG_SET_AGENT, value, nullptr);
        const wchar_t* name = agent ? CharCliAgentGetName(agent) : TextEncode(GM_DECK_TEXT_NONE);
        FrameSendMessage(List(), GM_CTL_SK_LIST_MSG_SET_HEADER,
                         const_cast<wchar_t*>(TextEncodeArgs(TEXT_CAPTION, TEXT_PARAM_SEG1, name, TEXT_PARAM_END)),
                         nullptr);
        Fill();
    }

    void Fill() {
        // Clearing and refilling moves the selection: only the player's own choice is remembered.
        m_filling = true;
        FrameSendMessage(List(), GM_CTL_SK_LIST_MSG_CLEAR, nullptr, nullptr);
        if (m_agent)
            IDeckFillList(List(), m_agent, m_settings);
        // Also needed after a clear without an agent, when the list is left with nothing in it.
        UpdateEmptyNotice();
        // With skill 11 remembered, the clear may report another selection, but OnNotify ignores
        // it while m_filling is set. The word is still 11 here and is selected again.
        const uint32_t* word = IDeckRememberedWord(m_agent);
        if (word && *word)
            FrameSendMessage(List(), GM_CTL_SK_LIST_MSG_SELECT, AsData(*word), nullptr);
        m_filling = false;
    }

    // Acts only when the list turns empty or stops being so. An added skill that leaves the notice
    // as it was returns early, without a new layout.
    void UpdateEmptyNotice() {
        uint32_t empty = 0;
        FrameSendMessage(List(), GM_CTL_SK_LIST_MSG_IS_EMPTY, nullptr, &empty);
        const uint32_t notice = Child(GM_DECK_EDITOR_CHILD_EMPTY);
        if (empty && !notice)
            CreateNotice(GM_DECK_EDITOR_CHILD_EMPTY, CtlTextProc, TEXT_EMPTY);
        else if (!empty && notice)
            FrameDestroy(notice);
        else
            return;
        // A new notice has to hide the list and a destroyed one has to reveal it. Either way the
        // layout must run, since a new notice has no rectangle yet.
        ApplyVisibility();
        FrameInvalidateLayout(m_frameId);
    }

    // The server names the copy that went: one the list does not hold (never listed, or gone
    // with a refill) is logged, as the list refuses to remove what it lacks.
    void RemoveOne(uint32_t skillId) const {
        // Entries are held under the map-linked id, so the server's id is translated before the
        // lookup. An id past the table cannot be translated and is kept as it came.
        GmCtlSkListEntry entry = {skillId < CONST_SKILLS ? GmSkGetMapLinkedSkill(skillId) : skillId, 0};
        uint32_t copies = 0;
        // For 0 or an id past the table the list is not asked: copies stays 0 and the call ends in
        // the warning.
        if (skillId && skillId < CONST_SKILLS)
            FrameSendMessage(List(), GM_CTL_SK_LIST_MSG_GET_COPY_COUNT, &entry, &copies);
        if (!copies) {
            LogMsg(EDITOR_WARNING, "GmDeckEditor: skill %u is not listed and cannot be removed", skillId);
            return;
        }
        FrameSendMessage(List(), GM_CTL_SK_LIST_MSG_REMOVE, &entry, nullptr);
    }

    void ChangeOne(uint32_t msgId, uint32_t skillId) {
        if (msgId == GM_CTL_SK_LIST_MSG_ADD) {
            IDeckAddSkill(List(), skillId, true);
        } else {
            RemoveOne(skillId);
        }
        // An add can be the first entry and a removal the last, so the notice is checked after
        // both.
        UpdateEmptyNotice();
    }

    void OnUiMessage(uint32_t msgId, const void* data) {
        switch (msgId) {
        case UI_MSG_CHAR_PROFESSION_CHANGED:
            // The first word is the agent whose profession changed. Only a hero's list is refilled
            // for it.
            if (FirstWord(data) == m_agent && EditsHero())
                Fill();
            break;
        case UI_MSG_SKILLBAR_CHANGED:
            if (FirstWord(data) == m_agent && MissionCliIsRegion5Map())
                Fill();
            break;
        case UI_MSG_SKILL_COPY_ADDED:
            // Copies belong to the controlled character's pool. A hero's list follows the
            // account's unlocks instead, so these messages leave it alone.
            if (EditsControlled())
                ChangeOne(GM_CTL_SK_LIST_MSG_ADD, FirstWord(data));
            break;
        case UI_MSG_SKILL_COPY_REMOVED:
            if (EditsControlled())
                ChangeOne(GM_CTL_SK_LIST_MSG_REMOVE, FirstWord(data));
            break;
        case UI_MSG_ACCOUNT_SKILL_UNLOCKED:
            if (EditsHero())
                ChangeOne(GM_CTL_SK_LIST_MSG_ADD, FirstWord(data));
            break;
        case UI_MSG_SKILL_KNOWN_CHANGED:
            if (EditsControlled())
                Fill();
            break;
        case UI_MSG_ACCOUNT_SKILLS_RESET:
            if (EditsHero())
                Fill();
            break;
        default:
            break;
        }
    }

    void OnNotify(const FrameNotifyRecord& note) {
        if (note.childCode == GM_DECK_EDITOR_CHILD_TOGGLE && note.notifyId == CTLBTN_NOTIFY_CLICK) {
            // Only the preference is written; the frames change when PREF_MSG_FLAG_CHANGED comes
            // back to OnMessage.
            PrefSetFlag(GM_DECK_PREF_FLAG_LIST_MODE, ListMode() ? 0 : 1);
            return;
        }
        if (note.childCode != GM_DECK_EDITOR_CHILD_LIST)
            return;
        switch (note.notifyId) {
        case GM_CTL_SK_LIST_NOTIFY_SELECTION:
            if (!m_filling)
                SavePosition();
            break;
        case GM_CTL_SK_LIST_NOTIFY_DRAG_SIZE:
            // The value is the address of the sender's size, which the bar fills in, so the
            // dragged icon takes the size of the bar's icons. It must not be null.
            ASSERT_MSG(note.value, "dragModelDims");
            FrameSendMessage(Child(GM_DECK_EDITOR_CHILD_BAR), GM_SK_BAR_MSG_GET_ICON_SIZE, nullptr,
                             reinterpret_cast<void*>(note.value));
            break;
        case GM_CTL_SK_LIST_NOTIFY_MAY_DRAG:
            // The answer goes back through the address in the value: 1 allows the drag, 0 outside
            // an outpost forbids it.
            if (note.value)
                *reinterpret_cast<uint32_t*>(note.value) = IDeckInOutpost() ? 1 : 0;
            break;
        default:
            break;
        }
    }

    Vec2 Measured(uint32_t code, float width) const {
        Vec2 size = {0, 0};
        FrameMeasure(&size, Child(code), {width, 0});
        return size;
    }

    // y grows upward: the bar lies at the bottom, the toggle at the top of the description.
    void Layout(const FrameMsgLayout& layout) const {
        const float width = layout.clientWidth, height = layout.clientHeight;
        const Vec2 toggle = Measured(GM_DECK_EDITOR_CHILD_TOGGLE, 0);
        if (!ListMode()) {
            // For a height of 300 and a toggle 12 high, the toggle lies at 288 and the page gets
            // 288 - 4 = 284. The clamps keep both from going negative in a very low frame.
            const float toggleY = std::max(height - toggle.y, 0.0f);
            FrameSetRect(Child(GM_DECK_EDITOR_CHILD_TOGGLE), {(width - toggle.x) / 2, toggleY}, toggle);
            FrameSetRect(Child(GM_DECK_EDITOR_CHILD_VIEW), {0, 0}, {width, std::max(toggleY - VIEW_GAP, 0.0f)});
            return;
        }
        Vec2 bar = Measured(GM_DECK_EDITOR_CHILD_BAR, width);
        // Capped to the client area, so the centred x below cannot become negative.
        bar = {std::min(bar.x, width), std::min(bar.y, height)};
        const Vec2 barPos = {(width - bar.x) / 2, 0};
        FrameSetRect(Child(GM_DECK_EDITOR_CHILD_BAR), barPos, bar);
        if (const uint32_t outside = Child(GM_DECK_EDITOR_CHILD_OUTSIDE))
            FrameSetRect(outside, barPos, bar);
        // Centred on the bar and resting on its top edge: in a width of 400, a 320 by 40 bar
        // starts at x 40, and a 64 wide toggle at 40 + 128 = 168, y 40.
        FrameSetRect(Child(GM_DECK_EDITOR_CHILD_TOGGLE), {barPos.x + (bar.x - toggle.x) / 2, bar.y}, toggle);
        // Measured from the bar, not from the toggle: over a bar 40 high the list starts at 42,
        // while a toggle 12 high reaches 52, so the two overlap there.
        const float listY = bar.y + LIST_GAP;
        const Vec2 listSize = {width, std::max(height - listY, 0.0f)};
        FrameSetRect(List(), {0, listY}, listSize);
        if (const uint32_t empty = Child(GM_DECK_EDITOR_CHILD_EMPTY))
            FrameSetRect(empty, {0, listY}, listSize);
    }

    // 0 while no agent is set.
    uint32_t m_agent = 0;
    GmDeckSealedSettings m_settings = {};
    // True only while Fill runs, so that OnNotify does not save the selections Fill causes.
    bool m_filling = false;
};

}  // namespace

// DeckEditor is local to this file, so other code creates the editor through this frame procedure.
uint32_t GmDeckEditorProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<DeckEditor>(hdr, data, result);
}
