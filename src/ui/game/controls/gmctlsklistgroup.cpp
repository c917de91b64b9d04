// The skill list's groups of gmctlsklistint.h: a header with the group's name and entry count over
// the entries, shown while the group is open, as an icon grid or as rows.
#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/frame/frcontent.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlsklistint.h"

namespace {

const uint32_t SK_GROUP_HEADER_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const uint32_t SK_GROUP_ENTRIES_STYLE =
    CTL_FRAMELIST_STYLE_KEEP_SELECTION | FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
// SkGroupMeasure also uses this placement for the entries, so that they count with their own
// height instead of claiming all that is left.
const uint32_t SK_GROUP_HEADER_PLACE = FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TAKE_HEIGHT;
// For layout only: the entries get whatever the header leaves of the group's rectangle.
const uint32_t SK_GROUP_ENTRIES_PLACE = FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT;
// A cell takes width from its row but no height, so SkGroupGridLayout has to step down to the next
// row itself.
const uint32_t SK_GROUP_GRID_PLACE = FRAME_PLACE_TOP | FRAME_PLACE_LEFT | FRAME_PLACE_TAKE_WIDTH;
// The entries stand indented under a header.
const float SK_GROUP_INDENT = 10;
// "%str1% (%num1%)": the name and the entry count.
const TextId SK_GROUP_TEXT_HEADER = 59833;
// 65536. Skill id and copy index must both stay below it, or two entries could end up with the
// same 32-bit item code.
const uint32_t SK_GROUP_COPY_LIMIT = 1u << GM_CTL_SK_LIST_COPY_SHIFT;

// State of one group frame, made on FRAME_MSG_CREATE, kept in the frame's param and deleted on
// FRAME_MSG_DESTROY. The entries themselves live as items of the child frame list; the group keeps
// only what it must hand to entries added later (agent, view mode) or show in its header (name,
// count).
struct SkGroup {
    uint32_t frameId = 0;
    uint32_t agent = 0;
    // The coded name with its terminator, kept because the header text is encoded anew at every
    // count change.
    TArray<wchar_t> name{128};
    // Counts every copy, not distinct skills; SkGroupAdd and SkGroupRemove keep it in step with
    // the frame list.
    uint32_t entryCount = 0;
    // 0 or 1. It starts closed, which matches the hidden style the entries list is created with.
    uint32_t open = 0;
    uint32_t sortCode = 0xFFFFFFFF;
    // One past the last view mode, so the first real mode differs from it and SkGroupSetView does
    // not return early.
    uint32_t viewMode = SKILL_LIST_VIEW_MODES;
};

// A group with an empty name has no header child, so callers test the result before they use it.
uint32_t SkGroupHeader(const SkGroup* group) {
    return FrameGetChild(group->frameId, GM_CTL_SK_LIST_GROUP_CHILD_HEADER);
}

uint32_t SkGroupEntries(const SkGroup* group) {
    return FrameGetChild(group->frameId, GM_CTL_SK_LIST_GROUP_CHILD_ENTRIES);
}

// Packs both numbers into one item code: skill 10 with copy index 2 becomes 10 + 2 x 65536 =
// 131082.
uint32_t SkGroupEntryCode(uint32_t skillId, uint32_t copyIndex) {
    ASSERT_MSG(skillId < SK_GROUP_COPY_LIMIT, "skillId < (1 << 16)");
    ASSERT_MSG(copyIndex < SK_GROUP_COPY_LIMIT, "copyIndex < (1 << 16)");
    return skillId + (copyIndex << GM_CTL_SK_LIST_COPY_SHIFT);
}

// Copies carry the indices 0, 1, 2 ... without gaps.
uint32_t SkGroupCopyCount(const SkGroup* group, uint32_t skillId) {
    // Probes the codes from index 0 up to the first one without an item, so the result is also the
    // index the next copy gets. The limit ends the loop before SkGroupEntryCode would assert on
    // the index.
    uint32_t entries = SkGroupEntries(group);
    uint32_t copies = 0;
    while (copies < SK_GROUP_COPY_LIMIT && CtlFrameListGetItemFrameId(entries, SkGroupEntryCode(skillId, copies)))
        ++copies;
    return copies;
}

// Has to run after each change of entryCount, since the count is part of the encoded text. Without
// a header it does nothing.
void SkGroupRefreshHeader(const SkGroup* group) {
    if (uint32_t header = SkGroupHeader(group)) {
        const wchar_t* text = TextEncodeArgs(SK_GROUP_TEXT_HEADER, TEXT_PARAM_SEG1, group->name.Ptr(), TEXT_PARAM_NUM1,
                                             group->entryCount, TEXT_PARAM_END);
        FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_NAME, const_cast<wchar_t*>(text), nullptr);
    }
}

