/*
 * Lists a party's minions and allied agents in two groups with collapsible headers, and hosts that
 * roster in a window that refits itself to the content. The roster fills its lists from the party
 * client at creation and then follows the added and removed messages. Changes that affect its
 * height set a flag, which the window takes and clears when the view reports a new page size. A
 * selection climbs from entry to list to roster, which stores it and tells its parent. The groups
 * must exist before agents are added, since an agent without a list is dropped.
 */
#include "ui/game/party/ptminionroster.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/party/partycli.h"
#include "client/party/partycliui.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/party/ptentries.h"
#include "ui/game/party/ptframe.h"
#include "ui/game/party/ptutil.h"
#include "ui/uictlgroupheader.h"
#include "ui/uictlskins.h"

namespace {

const uint32_t MINIONS_CHILD_VIEW = 0;
const uint32_t MINIONS_VIEW_STYLE = 0x20380;
// The view's page size notice serves as the moment to ask the roster whether its content has
// changed.
const uint32_t MINIONS_VIEW_NOTIFY_CHANGED = CTL_VIEW_NOTIFY_PAGE_SIZE;

// The roster's groups: minions, and the allied agents of the second group.
const uint32_t MINION_LIST = 1;
// Lists and headers are children of the same roster frame, so their codes must all differ from
// each other and from PT_MINION_ROSTER_CHILD_TOP.
const uint32_t ALLY_LIST = 2;
const uint32_t MINION_HEADER = 4;
const uint32_t ALLY_HEADER = 5;
const uint32_t MINION_LIST_STYLE = 0x300;
const uint32_t MINION_HEADER_STYLE = 0x2300;
const uint32_t TEXT_MINIONS = 88052;
const uint32_t TEXT_ALLIES = 94075;
const uint32_t MINION_ROSTER_MOUSE_FLAGS = FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER;
// The low 15 style bits of the roster are handed on to each entry it creates.
const uint32_t MINION_ITEM_STYLE_MASK = 0x7FFF;
// This is the total for both sides: the top child is moved in by half of it, 4, and made 8
// narrower.
const float MINION_TOP_INSET = 8;
const float MINION_TOP_GAP = 2;
const float MINION_GROUP_GAP = 5;

// Monster class flags: a minion, an ally of the second group, an agent a marked roster lists.
const uint32_t CLASS_FLAG_MINION = 0x100;
const uint32_t CLASS_FLAG_ALLY = 0x4000;
const uint32_t CLASS_FLAG_MARKED_MINION = 0x400;

// An agent without class info yields 0, which Add treats as neither minion nor ally and leaves
// out.
uint32_t ClassFlags(uint32_t agent) {
    const CharCliClassInfo* info = CharCliAgentGetClassInfo(agent);
    return info ? info->word[CHAR_CLASS_WORD_FLAGS] : 0;
}

class PtMinionRoster : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    static uint32_t HeaderOf(uint32_t list) { return list == ALLY_LIST ? ALLY_HEADER : MINION_HEADER; }

    void CreateGroup(uint32_t list, uint32_t header, uint32_t text) const;
    void Add(uint32_t agent);
    void Remove(uint32_t agent);
    void OnChildNotify(const FrameNotifyRecord& note);
    void Select(const PtSelection& record);
    void OnEnable(bool enabled) const;
    float Stack(float width, float top, bool place) const;

    uint32_t m_partyId = 0;
    // Set by Add, Remove and the opening or closing of a group; reading it through
    // PT_MINION_ROSTER_MSG_TAKE_CHANGED resets it.
    uint32_t m_changed = 0;
    PtSelection m_selection = {};
};

