// The heroes page and the henchmen page of the party search (ptsearchpages.h): a scrolled list
// with one selection, whose rows follow the character client's pool and the own party.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/party/partycli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "ui/game/party/ptsearchint.h"
#include "ui/game/party/ptsearchpages.h"
#include "ui/game/party/ptutil.h"
#include "ui/uictlborder.h"
#include "ui/uictlskins.h"

namespace {

// Keeps a scrolled list of heroes or henchmen with one selection and marks the rows whose members
// are in the own party. The base class creates the list and then calls the derived page's Fill,
// which adds the rows and subscribes to UI messages, and its Refresh, which sets the marks. Later
// messages add, remove or mark single rows through OnUiMessage. A row's code is the hero id or
// agent id itself, so adding, marking and the reported selection share one number.
const uint32_t MEMBERS_CHILD_VIEW = 0;
const uint32_t MEMBERS_VIEW_STYLE = 0x20000;
const uint32_t MEMBERS_LIST_STYLE = 0x1C000;

// Both ends are included. The filling of the heroes page and its handling of a later addition use
// the same range, so a hero is judged alike whenever it arrives.
const uint32_t MEMBERS_PROFESSION_FIRST = 1;
const uint32_t MEMBERS_PROFESSION_LAST = 10;

// What both pages share: the scrolled list, its selection and its notifications.
class PtSearchMemberList : public CtlInstance {
public:
    void OnCreate(void*) override {
        CtlViewChild list = {MEMBERS_LIST_STYLE, CtlFrameListSelectProc, nullptr};
        uint32_t view = FrameCreate(m_frameId, MEMBERS_VIEW_STYLE | FRAME_STYLE_FILL_PARENT, MEMBERS_CHILD_VIEW, UiCtlViewProc, &list,
                                    nullptr);
        FramePushClass(view, UiCtlBorderProc, UI_CTL_BORDER_LIST);
        // Fill goes first because Refresh can mark only rows that exist.
        Fill();
        Refresh();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnListNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case PT_SEARCH_PAGE_MSG_GET_SELECTION: {
            ASSERT_MSG(data, "selection");
            // The answer is written through `data`, not through `result`, and is 0 when no row is
            // selected.
            CtlFrameListSelection selection = CtlFrameListGetSelection(List());
            *static_cast<uint32_t*>(data) = selection.hasSelection ? selection.code : 0;
            return true;
        }
        // A newly set own party can have entirely different members, so the marks are rebuilt
        // instead of adjusted.
        case UI_MSG_PARTY_OWN_CHANGED: Refresh(); return false;
        // For a UI message `result` is not a pointer to write to but a plain number, such as the
        // agent of a withdrawn henchman.
        default: return OnUiMessage(hdr->msgId, data, uint32_t(uintptr_t(result)));
        }
    }

protected:
    virtual void Fill() = 0;
    // Marks the rows of the own party's members, and only those.
    virtual void Refresh() = 0;
    // A UI message of the page's subscriptions; `value` is the broadcaster's value word.
    virtual bool OnUiMessage(uint32_t msgId, const void* data, uint32_t value) = 0;

    uint32_t List() const { return CtlViewGetPageFrame(FrameGetChild(m_frameId, MEMBERS_CHILD_VIEW)); }

    void Add(uint32_t code, FrameProc proc) const {
        // Code 0 stands for no selection; the list holds each code once.
        if (!code || CtlFrameListGetItemFrameId(List(), code)) {
            LogMsg(2, "PtSearchMemberList: member %u cannot be listed; ignored", code);
            return;
        }
        // The code is passed twice, as the list's key and by value as the create parameter, from
        // which the row takes its id.
        CtlFrameListAddItem(List(), 0, code, proc, reinterpret_cast<void*>(uintptr_t(code)));
    }

    void Mark(uint32_t code, bool inParty) const {
        // A member without a row is skipped. This is a normal case: a hero in the party may be one
        // the page leaves out.
        if (uint32_t row = CtlFrameListGetItemFrameId(List(), code))
            FrameSendMessage(row, PT_SEARCH_MEMBER_MSG_IN_PARTY, reinterpret_cast<void*>(uintptr_t(inParty)), nullptr);
    }

    void UnmarkAll() const {
        uint32_t list = List();
        // Walks the row frames instead of known members, so marks also go from rows whose members
        // have already left the party. Null data means not in the party.
        for (uint32_t row = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); row;
             row = FrameGetRelative(list, FRAME_REL_NEXT_SIBLING, row))
            FrameSendMessage(row, PT_SEARCH_MEMBER_MSG_IN_PARTY, nullptr, nullptr);
    }

private:
    void OnListNotify(const FrameNotifyRecord& note) const {
        if (note.childCode == MEMBERS_CHILD_VIEW)
            IPtSearchRelayRows(m_frameId, note);
    }
};