// Steps from item to item by code, so the visitor must leave the visited item in the list under
// its code. An empty list leaves `item` at 0 and visits nothing.
template <class Visit>
void SkGroupForEachEntry(const SkGroup* group, Visit visit) {
    uint32_t entries = SkGroupEntries(group);
    uint32_t item = 0, code = 0;
    CtlFrameListGetItemRelative(entries, CTL_FRAMELIST_FIRST, 0, &item, &code);
    while (item) {
        visit(item);
        CtlFrameListGetItemRelative(entries, CTL_FRAMELIST_NEXT, code, &item, &code);
    }
}

// The value travels in the data pointer itself; the entries must read it as a number and not
// follow it.
void SkGroupSendEntries(const SkGroup* group, uint32_t msgId, uint32_t value) {
    SkGroupForEachEntry(group, [msgId, value](uint32_t item) {
        FrameSendMessage(item, msgId, reinterpret_cast<void*>(uintptr_t(value)), nullptr);
    });
}

// Answers {0, 0} when there is no item, which is how GET_SELECTION reports that nothing is
// selected.
GmCtlSkListEntry SkGroupEntryOf(uint32_t item) {
    GmCtlSkListEntry entry = {0, 0};
    if (item)
        FrameSendMessage(item, GM_CTL_SK_LIST_ENTRY_MSG_GET_ENTRY, nullptr, &entry);
    return entry;
}

// --- The icon grid ---

Vec2 SkGroupItemSize(const TArray<uint32_t>& items) {
    // The first item stands for all: every cell gets its size. Callers must rule out an empty list
    // first, because items[0] is read unchecked.
    Vec2 size = {0, 0};
    FrameMeasure(&size, items[0], Vec2{0, 0});
    return size;
}

// Fills the grid row by row. At a width of 320 with items 50 wide there are 6 columns and a margin
// of 10 on each side; of 8 items, 0 to 5 make the first row and 6 and 7 the second.
void SkGroupGridLayout(const TArray<uint32_t>& items, const FrameMsgLayout& layout) {
    if (!items.Count())
        return;
    Vec2 size = SkGroupItemSize(items);
    GmCtlSkListGrid grid = GmCtlSkListGridOf(layout.clientWidth, size.x);
    FrameMarginsParams params = {};
    // Hands the size measured once to every placement, so all cells are equal.
    params.inputMask = FRAME_MARGINS_WIDTH | FRAME_MARGINS_HEIGHT;
    params.width = size.x;
    params.height = size.y;
    MathRect rows = {grid.margin, 0, layout.clientWidth - grid.margin, layout.clientHeight};
    for (uint32_t first = 0; first < items.Count(); first += grid.columns) {
        // Placing an item uses up width of `row`; the copy keeps `rows` at full width for the rows
        // that follow.
        MathRect row = rows;
        for (uint32_t i = first; i < std::min(items.Count(), first + grid.columns); ++i)
            FrameMarginsPlace(items[i], SK_GROUP_GRID_PLACE, &row, &params);
        // Moves the top edge down by one item height, to where the next row starts.
        FrameMarginsAdjust(size.y, FRAME_EDGE_TOP, &rows);
    }
}

void SkGroupGridMeasure(const TArray<uint32_t>& items, FrameMsgMeasure* measure) {
    if (!items.Count()) {
        *measure->result = Vec2{0, 0};
        return;
    }
    // Must use the same size and column rule as SkGroupGridLayout, or the measured height would
    // not fit the rows laid out.
    Vec2 size = SkGroupItemSize(items);
    GmCtlSkListGrid grid = GmCtlSkListGridOf(measure->availWidth, size.x);
    // Rounds up, so a partly filled last row counts in full: 13 items in 6 columns give (13 + 5) /
    // 6 = 3 rows.
    uint32_t rows = (items.Count() + grid.columns - 1) / grid.columns;
    *measure->result = Vec2{float(grid.columns) * size.x, float(rows) * size.y};
}

// --- Messages ---

