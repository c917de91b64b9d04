/*
 * Keeps the list frames of one party's roster in step with the party client. OnCreate builds the
 * lists that the styles and the map call for and fills them; from then on OnMessage turns the
 * subscribed UI messages into calls that add or remove items. AddItem and RemoveItem keep keys
 * unique within a list, Count and Uncount work out when the roster turns empty, and the single
 * m_selection follows items that go away. RemoveItem settles the selection before the item leaves
 * its list, because the next choice is found from that item's neighbours. Layout stacks whatever
 * children are shown.
 */
#include "ui/game/party/ptroster.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "client/party/partycliui.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/party/ptentries.h"
#include "ui/game/party/ptpartyentry.h"
#include "ui/game/party/ptplayer.h"
#include "ui/game/party/ptutil.h"
#include "ui/uictlgroupheader.h"

namespace {

// Children: the lists by code, the group headers and the name line.
const uint32_t LIST_PLAYERS = 0;
const uint32_t LIST_HENCHMEN = 1;
const uint32_t LIST_INVITES_IN = 2;
const uint32_t LIST_PETS = 3;
const uint32_t LIST_AGENTS = 4;
const uint32_t LIST_INVITES_OUT = 5;
// The list codes run from 0 to 5, so `code < LISTS` tells a list from a header or the name line
// and bounds the loop in Stack. A list's code also decides its place from top to bottom.
const uint32_t LISTS = 6;
const uint32_t HEADER_AGENTS = 7;
const uint32_t HEADER_PETS = 8;
const uint32_t ROSTER_CHILD_NAME = 9;

const uint32_t LIST_STYLE = 0x300;
const uint32_t HEADER_STYLE = 0x2300;
const uint32_t ROSTER_NAME_STYLE = 0x2300;
const float NAME_OPACITY_FADED = 0.7f;
// The inset for both sides together: with a width of 200 the name gets 192 and starts at x 4.
const float NAME_INSET = 8;
const float NAME_GAP = 2;
const uint32_t TEXT_PETS = 51862;
const uint32_t TEXT_AGENTS = 56559;
const uint32_t ROSTER_MOUSE_FLAGS = FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER;

const uint32_t CLASS_FLAG_MARKED = 0x400;
// Two bits, 0x4000 and 0x100; either one keeps an agent that is not a pet out of the list. Class
// flags 0x500 include CLASS_FLAG_MARKED, yet such an agent is still left out unless it is a pet.
const uint32_t CLASS_FLAGS_NOT_LISTED = 0x4100;

// OnCreate subscribes to these and OnMessage tests against them, so a message added here also
// needs a case in the second switch there.
const uint32_t MEMBER_MESSAGES[] = {
    UI_MSG_PARTY_HENCHMAN_ADDED, UI_MSG_PARTY_HENCHMAN_REMOVED, UI_MSG_PARTY_HENCHMEN_CLEARED,
    UI_MSG_PARTY_PLAYER_ADDED,   UI_MSG_PARTY_PLAYER_REMOVED,   UI_MSG_PARTY_MINION_ADDED,
    UI_MSG_PARTY_MINION_REMOVED,
};

// The list a removed party of UI_MSG_PARTY_REMOVED was in, by the kind of its removal.
const uint32_t REMOVED_KINDS = 4;

// What is listed, counted and selectable differs. Pets and other agents are listed but neither
// counted nor selectable; heroes are selectable but live inside their owner's item and are not
// counted.
class PtRoster : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    bool IncomingOnly() const { return FrameTestStyles(m_frameId, ROSTER_STYLE_INCOMING_INVITES_ONLY) != 0; }
    uint32_t ItemStyle() const { return FrameTestStyles(m_frameId, ROSTER_STYLE_ITEM_MASK); }

    void CreateList(uint32_t code) const {
        FrameCreate(m_frameId, LIST_STYLE, code, CtlFrameListProc, nullptr, nullptr);
    }
    void CreateHeader(uint32_t code, uint32_t text) const;
    // Answers the new item's frame, or 0 when the key is listed already. Callers count the member
    // or show its header only on a nonzero answer.
    uint32_t AddItem(uint32_t list, uint32_t style, uint32_t key, FrameProc proc, void* param);
    void RemoveItem(uint32_t list, uint32_t key, uint32_t memberType);

