// The hero and henchman rows of the party search's lists (ptsearchint.h): a name line, the
// in-party mark and the selection highlight; and what the search's row lists tell their parents.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliapi.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/gmagentdoll.h"
#include "ui/game/party/ptsearchint.h"
#include "ui/game/party/ptutil.h"
#include "ui/uictltip.h"

namespace {

// Shows one hero or henchman as a selectable row, and supplies the colour, tooltip and
// notification helpers that the search's lists share. The base class builds and lays out the row,
// while the derived classes supply the name line and, for heroes, a tooltip. Selection and party
// membership arrive as messages, are kept as bits in m_state and are turned into colours by
// SetColors. A mouse press changes no state here: it goes up to the list as a notification, and
// IPtSearchRelayRows translates what the list reports for the page's parent.
const uint32_t ROW_CHILD_NAME = 0;
const uint32_t ROW_CHILD_IN_PARTY = 1;
const uint32_t ROW_CHILD_SELECTION = 2;
const uint32_t ROW_TEXT_STYLE = 0x80000;
const uint32_t ROW_TEXT_MEMBER_LINE = 1222;
const uint32_t ROW_TEXT_IN_PARTY = 57760;

const float ROW_HEIGHT = 24;
const float ROW_MARGIN_X = 4;
const float ROW_MARGIN_Y = 2;

// A hero's tooltip: the description of the hero's table record.
const uint32_t HERO_TEXT_DESCRIPTION = 2;

// The two bits are independent: a row can be selected and in the party at once, which gives the
// name four possible colours.
const uint32_t ROW_STATE_IN_PARTY = 0x1;
const uint32_t ROW_STATE_SELECTED = 0x2;

// OnCreate calls the virtual NameLine before a derived class's own creation code has run, so
// NameLine may rely on m_id but on nothing a derived OnCreate sets up later.
class PtSearchMember : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        // The id travels by value inside the pointer, so an id of 0 looks like a null pointer and
        // trips the assertion.
        ASSERT_MSG(createParam, "msg.createParam");
        m_id = uint32_t(uintptr_t(createParam));
        uint32_t name = FrameCreate(m_frameId, ROW_TEXT_STYLE, ROW_CHILD_NAME, CtlTextProc, nullptr, nullptr);
        CtlTextSetCodedText(name, NameLine());
        uint32_t mark = FrameCreate(m_frameId, ROW_TEXT_STYLE, ROW_CHILD_IN_PARTY, CtlTextProc, nullptr, nullptr);
        CtlTextSetCodedText(mark, TextEncode(ROW_TEXT_IN_PARTY));
        // Hidden to match m_state, which starts at 0. The in-party message shows or hides the mark
        // only when the bit flips, so the two must start out in agreement.
        FrameShow(mark, false);
        uint32_t selection = FrameCreate(m_frameId, 0, ROW_CHILD_SELECTION, GmCtlSelectionProc, nullptr, nullptr);
        FrameSetDepth(selection, -1);
        // Last, because it addresses all three children.
        SetColors();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_MOUSE_DOWN: {
            const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
            // A double click sends the activation in place of a selection request, so the row is
            // selected by the single press that precedes it. m_id serves as the row's code because
            // the page adds the row under the same number.
            if (mouse.button == 0)
                FrameNotify(m_frameId, mouse.doubleClick ? PT_SEARCH_ENTRY_NOTIFY_ACTIVATE : CTL_FRAMELIST_ITEM_NOTIFY_SELECT_ME,
                            m_id, nullptr);
            return false;
        }
        case FRAME_MSG_MOUSE_OVER:
            FrameSendMessage(Child(ROW_CHILD_SELECTION), GM_CTL_SELECTION_MSG_HIGHLIGHT, data, nullptr);
            return false;
        case FRAME_MSG_MOVED:
            OnMoved();
            return false;
        case FRAME_MSG_LAYOUT: Place(*static_cast<const FrameMsgLayout*>(data)); return true;
        case FRAME_MSG_MEASURE: {
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            *measure.result = Vec2{measure.availWidth, ROW_HEIGHT};
            return true;
        }
        case CTL_FRAMELIST_ITEM_DESELECTED:
        case CTL_FRAMELIST_ITEM_SELECTED:
            SetState(ROW_STATE_SELECTED, hdr->msgId == CTL_FRAMELIST_ITEM_SELECTED);
            return true;
        case PT_SEARCH_MEMBER_MSG_IN_PARTY: {
            bool inParty = data != nullptr;
            // The mark takes width from the name line, so a flip needs a new layout. An unchanged
            // flag, as when a page unmarks rows that were not marked, costs none.
            if (inParty != ((m_state & ROW_STATE_IN_PARTY) != 0)) {
                FrameShow(Child(ROW_CHILD_IN_PARTY), inParty);
                FrameInvalidateLayout(m_frameId);
            }
            // Has to follow the comparison above, which needs the old bit.
            SetState(ROW_STATE_IN_PARTY, inParty);
            return true;
        }
        default: return false;
        }
    }