void SkGroupCreate(const FrameMsgHdr* hdr, void* data) {
    ASSERT_MSG(!*hdr->param, "!obj");
    // `data` holds the address of the create parameter, which is itself a pointer, hence the
    // double indirection.
    const auto* create = data ? *static_cast<const GmCtlSkListGroupCreate* const*>(data) : nullptr;
    ASSERT_MSG(create, "msg.createParam");
    // Keeps a second create from replacing, and so leaking, the state already attached to the
    // frame.
    if (*hdr->param || !create)
        return;
    auto* group = MemNewObject<SkGroup>(__FILE__, __LINE__);
    *hdr->param = group;
    group->frameId = hdr->frameId;
    group->sortCode = create->sortCode;
    const wchar_t* name = create->name ? create->name : L"";
    // The length includes the terminator, since Ptr() is later passed on as a plain string.
    group->name.Set(name, uint32_t(StrLen(name) + 1));
    // An empty or null name means no header child at all; layout, measuring and the header
    // messages all allow for that.
    if (name[0])
        FrameCreate(hdr->frameId, SK_GROUP_HEADER_STYLE, GM_CTL_SK_LIST_GROUP_CHILD_HEADER, UiCtlGroupHeaderProc,
                    const_cast<wchar_t*>(name), nullptr);
    uint32_t entries = FrameCreate(hdr->frameId, SK_GROUP_ENTRIES_STYLE | FRAME_STYLE_HIDDEN,
                                   GM_CTL_SK_LIST_GROUP_CHILD_ENTRIES, CtlFrameListSelectProc, nullptr, nullptr);
    // Set while the list is still empty, so that every entry is added under this order.
    CtlFrameListSetSortHandler(entries, create->entryOrder);
    // Replaces the bare name given at creation by the name with the count 0.
    SkGroupRefreshHeader(group);
}

void SkGroupAdd(SkGroup* group, const GmCtlSkListEntry* entry) {
    ASSERT_MSG(entry, "entry");
    if (!entry)
        return;
    // The copy count before adding is the new copy's index: skill 10 added twice gets the codes 10
    // and 65546.
    uint32_t code = SkGroupEntryCode(entry->skillId, SkGroupCopyCount(group, entry->skillId));
    // The compact style is read from the group's frame at this moment and passed on to the item.
    uint32_t style = FrameTestStyles(group->frameId, GM_CTL_SK_LIST_STYLE_COMPACT);
    uint32_t item = CtlFrameListAddItem(SkGroupEntries(group), style, code, GmCtlSkListEntryProc,
                                        const_cast<GmCtlSkListEntry*>(entry));
    // SET_AGENT and SET_VIEW reach only the entries present when the value changes, so a new entry
    // is told the current agent and view here.
    FrameSendMessage(item, GM_CTL_SK_LIST_ENTRY_MSG_SET_AGENT, reinterpret_cast<void*>(uintptr_t(group->agent)), nullptr);
    FrameSendMessage(item, GM_CTL_SK_LIST_ENTRY_MSG_SET_VIEW, reinterpret_cast<void*>(uintptr_t(group->viewMode)),
                     nullptr);
    ++group->entryCount;
    SkGroupRefreshHeader(group);
}

void SkGroupRemove(SkGroup* group, uint32_t skillId) {
    // Takes away the copy with the highest index. With copies 0, 1 and 2, index 2 goes; removing a
    // lower one would leave a gap at which SkGroupCopyCount stops too early.
    uint32_t copies = SkGroupCopyCount(group, skillId);
    ASSERT_MSG(copies, "skillCopyCount");
    ASSERT_MSG(group->entryCount, "m_entryCount");
    if (!copies || !group->entryCount)
        return;
    CtlFrameListRemoveItem(SkGroupEntries(group), SkGroupEntryCode(skillId, copies - 1));
    --group->entryCount;
    SkGroupRefreshHeader(group);
}

// The entry becomes the selection: the list first makes this group its selected one.
void SkGroupReportSelection(const SkGroup* group, uint32_t code) {
    // The id is copied because the notification may destroy this frame and `group` with it; only
    // the local copy may be used until FrameIsValid has confirmed the frame.
    uint32_t frame = group->frameId;
    FrameNotify(frame, GM_CTL_SK_LIST_GROUP_NOTIFY_SELECT_ME, 0, nullptr);
    if (!FrameIsValid(frame))
        return;
    // The entry lies on the stack and its address is valid only during the notification; a
    // receiver that wants to keep it must copy it.
    GmCtlSkListEntry entry = SkGroupEntryOf(CtlFrameListGetItemFrameId(SkGroupEntries(group), code));
    FrameNotify(frame, GM_CTL_SK_LIST_GROUP_NOTIFY_ENTRY, reinterpret_cast<uintptr_t>(&entry), nullptr);
}