    void Count(uint32_t memberType);
    void Uncount(uint32_t memberType, uint32_t count);

    void AddPlayer(const PartyCliUiEntry& msg);
    void AddHenchman(const PartyCliUiEntry& msg);
    void AddTeamAgent(const PartyCliUiEntry& msg);
    void RemoveTeamAgent(uint32_t agent);
    void AddInvite(uint32_t party, bool incoming);
    void RemoveParty(uint32_t party, uint32_t kind);
    void RemovePlayer(uint32_t playerId);
    void ClearHenchmen();
    void Fill();

    uint32_t FindItem(const PtSelection& selection) const;
    void ChangeSelection(const PtSelection& record);
    void Deselect(const PtSelection& removed);
    bool AutoSelect();
    void OnChildNotify(const FrameNotifyRecord& note);
    void OnItemNotify(const FrameNotifyRecord& item);
    void OnEnable(bool enabled) const;
    float Stack(float width, float top, bool place) const;

    uint32_t m_partyId = 0;
    // Set when items come or go and when a group is opened or closed; PT_ROSTER_MSG_TAKE_CHANGED
    // reads and clears it.
    uint32_t m_changed = 0;
    // All zero means nothing is selected. Notifications carry the address of this field, so a
    // receiver that keeps the pointer sees later selections through it.
    PtSelection m_selection = {};
    // Items by member type. m_totalCount is their sum, and Count and Uncount have to change the
    // two together.
    uint32_t m_count[MEMBER_TYPES] = {};
    uint32_t m_totalCount = 0;
};

// The header starts open but hidden. AddTeamAgent shows it when an item joins the group and
// RemoveTeamAgent hides it again with the last one, so an empty group has no heading.
void PtRoster::CreateHeader(uint32_t code, uint32_t text) const {
    uint32_t header =
        FrameCreate(m_frameId, HEADER_STYLE, code, UiCtlGroupHeaderProc, const_cast<wchar_t*>(TextEncode(text)), nullptr);
    FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
    FrameShow(header, false);
}

// Lists and headers have to exist before AddInvite and Fill run, because AddItem finds its list by
// child code.
void PtRoster::OnCreate(void* createParam) {
    m_partyId = uint32_t(uintptr_t(createParam));
    if (!IncomingOnly()) {
        CreateList(LIST_PLAYERS);
        CreateList(LIST_HENCHMEN);
        CreateList(LIST_PETS);
        CreateHeader(HEADER_PETS, TEXT_PETS);
        CreateList(LIST_AGENTS);
        CreateHeader(HEADER_AGENTS, TEXT_AGENTS);
    }
    if (FrameTestStyles(m_frameId, ROSTER_STYLE_NAME)) {
        uint32_t name = FrameCreate(m_frameId, ROSTER_NAME_STYLE, ROSTER_CHILD_NAME, CtlTextMlProc,
                                    const_cast<wchar_t*>(PtGetPartyNameText(m_partyId)), nullptr);
        if (FrameTestStyles(m_frameId, ROSTER_STYLE_NAME_FADED))
            FrameSetOpacity(name, NAME_OPACITY_FADED);
    }
    // Invitation lists exist only in an outpost. Elsewhere an incoming-only roster has no list at
    // all.
    if (MissionCliGetMap() == MISSION_MAP_OUTPOST) {
        bool incoming = IncomingOnly();
        CreateList(incoming ? LIST_INVITES_IN : LIST_INVITES_OUT);
        TArray<uint32_t> invites;
        incoming ? PartyCliGetInvitesIn(&invites) : PartyCliGetInvitesOut(&invites);
        for (uint32_t party : invites)
            AddInvite(party, incoming);
        FrameSubscribe(m_frameId, incoming ? UI_MSG_PARTY_INVITE_IN_ADDED : UI_MSG_PARTY_INVITE_OUT_ADDED);
        FrameSubscribe(m_frameId, UI_MSG_PARTY_REMOVED);
    }
    // An incoming-only roster stops here. It has no member lists, so it must neither be filled nor
    // hear the member messages, whose handlers look those lists up.
    if (IncomingOnly())
        return;
    Fill();
    for (uint32_t msgId : MEMBER_MESSAGES)
        FrameSubscribe(m_frameId, msgId);
}

