// The skill list of gmctlsklist.h: its groups in a scroll view, the menus above them, the card of
// the selected skill below.
#include "ui/game/controls/gmctlsklist.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frcontent.h"
#include "ui/game/controls/gmctlskcard.h"
#include "ui/game/controls/gmctlsklistcontext.h"
#include "ui/game/controls/gmctlsklistint.h"
#include "ui/uictlborder.h"
#include "ui/uictlskins.h"

namespace {

// One past the last choice, so the first real choice always differs from it and passes the
// unchanged test of the setters.
const uint32_t SK_LIST_SORT_NONE = SKILL_LIST_SORT_METHODS;
const uint32_t SK_LIST_VIEW_NONE = SKILL_LIST_VIEW_MODES;
const uint32_t SK_LIST_GROUPS_STYLE = CTL_VIEW_STYLE_SCROLL_ON_RIGHT;
const uint32_t SK_LIST_GROUP_LIST_STYLE = CTL_FRAMELIST_STYLE_KEEP_SELECTION;
const int32_t SK_LIST_SCROLL_STEP = 64;
const uint32_t SK_LIST_MENU_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t SK_LIST_HEADER_STYLE = CTLTEXT_STYLE_ONE_LINE | FRAME_STYLE_PARENT_RELAYOUT;
// Grouping by this method depends on the agent, so a new agent or a changed profession regroups
// the list.
const uint32_t SK_LIST_SORT_PROFESSION = 4;
const uint32_t SK_LIST_REGROUP_RESERVE = 100;

const uint32_t SK_LIST_MENU_PLACE = FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_TOP | FRAME_PLACE_RIGHT;
const uint32_t SK_LIST_HEADER_PLACE = FRAME_PLACE_TOP | FRAME_PLACE_LEFT;
const uint32_t SK_LIST_CARD_PLACE = FRAME_PLACE_TAKE_HEIGHT | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_BOTTOM;
const uint32_t SK_LIST_FILL = FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT;
const float SK_LIST_CARD_HEIGHT = 145;
// The least height the groups must keep beside the card; with less, SkListLayout hides the card.
const float SK_LIST_CARD_MIN_ROOM = 60;

// UI messages the list follows.
const uint32_t SK_LIST_UI_MESSAGES[] = {UI_MSG_CHAR_ATTRIB_CHANGED, UI_MSG_CHAR_PROFESSION_CHANGED,
                                        PREF_MSG_FLAG_CHANGED, PREF_MSG_VALUE_CHANGED, UI_MSG_SKILL_LIST_GROUP_OPEN};
// The concise-description flag and the rarity filter, which the option flags ask to follow.
const uint32_t SK_LIST_PREF_FLAG_CONCISE = 53;
// Bits of SkList::options: they decide whether a change of the matching preference makes the list
// check its entries.
const uint32_t SK_LIST_OPTION_CONCISE = 0x1;
const uint32_t SK_LIST_OPTION_RARITY = 0x2;
// The sealed deck the account stores.
const uint32_t SK_LIST_PREF_SEALED_SEED = 34;
const uint32_t SK_LIST_PREF_SEALED_SIZE = 35;
// The deck's options are consecutive flags from here on: option 2 is flag 75.
const uint32_t SK_LIST_PREF_SEALED_OPTION_FIRST = 73;

// The list's settings. The entries themselves live in the group frames, and the methods below ask
// those for them.
struct SkList {
    uint32_t frameId = 0;
    uint32_t agent = 0;
    // With all bits set, the list follows both preferences until its owner sends other options.
    uint32_t options = 0xFFFFFFFF;
    uint32_t prefType = GM_CTL_SKILL_LIST_PREF_TYPE_NONE;
    // Both start on their NONE value, which SkListCreate replaces through the setters.
    uint32_t sortMethod = SK_LIST_SORT_NONE;
    uint32_t viewMode = SK_LIST_VIEW_NONE;
};

// The groups are items of the frame list on the view's page; an item's code is its group's value.
uint32_t SkListGroupList(const SkList* list) {
    return CtlViewGetPageFrame(FrameGetChild(list->frameId, GM_CTL_SK_LIST_CHILD_GROUPS));
}

// Gives 0 in the compact style, where SkListCreate makes no card, so callers test it.
uint32_t SkListCard(const SkList* list) {
    return FrameGetChild(list->frameId, GM_CTL_SK_LIST_CHILD_CARD);
}

// Sends the number in the data pointer itself; the receiver must not read through it.
void SkListSend(uint32_t frame, uint32_t msgId, uint32_t value) {
    FrameSendMessage(frame, msgId, reinterpret_cast<void*>(uintptr_t(value)), nullptr);
}

// Calls visit with the frame and code of each group, in list order. The next group is looked up
// from the current one's code after the visit, so visit must not remove the group it is given.
template <class Visit>
void SkListForEachGroup(const SkList* list, Visit visit) {
    uint32_t groups = SkListGroupList(list);
    uint32_t item = 0, code = 0;
    CtlFrameListGetItemRelative(groups, CTL_FRAMELIST_FIRST, 0, &item, &code);
    while (item) {
        visit(item, code);
        CtlFrameListGetItemRelative(groups, CTL_FRAMELIST_NEXT, code, &item, &code);
    }
}

// Groups by their place, then by their decoded names.
uint32_t SkListGroupOrder(uint32_t frameA, uint32_t frameB) {
    // Returns 1 if A belongs after B, else 0, also for a tie. The names are fetched and compared
    // just when the sort codes are equal.
    uint32_t codeA = 0, codeB = 0;
    FrameSendMessage(frameA, GM_CTL_SK_LIST_GROUP_MSG_GET_SORT_CODE, nullptr, &codeA);
    FrameSendMessage(frameB, GM_CTL_SK_LIST_GROUP_MSG_GET_SORT_CODE, nullptr, &codeB);
    if (codeA != codeB)
        return codeA > codeB ? 1 : 0;
    // The message passes no buffer size, so a group must keep to UI_CTL_GROUP_HEADER_NAME_CHARS,
    // the terminator included.
    wchar_t nameA[UI_CTL_GROUP_HEADER_NAME_CHARS], nameB[UI_CTL_GROUP_HEADER_NAME_CHARS];
    FrameSendMessage(frameA, GM_CTL_SK_LIST_GROUP_MSG_GET_NAME, nullptr, nameA);
    FrameSendMessage(frameB, GM_CTL_SK_LIST_GROUP_MSG_GET_NAME, nullptr, nameB);
    return StrCmp(nameA, nameB) > 0 ? 1 : 0;
}

// --- The card ---

void SkListShowOnCard(const SkList* list, const GmCtlSkListEntry& entry) {
    // Does nothing without a card. The empty entry {0, 0} sends skill 0 to the card.
    uint32_t card = SkListCard(list);
    if (!card || FrameTestStyles(list->frameId, GM_CTL_SK_LIST_STYLE_COMPACT))
        return;
    SkListSend(card, GM_CTL_SK_CARD_MSG_SET_SKILL, entry.skillId);
    // The card gets the lowest three flag bits: flags of 13 arrive as 5.
    SkListSend(card, GM_CTL_SK_CARD_MSG_SET_FLAGS, entry.flags & 7);
}

// The notice carries the entry's address, which may be that of a temporary, so a receiver has to
// copy the entry before it returns.
void SkListReportSelection(const SkList* list, const GmCtlSkListEntry& entry) {
    SkListShowOnCard(list, entry);
    FrameNotify(list->frameId, GM_CTL_SK_LIST_NOTIFY_SELECTION, reinterpret_cast<uintptr_t>(&entry), nullptr);
}

// A selection has two levels: the list knows its selected group, and that group knows its selected
// skill. Without a selected group the result is {0, 0}.
GmCtlSkListEntry SkListSelection(const SkList* list) {
    GmCtlSkListEntry entry = {0, 0};
    uint32_t groups = SkListGroupList(list);
    CtlFrameListSelection selected = CtlFrameListGetSelection(groups);
    if (selected.hasSelection)
        FrameSendMessage(CtlFrameListGetItemFrameId(groups, selected.code), GM_CTL_SK_LIST_GROUP_MSG_GET_SELECTION,
                         nullptr, &entry);
    return entry;
}

// --- Entries and groups ---

void SkListAdd(const SkList* list, const GmCtlSkListEntry& entry) {
    ASSERT_MSG(entry.skillId, "entry.skillId");
    if (!entry.skillId)
        return;
    GmCtlSkListGrouping grouping = GmCtlSkListGroupOf(list->sortMethod, entry.skillId, list->agent);
    uint32_t groups = SkListGroupList(list);
    uint32_t group = CtlFrameListGetItemFrameId(groups, grouping.value);
    // Read before a group is added, since the list is not empty after that.
    bool first = CtlFrameListIsEmpty(groups);
    if (!group) {
        GmCtlSkListGroupCreate create = {grouping.sortCode, grouping.name, GmCtlSkListEntryOrder};
        // Hands the list's compact style down to the group.
        uint32_t style = FrameTestStyles(list->frameId, GM_CTL_SK_LIST_STYLE_COMPACT);
        group = CtlFrameListAddItem(groups, style, grouping.value, GmCtlSkListGroupProc, &create);
        // A new group has missed the earlier settings, so it gets agent, view mode and open state
        // here, before its first entry. Later changes reach it through the setters.
        SkListSend(group, GM_CTL_SK_LIST_GROUP_MSG_SET_AGENT, list->agent);
        SkListSend(group, GM_CTL_SK_LIST_GROUP_MSG_SET_VIEW, list->viewMode);
        SkListSend(group, GM_CTL_SK_LIST_GROUP_MSG_SET_OPEN,
                   SkillListContextIsGroupOpen(list->agent, list->prefType, list->sortMethod, grouping.value));
    }
    FrameSendMessage(group, GM_CTL_SK_LIST_GROUP_MSG_ADD, const_cast<GmCtlSkListEntry*>(&entry), nullptr);
    // The first entry makes its group the selected one; later entries leave the selection alone.
    if (first)
        CtlFrameListSelect(groups, grouping.value);
}

void SkListRemove(const SkList* list, const GmCtlSkListEntry& entry) {
    // The group is worked out anew, not remembered, so sort method and agent must still give the
    // value under which the entry was added. SkListRegroup keeps this true when they change.
    GmCtlSkListGrouping grouping = GmCtlSkListGroupOf(list->sortMethod, entry.skillId, list->agent);
    uint32_t groups = SkListGroupList(list);
    uint32_t group = CtlFrameListGetItemFrameId(groups, grouping.value);
    ASSERT_MSG(group, "groupFrameId");
    if (!group)
        return;
    // A skill is removed by its id alone; the entry's flags play no part.
    SkListSend(group, GM_CTL_SK_LIST_GROUP_MSG_REMOVE, entry.skillId);
    uint32_t isEmpty = 0;
    FrameSendMessage(group, GM_CTL_SK_LIST_GROUP_MSG_IS_EMPTY, nullptr, &isEmpty);
    // A group leaves with its last skill, so no empty header stays behind.
    if (isEmpty)
        CtlFrameListRemoveItem(groups, grouping.value);
}

// The groups write into the same array one after another, so the entries come out in group order.
void SkListCollect(const SkList* list, TArray<GmCtlSkListEntry>* entries) {
    SkListForEachGroup(list, [entries](uint32_t group, uint32_t) {
        FrameSendMessage(group, GM_CTL_SK_LIST_GROUP_MSG_GET_ENTRIES, entries, nullptr);
    });
}

// Selects the skill within its group and then the group within the list. If the skill's group is
// not there, the selection stays as it was.
void SkListSelect(const SkList* list, uint32_t skillId) {
    GmCtlSkListGrouping grouping = GmCtlSkListGroupOf(list->sortMethod, skillId, list->agent);
    uint32_t groups = SkListGroupList(list);
    if (uint32_t group = CtlFrameListGetItemFrameId(groups, grouping.value)) {
        SkListSend(group, GM_CTL_SK_LIST_GROUP_MSG_SELECT, skillId);
        CtlFrameListSelect(groups, grouping.value);
    }
    // Shows what is really selected now, which need not be the skill asked for.
    SkListShowOnCard(list, SkListSelection(list));
}

// Every entry again under the current grouping, the selected skill kept selected.
void SkListRegroup(const SkList* list) {
    // Selection and entries live in the groups, so both are read before the list is cleared.
    GmCtlSkListEntry selection = SkListSelection(list);
    TArray<GmCtlSkListEntry> entries(SK_LIST_REGROUP_RESERVE);
    SkListCollect(list, &entries);
    CtlFrameListClear(SkListGroupList(list));
    for (const GmCtlSkListEntry& entry : entries)
        SkListAdd(list, entry);
    // Without an earlier selection, the group that SkListAdd selected first stays selected.
    if (!selection.skillId)
        return;
    SkListSelect(list, selection.skillId);
    // SkListSelect goes by the skill id alone; the saved entry puts its own flags back on the
    // card.
    SkListShowOnCard(list, selection);
}

// The open state is stored by agent, preference type, sort method and group value, so it is read
// again when one of the first three changes and the groups stay.
void SkListRefreshOpenStates(const SkList* list) {
    SkListForEachGroup(list, [list](uint32_t group, uint32_t code) {
        SkListSend(group, GM_CTL_SK_LIST_GROUP_MSG_SET_OPEN,
                   SkillListContextIsGroupOpen(list->agent, list->prefType, list->sortMethod, code));
    });
}

// The shown entries do not change with the options; they only must all name a skill.
void SkListCheckEntries(const SkList* list) {
    TArray<GmCtlSkListEntry> entries;
    SkListCollect(list, &entries);
    for (const GmCtlSkListEntry& entry : entries)
        ASSERT_MSG(entry.skillId, "entry.skillId");
}

// --- Settings ---

void SkListSetSortMethod(SkList* list, uint32_t sortMethod) {
    ASSERT_MSG(sortMethod < SKILL_LIST_SORT_METHODS, "sortMethod < SKILL_LIST_SORT_METHODS");
    if (sortMethod >= SKILL_LIST_SORT_METHODS || sortMethod == list->sortMethod)
        return;
    // Stored before the regrouping, which reads the method from the list.
    list->sortMethod = sortMethod;
    SkListSend(FrameGetChild(list->frameId, GM_CTL_SK_LIST_CHILD_SORT_MENU), GM_CTL_SK_LIST_MENU_MSG_SORT, sortMethod);
    SkListRegroup(list);
}

// A view mode does not move skills between groups, so the groups are told and nothing is rebuilt.
void SkListSetViewMode(SkList* list, uint32_t viewMode) {
    ASSERT_MSG(viewMode < SKILL_LIST_VIEW_MODES, "viewMode < SKILL_LIST_VIEW_MODES");
    if (viewMode >= SKILL_LIST_VIEW_MODES || viewMode == list->viewMode)
        return;
    list->viewMode = viewMode;
    SkListSend(FrameGetChild(list->frameId, GM_CTL_SK_LIST_CHILD_VIEW_MENU), GM_CTL_SK_LIST_MENU_MSG_VIEW, viewMode);
    SkListForEachGroup(list, [viewMode](uint32_t group, uint32_t) {
        SkListSend(group, GM_CTL_SK_LIST_GROUP_MSG_SET_VIEW, viewMode);
    });
}

// The player's choices come from the account's stored preferences: a value the list has no
// choice for is logged and read as the first choice.
uint32_t SkListPrefChoice(uint32_t pref, uint32_t count) {
    // With 5 choices, a stored 7 gives 0 and a stored 4 stays 4. This keeps the setters' range
    // assertions from failing on a stored value.
    uint32_t value = PrefGetValue(pref);
    if (value < count)
        return value;
    LogMsg(1, "GmCtlSkList: value preference %u holds %u, beyond its %u choices", pref, value, count);
    return 0;
}

void SkListSetAgent(SkList* list, uint32_t agent) {
    if (agent == list->agent)
        return;
    // Stored first, because the regrouping and the open states below read it from the list.
    list->agent = agent;
    if (uint32_t card = SkListCard(list))
        SkListSend(card, GM_CTL_SK_CARD_MSG_SET_AGENT, agent);
    SkListForEachGroup(list, [agent](uint32_t group, uint32_t) { SkListSend(group, GM_CTL_SK_LIST_GROUP_MSG_SET_AGENT, agent); });
    // Just the sort by profession can move skills to other groups when the agent changes;
    // otherwise the groups stay and are merely told.
    if (list->sortMethod == SK_LIST_SORT_PROFESSION)
        SkListRegroup(list);
    // For groups that were not rebuilt this brings in the new agent's open states.
    SkListRefreshOpenStates(list);
}

// --- Notifications ---

void SkListOnGroupNotify(const SkList* list, const FrameNotifyRecord& groupNote) {
    uint32_t code = groupNote.childCode;
    switch (groupNote.notifyId) {
    // The empty entry tells the owner, and the card, that nothing is selected any more.
    case GM_CTL_SK_LIST_GROUP_NOTIFY_CLEARED: SkListReportSelection(list, GmCtlSkListEntry{0, 0}); break;
    case GM_CTL_SK_LIST_GROUP_NOTIFY_DRAG_SIZE:
        // Passes both values on unchanged; the second travels as a pointer.
        FrameNotify(list->frameId, GM_CTL_SK_LIST_NOTIFY_DRAG_SIZE, groupNote.value,
                    reinterpret_cast<void*>(groupNote.value2));
        break;
    case GM_CTL_SK_LIST_GROUP_NOTIFY_MAY_DRAG:
        FrameNotify(list->frameId, GM_CTL_SK_LIST_NOTIFY_MAY_DRAG, groupNote.value,
                    reinterpret_cast<void*>(groupNote.value2));
        break;
    case GM_CTL_SK_LIST_GROUP_NOTIFY_TOGGLE:
        // Changes the stored state and leaves the group's frame alone; the frame follows when
        // UI_MSG_SKILL_LIST_GROUP_OPEN arrives.
        SkillListContextToggleGroup(list->agent, list->prefType, list->sortMethod, code);
        break;
    case GM_CTL_SK_LIST_GROUP_NOTIFY_SHOW: SkListSend(SkListGroupList(list), CTL_FRAMELIST_MSG_PLACE_ITEM, code); break;
    case GM_CTL_SK_LIST_GROUP_NOTIFY_ENTRY: {
        // Here the value is the address of the selected entry. It is passed on within this call
        // and not kept.
        const auto* entry = reinterpret_cast<const GmCtlSkListEntry*>(groupNote.value);
        ASSERT_MSG(entry && entry->skillId, "selection.skillId");
        if (entry && entry->skillId)
            SkListReportSelection(list, *entry);
        break;
    }
    default: break;
    }
}

// Starts from the stored deck, so that the broadcast carries its seed, size and options along with
// the new choice. Nothing is stored here.
void SkListDeckFilterChosen(uint32_t choice) {
    GmDeckSealedSettings settings = GmCtlSkListStoredSealedDeck();
    settings.allProfessions = choice;
    FrameBroadcast(UI_MSG_SEALED_DECK_SETTINGS, &settings, 0);
}

// The child code tells which part of the list reports; what the notice's value means depends on
// that part.
void SkListOnNotify(const SkList* list, const FrameNotifyRecord& note) {
    switch (note.childCode) {
    case GM_CTL_SK_LIST_CHILD_GROUPS:
        // A group's notice arrives wrapped: the frame list reports an item notice whose value is
        // the address of the group's own record.
        if (note.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && note.value)
            SkListOnGroupNotify(list, *reinterpret_cast<const FrameNotifyRecord*>(note.value));
        break;
    case GM_CTL_SK_LIST_CHILD_FILTER_MENU:
        // The filter menu reports its choice with the notice id of the view menu; the child code
        // tells the two apart.
        if (note.notifyId == GM_CTL_SK_LIST_MENU_NOTIFY_VIEW)
            SkListDeckFilterChosen(uint32_t(note.value));
        break;
    case GM_CTL_SK_LIST_CHILD_SORT_MENU:
        // A choice is written to the preferences and not applied here. The list changes when
        // PREF_MSG_VALUE_CHANGED comes back, so another open list follows the same choice.
        if (note.notifyId == GM_CTL_SK_LIST_MENU_NOTIFY_SORT)
            PrefSetValue(PREF_VALUE_SKILL_LIST_SORT_METHOD, uint32_t(note.value));
        break;
    case GM_CTL_SK_LIST_CHILD_VIEW_MENU:
        if (note.notifyId == GM_CTL_SK_LIST_MENU_NOTIFY_VIEW)
            PrefSetValue(PREF_VALUE_SKILL_LIST_VIEW_MODE, uint32_t(note.value));
        break;
    case GM_CTL_SK_LIST_CHILD_CARD:
        // The card's drag notices keep their own ids on the way to the owner.
        if (note.notifyId == GM_CTL_SK_CARD_NOTIFY_DRAG_SIZE || note.notifyId == GM_CTL_SK_CARD_NOTIFY_MAY_DRAG)
            FrameNotify(list->frameId, note.notifyId, note.value, reinterpret_cast<void*>(note.value2));
        break;
    default: break;
    }
}

// The message decides how data is read: as words that begin with the agent, as a PrefChange or as
// a GmCtlSkListGroupOpen. It must not be null, which GmCtlSkListProc checks.
void SkListOnUiMessage(SkList* list, uint32_t msgId, const void* data) {
    const auto* words = static_cast<const uint32_t*>(data);
    const auto* change = static_cast<const PrefChange*>(data);
    switch (msgId) {
    case UI_MSG_CHAR_ATTRIB_CHANGED:
        if (words[0] == list->agent && PrefGetFlag(SK_LIST_PREF_FLAG_CONCISE))
            SkListCheckEntries(list);
        break;
    // The profession matters to the grouping under one sort method; under the others the message
    // changes nothing.
    case UI_MSG_CHAR_PROFESSION_CHANGED:
        if (words[0] == list->agent && list->sortMethod == SK_LIST_SORT_PROFESSION)
            SkListRegroup(list);
        break;
    case PREF_MSG_FLAG_CHANGED:
        if (change->pref == SK_LIST_PREF_FLAG_CONCISE && (list->options & SK_LIST_OPTION_CONCISE))
            SkListCheckEntries(list);
        break;
    case PREF_MSG_VALUE_CHANGED:
        // The message tells which preference changed; its value is read again through
        // SkListPrefChoice, which bounds it.
        if (change->pref == PREF_VALUE_SKILL_LIST_SORT_METHOD)
            SkListSetSortMethod(list, SkListPrefChoice(change->pref, SKILL_LIST_SORT_METHODS));
        else if (change->pref == PREF_VALUE_SKILL_LIST_VIEW_MODE)
            SkListSetViewMode(list, SkListPrefChoice(change->pref, SKILL_LIST_VIEW_MODES));
        else if (change->pref == PREF_VALUE_SKILL_LIST_FILTER_RARITY && (list->options & SK_LIST_OPTION_RARITY))
            SkListCheckEntries(list);
        break;
    case UI_MSG_SKILL_LIST_GROUP_OPEN: {
        const auto& open = *static_cast<const GmCtlSkListGroupOpen*>(data);
        // The state belongs to one agent, preference type and sort method; a list that shows
        // another combination leaves it alone.
        if (open.agent != list->agent || open.prefType != list->prefType || open.sortMethod != list->sortMethod)
            break;
        // The group may hold no skills at the moment and then has no frame; SkListAdd reads the
        // stored state when it makes one.
        if (uint32_t group = CtlFrameListGetItemFrameId(SkListGroupList(list), open.groupValue))
            SkListSend(group, GM_CTL_SK_LIST_GROUP_MSG_SET_OPEN, open.open);
        break;
    }
    default: break;
    }
}

// --- Frame ---

void SkListCreate(const FrameMsgHdr* hdr) {
    ASSERT_MSG(!*hdr->param, "!obj");
    if (*hdr->param)
        return;
    // Put into the frame's slot before the children are made, so that a message arriving meanwhile
    // finds the list.
    auto* list = MemNewObject<SkList>(__FILE__, __LINE__);
    *hdr->param = list;
    uint32_t frame = list->frameId = hdr->frameId;
    uint32_t view = FrameCreate(frame, SK_LIST_GROUPS_STYLE, GM_CTL_SK_LIST_CHILD_GROUPS, UiCtlViewProc, nullptr, nullptr);
    CtlViewCreatePage(view, CtlViewChild{SK_LIST_GROUP_LIST_STYLE, CtlFrameListSelectProc, nullptr});
    CtlViewSetStep(view, SK_LIST_SCROLL_STEP);
    // Set while the list is still empty, so that the first groups are already ordered by it.
    CtlFrameListSetSortHandler(CtlViewGetPageFrame(view), SkListGroupOrder);
    FramePushClass(view, UiCtlBorderProc, UI_CTL_BORDER_LIST);
    // Just a sealed deck map gets the filter menu; SkListLayout passes over a menu that is not
    // there.
    if (ConstMapIsSealedDeck(MissionCliGetMapId())) {
        uint32_t filter = FrameCreate(frame, SK_LIST_MENU_STYLE, GM_CTL_SK_LIST_CHILD_FILTER_MENU, GmCtlSkListMenuProc,
                                      nullptr, nullptr);
        FrameSendMessage(filter, GM_CTL_SK_LIST_MENU_MSG_FILTER, nullptr, nullptr);
    }
    FrameCreate(frame, SK_LIST_MENU_STYLE, GM_CTL_SK_LIST_CHILD_SORT_MENU, GmCtlSkListMenuProc, nullptr, nullptr);
    FrameCreate(frame, SK_LIST_MENU_STYLE, GM_CTL_SK_LIST_CHILD_VIEW_MENU, GmCtlSkListMenuProc, nullptr, nullptr);
    if (!FrameTestStyles(frame, GM_CTL_SK_LIST_STYLE_COMPACT))
        FrameCreate(frame, 0, GM_CTL_SK_LIST_CHILD_CARD, GmCtlSkCardProc, nullptr, nullptr);
    FrameCreate(frame, SK_LIST_HEADER_STYLE, GM_CTL_SK_LIST_CHILD_HEADER, UiCtlHeaderTextProc, nullptr, nullptr);
    // The setters send to the menus and the group list, so those have to exist by now. As the
    // fields still hold NONE, both setters run in full and bring the menus to the stored choices.
    SkListSetSortMethod(list, SkListPrefChoice(PREF_VALUE_SKILL_LIST_SORT_METHOD, SKILL_LIST_SORT_METHODS));
    SkListSetViewMode(list, SkListPrefChoice(PREF_VALUE_SKILL_LIST_VIEW_MODE, SKILL_LIST_VIEW_MODES));
    // A message added to this array also needs its case in GmCtlSkListProc, or it goes to
    // FrameDefProc.
    for (uint32_t msgId : SK_LIST_UI_MESSAGES)
        FrameSubscribe(frame, msgId);
}

// Works in two rounds over the same area: first the menus and the header along the top, then card
// and groups below them. The groups take what is left and so are placed last.
void SkListLayout(const SkList* list, const FrameMsgLayout& layout) {
    if (!layout.clientWidth || !layout.clientHeight)
        return;
    uint32_t frame = list->frameId;
    const MathRect full = {0, 0, layout.clientWidth, layout.clientHeight};
    MathRect margins = full;
    float menuHeight = 0;
    // The placing order sets the order on screen: each menu takes its width off the right, so the
    // view menu is outermost and the filter menu innermost.
    for (uint32_t code : {GM_CTL_SK_LIST_CHILD_VIEW_MENU, GM_CTL_SK_LIST_CHILD_SORT_MENU, GM_CTL_SK_LIST_CHILD_FILTER_MENU}) {
        uint32_t menu = FrameGetChild(frame, code);
        if (!menu)
            continue;
        FrameMarginsParams placed = {};
        FrameMarginsPlace(menu, SK_LIST_MENU_PLACE, &margins, &placed);
        // The tallest menu decides where the area below begins.
        menuHeight = std::max(menuHeight, placed.resultHeight);
    }
    FrameMarginsAdjust(4, FRAME_EDGE_TOP, &margins);
    FrameMarginsPlace(FrameGetChild(frame, GM_CTL_SK_LIST_CHILD_HEADER), SK_LIST_HEADER_PLACE, &margins, nullptr);
    // Back to the full client area, because the menus had narrowed it and the groups use the whole
    // width.
    margins = full;
    FrameMarginsAdjust(menuHeight, FRAME_EDGE_TOP, &margins);
    FrameMarginsAdjust(2, FRAME_EDGE_TOP, &margins);
    if (uint32_t card = SkListCard(list)) {
        // Kept so that the groups can have the card's room back if the card does not fit.
        const MathRect withoutCard = margins;
        // Shown again first, since an earlier layout at a smaller size may have hidden it.
        FrameShow(card, true);
        FrameMarginsParams fixed = {};
        fixed.inputMask = FRAME_MARGINS_HEIGHT;
        fixed.height = SK_LIST_CARD_HEIGHT;
        FrameMarginsPlace(card, SK_LIST_CARD_PLACE, &margins, &fixed);
        FrameMarginsAdjust(3, FRAME_EDGE_BOTTOM, &margins);
        // With a menu height of 20, a client height of 240 leaves 240 - 20 - 2 - 145 - 3 = 70 and
        // the card stays. A height of 220 leaves 50: the card is hidden and the groups get 198.
        if (margins.y2 - margins.y1 < SK_LIST_CARD_MIN_ROOM) {
            FrameShow(card, false);
            margins = withoutCard;
        }
    }
    FrameMarginsPlace(FrameGetChild(frame, GM_CTL_SK_LIST_CHILD_GROUPS), SK_LIST_FILL, &margins, nullptr);
}

// Data is either a number held in the pointer or the address of an entry, so both readings are set
// up here and a case uses the one its message carries.
uint32_t SkListOwnMessage(SkList* list, uint32_t msgId, void* data, void* result) {
    const uint32_t value = uint32_t(reinterpret_cast<uintptr_t>(data));
    const auto* entry = static_cast<const GmCtlSkListEntry*>(data);
    switch (msgId) {
    case GM_CTL_SK_LIST_MSG_CLEAR: CtlFrameListClear(SkListGroupList(list)); break;
    case GM_CTL_SK_LIST_MSG_ADD:
        ASSERT_MSG(entry, "entry");
        if (entry)
            SkListAdd(list, *entry);
        break;
    case GM_CTL_SK_LIST_MSG_REMOVE:
        ASSERT_MSG(entry, "entry");
        if (entry)
            SkListRemove(list, *entry);
        break;
    case GM_CTL_SK_LIST_MSG_IS_EMPTY:
        if (auto* isEmpty = GmCtlSkListResult<uint32_t>(result, "isEmpty"))
            *isEmpty = CtlFrameListIsEmpty(SkListGroupList(list)) ? 1 : 0;
        break;
    case GM_CTL_SK_LIST_MSG_GET_SELECTION:
        if (auto* selection = GmCtlSkListResult<GmCtlSkListEntry>(result, "selection"))
            *selection = SkListSelection(list);
        break;
    // The count is set to 0 first, which stays the answer when the skill's group is not in the
    // list.
    case GM_CTL_SK_LIST_MSG_GET_COPY_COUNT:
        if (auto* copyCount = GmCtlSkListResult<uint32_t>(result, "copyCount")) {
            *copyCount = 0;
            GmCtlSkListGrouping grouping = GmCtlSkListGroupOf(list->sortMethod, entry->skillId, list->agent);
            if (uint32_t group = CtlFrameListGetItemFrameId(SkListGroupList(list), grouping.value))
                FrameSendMessage(group, GM_CTL_SK_LIST_GROUP_MSG_GET_COPY_COUNT,
                                 reinterpret_cast<void*>(uintptr_t(entry->skillId)), copyCount);
        }
        break;
    case GM_CTL_SK_LIST_MSG_SELECT: SkListSelect(list, value); break;
    case GM_CTL_SK_LIST_MSG_SET_AGENT: SkListSetAgent(list, value); break;
    case GM_CTL_SK_LIST_MSG_SET_OPTIONS:
        list->options = value;
        // New options do not change what is shown, so no regrouping follows.
        SkListCheckEntries(list);
        break;
    case GM_CTL_SK_LIST_MSG_SET_PREF_TYPE:
        if (value != list->prefType) {
            list->prefType = value;
            // The open states are stored by preference type, so the groups take over those of the
            // new one.
            SkListRefreshOpenStates(list);
        }
        break;
    case GM_CTL_SK_LIST_MSG_SET_HEADER:
        CtlTextSetCodedText(FrameGetChild(list->frameId, GM_CTL_SK_LIST_CHILD_HEADER), static_cast<const wchar_t*>(data));
        break;
    default: break;
    }
    return 0;
}

}  // namespace