// An existing selection stays as it is, and an empty group selects nothing.
void SkGroupSelectFirst(const SkGroup* group) {
    uint32_t entries = SkGroupEntries(group);
    if (CtlFrameListGetSelection(entries).hasSelection)
        return;
    uint32_t item = 0, code = 0;
    CtlFrameListGetItemRelative(entries, CTL_FRAMELIST_FIRST, 0, &item, &code);
    if (item)
        CtlFrameListSelect(entries, code);
}

void SkGroupSetView(SkGroup* group, uint32_t viewMode) {
    if (viewMode == group->viewMode)
        return;
    group->viewMode = viewMode;
    SkGroupSendEntries(group, GM_CTL_SK_LIST_ENTRY_MSG_SET_VIEW, viewMode);
    // Only the large and small views are icon grids; the other modes clear both handlers.
    bool grid = viewMode == SKILL_LIST_VIEW_LARGE || viewMode == SKILL_LIST_VIEW_SMALL;
    uint32_t entries = SkGroupEntries(group);
    // Layout and measure handlers are switched together, since both work from the same grid.
    CtlFrameListSetLayoutHandler(entries, grid ? SkGroupGridLayout : nullptr);
    CtlFrameListSetMeasureHandler(entries, grid ? SkGroupGridMeasure : nullptr);
}

// Expects 0 or 1, which SkGroupOwnMessage ensures; another nonzero value would pass the equality
// test as a change.
void SkGroupSetOpen(SkGroup* group, uint32_t open) {
    if (open == group->open)
        return;
    group->open = open;
    if (uint32_t header = SkGroupHeader(group))
        FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, reinterpret_cast<void*>(uintptr_t(open)), nullptr);
    FrameShow(SkGroupEntries(group), open != 0);
    // Hidden entries are left out when measuring, so opening or closing changes the group's height
    // and calls for a new layout.
    FrameInvalidateLayout(group->frameId);
    FrameUpdateLayout(group->frameId);
}

// `entryNote` is the entry's own record, unwrapped from the frame list's item notification.
void SkGroupOnEntryNotify(const SkGroup* group, const FrameNotifyRecord& entryNote) {
    switch (entryNote.notifyId) {
    // Value and out pointer are passed on unchanged, so whoever answers the group writes straight
    // into the entry's variable.
    case GM_CTL_SK_LIST_ENTRY_NOTIFY_DRAG_SIZE:
        FrameNotify(group->frameId, GM_CTL_SK_LIST_GROUP_NOTIFY_DRAG_SIZE, entryNote.value,
                    reinterpret_cast<void*>(entryNote.value2));
        break;
    case GM_CTL_SK_LIST_ENTRY_NOTIFY_MAY_DRAG:
        FrameNotify(group->frameId, GM_CTL_SK_LIST_GROUP_NOTIFY_MAY_DRAG, entryNote.value,
                    reinterpret_cast<void*>(entryNote.value2));
        break;
    // Entries are ordered by decoded name, so one whose name has just been decoded has to be
    // placed again under its code.
    case GM_CTL_SK_LIST_ENTRY_NOTIFY_RENAMED:
        FrameSendMessage(SkGroupEntries(group), CTL_FRAMELIST_MSG_PLACE_ITEM,
                         reinterpret_cast<void*>(uintptr_t(entryNote.childCode)), nullptr);
        break;
    default: break;
    }
}