// Each loop ends when the getter answers null. Wrapping the entries as PartyCliUiEntry gives the
// Add methods the same input as the live messages, so members present at the start pass the same
// duplicate check and filters as later ones.
void PtRoster::Fill() {
    for (uint32_t i = 0; const PartyCliPlayer* player = PartyCliPartyGetPlayer(m_partyId, i); ++i)
        AddPlayer(PartyCliUiEntry{m_partyId, player});
    for (uint32_t i = 0; const PartyCliHenchman* henchman = PartyCliPartyGetHenchman(m_partyId, i); ++i)
        AddHenchman(PartyCliUiEntry{m_partyId, henchman});
    for (uint32_t i = 0; const uint32_t* minion = PartyCliPartyGetMinion(m_partyId, i); ++i)
        AddTeamAgent(PartyCliUiEntry{m_partyId, minion});
}

uint32_t PtRoster::AddItem(uint32_t list, uint32_t style, uint32_t key, FrameProc proc, void* param) {
    uint32_t listFrame = Child(list);
    // Without this check a repeated add would raise the count twice while one removal lowers it
    // once, and the roster would not report itself empty again.
    if (CtlFrameListGetItemFrameId(listFrame, key)) {
        LogMsg(2, "PtRoster: member %u is listed already; ignored", key);
        return 0;
    }
    uint32_t item = CtlFrameListAddItem(listFrame, style, key, proc, param);
    // A new item takes over the roster's present state, since OnEnable reaches only the items that
    // exist when it runs.
    FrameEnable(item, FrameIsEnabled(m_frameId));
    m_changed = 1;
    return item;
}

// Tells the parent on the step from 0 to 1 alone, as the post-increment compares the old total.
// With one player listed, a henchman takes the total from 1 to 2 and nothing is sent.
void PtRoster::Count(uint32_t memberType) {
    ++m_count[memberType];
    if (m_totalCount++ == 0)
        FrameNotify(m_frameId, PT_ROSTER_NOTIFY_EMPTY, 1, nullptr);
}

// The counterpart of Count, which notifies on the step down to 0. The early return matters to
// ClearHenchmen: clearing no henchmen from a roster that is already empty would otherwise report
// it empty a second time.
void PtRoster::Uncount(uint32_t memberType, uint32_t count) {
    if (!count)
        return;
    ASSERT_MSG(m_count[memberType] >= count, "m_count[memberType] >= count");
    ASSERT_MSG(m_totalCount >= count, "m_totalCount >= count");
    m_count[memberType] -= count;
    m_totalCount -= count;
    if (m_totalCount == 0)
        FrameNotify(m_frameId, PT_ROSTER_NOTIFY_EMPTY, 0, nullptr);
}

void PtRoster::RemoveItem(uint32_t list, uint32_t key, uint32_t memberType) {
    uint32_t listFrame = Child(list);
    // A missing list or key is an ordinary case, such as an outgoing invitation that ends while
    // this roster shows the incoming ones. Nothing may be counted down for it.
    if (!listFrame || !CtlFrameListGetItemFrameId(listFrame, key))
        return;
    // Has to come before the removal, because Deselect may ask AutoSelect for the neighbour of
    // this very item, found by its key in the list. Uncount comes last, so the parent hears of the
    // selection before it hears that the roster is empty.
    Deselect(PtSelection{memberType, 0, key});
    CtlFrameListRemoveItem(listFrame, key);
    m_changed = 1;
    Uncount(memberType, 1);
}

// The item's create parameter points at msg, which in Fill is a temporary that ends with this
// call. The item's proc therefore has to take what it needs while it is being created. The same
// goes for AddHenchman and AddTeamAgent.
void PtRoster::AddPlayer(const PartyCliUiEntry& msg) {
    const auto* player = static_cast<const PartyCliPlayer*>(msg.entry);
    if (player && AddItem(LIST_PLAYERS, ItemStyle(), player->playerId, PtPlayerProc, const_cast<PartyCliUiEntry*>(&msg)))
        Count(MEMBER_TYPE_PLAYER);
}

