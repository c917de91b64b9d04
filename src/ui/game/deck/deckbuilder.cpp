// The deck builder window of deckbuilder.h: its children, the character it edits, the secondary
// profession choice and its layout.
#include "ui/game/deck/deckbuilder.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/account/accountcli.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/const/constchar.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frnonclient.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/deck/deckint.h"
#include "ui/game/gmposseroster.h"
#include "ui/game/gmskbar.h"
#include "ui/game/templates/templatesstoragemenu.h"
#include "ui/uictlborder.h"
#include "ui/uictldivider.h"
#include "ui/uictlskins.h"

namespace {

// Severity of both warnings logged here: an agent that cannot be edited, and a profession pair
// that cannot be listed.
const int DECK_WARNING = 2;

const uint32_t CHILD_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t DIVIDER_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
// The window takes drops (a skill dragged off the bar onto it).
const uint32_t MOUSE_FLAG_DROPS = 8;

const uint32_t TEXT_HERO_ACTIVE = 10;
const uint32_t TEXT_HERO_IDLE = 11;
const uint32_t TEXT_TITLE = 35886;
const uint32_t TEXT_TITLE_REGION5 = 78942;
const uint32_t TEXT_TITLE_OF = 51772;
const uint32_t TEXT_PROFESSION_LABEL = 44161;
const uint32_t TEXT_PROFESSION_PAIR = 44162;
const uint32_t LABEL_COLOR = 0xFFFFEAB8;
const uint32_t LABEL_TEXT_FLAGS = 16;
const int32_t LABEL_TEXT_STYLE = 8;

// Heroes may take any secondary profession.
const uint32_t HERO_PROFESSIONS = 2047;
// Cleared once the player has seen the window with its attribute panel.
const uint32_t PREF_FLAG_ATTRIB_HINT = 49;
// The drop answer that has the skill slot take its skill off the bar.
const int32_t DROP_RESULT_OFF_BAR = 5;

// Spacing used by Layout and LayOutProfessionRow, in the same units as the client size they divide
// up.
const float ROSTER_GAP = 3;
const float TEMPLATES_LEFT = 1;
const float TEMPLATES_GAP = 10;
const float LABEL_GAP = 5;
// Keeps the list's width positive when the menu and label use up the row: with a width of 80 and x
// already at 86, the list gets 1e-6 rather than -6.
const float LIST_MIN_WIDTH = 1e-6f;
const float PANEL_GAP = 6;

const uint32_t DECK_UI_MESSAGES[] = {UI_MSG_PROFESSION_SECONDARY_BITS, UI_MSG_CHAR_PROFESSION_CHANGED,
                                     UI_MSG_DECK_BUILDER_QUERY_AGENT};

// Callers pass a profession below CHAR_PROFESSIONS; AddProfessions makes sure of that through
// ProfessionsValid before any name is looked up.
const wchar_t* ProfessionName(uint32_t profession) {
    return TextEncode(ConstCharGetProfessionName(profession));
}

// The window edits the controlled character or one of its heroes, which its roster shows; another
// agent asked for is logged and the roster's choice kept.
bool Editable(uint32_t agent) {
    // Only the agent in the create parameter goes through this check; a choice notified by the
    // roster goes straight to Select.
    if (agent == CharCliAgentGetControlled() || CharCliHeroFindAgent(agent))
        return true;
    LogMsg(DECK_WARNING, "GmDeckBuilder: agent %u is neither the character nor a hero; not edited", agent);
    return false;
}

// Keeps one edited agent, m_agent, and makes the children follow it. The roster is the source of
// the choice: its selection, read at creation or notified later, goes through Select, which passes
// the agent to the children, refills the profession list, sets the title and broadcasts the
// change. Profession messages for that agent refill the list again, and a pick in the list goes
// out as a request for a new secondary profession. Layout and title depend on which children are
// shown.
class DeckBuilder : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        FrameSetMouseFlags(m_frameId, MOUSE_FLAG_DROPS, 0);
        // The children come first because the steps below reach the roster and the attribute panel
        // by child code.
        CreateChildren();
        for (uint32_t msgId : DECK_UI_MESSAGES)
            FrameSubscribe(m_frameId, msgId);
        const auto* requested = static_cast<const uint32_t*>(createParam);
        // A null parameter or an agent of 0 leaves the roster's own choice. A valid request is
        // made through the roster rather than by calling Select, so that the roster and the window
        // agree on the agent.
        if (requested && *requested && Editable(*requested))
            FrameSendMessage(Child(GM_DECK_CHILD_ROSTER), POSSE_ROSTER_MSG_SELECT, const_cast<uint32_t*>(requested),
                             nullptr);
        uint32_t current = 0;
        FrameSendMessage(Child(GM_DECK_CHILD_ROSTER), POSSE_ROSTER_MSG_GET_SELECTED, nullptr, &current);
        // Reading the choice back covers both an agent asked for and the roster's default. If the
        // roster has already notified this choice, Select finds the same agent and returns, so it
        // is published once.
        Select(current);
        // The panel is hidden in region-5 maps, so opening the window there leaves the flag as it
        // was.
        if (FrameIsShown(Child(GM_DECK_CHILD_ATTRIB_PANEL)))
            PrefSetFlag(PREF_FLAG_ATTRIB_HINT, 0);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY:
            OnNotify(*static_cast<const FrameNotifyRecord*>(data));
            return false;
        case FRAME_MSG_LAYOUT:
            Layout(*static_cast<const FrameMsgLayout*>(data));
            return false;
        case FRAME_MSG_DROP_QUERY:
            OnDropQuery(*static_cast<const FrameMsgDropTarget*>(data));
            return true;
        case UI_MSG_PROFESSION_SECONDARY_BITS:
        case UI_MSG_CHAR_PROFESSION_CHANGED:
            // The message data begins with the id of the agent concerned. While the player is
            // edited, a change to a hero's professions leaves the list alone.
            if (data && *static_cast<const uint32_t*>(data) == m_agent)
                FillProfessions();
            return false;
        case UI_MSG_DECK_BUILDER_QUERY_AGENT:
            // The answer is written through this pointer, so whoever asks must supply a word for
            // it.
            ASSERT_MSG(data, "agentId");
            ASSERT_MSG(!FrameIsDestroying(m_frameId), "!FrameIsDestroying(m_frameId)");
            *static_cast<uint32_t*>(data) = m_agent;
            return false;
        default:
            return false;
        }
    }

    ~DeckBuilder() override {
        // The skill bars stop darkening their slots for this window.
        m_agent = 0;
        // Null is also how agent 0 travels, so a listener that saw a hero's id while the window
        // was open sees 0 when it closes.
        FrameBroadcast(UI_MSG_DECK_BUILDER_AGENT, nullptr, 0);
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void CreateChildren() {
        const uint32_t panel =
            FrameCreate(m_frameId, CHILD_STYLE, GM_DECK_CHILD_ATTRIB_PANEL, GmDeckAttribPanelProc, nullptr, nullptr);
        FramePushClass(panel, UiCtlBorderProc, 0);
        FrameCreate(m_frameId, CHILD_STYLE, GM_DECK_CHILD_PROFESSIONS, UiCtlDropListProc, nullptr, nullptr);
        const uint32_t templates =
            FrameCreate(m_frameId, CHILD_STYLE, GM_DECK_CHILD_TEMPLATES, TemplatesStorageMenuProc, nullptr, nullptr);
        // The type is set once here, while the agent is sent by each Select. Both travel as the
        // pointer's own value, not as an address to read.
        FrameSendMessage(templates, TEMPLATES_STORAGE_MENU_MSG_SET_TYPE,
                         reinterpret_cast<void*>(uintptr_t(ACCOUNT_TEMPLATE_TYPE_SKILL)), nullptr);
        FrameCreate(m_frameId, DIVIDER_STYLE, GM_DECK_CHILD_DIVIDER, UiCtlDividerProc, nullptr, nullptr);
        const uint32_t label = FrameCreate(m_frameId, CHILD_STYLE, GM_DECK_CHILD_LABEL, CtlTextProc,
                                           const_cast<wchar_t*>(TextEncode(TEXT_PROFESSION_LABEL)), nullptr);
        CtlTextSetColor(label, LABEL_COLOR);
        CtlTextSetTextStyle(label, LABEL_TEXT_FLAGS);
        FrameSetTextStyle(label, LABEL_TEXT_STYLE);
        FrameCreate(m_frameId, CHILD_STYLE, GM_DECK_CHILD_ROSTER, GmPosseRosterProc, nullptr, nullptr);
        FrameCreate(m_frameId, CHILD_STYLE, GM_DECK_CHILD_EDITOR, GmDeckEditorProc, nullptr, nullptr);
        // In region-5 maps everything but the editor is hidden, yet still created, so Select can
        // message the children without a special case. Layout and SetTitle test visibility instead
        // of the map's region for their rows and the name.
        if (!MissionCliIsRegion5Map())
            return;
        for (uint32_t code : {GM_DECK_CHILD_ATTRIB_PANEL, GM_DECK_CHILD_PROFESSIONS, GM_DECK_CHILD_TEMPLATES,
                              GM_DECK_CHILD_DIVIDER, GM_DECK_CHILD_LABEL, GM_DECK_CHILD_ROSTER})
            FrameShow(Child(code), false);
    }

    void Select(uint32_t agent) {
        // Choosing the edited agent again must not refill the list or publish anything.
        if (agent == m_agent)
            return;
        // Set before the calls below, because FillProfessions and SetTitle read it and a query
        // arriving meanwhile is answered from it.
        m_agent = agent;
        void* value = reinterpret_cast<void*>(uintptr_t(agent));
        FrameSendMessage(Child(GM_DECK_CHILD_ATTRIB_PANEL), GM_DECK_MSG_SET_AGENT, value, nullptr);
        FrameSendMessage(Child(GM_DECK_CHILD_EDITOR), GM_DECK_MSG_SET_AGENT, value, nullptr);
        FrameSendMessage(Child(GM_DECK_CHILD_TEMPLATES), TEMPLATES_STORAGE_MENU_MSG_SET_AGENT, value, nullptr);
        FillProfessions();
        SetTitle();
        // Sent last, so listeners run once the window's own children have the new agent.
        FrameBroadcast(UI_MSG_DECK_BUILDER_AGENT, value, 0);
    }

    void SetTitle() const {
        const uint32_t title = MissionCliIsRegion5Map() ? TEXT_TITLE_REGION5 : TEXT_TITLE;
        // The name is added only beside a visible roster; with the roster hidden or no agent the
        // plain title stands.
        if (m_agent && FrameIsShown(Child(GM_DECK_CHILD_ROSTER)))
            FrameSetTitle(m_frameId, TextEncodeArgs(TEXT_TITLE_OF, TEXT_PARAM_SEG1, TextEncode(title), TEXT_PARAM_SEG2,
                                                    CharCliAgentGetName(m_agent), TEXT_PARAM_END));
        else
            FrameSetTitle(m_frameId, TextEncode(title));
    }

    // The professions come from the server: a pair the list cannot offer leaves it empty.
    bool ProfessionsValid(uint32_t primary, uint32_t secondary) const {
        // The bounds keep the name lookups in range and ensure that the loop in AddProfessions
        // meets the secondary. Warrior with 0 passes, as no secondary is normal; 2 with 2, 0 with
        // 0, and 1 with 40 are refused.
        if (primary < CHAR_PROFESSIONS && secondary < CHAR_PROFESSIONS && primary != secondary)
            return true;
        LogMsg(DECK_WARNING, "GmDeckBuilder: agent %u has primary %u and secondary %u; no profession is offered",
               m_agent, primary, secondary);
        return false;
    }

    const wchar_t* ProfessionText(uint32_t primary, uint32_t profession, const CharCliHeroActive* hero) const {
        const wchar_t* text;
        if (profession != CHAR_PROFESSION_NONE)
            text = TextEncodeArgs(TEXT_PROFESSION_PAIR, TEXT_PARAM_SEG1, ProfessionName(primary), TEXT_PARAM_SEG2,
                                  ProfessionName(profession), TEXT_PARAM_END);
        else
            text = primary != CHAR_PROFESSION_NONE ? ProfessionName(primary) : TextEncode(GM_DECK_TEXT_NONE);
        if (!hero)
            return text;
        // A hero without data gets the idle text, the same as one whose flags are 0.
        const CharCliHeroData* data = CharCliHeroGetData(hero->hero);
        return TextConcat(text, data && data->flags ? TEXT_HERO_ACTIVE : TEXT_HERO_IDLE);
    }

    void FillProfessions() {
        const uint32_t list = Child(GM_DECK_CHILD_PROFESSIONS);
        // Filling selects items; only the player's own choice goes to the server.
        m_filling = true;
        FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
        if (m_agent)
            AddProfessions(list);
        m_filling = false;
        // The count comes from the list itself, so a refused pair gives 0. One entry is no choice
        // either: secondary 2 with no unlocked professions lists only 2 and stays disabled, even
        // in an outpost.
        uint32_t count = 0;
        FrameSendMessage(list, CTL_DROPLIST_MSG_GET_COUNT, &count, nullptr);
        FrameEnable(list, IDeckInOutpost() && count > 1);
    }

    void AddProfessions(uint32_t list) const {
        const uint32_t primary = CharCliAgentGetPrimaryProfession(m_agent);
        const uint32_t secondary = CharCliAgentGetSecondaryProfession(m_agent);
        if (!ProfessionsValid(primary, secondary))
            return;
        const CharCliHeroActive* hero = CharCliHeroFindAgent(m_agent);
        // 2047 has bits 0 to 10 set, one per profession number; the player's mask is read the same
        // way.
        const uint32_t allowed = hero ? HERO_PROFESSIONS : CharCliAgentGetProfessionFlags(m_agent);
        uint32_t selected = 0, count = 0;
        for (uint32_t profession = 0; profession < CHAR_PROFESSIONS; ++profession) {
            const bool offered =
                profession != CHAR_PROFESSION_NONE && profession != primary && (allowed & (1u << profession));
            // The current secondary is listed even if the mask lacks it, and 0 appears only as the
            // current one. For a warrior (1) with secondary 3 and bits 0, 1 and 4, the list is 3,
            // 4: 0 is none, 1 is the primary.
            if (profession != secondary && !offered)
                continue;
            CtlDropListAdd add = {ProfessionText(primary, profession, hero), profession};
            FrameSendMessage(list, CTL_DROPLIST_MSG_ADD_ITEM, &add, nullptr);
            // The selection is a position in the list, not a profession number. With entries 0, 2,
            // 3 and secondary 3, it is 2. The secondary is met exactly once, so this is always
            // set.
            if (profession == secondary)
                selected = count;
            ++count;
        }
        FrameSendMessage(list, CTL_DROPLIST_MSG_SET_SELECTION, reinterpret_cast<void*>(uintptr_t(selected)), nullptr);
    }

    void OnNotify(const FrameNotifyRecord& note) {
        if (note.childCode == GM_DECK_CHILD_ROSTER && note.notifyId == POSSE_ROSTER_NOTIFY_SELECTED) {
            Select(uint32_t(note.value));
            return;
        }
        // Selections made while filling are ignored; otherwise each refill would send a profession
        // request of its own.
        if (note.childCode != GM_DECK_CHILD_PROFESSIONS || note.notifyId != CTL_DROPLIST_NOTIFY_SELECTED || m_filling ||
            !m_agent)
            return;
        // The notification gives the item's position; the list turns it into the profession stored
        // by AddProfessions. The list is refilled only when a profession message for this agent
        // arrives.
        CtlDropListItemValue item = {uint32_t(note.value), 0};
        FrameSendMessage(Child(GM_DECK_CHILD_PROFESSIONS), CTL_DROPLIST_MSG_GET_ITEM_VALUE, &item, nullptr);
        CharCliSetSecondaryProfession(m_agent, item.value);
    }

    // A skill dragged off a bar and let go over the window leaves the bar, in an outpost.
    void OnDropQuery(const FrameMsgDropTarget& drop) const {
        if (drop.dataWord != MOUSE_OP_DRAG_SKILL || !drop.data || !IDeckInOutpost())
            return;
        // An index equal to CHAR_SKILL_HOTKEYS marks a skill dragged from the list, not from a bar
        // slot. The drop result is then left untouched, as it is for other drags and outside an
        // outpost.
        if (static_cast<const GmSkDragSkill*>(drop.data)->hotKeyIndex != CHAR_SKILL_HOTKEYS)
            *drop.dropResult = DROP_RESULT_OFF_BAR;
    }

    float MeasuredHeight(uint32_t code, float width) const {
        Vec2 size = {0, 0};
        FrameMeasure(&size, Child(code), {width, 0});
        return size.y;
    }
    float MeasuredWidth(uint32_t code) const {
        Vec2 size = {0, 0};
        FrameMeasure(&size, Child(code), {0, 0});
        return size.x;
    }
    bool Shown(uint32_t code) const { return FrameIsShown(Child(code)); }

    // From the top down; y grows upward, so `top` falls as rows are placed.
    void Layout(const FrameMsgLayout& layout) const {
        const float width = layout.clientWidth;
        float top = layout.clientHeight;
        // Hidden rows take no height. In a region-5 map all three blocks are skipped, and the
        // editor gets the whole client area.
        if (Shown(GM_DECK_CHILD_ROSTER) || Shown(GM_DECK_CHILD_DIVIDER)) {
            const float roster = MeasuredHeight(GM_DECK_CHILD_ROSTER, width);
            // Rectangles are placed by their lower edge, so the height comes off before placing.
            // With a client height of 400, a roster of 50 lies at 350; after the gap of 3, a
            // divider of 10 lies at 337, where the next row starts.
            top -= roster;
            FrameSetRect(Child(GM_DECK_CHILD_ROSTER), {0, top}, {width, roster});
            top -= ROSTER_GAP;
            const float divider = MeasuredHeight(GM_DECK_CHILD_DIVIDER, width);
            top -= divider;
            FrameSetRect(Child(GM_DECK_CHILD_DIVIDER), {0, top}, {width, divider});
        }
        if (Shown(GM_DECK_CHILD_PROFESSIONS) || Shown(GM_DECK_CHILD_LABEL) || Shown(GM_DECK_CHILD_TEMPLATES))
            top = LayOutProfessionRow(width, top);
        if (Shown(GM_DECK_CHILD_ATTRIB_PANEL)) {
            // The panel gets at most the height that is left: with 150 left and 200 wanted it
            // takes 150, top falls to -6 after the gap, and the editor's height is held at 0.
            const float panel = std::min(MeasuredHeight(GM_DECK_CHILD_ATTRIB_PANEL, width), std::max(top, 0.0f));
            top -= panel;
            FrameSetRect(Child(GM_DECK_CHILD_ATTRIB_PANEL), {0, top}, {width, panel});
            top -= PANEL_GAP;
        }
        FrameSetRect(Child(GM_DECK_CHILD_EDITOR), {0, 0}, {width, std::max(top, 0.0f)});
    }

    float LayOutProfessionRow(float width, float top) const {
        // The tallest of the three sets the row height, and the others are centred in it.
        const float row = std::max({MeasuredHeight(GM_DECK_CHILD_TEMPLATES, 0), MeasuredHeight(GM_DECK_CHILD_LABEL, 0),
                                    MeasuredHeight(GM_DECK_CHILD_PROFESSIONS, 0)});
        const float bottom = top - row;
        float x = TEMPLATES_LEFT;
        // Each call moves x past the child just placed, so the calls must run from left to right.
        auto place = [&](uint32_t code, float w) {
            const float h = MeasuredHeight(code, 0);
            FrameSetRect(Child(code), {x, bottom + (row - h) / 2}, {w, h});
            x += w;
        };
        place(GM_DECK_CHILD_TEMPLATES, MeasuredWidth(GM_DECK_CHILD_TEMPLATES));
        x += TEMPLATES_GAP;
        place(GM_DECK_CHILD_LABEL, MeasuredWidth(GM_DECK_CHILD_LABEL));
        x += LABEL_GAP;
        // The list takes the rest of the width. With a menu of 20 and a label of 50, x goes 1, 21,
        // 31, 81, 86, so a width of 300 leaves 214.
        place(GM_DECK_CHILD_PROFESSIONS, std::max(width - x, LIST_MIN_WIDTH));
        return bottom;
    }

    // 0 means nobody is edited: the list stays empty and a pick in it sends nothing.
    uint32_t m_agent = 0;
    // True only while FillProfessions changes the list, so that OnNotify can tell its selections
    // from the player's.
    bool m_filling = false;
};

}  // namespace

// The create parameter is an address to read the agent id from, unlike GM_DECK_MSG_SET_AGENT,
// which carries the id in the pointer itself.
uint32_t GmDeckBuilderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<DeckBuilder>(hdr, data, result);
}