void SkGroupOnNotify(const SkGroup* group, const FrameNotifyRecord& note) {
    // The group does not open itself on a header click: it only notifies its owner, and SET_OPEN
    // brings the decision back.
    if (note.childCode == GM_CTL_SK_LIST_GROUP_CHILD_HEADER) {
        if (note.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_OPEN)
            FrameNotify(group->frameId, GM_CTL_SK_LIST_GROUP_NOTIFY_TOGGLE, 0, nullptr);
        else if (note.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_NAME && note.value == 0)
            FrameNotify(group->frameId, GM_CTL_SK_LIST_GROUP_NOTIFY_SHOW, 0, nullptr);
        return;
    }
    if (note.childCode != GM_CTL_SK_LIST_GROUP_CHILD_ENTRIES)
        return;
    switch (note.notifyId) {
    case CTL_FRAMELIST_NOTIFY_DESELECTED: FrameNotify(group->frameId, GM_CTL_SK_LIST_GROUP_NOTIFY_CLEARED, 0, nullptr); break;
    case CTL_FRAMELIST_NOTIFY_SELECTED: SkGroupReportSelection(group, uint32_t(note.value)); break;
    // Here `value` is the address of another FrameNotifyRecord, the one sent by the entry.
    case CTL_FRAMELIST_NOTIFY_ITEM:
        if (note.value)
            SkGroupOnEntryNotify(group, *reinterpret_cast<const FrameNotifyRecord*>(note.value));
        break;
    default: break;
    }
}

void SkGroupLayout(const SkGroup* group, const FrameMsgLayout& layout) {
    if (!layout.clientWidth || !layout.clientHeight)
        return;
    // Each placement cuts its part out of this rectangle, so the header must be placed before the
    // entries.
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    uint32_t header = SkGroupHeader(group);
    if (header)
        FrameMarginsPlace(header, SK_GROUP_HEADER_PLACE, &margins, nullptr);
    uint32_t entries = SkGroupEntries(group);
    if (!FrameIsShown(entries))
        return;
    // Without a header the entries use the full width.
    if (header)
        FrameMarginsAdjust(SK_GROUP_INDENT, FRAME_EDGE_LEFT, &margins);
    FrameMarginsPlace(entries, SK_GROUP_ENTRIES_PLACE, &margins, nullptr);
}

// Follows the same steps as SkGroupLayout, so that the size asked for matches what is placed:
// header, then the indented entries if shown.
void SkGroupMeasure(const SkGroup* group, const FrameMsgMeasure& measure) {
    MathRect margins = {0, 0, measure.availWidth, measure.availHeight};
    // The full available width is claimed from the start; the height grows from 0 with each child
    // added.
    Vec2 occupied = {measure.availWidth, 0};
    uint32_t header = SkGroupHeader(group);
    if (header)
        FrameMarginsAdd(header, SK_GROUP_HEADER_PLACE, &margins, &occupied, nullptr);
    uint32_t entries = SkGroupEntries(group);
    if (FrameIsShown(entries)) {
        if (header)
            FrameMarginsAdjust(SK_GROUP_INDENT, FRAME_EDGE_LEFT, &margins);
        FrameMarginsAdd(entries, SK_GROUP_HEADER_PLACE, &margins, &occupied, nullptr);
    }
    *measure.result = occupied;
}