void PtRoster::AddHenchman(const PartyCliUiEntry& msg) {
    const auto* henchman = static_cast<const PartyCliHenchman*>(msg.entry);
    if (henchman && AddItem(LIST_HENCHMEN, ItemStyle(), henchman->agent, PtHenchmanProc, const_cast<PartyCliUiEntry*>(&msg)))
        Count(MEMBER_TYPE_HENCHMAN);
}

void PtRoster::AddTeamAgent(const PartyCliUiEntry& msg) {
    const auto* agent = static_cast<const uint32_t*>(msg.entry);
    if (!agent)
        return;
    const CharCliClassInfo* info = CharCliAgentGetClassInfo(*agent);
    // An agent without class info counts as having no flags: a marked-only roster drops it, while
    // an ordinary one lists it.
    uint32_t classFlags = info ? info->word[CHAR_CLASS_WORD_FLAGS] : 0;
    if (FrameTestStyles(m_frameId, ROSTER_STYLE_MARKED_AGENTS_ONLY) && !(classFlags & CLASS_FLAG_MARKED))
        return;
    CharCliPetData pet = {};
    // The pet test comes before the second filter because pets are listed whatever
    // CLASS_FLAGS_NOT_LISTED says. They still have to pass the marked-only filter above.
    bool isPet = CharCliPetGetData(*agent, &pet) != 0;
    if (!isPet && (classFlags & CLASS_FLAGS_NOT_LISTED))
        return;
    // Count is left out on purpose of the totals: a roster that holds nothing but pets and agents
    // still counts as empty.
    if (AddItem(isPet ? LIST_PETS : LIST_AGENTS, ItemStyle(), *agent, PtTeamAgentProc, const_cast<PartyCliUiEntry*>(&msg)))
        FrameShow(Child(isPet ? HEADER_PETS : HEADER_AGENTS), true);
    FrameInvalidateLayout(m_frameId);
}

void PtRoster::RemoveTeamAgent(uint32_t agent) {
    // The message names the agent but not its group, so the agent list is tried first and the pet
    // list is assumed otherwise. The lookup that follows catches an agent that is in neither.
    uint32_t list = CtlFrameListGetItemFrameId(Child(LIST_AGENTS), agent) ? LIST_AGENTS : LIST_PETS;
    uint32_t listFrame = Child(list);
    if (!CtlFrameListGetItemFrameId(listFrame, agent))
        return;
    CtlFrameListRemoveItem(listFrame, agent);
    m_changed = 1;
    if (CtlFrameListIsEmpty(listFrame))
        FrameShow(Child(list == LIST_AGENTS ? HEADER_AGENTS : HEADER_PETS), false);
    FrameInvalidateLayout(m_frameId);
}

void PtRoster::AddInvite(uint32_t party, bool incoming) {
    // Party 0 names the own party: no invitation stands for it.
    if (!party) {
        LogMsg(2, "PtRoster: an invitation of party 0; ignored");
        return;
    }
    uint32_t list = incoming ? LIST_INVITES_IN : LIST_INVITES_OUT;
    uint32_t style = incoming ? PT_PARTY_ENTRY_STYLE_INCOMING : 0;
    if (!AddItem(list, style, party, PtPartyEntryProc, reinterpret_cast<void*>(uintptr_t(party))))
        return;
    // Count has to run first, since the test for 1 reads its result. Only an invitation that
    // enters an empty list is selected here; later ones leave the present choice alone.
    Count(incoming ? MEMBER_TYPE_INVITE_IN : MEMBER_TYPE_INVITE_OUT);
    if (incoming && m_count[MEMBER_TYPE_INVITE_IN] == 1)
        AutoSelect();
}

void PtRoster::RemoveParty(uint32_t party, uint32_t kind) {
    if (kind >= REMOVED_KINDS)
        return;
    // Kinds 0 and 2 stand for the incoming list, 1 and 3 for the outgoing one. A roster has at
    // most one of the two, and for the other direction RemoveItem finds no list and does nothing.
    bool incoming = kind == 0 || kind == 2;
    RemoveItem(incoming ? LIST_INVITES_IN : LIST_INVITES_OUT, party,
               incoming ? MEMBER_TYPE_INVITE_IN : MEMBER_TYPE_INVITE_OUT);
}