// The header starts open but hidden, as the group is still empty; Add shows it with the first
// agent.
void PtMinionRoster::CreateGroup(uint32_t list, uint32_t header, uint32_t text) const {
    FrameCreate(m_frameId, MINION_LIST_STYLE, list, CtlFrameListProc, nullptr, nullptr);
    uint32_t frame = FrameCreate(m_frameId, MINION_HEADER_STYLE, header, UiCtlGroupHeaderProc,
                                 const_cast<wchar_t*>(TextEncode(text)), nullptr);
    FrameSendMessage(frame, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
    FrameShow(frame, false);
}

void PtMinionRoster::OnCreate(void* createParam) {
    // The party id is the create pointer's own value, so a null pointer means party 0.
    m_partyId = uint32_t(uintptr_t(createParam));
    // With the empty style no lists are made, and Add then finds no list frame and returns, so the
    // loop below adds nothing.
    if (!FrameTestStyles(m_frameId, PT_MINION_ROSTER_STYLE_EMPTY)) {
        CreateGroup(MINION_LIST, MINION_HEADER, TEXT_MINIONS);
        CreateGroup(ALLY_LIST, ALLY_HEADER, TEXT_ALLIES);
    }
    for (uint32_t i = 0; const uint32_t* agent = PartyCliPartyGetMinion(m_partyId, i); ++i)
        Add(*agent);
    FrameSubscribe(m_frameId, UI_MSG_PARTY_MINION_ADDED);
    FrameSubscribe(m_frameId, UI_MSG_PARTY_MINION_REMOVED);
}

void PtMinionRoster::Add(uint32_t agent) {
    const uint32_t flags = ClassFlags(agent);
    if (!(flags & (CLASS_FLAG_MINION | CLASS_FLAG_ALLY)))
        return;
    if (FrameTestStyles(m_frameId, PT_MINION_ROSTER_STYLE_MARKED_ONLY) && !(flags & CLASS_FLAG_MARKED_MINION))
        return;
    // The ally flag wins when both are set: 0x4100 goes to the allies, 0x100 to the minions. In a
    // marked roster 0x500 is listed and 0x100 is not, and 0x400 alone is never enough, as it names
    // neither group.
    const uint32_t list = flags & CLASS_FLAG_ALLY ? ALLY_LIST : MINION_LIST;
    const uint32_t listFrame = Child(list);
    if (!listFrame)
        return;
    if (CtlFrameListGetItemFrameId(listFrame, agent)) {
        LogMsg(2, "PtMinionRoster: agent %u is listed already; ignored", agent);
        return;
    }
    // The entry points at this call's own parameter, so the new item must copy the agent id while
    // it is being created.
    PartyCliUiEntry entry = {m_partyId, &agent};
    const uint32_t item = CtlFrameListAddItem(listFrame, FrameTestStyles(m_frameId, MINION_ITEM_STYLE_MASK), agent,
                                              PtTeamAgentProc, &entry);
    // OnEnable reaches only the items present at that moment, so a later one takes over the
    // roster's current state here.
    FrameEnable(item, FrameIsEnabled(m_frameId));
    FrameShow(Child(HeaderOf(list)), true);
    FrameInvalidateLayout(m_frameId);
    m_changed = 1;
}

void PtMinionRoster::Remove(uint32_t agent) {
    // The group the agent went to when it came, whatever its class says by now.
    for (uint32_t list : {ALLY_LIST, MINION_LIST}) {
        const uint32_t listFrame = Child(list);
        if (!listFrame || !CtlFrameListGetItemFrameId(listFrame, agent))
            continue;
        CtlFrameListRemoveItem(listFrame, agent);
        // The header goes with the last agent of its group; an agent found in neither list changes
        // nothing and sets no flag.
        if (CtlFrameListIsEmpty(listFrame))
            FrameShow(Child(HeaderOf(list)), false);
        FrameInvalidateLayout(m_frameId);
        m_changed = 1;
        return;
    }
}

void PtMinionRoster::Select(const PtSelection& record) {
    // A deselection counts only for the current selection. If 7 is selected, then 9, a late
    // deselection of 7 finds 9 stored and is ignored instead of clearing it.
    if (!record.selected && (record.memberType != m_selection.memberType || record.id != m_selection.id))
        return;
    m_selection = record.selected ? record : PtSelection{};
    // The parent gets the address of the member itself, whose content changes with the next
    // selection; a zeroed record tells it that nothing is selected.
    FrameNotify(m_frameId, PT_MINION_ROSTER_NOTIFY_SELECTION, uintptr_t(&m_selection), nullptr);
}

void PtMinionRoster::OnChildNotify(const FrameNotifyRecord& note) {
    if ((note.childCode == MINION_HEADER || note.childCode == ALLY_HEADER) &&
        note.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_OPEN) {
        // Closing a group hides only its list. The header stays as the way to open it again, and
        // Stack skips the hidden list.
        FrameShow(Child(note.childCode == ALLY_HEADER ? ALLY_LIST : MINION_LIST), note.value != 0);
        FrameInvalidateLayout(m_frameId);
        m_changed = 1;
        return;
    }
    if ((note.childCode != MINION_LIST && note.childCode != ALLY_LIST) || note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM)
        return;
    // The records are nested: the list's value points to the entry's notice, whose own value
    // points to the selection. An entry's notice with no selection is ignored.
    const auto& item = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
    if (item.notifyId == PT_ITEM_NOTIFY_SELECT && item.value)
        Select(*reinterpret_cast<const PtSelection*>(item.value));
}

void PtMinionRoster::OnEnable(bool enabled) const {
    // Enabling sets the left button and hover flags; disabling clears every mouse flag.
    FrameSetMouseFlags(m_frameId, enabled ? MINION_ROSTER_MOUSE_FLAGS : 0, enabled ? 0 : ~0u);
    for (uint32_t list : {MINION_LIST, ALLY_LIST}) {
        const uint32_t listFrame = Child(list);
        if (!listFrame)
            continue;
        FrameSetMouseFlags(listFrame, enabled ? MINION_ROSTER_MOUSE_FLAGS : 0, enabled ? 0 : ~0u);
        // The entries are enabled one by one, as the lists themselves only get their mouse flags
        // changed.
        for (uint32_t item = FrameGetRelative(listFrame, FRAME_REL_FIRST_CHILD, 0); item;
             item = FrameGetRelative(listFrame, FRAME_REL_NEXT_SIBLING, item))
            FrameEnable(item, enabled);
    }
    // The top child is optional, and the roster does not create it itself.
    if (uint32_t top = Child(PT_MINION_ROSTER_CHILD_TOP))
        FrameEnable(top, enabled);
}

// Stacks the top child and the shown headers and lists from `top` down within `width`; answers
// the height they take. Without `place` it only measures, so that both take the same gaps.
float PtMinionRoster::Stack(float width, float top, bool place) const {
    float y = top;
    bool first = true;
    // Missing and hidden frames take neither height nor gap, and the first frame shown gets no gap
    // above it. The height is subtracted before placing because y is the frame's lower edge.
    auto put = [&](uint32_t frame, float x, float w, float gap) {
        if (!frame || !FrameIsShown(frame))
            return;
        if (!first)
            y -= gap;
        first = false;
        Vec2 size;
        FrameMeasure(&size, frame, Vec2{w, 0});
        y -= size.y;
        if (place)
            FrameSetRect(frame, Vec2{x, y}, Vec2{w, size.y});
    };
    put(Child(PT_MINION_ROSTER_CHILD_TOP), MINION_TOP_INSET / 2, width - MINION_TOP_INSET, 0);
    // The small gap is meant for a minion header right under the top child. From top = 200, a top
    // child 30 high ends at 170, a header of 20 at 170 - 2 - 20 = 148, and a list of 50 at 148 - 5
    // - 50 = 93.
    bool afterTop = !first;
    for (uint32_t list : {MINION_LIST, ALLY_LIST}) {
        put(Child(HeaderOf(list)), 0, width, afterTop ? MINION_TOP_GAP : MINION_GROUP_GAP);
        // Cleared even if the minion header was hidden, so the ally header uses the group gap in
        // either case.
        afterTop = false;
        put(Child(list), 0, width, MINION_GROUP_GAP);
    }
    return top - y;
}

bool PtMinionRoster::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
    switch (hdr->msgId) {
    case FRAME_MSG_ENABLE: OnEnable(data != nullptr); return false;
    case FRAME_MSG_NOTIFY: OnChildNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
    case FRAME_MSG_LAYOUT:
    case FRAME_MSG_MEASURE:
        return PtStackAnswer(hdr->msgId, data, [this](float width, float top, bool place) { return Stack(width, top, place); });
    case PT_MINION_ROSTER_MSG_GET_SELECTION:
        ASSERT_MSG(data, "selection");
        *static_cast<PtSelection*>(data) = m_selection;
        return true;
    case PT_MINION_ROSTER_MSG_TAKE_CHANGED:
        *static_cast<uint32_t*>(data) = m_changed;
        // Cleared on reading, so one change leads to one refit.
        m_changed = 0;
        return true;
    case UI_MSG_PARTY_MINION_ADDED: {
        const auto& entry = *static_cast<const PartyCliUiEntry*>(data);
        // Messages for other parties arrive here too, and one without an entry is ignored.
        if (entry.party == m_partyId && entry.entry)
            Add(*static_cast<const uint32_t*>(entry.entry));
        return false;
    }
    case UI_MSG_PARTY_MINION_REMOVED: {
        // Unlike the added message, this one is two plain words: the party id, then the agent id.
        const uint32_t* words = static_cast<const uint32_t*>(data);
        if (words[0] == m_partyId)
            Remove(words[1]);
        return false;
    }
    default: return false;
    }
}

}  // namespace