class PtSearchHeroList : public PtSearchMemberList {
    // By primary profession, each in pool order; heroes of no profession the game knows stay out,
    // as do heroes the party cannot take.
    void Fill() override {
        // One pass over the pool per profession groups the heroes without sorting. If the pool
        // holds hero 1 of profession 3, then heroes 2 and 5 of profession 1, the list reads 2, 5,
        // 1.
        for (uint32_t profession = MEMBERS_PROFESSION_FIRST; profession <= MEMBERS_PROFESSION_LAST; ++profession) {
            // The enumeration advances `index` itself and ends with null; every profession starts
            // again from 0.
            for (uint32_t index = 0; const CharCliHeroData* hero = CharCliHeroPoolEnum(&index);) {
                if (hero->primary == profession && Listable(*hero))
                    Add(hero->hero, PtSearchHeroProc);
            }
        }
        // The base class handles UI_MSG_PARTY_OWN_CHANGED before OnUiMessage is reached, but the
        // subscription is still made here.
        for (uint32_t msgId : {UI_MSG_HERO_ACTIVATED, UI_MSG_HERO_ADDED, UI_MSG_HERO_DEACTIVATED, UI_MSG_PARTY_OWN_CHANGED})
            FrameSubscribe(m_frameId, msgId);
    }

    void Refresh() override {
        // Clearing comes first because the enumeration names only the heroes in the party now, not
        // those who have left.
        UnmarkAll();
        for (uint32_t index = 0; const CharCliHeroActive* hero = CharCliHeroEnum(&index);)
            Mark(hero->hero, true);
    }

    bool OnUiMessage(uint32_t msgId, const void* data, uint32_t) override {
        switch (msgId) {
        case UI_MSG_HERO_ACTIVATED:
        case UI_MSG_HERO_DEACTIVATED:
            // Both messages carry the same record, so the message id alone decides between setting
            // and clearing the mark.
            Mark(static_cast<const CharCliHeroActive*>(data)->hero, msgId == UI_MSG_HERO_ACTIVATED);
            return false;
        case UI_MSG_HERO_ADDED: {
            // Appended, not placed by profession: the list keeps its order while it is open.
            const auto& hero = *static_cast<const CharCliHeroData*>(data);
            if (hero.primary >= MEMBERS_PROFESSION_FIRST && hero.primary <= MEMBERS_PROFESSION_LAST && Listable(hero))
                Add(hero.hero, PtSearchHeroProc);
            return false;
        }
        default: return false;
        }
    }

    // The bound is exclusive: a hero whose id equals CHAR_HEROES is already left out.
    static bool Listable(const CharCliHeroData& hero) { return hero.hero < CHAR_HEROES; }
};

class PtSearchHenchmanList : public PtSearchMemberList {
    void Fill() override {
        // An agent id of 0 ends the enumeration, so it can never be a henchman's.
        for (uint32_t index = 0; uint32_t agent = CharCliIdListEnum(&index);)
            Add(agent, PtSearchHenchmanProc);
        for (uint32_t msgId : {UI_MSG_HENCHMAN_ADDED, UI_MSG_HENCHMAN_REMOVED, UI_MSG_PARTY_OWN_CHANGED,
                               UI_MSG_PARTY_HENCHMAN_ADDED, UI_MSG_PARTY_HENCHMAN_REMOVED, UI_MSG_PARTY_HENCHMEN_CLEARED})
            FrameSubscribe(m_frameId, msgId);
    }

    void Refresh() override {
        UnmarkAll();
        // Party 0 means the own party, as it does in the messages OnUiMessage checks.
        for (uint32_t i = 0; const PartyCliHenchman* henchman = PartyCliPartyGetHenchman(0, i); ++i)
            Mark(henchman->agent, true);
    }

    bool OnUiMessage(uint32_t msgId, const void* data, uint32_t value) override {
        switch (msgId) {
        case UI_MSG_HENCHMAN_ADDED: Add(*static_cast<const uint32_t*>(data), PtSearchHenchmanProc); return false;
        case UI_MSG_HENCHMAN_REMOVED:
            // The agent comes in the value word, and one without a row is passed over.
            if (CtlFrameListGetItemFrameId(List(), value))
                CtlFrameListRemoveItem(List(), value);
            return false;
        default: break;
        }
        // The party messages open with their party; only the own one (0) marks rows.
        if (!PtIsPartyChangeMsg(msgId) || *static_cast<const uint32_t*>(data) != 0)
            return false;
        // This reading of `data` holds only for the party messages, so the check above must come
        // first.
        const auto& entry = *static_cast<const PartyCliUiEntry*>(data);
        switch (msgId) {
        case UI_MSG_PARTY_HENCHMAN_ADDED: Mark(static_cast<const PartyCliHenchman*>(entry.entry)->agent, true); break;
        // A removal carries the agent as the second word, where an addition points to a henchman
        // record: the words {0, 42} unmark agent 42.
        case UI_MSG_PARTY_HENCHMAN_REMOVED: Mark(static_cast<const uint32_t*>(data)[1], false); break;
        case UI_MSG_PARTY_HENCHMEN_CLEARED: UnmarkAll(); break;
        default: break;
        }
        return false;
    }
};

}  // namespace

uint32_t PtSearchHeroListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtSearchHeroList>(hdr, data, result);
}

uint32_t PtSearchHenchmanListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtSearchHenchmanList>(hdr, data, result);
}