void PtRoster::RemovePlayer(uint32_t playerId) {
    if (!CtlFrameListGetItemFrameId(Child(LIST_PLAYERS), playerId))
        return;
    // A selected hero goes with its owner.
    uint32_t owner = 0;
    // A hero's id packs its owner and its agent, so the Deselect call in RemoveItem, which looks
    // for the player's own type and id, would not match it. With hero 60 of player 11 selected,
    // the owner comes out as 11 and the removal of player 11 clears the selection.
    PtSplitMemberKey(m_selection.id, &owner, nullptr);
    if (m_selection.memberType == MEMBER_TYPE_HERO && owner == playerId) {
        m_selection = {};
        FrameNotify(m_frameId, PT_ROSTER_NOTIFY_SELECTION, uintptr_t(&m_selection), nullptr);
    }
    RemoveItem(LIST_PLAYERS, playerId, MEMBER_TYPE_PLAYER);
}

// Empties the list in one call instead of going through RemoveItem, so it has to do the rest of
// that method's work itself: the changed flag, the selection and the count.
void PtRoster::ClearHenchmen() {
    CtlFrameListClear(Child(LIST_HENCHMEN));
    m_changed = 1;
    if (m_selection.memberType == MEMBER_TYPE_HENCHMAN) {
        m_selection = {};
        FrameNotify(m_frameId, PT_ROSTER_NOTIFY_SELECTION, uintptr_t(&m_selection), nullptr);
    }
    Uncount(MEMBER_TYPE_HENCHMAN, m_count[MEMBER_TYPE_HENCHMAN]);
}

// A hero has no item of its own in the lists, so its owner's item answers for it, with the key
// taken from the packed id. Any type without a case, MEMBER_TYPE_NONE included, runs into the
// assertion, so ChangeSelection tests for NONE before asking about the old selection. A list that
// was not created answers 0.
uint32_t PtRoster::FindItem(const PtSelection& selection) const {
    uint32_t list = LISTS, key = selection.id;
    switch (selection.memberType) {
    case MEMBER_TYPE_HENCHMAN: list = LIST_HENCHMEN; break;
    case MEMBER_TYPE_HERO: PtSplitMemberKey(selection.id, &key, nullptr), list = LIST_PLAYERS; break;
    case MEMBER_TYPE_INVITE_IN: list = LIST_INVITES_IN; break;
    case MEMBER_TYPE_INVITE_OUT: list = LIST_INVITES_OUT; break;
    case MEMBER_TYPE_PLAYER: list = LIST_PLAYERS; break;
    default: ASSERT_FAIL("No valid case for switch variable 'selection.memberType'"); return 0;
    }
    uint32_t listFrame = Child(list);
    return listFrame ? CtlFrameListGetItemFrameId(listFrame, key) : 0;
}

// Serves both select and deselect requests. The old item is told first, with selected set to 0,
// then the new one, and the parent last, when m_selection already holds the outcome.
void PtRoster::ChangeSelection(const PtSelection& record) {
    // A deselect that does not name the current selection is stale and must not clear it.
    if (!record.selected && (record.memberType != m_selection.memberType || record.id != m_selection.id))
        return;
    if (m_selection.memberType != MEMBER_TYPE_NONE) {
        m_selection.selected = 0;
        if (uint32_t item = FindItem(m_selection))
            FrameSendMessage(item, PT_ITEM_MSG_SELECTION, &m_selection, nullptr);
    }
    m_selection = {};
    if (record.selected) {
        // A request from an item that is gone by now (the server removed it) selects nothing.
        uint32_t item = FindItem(record);
        if (!item) {
            LogMsg(2, "PtRoster: member %u of type %u is not listed; not selected", record.id, record.memberType);
        } else {
            m_selection = record;
            FrameSendMessage(item, PT_ITEM_MSG_SELECTION, &m_selection, nullptr);
        }
    }
    FrameNotify(m_frameId, PT_ROSTER_NOTIFY_SELECTION, uintptr_t(&m_selection), nullptr);
}

void PtRoster::Deselect(const PtSelection& removed) {
    if (m_selection.memberType != removed.memberType || m_selection.id != removed.id)
        return;
    // When AutoSelect finds a neighbour it has already changed the selection and told the parent
    // through ChangeSelection; clearing it below would undo that.
    if (m_selection.memberType == MEMBER_TYPE_INVITE_IN && AutoSelect())
        return;
    m_selection = {};
    FrameNotify(m_frameId, PT_ROSTER_NOTIFY_SELECTION, uintptr_t(&m_selection), nullptr);
}