protected:
    virtual const wchar_t* NameLine() const = 0;
    virtual void OnMoved() {}

    uint32_t m_id = 0;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void SetState(uint32_t bit, bool on) {
        // With m_state 0x1, setting 0x2 gives 0x3, and clearing 0x1 then leaves 0x2.
        m_state = on ? m_state | bit : m_state & ~bit;
        SetColors();
    }

    void SetColors() const {
        bool selected = (m_state & ROW_STATE_SELECTED) != 0;
        FrameSendMessage(Child(ROW_CHILD_SELECTION), GM_CTL_SELECTION_MSG_PRESSED, reinterpret_cast<void*>(uintptr_t(selected)),
                         nullptr);
        CtlTextSetColor(Child(ROW_CHILD_NAME), IPtSearchEntryColor(selected, (m_state & ROW_STATE_IN_PARTY) != 0));
        // The mark uses the own colours without looking at the membership bit, as it is shown only
        // while that bit is set.
        CtlTextSetColor(Child(ROW_CHILD_IN_PARTY), selected ? PT_SEARCH_COLOR_OWN_SELECTED : PT_SEARCH_COLOR_OWN);
    }

    // The highlight across the row, the in-party mark at its right, the name line in the rest.
    void Place(const FrameMsgLayout& layout) const {
        FrameSetRect(Child(ROW_CHILD_SELECTION), Vec2{0, 0}, Vec2{layout.clientWidth, layout.clientHeight});
        // `right` is the edge still free for the name. In a row 200 wide with a mark 50 wide it
        // goes from 196 to 146, where the mark starts, and then to 142, so the name covers 4 to
        // 142. Without the mark the name reaches 196.
        float right = layout.clientWidth - ROW_MARGIN_X;
        float height = layout.clientHeight - 2 * ROW_MARGIN_Y;
        uint32_t mark = Child(ROW_CHILD_IN_PARTY);
        if (FrameIsShown(mark)) {
            Vec2 size;
            FrameMeasure(&size, mark, Vec2{0, 0});
            right -= size.x;
            FrameSetRect(mark, Vec2{right, ROW_MARGIN_Y}, Vec2{size.x, height});
            right -= ROW_MARGIN_X;
        }
        // In a row too narrow for the margins and the mark, the name gets width 0 instead of a
        // negative one.
        FrameSetRect(Child(ROW_CHILD_NAME), Vec2{ROW_MARGIN_X, ROW_MARGIN_Y}, Vec2{right > ROW_MARGIN_X ? right - ROW_MARGIN_X : 0, height});
    }

    uint32_t m_state = 0;
};