uint32_t GmCtlSkListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Null before creation and after destruction; the cases that need the list test for it.
    auto* list = hdr->param ? static_cast<SkList*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: SkListCreate(hdr); return 0;
    case FRAME_MSG_DESTROY:
        // The slot is cleared along with the delete, so a later message finds no list instead of a
        // freed one.
        MemDeleteObject(list);
        *hdr->param = nullptr;
        return 0;
    case FRAME_MSG_NOTIFY:
        if (list)
            SkListOnNotify(list, *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case FRAME_MSG_LAYOUT:
        if (list)
            SkListLayout(list, *static_cast<const FrameMsgLayout*>(data));
        // The default handling gets the layout message too, after the children have been placed.
        return FrameDefProc(hdr, data, result);
    // Asks for all the room on offer, since the view scrolls whatever does not fit.
    case FRAME_MSG_MEASURE: {
        auto* measure = static_cast<FrameMsgMeasure*>(data);
        *measure->result = Vec2{measure->availWidth, measure->availHeight};
        return 0;
    }
    // These are the messages of SK_LIST_UI_MESSAGES, and the two have to agree.
    case UI_MSG_CHAR_ATTRIB_CHANGED:
    case UI_MSG_CHAR_PROFESSION_CHANGED:
    case PREF_MSG_FLAG_CHANGED:
    case PREF_MSG_VALUE_CHANGED:
    case UI_MSG_SKILL_LIST_GROUP_OPEN:
        if (list && data)
            SkListOnUiMessage(list, hdr->msgId, data);
        return 0;
    default:
        // The list's own messages are recognised by range, so a new one has to lie between CLEAR
        // and SET_HEADER.
        if (list && hdr->msgId >= GM_CTL_SK_LIST_MSG_CLEAR && hdr->msgId <= GM_CTL_SK_LIST_MSG_SET_HEADER)
            return SkListOwnMessage(list, hdr->msgId, data, result);
        return FrameDefProc(hdr, data, result);
    }
}

// Reads seed, options and size from the preferences. The value-initialised struct leaves
// allProfessions at 0, and SkListDeckFilterChosen fills it in from the menu.
GmDeckSealedSettings GmCtlSkListStoredSealedDeck() {
    GmDeckSealedSettings settings = {};
    settings.seed = PrefGetValue(SK_LIST_PREF_SEALED_SEED);
    for (uint32_t option = 0; option < GM_DECK_SEALED_OPTIONS; ++option)
        settings.options[option] = PrefGetFlag(SK_LIST_PREF_SEALED_OPTION_FIRST + option);
    settings.size = PrefGetValue(SK_LIST_PREF_SEALED_SIZE);
    return settings;
}