bool PtRoster::AutoSelect() {
    ASSERT_MSG(IncomingOnly(), "FrameTestStyles(ThisFrame(), ROSTER_STYLE_INCOMING_INVITES_ONLY)");
    uint32_t list = Child(LIST_INVITES_IN);
    uint32_t item = 0, code = 0;
    // With 5, 6 and 7 listed and 6 selected, the next item is 7. With 7 selected nothing follows,
    // so the search turns back to the one before it. When the selected item is the last one left,
    // both searches fail and the answer false lets Deselect clear the selection.
    if (m_selection.memberType == MEMBER_TYPE_NONE) {
        CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &item, &code);
    } else {
        CtlFrameListGetItemRelative(list, CTL_FRAMELIST_NEXT, m_selection.id, &item, &code);
        if (!item)
            CtlFrameListGetItemRelative(list, CTL_FRAMELIST_PREV, m_selection.id, &item, &code);
    }
    if (!item)
        return false;
    ChangeSelection(PtSelection{MEMBER_TYPE_INVITE_IN, 1, code});
    return true;
}

void PtRoster::OnItemNotify(const FrameNotifyRecord& item) {
    if (item.notifyId == PT_ITEM_NOTIFY_SELECT) {
        ChangeSelection(*reinterpret_cast<const PtSelection*>(item.value));
        return;
    }
    if (item.notifyId != PT_TEAM_AGENT_NOTIFY_CHANGED)
        return;
    // An agent that became a pet moves to the pet group.
    uint32_t agent = uint32_t(item.value);
    if (!CtlFrameListGetItemFrameId(Child(LIST_AGENTS), agent) || CtlFrameListGetItemFrameId(Child(LIST_PETS), agent))
        return;
    // Taking the agent out and adding it again repeats the pet test in AddTeamAgent, which picks
    // the list and shows the right header. An agent that is still no pet goes back to the agent
    // list.
    RemoveTeamAgent(agent);
    AddTeamAgent(PartyCliUiEntry{m_partyId, &agent});
}

void PtRoster::OnChildNotify(const FrameNotifyRecord& note) {
    if ((note.childCode == HEADER_AGENTS || note.childCode == HEADER_PETS) &&
        note.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_OPEN) {
        // Stack skips hidden frames, so a closed group shrinks to its heading.
        FrameShow(Child(note.childCode == HEADER_AGENTS ? LIST_AGENTS : LIST_PETS), note.value != 0);
        FrameInvalidateLayout(m_frameId);
        m_changed = 1;
        return;
    }
    // The list wraps what its item sent: the outer record names the list, and its value points to
    // the inner record with the item's own notification.
    if (note.childCode < LISTS && note.notifyId == CTL_FRAMELIST_NOTIFY_ITEM)
        OnItemNotify(*reinterpret_cast<const FrameNotifyRecord*>(note.value));
}

void PtRoster::OnEnable(bool enabled) const {
    for (uint32_t code = 0; code <= ROSTER_CHILD_NAME; ++code) {
        uint32_t child = Child(code);
        // Code 6 belongs to no child and is passed over as missing, like the lists this roster was
        // not given. The headers keep the state they have.
        if (!child || code == HEADER_AGENTS || code == HEADER_PETS)
            continue;
        FrameSetMouseFlags(child, enabled ? ROSTER_MOUSE_FLAGS : 0, enabled ? 0 : ~0u);
        FrameEnable(child, enabled);
        if (code == ROSTER_CHILD_NAME)
            continue;
        for (uint32_t item = FrameGetRelative(child, FRAME_REL_FIRST_CHILD, 0); item;
             item = FrameGetRelative(child, FRAME_REL_NEXT_SIBLING, item))
            FrameEnable(item, enabled);
    }
    FrameSetMouseFlags(m_frameId, enabled ? ROSTER_MOUSE_FLAGS : 0, enabled ? 0 : ~0u);
}