class PtSearchHero : public PtSearchMember {
public:
    void OnCreate(void* createParam) override {
        // Runs first because it sets m_id, which the range check and the table lookup below read.
        PtSearchMember::OnCreate(createParam);
        // The hero ids of the account come from the game server.
        if (m_id >= CONST_HEROES) {
            // Such a hero keeps its row and its name; indexing the table with its id would read
            // past the end.
            LogMsg(2, "PtSearchHero: hero %u is past the table: no tooltip", m_id);
            return;
        }
        const wchar_t* tip = TextEncode(ConstHeroGetClientData(m_id)->text[HERO_TEXT_DESCRIPTION]);
        // The size is in bytes and includes the terminator: a text of 10 characters passes 11 *
        // sizeof(wchar_t).
        FrameSetTooltip(m_frameId, 0, UiTipProc, tip, uint32_t((StrLen(tip) + 1) * sizeof(wchar_t)));
    }

private:
    // A move can carry the row across the middle of the screen, which changes the side the tooltip
    // belongs on.
    void OnMoved() override { IPtSearchPlaceTooltip(m_frameId); }
    const wchar_t* NameLine() const override {
        // The character client must already hold the hero's data when the row is created. The line
        // is built once, so later changes to that data do not reach an existing row.
        const CharCliHeroData* hero = CharCliHeroGetData(m_id);
        ASSERT_MSG(hero, "charHeroData");
        return PtGetHeroLine(*hero);
    }
};

class PtSearchHenchman : public PtSearchMember {
    const wchar_t* NameLine() const override {
        // The profession's text lives only until the next encoding.
        TArray<wchar_t> professions;
        TextAppendCodedTo(&professions, GmGetAgentProfessionText(m_id, true));
        return TextEncodeArgs(ROW_TEXT_MEMBER_LINE, TEXT_PARAM_SEG1, professions.Ptr(), TEXT_PARAM_STR2,
                              CharCliAgentGetName(m_id), TEXT_PARAM_END);
    }
};

}  // namespace

// Selecting an own entry only lightens its grey, from 0xFFA0A0A0 to 0xFFB4B4B4, so it still
// differs from a selected entry that is not own.
uint32_t IPtSearchEntryColor(bool selected, bool own) {
    if (selected)
        return own ? PT_SEARCH_COLOR_OWN_SELECTED : PT_SEARCH_COLOR_SELECTED;
    return own ? PT_SEARCH_COLOR_OWN : PT_SEARCH_COLOR_TEXT;
}

void IPtSearchPlaceTooltip(uint32_t frameId) {
    const uint32_t near = FRAME_TIP_LOWER | (PtIsInLeftHalf(frameId) ? FRAME_TIP_RIGHT : FRAME_TIP_LEFT);
    // `near` is a subset of these four flags, so the exclusive or leaves the opposite pair. For a
    // row in the left half `near` is lower and right, and the other argument becomes upper and
    // left.
    const uint32_t corners = FRAME_TIP_LOWER | FRAME_TIP_LEFT | FRAME_TIP_RIGHT | FRAME_TIP_UPPER;
    FrameUpdateTooltip(frameId, near, near ^ corners, Vec2{0, 0});
}

void IPtSearchRelayRows(uint32_t frameId, const FrameNotifyRecord& note) {
    switch (note.notifyId) {
    case CTL_FRAMELIST_NOTIFY_ITEM: {
        // For this notification the value is a pointer to the row's own record, while for a
        // selection it is the row's code. Only the double click is relayed from it, with value 0,
        // so the parent has to ask the page which row is selected.
        const auto* row = reinterpret_cast<const FrameNotifyRecord*>(note.value);
        if (row && row->notifyId == PT_SEARCH_ENTRY_NOTIFY_ACTIVATE)
            FrameNotify(frameId, PT_SEARCH_PAGE_NOTIFY_ACTIVATE, 0, nullptr);
        break;
    }
    case CTL_FRAMELIST_NOTIFY_DESELECTED: FrameNotify(frameId, PT_SEARCH_PAGE_NOTIFY_SELECTION, 0, nullptr); break;
    case CTL_FRAMELIST_NOTIFY_SELECTED: FrameNotify(frameId, PT_SEARCH_PAGE_NOTIFY_SELECTION, note.value, nullptr); break;
    default: break;
    }
}

uint32_t PtSearchHeroProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtSearchHero>(hdr, data, result);
}

uint32_t PtSearchHenchmanProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtSearchHenchman>(hdr, data, result);
}