uint32_t SkGroupOwnMessage(SkGroup* group, uint32_t msgId, void* data, void* result) {
    uint32_t entries = SkGroupEntries(group);
    // Some messages carry a number in `data` and others a pointer; this reading is meaningful only
    // for the former.
    const uint32_t value = uint32_t(reinterpret_cast<uintptr_t>(data));
    switch (msgId) {
    case GM_CTL_SK_LIST_GROUP_MSG_CLEAR_SELECTION: CtlFrameListClearSelection(entries); break;
    case GM_CTL_SK_LIST_GROUP_MSG_SELECT_FIRST: SkGroupSelectFirst(group); break;
    case GM_CTL_SK_LIST_GROUP_MSG_ADD: SkGroupAdd(group, static_cast<const GmCtlSkListEntry*>(data)); break;
    case GM_CTL_SK_LIST_GROUP_MSG_REMOVE: SkGroupRemove(group, value); break;
    case GM_CTL_SK_LIST_GROUP_MSG_IS_EMPTY:
        if (auto* isEmpty = GmCtlSkListResult<uint32_t>(result, "isEmpty"))
            *isEmpty = CtlFrameListIsEmpty(entries) ? 1 : 0;
        break;
    case GM_CTL_SK_LIST_GROUP_MSG_GET_NAME:
        if (auto* name = GmCtlSkListResult<wchar_t>(result, "decodedText")) {
            // A group without a header thus answers with an empty string.
            name[0] = 0;
            if (uint32_t header = SkGroupHeader(group))
                FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_GET_NAME, name, nullptr);
        }
        break;
    case GM_CTL_SK_LIST_GROUP_MSG_GET_SELECTION:
        if (auto* selection = GmCtlSkListResult<GmCtlSkListEntry>(result, "selection")) {
            CtlFrameListSelection selected = CtlFrameListGetSelection(entries);
            *selection = SkGroupEntryOf(selected.hasSelection ? CtlFrameListGetItemFrameId(entries, selected.code) : 0);
        }
        break;
    case GM_CTL_SK_LIST_GROUP_MSG_GET_COPY_COUNT:
        if (auto* copyCount = GmCtlSkListResult<uint32_t>(result, "copyCount"))
            *copyCount = SkGroupCopyCount(group, value);
        break;
    case GM_CTL_SK_LIST_GROUP_MSG_GET_ENTRIES: {
        // Unlike the other queries, this one takes its output array in `data`. Entries are
        // appended, so one array can collect several groups.
        auto* skillEntries = GmCtlSkListResult<TArray<GmCtlSkListEntry>>(data, "skillEntries");
        if (skillEntries)
            SkGroupForEachEntry(group, [skillEntries](uint32_t item) { skillEntries->Add(SkGroupEntryOf(item)); });
        break;
    }
    case GM_CTL_SK_LIST_GROUP_MSG_GET_SORT_CODE:
        if (auto* sortCode = GmCtlSkListResult<uint32_t>(result, "sortCode"))
            *sortCode = group->sortCode;
        break;
    case GM_CTL_SK_LIST_GROUP_MSG_SELECT:
        // Selects the first copy. Indices have no gaps, so index 0 exists whenever the group holds
        // the skill at all; otherwise the message does nothing.
        if (CtlFrameListGetItemFrameId(entries, SkGroupEntryCode(value, 0))) {
            CtlFrameListSelect(entries, SkGroupEntryCode(value, 0));
            FrameNotify(group->frameId, GM_CTL_SK_LIST_GROUP_NOTIFY_SELECT_ME, 0, nullptr);
        }
        break;
    case GM_CTL_SK_LIST_GROUP_MSG_SET_AGENT:
        // Entries are told only of a real change; later ones get the stored agent from SkGroupAdd.
        if (value != group->agent) {
            group->agent = value;
            SkGroupSendEntries(group, GM_CTL_SK_LIST_ENTRY_MSG_SET_AGENT, value);
        }
        break;
    case GM_CTL_SK_LIST_GROUP_MSG_SET_VIEW: SkGroupSetView(group, value); break;
    case GM_CTL_SK_LIST_GROUP_MSG_SET_OPEN: SkGroupSetOpen(group, value ? 1 : 0); break;
    default: break;
    }
    // Answers go through `result` or `data`, not through the return value.
    return 0;
}

}  // namespace

// Yields at least one column, even for an item wider than the space or without width, so callers
// can divide by the columns. Width 320 and item width 50 give floor(6.4) = 6 columns and a margin
// of (320 - 300) / 2 = 10; width 30 gives 1 column, and the margin of -10 is raised to 0.
GmCtlSkListGrid GmCtlSkListGridOf(float width, float itemWidth) {
    uint32_t columns = itemWidth > 0 ? uint32_t(std::max(1.0f, std::floor(width / itemWidth))) : 1;
    return GmCtlSkListGrid{columns, std::max(0.0f, (width - float(columns) * itemWidth) / 2)};
}

uint32_t GmCtlSkListGroupProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Null before creation and after destruction; the cases below then skip the group's own work.
    auto* group = hdr->param ? static_cast<SkGroup*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: SkGroupCreate(hdr, data); return 0;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(group);
        *hdr->param = nullptr;
        return 0;
    case FRAME_MSG_NOTIFY:
        if (group)
            SkGroupOnNotify(group, *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case FRAME_MSG_LAYOUT:
        if (group)
            SkGroupLayout(group, *static_cast<const FrameMsgLayout*>(data));
        return FrameDefProc(hdr, data, result);
    case FRAME_MSG_MEASURE:
        if (group)
            SkGroupMeasure(group, *static_cast<const FrameMsgMeasure*>(data));
        return 0;
    default:
        // Relies on the group's message numbers being contiguous from CLEAR_SELECTION to SET_OPEN;
        // a new message outside this range would go to FrameDefProc.
        if (group && hdr->msgId >= GM_CTL_SK_LIST_GROUP_MSG_CLEAR_SELECTION &&
            hdr->msgId <= GM_CTL_SK_LIST_GROUP_MSG_SET_OPEN)
            return SkGroupOwnMessage(group, hdr->msgId, data, result);
        return FrameDefProc(hdr, data, result);
    }
}