// Stacks the shown name line, headers and lists from `top` down within `width`; answers the
// height they take. Without `place` it only measures.
float PtRoster::Stack(float width, float top, bool place) const {
    // y grows upward, so a frame's height is taken off before its rectangle is set at its lower
    // edge. With top 300, a name 20 high lands at 280, the gap leaves 278, a list 50 high lands at
    // 228, and the answer is 72.
    float y = top;
    auto put = [&](uint32_t frame, float x, float w) {
        if (!frame || !FrameIsShown(frame))
            return false;
        Vec2 size;
        FrameMeasure(&size, frame, Vec2{w, 0});
        y -= size.y;
        if (place)
            FrameSetRect(frame, Vec2{x, y}, Vec2{w, size.y});
        return true;
    };
    if (put(Child(ROSTER_CHILD_NAME), NAME_INSET / 2, width - NAME_INSET))
        y -= NAME_GAP;
    // The headers' codes lie above LISTS, so the loop does not reach them by itself; each is put
    // in just before its own list.
    for (uint32_t code = 0; code < LISTS; ++code) {
        if (code == LIST_PETS)
            put(Child(HEADER_PETS), 0, width);
        if (code == LIST_AGENTS)
            put(Child(HEADER_AGENTS), 0, width);
        put(Child(code), 0, width);
    }
    return top - y;
}

bool PtRoster::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
    switch (hdr->msgId) {
    case FRAME_MSG_ENABLE: OnEnable(data != nullptr); return false;
    case FRAME_MSG_NOTIFY: OnChildNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
    case FRAME_MSG_LAYOUT:
    case FRAME_MSG_MEASURE:
        return PtStackAnswer(hdr->msgId, data, [this](float width, float top, bool place) { return Stack(width, top, place); });
    case PT_ROSTER_MSG_GET_SELECTION:
        ASSERT_MSG(data, "selection");
        *static_cast<PtSelection*>(data) = m_selection;
        return true;
    case PT_ROSTER_MSG_TAKE_CHANGED:
        *static_cast<uint32_t*>(data) = m_changed;
        m_changed = 0;
        return true;
    case UI_MSG_PARTY_INVITE_IN_ADDED:
    case UI_MSG_PARTY_INVITE_OUT_ADDED:
        AddInvite(*static_cast<const uint32_t*>(data), hdr->msgId == UI_MSG_PARTY_INVITE_IN_ADDED);
        FrameInvalidateLayout(m_frameId);
        return false;
    case UI_MSG_PARTY_REMOVED: {
        const uint32_t* words = static_cast<const uint32_t*>(data);
        RemoveParty(words[0], words[1]);
        FrameInvalidateLayout(m_frameId);
        return false;
    }
    default: break;
    }
    // The member messages all open with their party.
    bool member = false;
    // The id is checked before data is read, because other messages need not open with a party id.
    for (uint32_t msgId : MEMBER_MESSAGES)
        member |= msgId == hdr->msgId;
    if (!member || *static_cast<const uint32_t*>(data) != m_partyId)
        return false;
    // Two views of the same data: additions carry a pointer to the member in a PartyCliUiEntry,
    // removals carry the member's id as the second word.
    const auto& entry = *static_cast<const PartyCliUiEntry*>(data);
    const uint32_t* words = static_cast<const uint32_t*>(data);
    switch (hdr->msgId) {
    case UI_MSG_PARTY_HENCHMAN_ADDED: AddHenchman(entry); break;
    case UI_MSG_PARTY_HENCHMAN_REMOVED: RemoveItem(LIST_HENCHMEN, words[1], MEMBER_TYPE_HENCHMAN); break;
    case UI_MSG_PARTY_HENCHMEN_CLEARED: ClearHenchmen(); break;
    case UI_MSG_PARTY_PLAYER_ADDED: AddPlayer(entry); break;
    case UI_MSG_PARTY_PLAYER_REMOVED: RemovePlayer(words[1]); break;
    case UI_MSG_PARTY_MINION_ADDED: AddTeamAgent(entry); break;
    case UI_MSG_PARTY_MINION_REMOVED: RemoveTeamAgent(words[1]); break;
    default: break;
    }
    FrameInvalidateLayout(m_frameId);
    return false;
}

}  // namespace

uint32_t PtRosterProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtRoster>(hdr, data, result);
}