// Runs the window around the roster without an instance of its own. Cases that return 0 are
// finished here; those that break go on to FrameDefProc.
uint32_t PtMinionsProc(const FrameMsgHdr* hdr, void* data, void* result) {
    const uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    // The result pointer is passed along so that the parent can answer the close query.
    case FRAME_MSG_CLOSE_QUERY: FrameNotify(frameId, PT_MINIONS_NOTIFY_CLOSE, 0, result); return 0;
    case FRAME_MSG_CREATE:
        if (frameId) {
            CtlViewChild roster = {0, PtMinionRosterProc, nullptr};
            FrameCreate(frameId, MINIONS_VIEW_STYLE, MINIONS_CHILD_VIEW, UiCtlViewProc, &roster, nullptr);
            PtRegisterPartyMsgs(frameId);
        }
        break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode != MINIONS_CHILD_VIEW || note.notifyId != MINIONS_VIEW_NOTIFY_CHANGED)
            break;
        uint32_t changed = 0;
        // The flag is taken before the window is fitted, so a page size notice caused by the fit
        // itself finds 0 and does not start another one.
        FrameSendMessage(note.childId, PT_MINION_ROSTER_MSG_TAKE_CHANGED, &changed, nullptr);
        if (changed)
            PtWindowFit(frameId);
        return 0;
    }
    case FRAME_MSG_MEASURE: PtWindowMeasureContent(frameId, *static_cast<const FrameMsgMeasure*>(data)); return 0;
    default:
        if (PtIsPartyChangeMsg(hdr->msgId)) {
            // A party change refits the window without asking for the flag.
            PtWindowFit(frameId);
            return 0;
        }
        break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t PtMinionRosterProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtMinionRoster>(hdr, data, result);
}
